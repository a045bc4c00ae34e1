// Frame composition: background priorities, invalidation, the dirty and pending rectangles, which
// objects a Render draws, and the device-font ordering.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "display/display_fixture.h"
#include "render/solid_fill.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

using testing::DefineRect;
using testing::Depths;
using testing::Stage;
using testing::Translation;

constexpr int32_t kFormat32 = 7;

const Rgba kRed = MakeRgba(255, 0, 0);
const Rgba kGreen = MakeRgba(0, 255, 0);
const Rgba kBlue = MakeRgba(0, 0, 255);

// ---- Background ----

enum class Act { kSeek, kProperty, kRewind };

struct BackgroundStep {
  Act act;
  int32_t value;  // frame to seek, or the property's colour
  Rgba colour;
  int priority;
  bool invalidated;  // the whole surface became dirty
};

struct BackgroundScript {
  const char* name;
  std::vector<BackgroundStep> steps;
};

TEST(FrameComposition, BackgroundPrioritiesAndRewind) {
  // Frame 0 sets red, frame 1 green, both from the movie (priority 1).
  MovieWriter movie;
  movie.SetBackgroundColor(kRed);
  movie.ShowFrame();
  movie.SetBackgroundColor(kGreen);
  movie.ShowFrame();
  movie.End();
  const std::vector<uint8_t> file = movie.Finish();
  const int32_t blue = static_cast<int32_t>(kBlue);
  const BackgroundScript scripts[] = {
      {"the property beats the movie",
       {{Act::kSeek, 0, kRed, 1, true},
        {Act::kProperty, blue, kBlue, 3, true},
        {Act::kSeek, 1, kBlue, 3, false},
        {Act::kRewind, 0, kBlue, 3, false},  // a property colour survives a rewind
        {Act::kSeek, 0, kBlue, 3, false}}},
      {"the movie's colour is forgotten by a rewind",
       {{Act::kSeek, 0, kRed, 1, true},
        {Act::kSeek, 1, kRed, 1, false},  // equal priority never takes over
        {Act::kRewind, 0, DisplayList::kWhite, 0, true},
        {Act::kSeek, 0, kRed, 1, true}}},
      {"a property equal to the movie's colour changes nothing, not even the priority",
       {{Act::kSeek, 0, kRed, 1, true},
        {Act::kProperty, static_cast<int32_t>(kRed), kRed, 1, false},
        {Act::kRewind, 0, DisplayList::kWhite, 0, true}}},
      {"a property before the movie's tag",
       {{Act::kProperty, blue, kBlue, 3, true}, {Act::kSeek, 1, kBlue, 3, false}}},
      {"colours are stored opaque",
       {{Act::kProperty, static_cast<int32_t>(kBlue & 0x00FFFFFF), kBlue, 3, true},
        {Act::kProperty, static_cast<int32_t>(kBlue), kBlue, 3, false}}},
  };
  for (const BackgroundScript& script : scripts) {
    Stage stage(file);
    RenderSurface surface;
    ASSERT_TRUE(CreateFormatSurface(&surface, kFormat32, nullptr, 30, 20, false));
    stage.display.SetSurface(&surface);
    EXPECT_EQ(stage.display.BackgroundColour(), DisplayList::kWhite);
    EXPECT_EQ(stage.display.BackgroundPriority(), 0);
    for (size_t i = 0; i < script.steps.size(); ++i) {
      const BackgroundStep& step = script.steps[i];
      stage.display.Render();  // nothing dirty before the step
      switch (step.act) {
        case Act::kSeek: ASSERT_EQ(stage.stream.Seek(step.value), kStepDone); break;
        case Act::kProperty:
          stage.display.SetBackground(static_cast<Rgba>(step.value), kBackgroundPriorityControl);
          break;
        case Act::kRewind: stage.stream.RewindStream(); break;
      }
      EXPECT_EQ(stage.display.BackgroundColour(), step.colour) << script.name << ", step " << i;
      EXPECT_EQ(stage.display.BackgroundPriority(), step.priority) << script.name << ", step " << i;
      const SRect expectedDirty = step.invalidated ? SRect{0, 30, 0, 20} : UnsetRect();
      EXPECT_EQ(stage.display.DirtyRect(), expectedDirty) << script.name << ", step " << i;
    }
  }
}

