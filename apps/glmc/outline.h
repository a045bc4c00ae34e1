// A parsed path turned into what shape records hold: contours of straight and quadratic edges
// with whole-twip points.
//
// Every point of the source is scaled to twips and rounded to the nearest twip on its own
// (never accumulated from rounded deltas, so relative paths do not drift); cubics and arcs
// become quadratics within kCurveTolerance before their points are rounded. Edges are made to
// fit the record fields: a delta must fit 17 signed bits, so longer edges are cut (a straight
// edge into equal parts, a curve in halves until each half fits). Edges that do not move (a
// straight edge to where it starts, a curve whose three points coincide) are left out.
#pragma once

#include <stdexcept>
#include <vector>

#include "base/geometry.h"
#include "glmc/svg_path.h"

namespace glmc {

// Coordinates must stay within this many twips of the origin: a move-to is stored in at most
// 31 signed bits.
constexpr double kMaxCoordinate = (1 << 30) - 1;
// Each part of a cut edge moves at most this far on either axis (fields hold -65536..65535;
// the margin covers the rounding of the cut points).
constexpr int32_t kMaxEdgeDelta = 65000;

struct OutlineEdge {
  bool curved = false;
  glim::SPoint control;  // curved edges only
  glim::SPoint to;
  friend bool operator==(const OutlineEdge&, const OutlineEdge&) = default;
};

struct Contour {
  glim::SPoint start;
  std::vector<OutlineEdge> edges;
  bool closed = false;  // closed by Z in the source
};

class OutlineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `twipsPerUnit` is 20 for a source in pixels, 1 for one in twips. Contours left without edges
// are dropped. Throws OutlineError when a point leaves the coordinate range.
std::vector<Contour> OutlineInTwips(const std::vector<SubPath>& path, double twipsPerUnit);

// The straight edges from `from` to `to`: one, or equal parts when the distance is too long for
// one record; none when the points coincide.
std::vector<OutlineEdge> StraightEdges(glim::SPoint from, glim::SPoint to);

// Inclusive bounds of every point of the contours, control points included (a quadratic stays
// within the triangle of its points). Empty contours give (0, 0, 0, 0).
glim::SRect OutlineBounds(const std::vector<Contour>& contours);

}  // namespace glmc
