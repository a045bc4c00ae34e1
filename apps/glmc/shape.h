// Shapes: paths with fill and line styles, compiled into DefineShape.
//
// Source:
//   {"type": "shape", "path": "M0 0 H100 V50 Z", "fill": FILL, "line": LINE}
//   {"type": "shape", "paths": [{"path": "...", "fill": FILL, "line": LINE}, ...]}
// A path needs a fill, a line or both (see style.h). Paths paint in their order, each over the
// ones before; within one path the fill is even-odd, so a sub-path inside another cuts a hole.
//
// Stored form: every path gets a fill style and a line style of its own (one style per path,
// so overlapping paths never cancel each other's fill), which limits a shape to 255 filled and
// 255 stroked paths. The first contour of a path selects its styles with its move-to. A filled
// sub-path left open is closed for the fill by a straight edge with the line switched off, as
// SVG fills an open path without stroking its closing side. The bounds hold every point,
// control points included, widened by half the line width of stroked paths.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "author/shape_writer.h"
#include "glmc/json_reader.h"
#include "glmc/outline.h"
#include "glmc/style.h"
#include "glmc/svg_path.h"

namespace glmc {

struct ShapePath {
  Pointer where;  // of the path data
  std::vector<SubPath> geometry;
  FillSpec fill;
  LineSpec line;
};

struct ShapeDef {
  std::vector<ShapePath> paths;
  // The SVG file the shape was imported from (svg_import.h), "" for shapes of the source. An
  // imported shape's lengths are pixels, whatever the source's unit.
  std::string importedFrom;
};

// The members of a shape definition ("type" already taken).
// Lengths are read with `twipsPerUnit` twips per source unit (units.h).
ShapeDef ReadShape(ObjectReader& object, double twipsPerUnit);

// The id of the bitmap a fill names; throws a SourceError at `where` when there is none.
using BitmapResolver = std::function<uint16_t(const std::string& name, const Pointer& where)>;

struct BuiltShape {
  glim::SRect bounds;
  std::vector<glim::ShapeFill> fills;
  std::vector<glim::ShapeLine> lines;
  glim::ShapeRecordWriter records{0, 0};
};

BuiltShape BuildShape(const ShapeDef& shape, double twipsPerUnit, const BitmapResolver& bitmaps);

}  // namespace glmc
