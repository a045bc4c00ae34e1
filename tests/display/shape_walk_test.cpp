/*
 * Tests the shape walk, which turns a placed shape's records into raster edges and fills taken
 * from two block pools. The fixture writes a movie with MovieWriter, feeds it to a MovieStream,
 * and places one character by hand with a scaled device matrix. RenderShape then builds
 * object_.edgeCache and object_.fillList, which the tests read back as vectors and probe with
 * HitTestShape. Calls must go Load, Place, RenderShape, and TearDown returns the cache to the
 * pools. The cases cover fill order keys, dropped horizontal sides, stroke winding, a missing
 * bitmap, two-sided edges under the coordinate guard, an empty shape and pool exhaustion.
 */
#include <gtest/gtest.h>

#include <vector>

#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "display/placed_object.h"
#include "display/shape_walk.h"
#include "movie/movie_display.h"
#include "movie/movie_stream.h"
#include "render/raster_types.h"

namespace glim {
namespace {

// A movie holding the given shapes, interpreted, with a placed object built by hand for one of
// them (the walk needs nothing of the display list but its pools).
class ShapeWalkTest : public ::testing::Test {
 protected:
  // Each fill block holds 64 fills; ExhaustedFillPoolEndsTheWalk relies on this, since a limit of
  // one block caps the walk at 64.
  void SetUp() override {
    edges_.Init(sizeof(RasterEdge), 600);
    fills_.Init(sizeof(RasterFill), 64);
    context_.edgePool = &edges_;
    context_.fillPool = &fills_;
  }
  // Returns the placed object's edges and fills to the pools after every test.
  void TearDown() override { FreeShapeCache(context_, &object_); }

  void Load(MovieWriter& movie) {
    movie.End();
    // bytes_ is a fixture member, so the buffer handed to the stream lasts as long as the fixture.
    bytes_ = movie.Finish();
    stream_.Append(bytes_.data(), static_cast<int32_t>(bytes_.size()));
    // Seeking to frame 0 interprets the definitions, so Place can find characters; the seek must
    // report kStepEnd.
    ASSERT_EQ(stream_.Seek(0), kStepEnd);
  }

  // Places character `id` at `depth` with a device matrix of `scale` (16.16) and translation.
  void Place(uint16_t id, uint16_t depth, Fixed scale = kFixedOne, int32_t tx = 0, int32_t ty = 0) {
    // Clears any cache pointers left from an earlier placement.
    object_ = PlacedObject{};
    object_.character = stream_.Characters().Find(id);
    ASSERT_NE(object_.character, nullptr);
    // The depth becomes the high 16 bits of every fill's order key: depth 7 with style 1 gives
    // 0x70001.
    object_.key = PlacementKey(id, depth);
    // Pure scale with no rotation: kFixedOne / 20 maps 200 twips to 10 device units.
    object_.deviceMatrix.a = object_.deviceMatrix.d = scale;
    object_.deviceMatrix.tx = tx;
    object_.deviceMatrix.ty = ty;
    // HitTestShape rejects points outside these bounds before any edges are examined.
    MatrixTransformRect(object_.deviceMatrix, object_.character->bounds, &object_.deviceBounds);
  }

  // Follows next links, in the order the walk linked the edges.
  std::vector<RasterEdge*> Edges() const {
    std::vector<RasterEdge*> list;
    for (RasterEdge* e = object_.edgeCache; e; e = e->next) list.push_back(e);
    return list;
  }
  // Follows ownerLink, newest fill first.
  std::vector<RasterFill*> Fills() const {
    std::vector<RasterFill*> list;
    for (RasterFill* f = object_.fillList; f; f = f->ownerLink) list.push_back(f);
    return list;
  }

