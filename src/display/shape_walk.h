// The shape walk: a placed shape (or text) becomes cached raster edges and fills.
//
// Usage: the display calls RenderShape(context, object) before drawing an object; the first call
// walks the character's stored definition (styles, then the bit-packed records) once, in the
// units of the object's device matrix, into the object's edge cache and fill list. Later frames
// reuse them until FreeShapeCache (the object is removed, or the view changes). HitTestShape
// answers whether a device point is inside a filled or stroked area, building the caches if
// needed.
//
// Order keys: fill style i of an object at depth d is d << 16 | i; line style j is
// d << 16 | (fill count + j), so lines paint over fills and later styles over earlier ones.
//
// Texts take the Text branch (display/text_render.h), which walks every glyph outline through
// WalkGlyphOutline: the same record loop, with the glyph flag (one-sided edges count windings,
// so overlapping contours fill solidly), fill 1 = the text's colour fill, no line styles and no
// style arrays.
#pragma once

#include <cstdint>

#include "base/block_pool.h"
#include "base/geometry.h"
#include "base/limit_report.h"
#include "movie/stream_reader.h"

namespace glim {

struct PlacedObject;
struct RasterFill;
struct Rasterizer;

// What the walk takes from the display that owns the object.
struct ShapeWalkContext {
  BlockPool* edgePool = nullptr;   // RasterEdge elements
  BlockPool* fillPool = nullptr;   // RasterFill elements
  Rasterizer* rasterizer = nullptr;
  bool hasSurface = false;         // fills are prepared for the surface only when there is one
  bool antiAliased = false;        // device units are quarter pixels
  LimitReport* limits = nullptr;   // where dropped pieces are counted (none: not counted)
};

// Builds the object's edge cache and fill list when its edge cache is empty. Shapes and texts
// only; nothing for a movie with a parse error.
void RenderShape(const ShapeWalkContext& context, PlacedObject* object);
// A fill from the context's pool, set up by FillInit and chained on the front of the object's
// fill list with the given order key; nullptr when the pool is exhausted.
RasterFill* NewObjectFill(const ShapeWalkContext& context, PlacedObject* object,
                          uint32_t orderKey);
// Walks one glyph outline (shape records without style arrays, reader at its first byte) into
// the object's edge cache. `matrix` maps em units to device units; fill index 1 selects
// `colourFill` (none when it is null), 0 selects none; a line selection selects nothing. The
// coordinate guard follows the object's device bounds, as for a shape.
void WalkGlyphOutline(const ShapeWalkContext& context, PlacedObject* object,
                      const StreamReader& outline, const Matrix2D& matrix,
                      RasterFill* colourFill);
// Returns every edge to the edge pool and releases every fill; both lists become empty.
void FreeShapeCache(const ShapeWalkContext& context, PlacedObject* object);
// True when the device point lies inside a filled or stroked area of the object.
bool HitTestShape(const ShapeWalkContext& context, PlacedObject* object, const SPoint& point);

}  // namespace glim