// ---- Invalidation and the dirty rectangle ----

struct InvalidateCase {
  int32_t width, height;  // 0: no surface
  bool antiAliased;
  SRect expected;
};

TEST(FrameComposition, InvalidateAllMarksTheSurfaceOrADefaultArea) {
  const InvalidateCase cases[] = {
      {0, 0, false, {0, 2000, 0, 2000}},
      {0, 0, true, {0, 8000, 0, 8000}},
      {30, 20, false, {0, 30, 0, 20}},
      {30, 20, true, {0, 120, 0, 80}},
  };
  for (const InvalidateCase& c : cases) {
    DisplayList display;
    display.SetAntiAliased(c.antiAliased);
    RenderSurface surface;
    if (c.width) {
      ASSERT_TRUE(CreateFormatSurface(&surface, kFormat32, nullptr, c.width, c.height, true));
      display.SetSurface(&surface);
    } else {
      display.InvalidateAll();
    }
    EXPECT_EQ(display.DirtyRect(), c.expected) << c.width << (c.antiAliased ? " anti-aliased" : "");
  }
  // A surface without pixels counts as none.
  DisplayList display;
  RenderSurface empty;
  display.SetSurface(&empty);
  EXPECT_EQ(display.DirtyRect(), (SRect{0, 2000, 0, 2000}));
}

struct PixelRectCase {
  bool antiAliased;
  SRect dirty;  // raster units
  SRect expected;  // pixels
};

TEST(FrameComposition, DirtyPixelRectDividesAndWidens) {
  const PixelRectCase cases[] = {
      {true, {5, 9, -7, 3}, {-1, 4, -3, 2}},  // (1 - 2, 2 + 2, -1 - 2, 0 + 2)
      {false, {5, 9, -7, 3}, {3, 11, -9, 5}},
      {true, {-3, 3, -4, 4}, {-2, 2, -3, 3}},  // toward zero on both sides
      // Far-out bounds are held within +-2^30 pixels instead of wrapping when widened.
      {false, {INT32_MIN + 1, 0, 0, INT32_MAX}, {-0x40000002, 2, -2, 0x40000002}},
  };
  for (const PixelRectCase& c : cases) {
    DisplayList display;
    display.SetAntiAliased(c.antiAliased);
    Character shape{};
    shape.type = CharacterType::Shape;
    shape.bounds = c.dirty;
    display.Place(&shape, PlacementKey(1, 1), {});  // identity view: bounds become the dirty area
    ASSERT_EQ(display.DirtyRect(), c.dirty);
    EXPECT_EQ(display.DirtyPixelRect(), c.expected);
  }
  DisplayList display;
  EXPECT_TRUE(RectIsUnset(display.DirtyRect()));
  EXPECT_TRUE(RectIsUnset(display.DirtyPixelRect()));
}

TEST(FrameComposition, RetransformAllRecomputesDeviceGeometryAndInvalidates) {
  MovieWriter movie;
  DefineRect(movie, 1, {0, 10, 0, 10}, kRed);
  const ButtonRecord records[] = {{kButtonUp, 1, 1, {}}};
  testing::DefineButtonOf(movie, 2, records);
  movie.PlaceObject(1, 1, Translation(5, 5));
  movie.PlaceObject(2, 3, {});
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  EXPECT_EQ(stage.display.FindObject(PlacementKey(1, 1))->deviceBounds, (SRect{5, 15, 5, 15}));
  stage.display.SetViewMatrix({2 * kFixedOne, 0, 0, 2 * kFixedOne, 1, 0});
  stage.display.RetransformAll();
  EXPECT_EQ(stage.display.DirtyRect(), (SRect{0, 2000, 0, 2000}));
  const PlacedObject* shape = stage.display.FindObject(PlacementKey(1, 1));
  EXPECT_EQ(shape->deviceMatrix, (Matrix2D{2 * kFixedOne, 0, 0, 2 * kFixedOne, 11, 10}));
  EXPECT_EQ(shape->deviceBounds, (SRect{11, 31, 10, 30}));
  EXPECT_EQ(stage.display.FindObject(PlacementKey(1, 4))->deviceBounds, (SRect{1, 21, 0, 20}));
  EXPECT_TRUE(RectIsUnset(stage.display.FindObject(PlacementKey(2, 3))->deviceBounds));
}

