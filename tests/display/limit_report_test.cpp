// What the engine drops at its limits is counted: one movie per kind of limit, played and drawn
// once, must report exactly what it lost and nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "author/font_writer.h"
#include "display/display_fixture.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

using testing::DefineButtonOf;
using testing::DefineRect;
using testing::Stage;
using testing::Translation;

// A shape with one solid fill whose stated bounds (0..10 twips square) touch the surface, while
// its outline may lie anywhere: the walk builds every edge, the rasterizer needs few of them.
void DefineShapeOf(MovieWriter& movie, uint16_t id, std::span<const ShapeFill> fills,
                   const std::function<void(ShapeRecordWriter&)>& outline) {
  ShapeRecordWriter records(static_cast<int>(fills.size()), 0);
  outline(records);
  records.End();
  DefineShape(movie, id, {0, 10, 0, 10}, fills, {}, records);
}

// A zigzag of `segments` straight edges, each one edge record, in rows 100..110: below a
// 16-pixel surface, so they cost the walk and not the rasterizer.
void Zigzag(ShapeRecordWriter& records, int32_t segments) {
  records.ChangeStyle({.moveTo = SPoint{0, 100}, .fill0 = 1});
  for (int32_t i = 1; i <= segments; ++i) records.LineTo(i, i % 2 ? 110 : 100);
}

void Rectangle(ShapeRecordWriter& records, const SRect& r) {
  records.ChangeStyle({.moveTo = SPoint{r.xmin, r.ymin}, .fill0 = 1});
  records.LineTo(r.xmax, r.ymin);
  records.LineTo(r.xmax, r.ymax);
  records.LineTo(r.xmin, r.ymax);
  records.LineTo(r.xmin, r.ymin);
}

struct LimitCase {
  std::string name;
  std::function<void(MovieWriter&)> build;  // frame 0; ShowFrame and End follow
  LimitKind kind;
  uint32_t count;  // 0: at least one
};

const ShapeFill kRed[] = {SolidFill(MakeRgba(255, 0, 0))};

std::vector<LimitCase> Cases() {
  return {
      {"17th and 18th DoAction of a frame",
       [](MovieWriter& movie) {
         ActionListWriter actions;
         actions.Play();
         actions.End();
         for (int i = 0; i < 18; ++i) DoAction(movie, actions);
       },
       LimitKind::kFrameActions, 2},
      {"font name of 40 bytes",
       [](MovieWriter& movie) {
         ShapeRecordWriter glyph(1, 0);
         glyph.End();
         const ShapeRecordWriter glyphs[] = {glyph};
         DefineFont(movie, 5, glyphs);
         DefineFontInfo(movie, 5, {std::string(40, 'F'), 0x10, {65}});
       },
       LimitKind::kFontName, 1},
      {"gradient of 11 colours",
       [](MovieWriter& movie) {
         std::vector<GradientEntry> entries;
         for (int i = 0; i < 11; ++i)
           entries.push_back({static_cast<uint8_t>(i * 20), MakeRgba(i * 20, 0, 0)});
         const ShapeFill fills[] = {LinearGradientFill({}, entries)};
         DefineShapeOf(movie, 1, fills, [](ShapeRecordWriter& r) { Rectangle(r, {0, 10, 0, 10}); });
         movie.PlaceObject(1, 1, {});
       },
       LimitKind::kGradientColours, 3},
      {"placements past the object cap",
       [](MovieWriter& movie) {
         DefineRect(movie, 1, {0, 10, 0, 10}, MakeRgba(1, 2, 3));
         const int32_t cap = DisplayList::kMaxObjectBlocks * DisplayList::kObjectsPerBlock;
         for (int32_t i = 0; i < cap + 6; ++i) movie.PlaceObject(1, i & 0xFFFF, {});
       },
       LimitKind::kPlacedObjects, 6},
      {"a button inside itself",
       [](MovieWriter& movie) {
         const ButtonRecord records[] = {{kButtonUp, 30, 1, {}}};
         DefineButtonOf(movie, 30, records);
         movie.PlaceObject(30, 1, {});
       },
       LimitKind::kButtonNesting, 1},
      {"a button of 1030 records",
       [](MovieWriter& movie) {
         DefineRect(movie, 1, {0, 10, 0, 10}, MakeRgba(1, 2, 3));
         std::vector<ButtonRecord> records;
         for (uint16_t i = 0; i < 1030; ++i) records.push_back({kButtonUp, 1, i, {}});
         DefineButtonOf(movie, 31, records);
         movie.PlaceObject(31, 1, {});
       },
       LimitKind::kButtonRecords, 1},
      {"edges past the edge cap",
       [](MovieWriter& movie) {
         // 6000 edges a shape, ten blocks: the cap holds 200 of them, the 201st loses all.
         DefineShapeOf(movie, 1, kRed, [](ShapeRecordWriter& r) { Zigzag(r, 6000); });
         for (int i = 0; i < 201; ++i) movie.PlaceObject(1, i, {});
       },
       LimitKind::kEdges, 6000},
      {"styles past the fill cap",
       [](MovieWriter& movie) {
         // 255 styles a shape: 514 shapes fill all but one or two fills of the cap, the 515th
         // shape stops at its first refused style, the 516th at its first.
         std::vector<ShapeFill> fills(255, SolidFill(MakeRgba(0, 0, 255)));
         DefineShapeOf(movie, 1, fills, [](ShapeRecordWriter&) {});
         for (int i = 0; i < 516; ++i) movie.PlaceObject(1, i, {});
       },
       LimitKind::kFills, 2},
      {"outline far below the origin",
       [](MovieWriter& movie) {
         // The far rectangle's two sides lie wholly below +16000 (its top and bottom are
         // horizontal and never stored); its bounds turn the coordinate guard on.
         DefineShapeOf(movie, 1, kRed, [](ShapeRecordWriter& r) {
           Rectangle(r, {0, 10, 0, 10});
           Rectangle(r, {0, 10, 40000, 40010});
         });
         movie.PlaceObject(1, 1, {});
       },
       LimitKind::kCoordinateRange, 2},
      {"a curve too tall to split",
       [](MovieWriter& movie) {
         // Scaled 16000 times, the curve is 32 million raster units tall: halving 16 times
         // leaves pieces far taller than 256. (A matrix field holds at most 31 bits.)
         constexpr Fixed kMaxScale = 16000 * kFixedOne;
         DefineShapeOf(movie, 1, kRed, [](ShapeRecordWriter& r) {
           r.ChangeStyle({.moveTo = SPoint{0, -1000}, .fill0 = 1});
           r.CurveTo(1000, 0, 0, 1000);
           r.LineTo(0, -1000);
         });
         movie.PlaceObject(1, 1, {kMaxScale, 0, 0, kMaxScale, 0, 0});
       },
       LimitKind::kCurveSplitting, 0},
  };
}

