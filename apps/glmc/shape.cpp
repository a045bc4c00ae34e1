/*
 * Reads shape definitions into ShapePath entries, then compiles them into fill and line styles,
 * shape records and bounds. ReadShape takes either one path given on the object itself or a
 * "paths" array of such objects. BuildShape makes two passes. The first gives each path its own
 * fill and line style and records their 1-based indices, with 0 meaning none. The second outlines
 * each path in twips, grows the bounds and writes its contours through WriteContours. The record
 * writer is created between the passes with the final style counts, so every style exists before
 * any record is written.
 */
#include "glmc/shape.h"

#include <algorithm>

namespace glmc {
namespace {

// Style indices run 1..255 in the records; 0 stands for no style.
constexpr size_t kMaxStyles = 255;

ShapePath ReadPath(ObjectReader& object, double twipsPerUnit) {
  ShapePath path;
  path.where = object.At("path");
  std::string data = ReadString(object.Required("path"), path.where);
  try {
    // Syntax errors in the path data are reported at the path's own location.
    path.geometry = ParseSvgPath(data);
  } catch (const PathSyntaxError& e) {
    throw SourceError(path.where, e.what());
  }
  if (const Json* fill = object.Find("fill")) path.fill = ReadFill(*fill, object.At("fill"), twipsPerUnit);
  if (const Json* line = object.Find("line"))
    path.line = ReadLine(*line, object.At("line"), twipsPerUnit);
  object.Finish();  // a misspelt "fill" is reported as such, not as a missing fill
  // A path that paints nothing is refused rather than silently dropped.
  if (path.fill.kind == FillKind::None && !path.line.present)
    throw SourceError(object.Where(), "the path has neither a fill nor a line");
  return path;
}

glim::SRect Widened(glim::SRect r, int32_t by) {
  // Grows the box by `by` twips on every side.
  return {r.xmin - by, r.xmax + by, r.ymin - by, r.ymax + by};
}

glim::SRect Union(const glim::SRect& a, const glim::SRect& b) {
  return {std::min(a.xmin, b.xmin), std::max(a.xmax, b.xmax), std::min(a.ymin, b.ymin),
          std::max(a.ymax, b.ymax)};
}

// Writes the contours of one path with its style indices (0: none).
void WriteContours(const std::vector<Contour>& contours, uint32_t fill, uint32_t line,
                   glim::ShapeRecordWriter& records) {
  // Only the first contour selects the fill and line styles; later contours only move, and the
  // styles stay selected.
  bool first = true;
  bool lineOff = false;  // the line was switched off to close the previous contour's fill
  for (const Contour& contour : contours) {
    glim::ShapeStyleChange change{.moveTo = contour.start};
    if (first) {
      change.fill0 = fill;
      change.line = line;
    } else if (lineOff) {
      change.line = line;
    }
    records.ChangeStyle(change);
    first = false;
    lineOff = false;
    for (const OutlineEdge& edge : contour.edges) {
      if (edge.curved)
        records.CurveTo(edge.control.x, edge.control.y, edge.to.x, edge.to.y);
      else
        records.LineTo(edge.to.x, edge.to.y);
    }
    // The closing edge is added only when the path is filled, the contour was not closed by Z, and
    // the pen is not already at the start. The pen position is the rounded one, and StraightEdges
    // splits the edge when the gap is too long for one record.
    if (fill && !contour.closed && records.Position() != contour.start) {
      if (line) {
        // Switching the line off keeps the added closing side unstroked; after the last contour it
        // simply stays off.
        records.ChangeStyle({.line = 0u});
        lineOff = true;
      }
      for (const OutlineEdge& edge : StraightEdges(records.Position(), contour.start))
        records.LineTo(edge.to.x, edge.to.y);
    }
  }
}

}  // namespace

ShapeDef ReadShape(ObjectReader& object, double twipsPerUnit) {
  ShapeDef shape;
  if (object.Has("paths")) {
    // Top-level path keys mixed with "paths" are refused, so each style belongs to exactly one
    // path.
    for (const char* key : {"path", "fill", "line"})
      if (object.Has(key))
        throw SourceError(object.At(key),
                          std::string("with 'paths', give '") + key + "' on each path");
    Pointer at = object.At("paths");
    // The array must hold at least one path.
    const Json& paths = ReadArray(object.Required("paths"), at, 1);
    for (size_t i = 0; i < paths.size(); ++i) {
      ObjectReader entry(paths[i], at / i);
      shape.paths.push_back(ReadPath(entry, twipsPerUnit));
    }
  } else {
    object.Find("paths");
    shape.paths.push_back(ReadPath(object, twipsPerUnit));
  }
  return shape;
}

BuiltShape BuildShape(const ShapeDef& shape, double twipsPerUnit, const BitmapResolver& bitmaps) {
  BuiltShape built;
  std::vector<uint32_t> fillIndex, lineIndex;
  for (const ShapePath& path : shape.paths) {
    uint32_t fill = 0, line = 0;
    if (path.fill.kind != FillKind::None) {
      // Checked before the push, so at most 255 fills are stored.
      if (built.fills.size() == kMaxStyles)
        throw SourceError(path.where, "a shape holds at most 255 filled paths");
      // Only bitmap fills look up an id; the resolver throws at the fill's "bitmap" key when the
      // name is unknown.
      uint16_t bitmapId = path.fill.kind == FillKind::Bitmap
                              ? bitmaps(path.fill.bitmap, path.fill.where / "bitmap")
                              : 0;
      built.fills.push_back(StoredFill(path.fill, twipsPerUnit, bitmapId));
      // Taking the size after the push gives a 1-based index.
      fill = static_cast<uint32_t>(built.fills.size());
    }
    if (path.line.present) {
      if (built.lines.size() == kMaxStyles)
        throw SourceError(path.where, "a shape holds at most 255 stroked paths");
      built.lines.push_back(StoredLine(path.line, twipsPerUnit));
      line = static_cast<uint32_t>(built.lines.size());
    }
    fillIndex.push_back(fill);
    lineIndex.push_back(line);
  }

  built.records = glim::ShapeRecordWriter(static_cast<int>(built.fills.size()),
                                          static_cast<int>(built.lines.size()));
  bool anyBounds = false;
  for (size_t i = 0; i < shape.paths.size(); ++i) {
    const ShapePath& path = shape.paths[i];
    std::vector<Contour> contours;
    try {
      contours = OutlineInTwips(path.geometry, twipsPerUnit);
    } catch (const OutlineError& e) {
      throw SourceError(path.where, e.what());
    }
    // A path whose outline vanished adds neither records nor bounds.
    if (contours.empty()) continue;
    glim::SRect bounds = OutlineBounds(contours);
    if (lineIndex[i]) {
      // Half the width is rounded up, so the widened box still covers the stroke; for example,
      // width 25 widens by 13.
      int32_t halfWidth = static_cast<int32_t>((built.lines[lineIndex[i] - 1].width + 1) / 2);
      bounds = Widened(bounds, halfWidth);
    }
    // The first non-empty path sets the bounds; if every path is empty, the bounds keep their
    // default value.
    built.bounds = anyBounds ? Union(built.bounds, bounds) : bounds;
    anyBounds = true;
    WriteContours(contours, fillIndex[i], lineIndex[i], built.records);
  }
  built.records.End();
  return built;
}

}  // namespace glmc