// ---- Render ----

TEST(FrameComposition, RenderNeedsASurfaceWithPixelsAndSomethingDirty) {
  MovieWriter movie;
  DefineRect(movie, 1, {2, 6, 2, 6}, kRed);
  movie.PlaceObject(1, 1, {});
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  const SRect dirty = stage.display.DirtyRect();
  ASSERT_EQ(dirty, (SRect{2, 6, 2, 6}));

  stage.display.Render();  // no surface: the area stays dirty for later
  EXPECT_EQ(stage.display.DirtyRect(), dirty);
  EXPECT_TRUE(RectIsUnset(stage.display.PendingRect()));
  EXPECT_EQ(stage.display.Head()->drawn, 0);

  RenderSurface surface;
  ASSERT_TRUE(CreateFormatSurface(&surface, kFormat32, nullptr, 16, 16, false));
  stage.display.SetSurface(&surface);
  stage.display.Render();
  EXPECT_TRUE(RectIsUnset(stage.display.DirtyRect()));
  EXPECT_EQ(stage.display.PendingRect(), (SRect{-2, 18, -2, 18}));  // the whole surface, widened
  EXPECT_EQ(stage.display.Head()->drawn, 1);

  // Nothing dirty: nothing is painted and the pending rectangle is left as it is.
  stage.display.ClearPendingRect();
  std::memset(surface.pixels, 0xAB, static_cast<size_t>(surface.rowBytes) * surface.height);
  stage.display.Render();
  EXPECT_TRUE(RectIsUnset(stage.display.PendingRect()));
  for (int32_t i = 0; i < surface.rowBytes * surface.height; ++i)
    ASSERT_EQ(surface.pixels[i], 0xAB) << "byte " << i;
}

struct BorderCase {
  bool antiAliased;
  int32_t x;  // left and top of the probe object, twips
  bool drawn;
};

TEST(FrameComposition, ObjectsTouchingTheDirtyAreaAreDrawnAndOnlyThose) {
  // With a view of 1 (or 4 when anti-aliased) raster units per twip a twip is a pixel. A change
  // at (10..20, 10..20) pixels repaints (8..22, 8..22): an object whose corner is (22, 22) touches
  // it, one at (23, 23) does not.
  const BorderCase cases[] = {
      {false, 22, true}, {false, 23, false}, {true, 22, true}, {true, 23, false}};
  for (const BorderCase& c : cases) {
    MovieWriter movie;
    DefineRect(movie, 1, {0, 10, 0, 10}, kRed);
    movie.PlaceObject(1, 1, Translation(c.x, c.x));
    movie.ShowFrame();
    movie.PlaceObject(1, 2, Translation(10, 10));
    movie.ShowFrame();
    movie.End();
    Stage stage(movie.Finish());
    const int32_t scale = c.antiAliased ? 4 : 1;
    stage.display.SetAntiAliased(c.antiAliased);
    stage.display.SetViewMatrix({scale * kFixedOne, 0, 0, scale * kFixedOne, 0, 0});
    // Frame 0 is rendered on a 1-pixel surface that the probe does not reach: it stays undrawn.
    RenderSurface surface;
    ASSERT_TRUE(CreateFormatSurface(&surface, kFormat32, nullptr, 1, 1, false));
    stage.display.SetSurface(&surface);
    ASSERT_EQ(stage.stream.Seek(0), kStepDone);
    stage.display.Render();
    ASSERT_EQ(stage.display.Head()->drawn, 0);
    // The window grows (the surface is made again in place, as the view does); frame 1 adds an
    // object, and only its area is dirty.
    ASSERT_TRUE(CreateFormatSurface(&surface, kFormat32, nullptr, 40, 40, false));
    ASSERT_EQ(stage.stream.Seek(1), kStepDone);
    ASSERT_EQ(stage.display.DirtyPixelRect(), (SRect{8, 22, 8, 22}));
    stage.display.Render();
    EXPECT_EQ(stage.display.FindObject(PlacementKey(1, 2))->drawn, 1);
    EXPECT_EQ(stage.display.FindObject(PlacementKey(1, 1))->drawn, c.drawn ? 1 : 0)
        << c.x << (c.antiAliased ? " anti-aliased" : "");
  }
}

