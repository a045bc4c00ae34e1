// PlacedObject: one entry of the display list, a character placed at a depth with a matrix.
//
// Keys: character id << 16 | depth (PlacementKey in movie/movie_display.h). Device units are
// raster units: pixels, or quarter pixels when anti-aliased. The edge cache and fill list are
// built lazily by the shape walk (RenderShape) and freed by FreeShapeCache whenever the device
// matrix changes or the object goes.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "movie/character_table.h"

namespace glim {

class DisplayList;
struct RasterEdge;
struct RasterFill;

struct PlacedObject {
  PlacedObject* next = nullptr;
  DisplayList* display = nullptr;
  Character* character = nullptr;  // not owned
  uint32_t key = 0;
  Matrix2D matrix;        // character space to movie space (twips)
  Matrix2D deviceMatrix;  // matrix then the view matrix; not computed for buttons
  SRect deviceBounds{};   // raster units; empty for buttons
  uint16_t buttonState = 0;
  uint8_t drawn = 0;
  RasterEdge* edgeCache = nullptr;  // owned: returned to the edge pool by FreeShapeCache
  RasterFill* fillList = nullptr;   // owned: released and returned to the fill pool

  uint16_t Depth() const { return static_cast<uint16_t>(key & 0xFFFF); }
};

}  // namespace glim