TEST(LimitReport, EveryKindIsCountedWhereTheMovieLosesData) {
  for (const LimitCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    MovieWriter movie;
    c.build(movie);
    movie.ShowFrame();
    movie.End();
    ASSERT_FALSE(movie.Failed());
    Stage stage(movie.Finish());
    RenderSurface surface;
    ASSERT_TRUE(CreateFormatSurface(&surface, 7, nullptr, 16, 16, false));
    stage.display.SetSurface(&surface);
    ASSERT_EQ(stage.stream.Seek(0), kStepDone);
    stage.display.Render();
    LimitReport all = stage.stream.Limits();
    all.Add(stage.display.Limits());
    if (c.count == 0) {
      EXPECT_GT(all.Count(c.kind), 0u);
    } else {
      EXPECT_EQ(all.Count(c.kind), c.count);
    }
    for (int i = 0; i < kLimitKindCount; ++i) {
      auto other = static_cast<LimitKind>(i);
      // A curve split to the limit may also leave pieces out of range.
      bool alsoRange = c.count == 0 && other == LimitKind::kCoordinateRange;
      if (other != c.kind && !alsoRange) {
        EXPECT_EQ(all.Count(other), 0u) << LimitInfoOf(other).name;
      }
    }
    stage.display.SetSurface(nullptr);
    FreeSurface(&surface);
  }
}

TEST(LimitReport, AnOrdinaryMovieReportsNothingAndResetForgets) {
  MovieWriter movie;
  DefineRect(movie, 1, {0, 10, 0, 10}, MakeRgba(1, 2, 3));
  for (int i = 0; i < 16; ++i) movie.PlaceObject(1, i, {});
  for (int i = 0; i < 16; ++i) movie.DoAction(std::vector<uint8_t>{0});
  movie.ShowFrame();
  movie.DoAction(std::vector<uint8_t>{0});  // the 17th since the queue was emptied
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  RenderSurface surface;
  ASSERT_TRUE(CreateFormatSurface(&surface, 7, nullptr, 16, 16, false));
  stage.display.SetSurface(&surface);
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  stage.display.Render();
  EXPECT_FALSE(stage.stream.Limits().Any());
  EXPECT_FALSE(stage.display.Limits().Any());
  ASSERT_EQ(stage.stream.Seek(1), kStepDone);
  EXPECT_EQ(stage.stream.Limits().Count(LimitKind::kFrameActions), 1u);
  stage.stream.Reset();
  EXPECT_FALSE(stage.stream.Limits().Any());
  stage.display.SetSurface(nullptr);
  FreeSurface(&surface);
}

TEST(LimitReport, CountsSaturateAndAddUp) {
  LimitReport a;
  a.Hit(LimitKind::kEdges, UINT32_MAX - 1);
  a.Hit(LimitKind::kEdges, 5);
  EXPECT_EQ(a.Count(LimitKind::kEdges), UINT32_MAX);
  LimitReport b;
  b.Hit(LimitKind::kFills);
  b.Add(a);
  EXPECT_EQ(b.Count(LimitKind::kFills), 1u);
  EXPECT_EQ(b.Count(LimitKind::kEdges), UINT32_MAX);
  // Names are what scripts read: stable, distinct snake_case.
  std::set<std::string> names;
  for (const LimitInfo& info : kLimitTable) {
    EXPECT_TRUE(std::string(info.name).find_first_not_of("abcdefghijklmnopqrstuvwxyz_") ==
                std::string::npos)
        << info.name;
    names.insert(info.name);
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kLimitKindCount));
}

}  // namespace
}  // namespace glim