  BlockPool edges_, fills_;
  ShapeWalkContext context_;
  std::vector<uint8_t> bytes_;
  MovieStream stream_;
  PlacedObject object_;
};

// Traces the four sides from (x0, y0) back to the same point. A fill or line of 0 leaves that
// style unset, and the counts size the record writer's style tables.
ShapeRecordWriter Square(int32_t x0, int32_t y0, int32_t size, uint32_t fill, uint32_t line,
                         int fillCount, int lineCount) {
  ShapeRecordWriter records(fillCount, lineCount);
  ShapeStyleChange start{.moveTo = SPoint{x0, y0}};
  if (fill) start.fill0 = fill;
  if (line) start.line = line;
  records.ChangeStyle(start);
  records.LineTo(x0 + size, y0);
  records.LineTo(x0 + size, y0 + size);
  records.LineTo(x0, y0 + size);
  records.LineTo(x0, y0);
  records.End();
  return records;
}

TEST_F(ShapeWalkTest, FilledSquareGivesTwoVerticalEdgesAndOrderedFills) {
  MovieWriter movie;
  ShapeFill fills[] = {SolidFill(MakeRgba(10, 20, 30)), SolidFill(MakeRgba(1, 2, 3))};
  ShapeLine lines[] = {{20, MakeRgba(4, 5, 6)}};
  // Fills with style 2 and draws no line, although the shape still declares one line style.
  DefineShape(movie, 1, {0, 200, 0, 200}, fills, lines, Square(0, 0, 200, 2, 0, 2, 1));
  Load(movie);
  Place(1, 7, kFixedOne / 20);  // twips to pixels
  RenderShape(context_, &object_);

  std::vector<RasterFill*> fillList = Fills();
  ASSERT_EQ(fillList.size(), 3u);  // two fill styles and one line style, newest first
  // Order keys number the fill styles from 1 and continue through the line styles, so the line
  // gets 3.
  EXPECT_EQ(fillList[2]->orderKey, (7u << 16) | 1);
  EXPECT_EQ(fillList[1]->orderKey, (7u << 16) | 2);
  EXPECT_EQ(fillList[0]->orderKey, (7u << 16) | 3);
  EXPECT_EQ(fillList[1]->red, 1);

  std::vector<RasterEdge*> edges = Edges();  // the horizontal sides are dropped
  ASSERT_EQ(edges.size(), 2u);
  for (RasterEdge* e : edges) {
    // Every edge carries only the selected second fill style, with toggle-first as its rule.
    EXPECT_EQ(e->fill0, fillList[1]);
    EXPECT_EQ(e->fill1, nullptr);
    EXPECT_EQ(e->rule, kRuleToggleFirst);
    EXPECT_EQ(e->y0, 0);
    EXPECT_EQ(e->y1, 10);
    EXPECT_TRUE(e->x0 == 0 || e->x0 == 10);
  }
  EXPECT_TRUE(HitTestShape(context_, &object_, {5, 5}));
  EXPECT_FALSE(HitTestShape(context_, &object_, {11, 5}));  // outside the bounds
  // Row 10 is the square's bottom edge (y1), which is excluded.
  EXPECT_FALSE(HitTestShape(context_, &object_, {5, 10}));  // rows are half open
}

TEST_F(ShapeWalkTest, LinesOnlyGiveWindingStrokeEdges) {
  MovieWriter movie;
  ShapeLine lines[] = {{100, MakeRgba(0, 0, 0)}};
  // A 2000-twip square (100 pixels) stroked 100 twips (5 pixels) wide, with no fill styles at all.
  DefineShape(movie, 2, {0, 2000, 0, 2000}, {}, lines, Square(0, 0, 2000, 0, 1, 0, 1));
  Load(movie);
  Place(2, 1, kFixedOne / 20);
  RenderShape(context_, &object_);
  std::vector<RasterEdge*> edges = Edges();
  ASSERT_FALSE(edges.empty());
  for (RasterEdge* e : edges) {
    EXPECT_EQ(e->rule, kRuleWinding);
    // The line style's fill is the only one, so it heads fillList.
    EXPECT_EQ(e->fill0, object_.fillList);
  }
  EXPECT_TRUE(HitTestShape(context_, &object_, {0, 50}));    // on the left side's band
  EXPECT_FALSE(HitTestShape(context_, &object_, {50, 50}));  // the unfilled middle
}

TEST_F(ShapeWalkTest, MissingBitmapPaintsRed) {
  MovieWriter movie;
  // Character 99 is never defined.
  ShapeFill fills[] = {BitmapFill(99, Matrix2D{})};
  DefineShape(movie, 3, {0, 100, 0, 100}, fills, {}, Square(0, 0, 100, 1, 0, 1, 0));
  Load(movie);
  Place(3, 1);
  RenderShape(context_, &object_);
  ASSERT_NE(object_.fillList, nullptr);
  // The missing bitmap falls back to solid red.
  EXPECT_EQ(object_.fillList->kind, kFillSolid);
  EXPECT_EQ(object_.fillList->red, 255);
  EXPECT_EQ(object_.fillList->green, 0);
  EXPECT_EQ(object_.fillList->blue, 0);
}

TEST_F(ShapeWalkTest, TwoSidedEdgesAndGuard) {
  MovieWriter movie;
  ShapeFill fills[] = {SolidFill(MakeRgba(1, 1, 1)), SolidFill(MakeRgba(2, 2, 2))};
  ShapeRecordWriter records(2, 0);
  // Fills 1 and 2 on both sides of the left edge give a toggle-both edge.
  records.ChangeStyle({.moveTo = SPoint{0, 0}, .fill0 = 1u, .fill1 = 2u});
  records.LineTo(0, 1000);
  records.ChangeStyle({.fill0 = 0u, .fill1 = 2u});  // fill1 alone moves to fill0
  records.LineTo(1000, 1000);
  records.LineTo(1000, 0);
  records.End();
  DefineShape(movie, 4, {0, 1000, 0, 1000}, fills, {}, records);
  Load(movie);
  // A scale of 40 maps 1000 twips to 40000 device units; the bottom side is horizontal and
  // dropped, leaving two edges.
  Place(4, 2, kFixedOne * 40, 0, 0);  // device bounds reach 40000: the guard is on
  RenderShape(context_, &object_);
  std::vector<RasterEdge*> edges = Edges();
  ASSERT_EQ(edges.size(), 2u);
  // Newest first: the right side, rule 1 on fill 2, was replaced by a vertical line at 32000.
  EXPECT_EQ(edges[0]->rule, kRuleToggleFirst);
  EXPECT_EQ(edges[0]->fill0->orderKey & 0xFFFF, 2u);
  EXPECT_EQ(edges[0]->x0, 32000);
  EXPECT_EQ(edges[0]->x1, 32000);
  // The 40000 endpoint comes back as 32000 in both coordinates.
  EXPECT_EQ(edges[0]->y1, 32000);
  EXPECT_EQ(edges[1]->rule, kRuleToggleBoth);
  EXPECT_NE(edges[1]->fill1, nullptr);
}

TEST_F(ShapeWalkTest, ShapeWithoutEdgesDoesNotGrowItsFills) {
  MovieWriter movie;
  ShapeFill fills[] = {SolidFill(MakeRgba(1, 1, 1))};
  ShapeRecordWriter records(1, 0);
  records.End();
  DefineShape(movie, 5, {0, 10, 0, 10}, fills, {}, records);
  Load(movie);
  Place(5, 1);
  // Rendering 100 times must reuse the existing fill each time instead of adding more.
  for (int i = 0; i < 100; ++i) RenderShape(context_, &object_);
  EXPECT_EQ(Fills().size(), 1u);
  // The fill pool never grows past its first block.
  EXPECT_EQ(fills_.BlockCount(), 1);
}

TEST_F(ShapeWalkTest, ExhaustedFillPoolEndsTheWalk) {
  MovieWriter movie;
  // 70 fill styles are more than one 64-fill block can hold.
  std::vector<ShapeFill> many(70, SolidFill(MakeRgba(9, 9, 9)));
  DefineShape(movie, 6, {0, 100, 0, 100}, many, {}, Square(0, 0, 100, 1, 0, 70, 0));
  Load(movie);
  Place(6, 1);
  fills_.SetBlockLimit(1);  // 64 fills at most
  RenderShape(context_, &object_);
  EXPECT_EQ(Fills().size(), 64u);
  // Fills are made before the records are walked, so running out of fills leaves no edges.
  EXPECT_EQ(object_.edgeCache, nullptr);  // the records were never reached
}

}  // namespace
}  // namespace glim
