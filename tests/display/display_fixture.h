// Movies for display tests, written with the movie writer, and a stage that plays them.
//
// Shapes are rectangles with one solid fill. With the identity view a twip is a raster unit,
// so a shape's bounds are its device bounds.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "author/button_writer.h"
#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "display/display_list.h"
#include "movie/movie_stream.h"

namespace glim::testing {

// A rectangle filled with `colour`, outline and bounds `r` (twips).
inline void DefineRect(MovieWriter& movie, uint16_t id, const SRect& r, Rgba colour) {
  const ShapeFill fills[] = {SolidFill(colour)};
  ShapeRecordWriter records(1, 0);
  records.ChangeStyle({.moveTo = SPoint{r.xmin, r.ymin}, .fill0 = 1});
  records.LineTo(r.xmax, r.ymin);
  records.LineTo(r.xmax, r.ymax);
  records.LineTo(r.xmin, r.ymax);
  records.LineTo(r.xmin, r.ymin);
  records.End();
  DefineShape(movie, id, r, fills, {}, records);
}

inline void DefineButtonOf(MovieWriter& movie, uint16_t id, std::span<const ButtonRecord> records) {
  ActionListWriter actions;
  actions.End();
  DefineButton(movie, id, records, actions);
}

inline Matrix2D Translation(int32_t tx, int32_t ty) { return Matrix2D{kFixedOne, 0, 0, kFixedOne, tx, ty}; }

// A display with a movie stream attached; the display outlives the stream, whose destruction
// clears it.
struct Stage {
  explicit Stage(const std::vector<uint8_t>& file) {
    stream.AttachDisplay(&display);
    stream.Append(file.data(), static_cast<int32_t>(file.size()));
  }
  DisplayList display;
  MovieStream stream;
};

inline std::vector<uint32_t> Keys(const DisplayList& display) {
  std::vector<uint32_t> keys;
  for (const PlacedObject* o = display.Head(); o; o = o->next) keys.push_back(o->key);
  return keys;
}

inline std::vector<uint16_t> Depths(const DisplayList& display) {
  std::vector<uint16_t> depths;
  for (const PlacedObject* o = display.Head(); o; o = o->next) depths.push_back(o->Depth());
  return depths;
}

// True when some object on the list shows `character`.
inline bool Shows(const DisplayList& display, const Character* character) {
  for (const PlacedObject* o = display.Head(); o; o = o->next)
    if (o->character == character) return true;
  return false;
}

}  // namespace glim::testing
