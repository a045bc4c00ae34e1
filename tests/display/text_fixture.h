// Movies with fonts and texts for the text renderer's tests: a two-glyph font made by hand
// (exact cases), DejaVu Sans imported from its file (drawing cases), and placed objects built
// by hand around the shape walk's pools.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "author/font_writer.h"
#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "author/text_writer.h"
#include "author/truetype_import.h"
#include "display/placed_object.h"
#include "display/shape_walk.h"
#include "movie/movie_display.h"
#include "movie/movie_stream.h"
#include "render/edge_probe.h"
#include "render/raster_types.h"

namespace glim {

// Both the drawing cases and the FreeType comparisons read this system font path.
inline constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Glyph 0: the square (0, -512)..(512, 0) of the em; glyph 1: a bar (0, -1024)..(128, 0).
inline std::vector<ShapeRecordWriter> HandGlyphs() {
  // Each glyph uses fill style 1 and runs from the origin rightward, then up into negative y,
  // closing back at the origin.
  auto box = [](int32_t w, int32_t h) {
    ShapeRecordWriter g(1, 0);
    g.ChangeStyle({.moveTo = SPoint{0, 0}, .fill0 = 1u});
    g.LineTo(w, 0);
    g.LineTo(w, -h);
    g.LineTo(0, -h);
    g.LineTo(0, 0);
    g.End();
    return g;
  };
  return {box(512, 512), box(128, 1024)};
}

// Sets only scale and translation; the other terms keep Matrix2D's defaults.
inline Matrix2D ScaleMatrix(Fixed a, Fixed d, int32_t tx = 0, int32_t ty = 0) {
  Matrix2D m;
  m.a = a;
  m.d = d;
  m.tx = tx;
  m.ty = ty;
  return m;
}

// 20 twips times 3277 gives 65540, which is one pixel plus 4/65536.
inline constexpr Fixed kTwipsToPixels = 3277;  // 1/20 in 16.16, rounded

class TextFixture : public ::testing::Test {
 protected:
  // Uses the same pool sizes as the shape walk tests, so a one-block limit again means 64 fills.
  void SetUp() override {
    edges_.Init(sizeof(RasterEdge), 600);
    fills_.Init(sizeof(RasterFill), 64);
    context_.edgePool = &edges_;
    context_.fillPool = &fills_;
  }
  // Frees the caches of every placed object, including those whose character lookup failed.
  void TearDown() override {
    for (PlacedObject& o : objects_) FreeShapeCache(context_, &o);
  }

  void Load(MovieWriter& movie) {
    movie.End();
    // Checked before Finish, so a writer error stops the test before any bytes reach the stream.
    ASSERT_FALSE(movie.Failed());
    bytes_ = movie.Finish();
    stream_.Append(bytes_.data(), static_cast<int32_t>(bytes_.size()));
    ASSERT_EQ(stream_.Seek(0), kStepEnd);
  }

  PlacedObject* Place(uint16_t id, uint16_t depth, const Matrix2D& device) {
    // A deque keeps earlier objects in place when more are added, so pointers returned by Place
    // stay valid.
    objects_.emplace_back();
    PlacedObject* o = &objects_.back();
    o->character = stream_.Characters().Find(id);
    // A missing character records a failure but still returns the object; its bounds are left
    // unset.
    EXPECT_NE(o->character, nullptr);
    o->key = PlacementKey(id, depth);
    o->deviceMatrix = device;
    if (o->character) MatrixTransformRect(device, o->character->bounds, &o->deviceBounds);
    return o;
  }

  static std::vector<RasterFill*> Fills(const PlacedObject& o) {
    std::vector<RasterFill*> list;
    for (RasterFill* f = o.fillList; f; f = f->ownerLink) list.push_back(f);
    std::reverse(list.begin(), list.end());  // in the order they were made
    return list;
  }
  // Copies each edge into a comparable record, reversed so the records come out in build order.
  static std::vector<EdgeRecord> EdgeRecords(const PlacedObject& o) {
    std::vector<EdgeRecord> records;
    for (const RasterEdge* e = o.edgeCache; e; e = e->next)
      records.push_back(EdgeRecord{e->x0, e->y0, e->cx, e->cy, e->x1, e->y1, e->straight,
                                   e->direction});
    std::reverse(records.begin(), records.end());
    return records;
  }

  BlockPool edges_, fills_;
  ShapeWalkContext context_;
  std::vector<uint8_t> bytes_;
  MovieStream stream_;
  std::deque<PlacedObject> objects_;
};

}  // namespace glim
