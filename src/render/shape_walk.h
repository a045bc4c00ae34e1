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
#pragma once

#include <cstdint>

#include "movie/block_pool.h"
#include "render/geometry.h"

namespace glim {

struct PlacedObject;
struct Rasterizer;

// What the walk takes from the display that owns the object.
struct ShapeWalkContext {
  BlockPool* edgePool = nullptr;   // RasterEdge elements
  BlockPool* fillPool = nullptr;   // RasterFill elements
  Rasterizer* rasterizer = nullptr;
  bool hasSurface = false;         // fills are prepared for the surface only when there is one
  bool antiAliased = false;        // device units are quarter pixels
};

// Builds the object's edge cache and fill list when its edge cache is empty. Shapes and texts
// only; nothing for a movie with a parse error.
void RenderShape(const ShapeWalkContext& context, PlacedObject* object);
// Returns every edge to the edge pool and releases every fill; both lists become empty.
void FreeShapeCache(const ShapeWalkContext& context, PlacedObject* object);
// True when the device point lies inside a filled or stroked area of the object.
bool HitTestShape(const ShapeWalkContext& context, PlacedObject* object, const SPoint& point);

}  // namespace glim
