// SVG's nonzero fill rule on top of a shape's fill, which is even-odd.
//
// A fill style of a shape is filled even-odd: every edge of its path toggles inside and
// outside. For sub-paths that nest without crossing (outlines with holes, islands in holes) the
// nonzero result is the even-odd fill of those sub-paths that change the answer: the winding
// number just inside a sub-path is its own direction (+1 or -1 by the sign of its area) plus the
// winding just outside it, and a sub-path whose inside and outside are both filled (a circle
// drawn inside another in the same direction) is left out of the fill. Outlines of the same
// direction that overlap without nesting go into separate layers (each its own fill style of
// the same colour), so their union is filled, as nonzero does. What this cannot express exactly,
// a sub-path crossing itself or sub-paths crossing inside a nest, is filled even-odd and
// reported as approximate.
#pragma once

#include <cstddef>
#include <vector>

#include "glmc/svg_path.h"

namespace glmc {

struct FillLayers {
  std::vector<std::vector<size_t>> layers;  // indices of the sub-paths each layer fills
  bool approximate = false;
};

// The layers for a path whose segments are lines, quadratics and cubics (no arcs).
FillLayers NonzeroFillLayers(const std::vector<SubPath>& path);

// A sub-path as a closed polygon (curves by a few points each), and the even-odd inside test.
using Polygon = std::vector<Point>;
Polygon Flattened(const SubPath& sub);
bool InsidePolygon(const Polygon& polygon, Point p);

}  // namespace glmc