TEST(FrameComposition, RemovingAnObjectDirtiesItsAreaOnlyOnceItWasDrawn) {
  MovieWriter movie;
  DefineRect(movie, 1, {0, 10, 0, 10}, kRed);
  movie.PlaceObject(1, 1, Translation(20, 20));
  movie.ShowFrame();
  movie.RemoveObject(1, 1);
  movie.ShowFrame();
  movie.End();
  const std::vector<uint8_t> file = movie.Finish();
  for (int32_t side : {1, 40}) {  // a surface the object does not reach, and one it does
    Stage stage(file);
    RenderSurface surface;
    ASSERT_TRUE(CreateFormatSurface(&surface, kFormat32, nullptr, side, side, false));
    stage.display.SetSurface(&surface);
    ASSERT_EQ(stage.stream.Seek(0), kStepDone);
    stage.display.Render();
    ASSERT_EQ(stage.stream.Seek(1), kStepDone);
    const SRect expected = side == 1 ? UnsetRect() : SRect{20, 30, 20, 30};
    EXPECT_EQ(stage.display.DirtyRect(), expected) << side;
  }
}

TEST(FrameComposition, RenderBuildsCachesAndRemakesThemForAnotherPixelFormat) {
  MovieWriter movie;
  DefineRect(movie, 1, {0, 10, 0, 10}, kRed);
  movie.PlaceObject(1, 1, {});
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  RenderSurface surface;
  ASSERT_TRUE(CreateFormatSurface(&surface, kFormat32, nullptr, 16, 16, false));
  stage.display.SetSurface(&surface);
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  stage.display.Render();
  const PlacedObject* shape = stage.display.Head();
  ASSERT_NE(shape->edgeCache, nullptr);
  ASSERT_NE(shape->fillList, nullptr);
  EXPECT_TRUE(shape->fillList->prepared);
  EXPECT_EQ(shape->fillList->painter, SolidPainter(kFormat32));
  // The surface is made again in place in another format; even before the view retransforms,
  // the next Render must not paint 32-bit pixel blocks into 16-bit rows.
  ASSERT_TRUE(CreateFormatSurface(&surface, 5, nullptr, 16, 16, false));
  stage.display.InvalidateAll();
  stage.display.Render();
  ASSERT_NE(shape->fillList, nullptr);
  EXPECT_EQ(shape->fillList->painter, SolidPainter(5));
}

TEST(FrameComposition, DeviceFontModeDrawsInDepthOrder) {
  MovieWriter movie;
  DefineRect(movie, 1, {0, 10, 0, 10}, kRed);
  for (uint16_t depth : {3, 1, 5, 2}) movie.PlaceObject(1, depth, Translation(depth, 0));
  movie.ShowFrame();
  movie.End();
  for (bool deviceFonts : {false, true}) {
    Stage stage(movie.Finish());
    stage.display.SetDeviceFontMode(deviceFonts);
    RenderSurface surface;
    ASSERT_TRUE(CreateFormatSurface(&surface, kFormat32, nullptr, 20, 20, false));
    stage.display.SetSurface(&surface);
    ASSERT_EQ(stage.stream.Seek(0), kStepDone);
    stage.display.Render();
    const std::vector<uint16_t> expected =
        deviceFonts ? std::vector<uint16_t>{1, 2, 3, 5} : std::vector<uint16_t>{2, 5, 1, 3};
    EXPECT_EQ(Depths(stage.display), expected);
    for (const PlacedObject* o = stage.display.Head(); o; o = o->next) EXPECT_EQ(o->drawn, 1);
  }
}

}  // namespace
}  // namespace glim
