// Frames rendered into real surfaces: the background and the clip of a pass, and incremental
// rendering over several frames against rendering every frame from scratch.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/display_fixture.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

using testing::DefineButtonOf;
using testing::DefineRect;
using testing::Stage;
using testing::Translation;

constexpr int32_t kFormat565 = 5;
constexpr int32_t kFormat24 = 6;
constexpr int32_t kFormat32 = 7;

// Bytes blue, green, red of pixel (x, y) of a 32-bit surface.
uint32_t Pixel32(const RenderSurface& s, int32_t x, int32_t y) {
  const uint8_t* p = SurfaceRow(s, y) + 4 * x;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

std::vector<uint8_t> SurfaceBytes(const RenderSurface& s) {
  return std::vector<uint8_t>(s.pixels, s.pixels + static_cast<size_t>(s.rowBytes) * s.height);
}

TEST(RenderPixels, ThePassPaintsTheBackgroundOverTheDirtyAreaOnly) {
  MovieWriter movie;
  DefineRect(movie, 1, {4, 6, 3, 5}, MakeRgba(0, 0, 255));
  movie.SetBackgroundColor(MakeRgba(255, 0, 0));
  movie.ShowFrame();
  movie.PlaceObject(1, 1, {});
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  RenderSurface surface;
  ASSERT_TRUE(CreateFormatSurface(&surface, kFormat32, nullptr, 16, 12, true));
  std::memset(surface.pixels, 0xAB, static_cast<size_t>(surface.rowBytes) * surface.height);
  stage.display.SetSurface(&surface);
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  stage.display.Render();
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(Pixel32(surface, x, y), 0xFF0000u) << x << ", " << y;

  // The shape at (4..6, 3..5) dirties (2..8, 1..7); nothing outside that is painted again.
  std::memset(surface.pixels, 0xAB, static_cast<size_t>(surface.rowBytes) * surface.height);
  ASSERT_EQ(stage.stream.Seek(1), kStepDone);
  ASSERT_EQ(stage.display.DirtyPixelRect(), (SRect{2, 8, 1, 7}));
  stage.display.Render();
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      uint32_t expected = 0xABABABu;
      if (x >= 2 && x < 8 && y >= 1 && y < 7) expected = 0xFF0000u;
      if (x >= 4 && x < 6 && y >= 3 && y < 5) expected = 0x0000FFu;
      ASSERT_EQ(Pixel32(surface, x, y), expected) << x << ", " << y;
    }
  }
}

// Five frames on a 64 x 48 pixel stage: shapes that appear, move, overlap and go, a curved one,
// and a button; every frame changes only part of the picture.
std::vector<uint8_t> ChangingMovie() {
  MovieWriter movie;
  movie.SetFrameRect({0, 1280, 0, 960});
  DefineRect(movie, 1, {0, 300, 0, 240}, MakeRgba(200, 30, 30));
  DefineRect(movie, 2, {0, 260, 0, 420}, MakeRgba(30, 160, 60));
  const ShapeFill fills[] = {SolidFill(MakeRgba(40, 40, 220))};
  ShapeRecordWriter records(1, 0);
  records.ChangeStyle({.moveTo = SPoint{0, 0}, .fill0 = 1});
  records.LineTo(330, 0);
  records.CurveTo(330, 330, 0, 330);
  records.LineTo(0, 0);
  records.End();
  DefineShape(movie, 3, {0, 330, 0, 330}, fills, {}, records);
  const ButtonRecord button[] = {{kButtonUp | kButtonHitTest, 2, 1, Translation(10, 10)}};
  DefineButtonOf(movie, 4, button);
  movie.SetBackgroundColor(MakeRgba(250, 240, 210));

  movie.PlaceObject(1, 1, Translation(100, 100));
  movie.PlaceObject(2, 2, Translation(300, 200));
  movie.ShowFrame();
  movie.RemoveObject(1, 1);
  movie.PlaceObject(1, 1, Translation(157, 123));  // moved, still under shape 2
  movie.ShowFrame();
  movie.PlaceObject(3, 3, Translation(390, 350));
  movie.RemoveObject(2, 2);
  movie.ShowFrame();
  movie.PlaceObject(4, 5, Translation(800, 500));
  movie.ShowFrame();
  movie.RemoveObject(3, 3);
  movie.RemoveObject(1, 1);
  movie.PlaceObject(3, 7, Translation(-100, 700));  // partly off the stage
  movie.ShowFrame();
  movie.End();
  return movie.Finish();
}

// Twips to pixels (1/20), or to quarter pixels.
Matrix2D TwipsView(bool antiAliased) {
  const Fixed scale = antiAliased ? 0x3333 : 0xCCD;
  return Matrix2D{scale, 0, 0, scale, 0, 0};
}

struct IncrementalCase {
  bool antiAliased;
  int32_t format;
  bool propertyBackground;  // the container's colour: a rewind then repaints only the objects
};

void Prepare(Stage* stage, RenderSurface* surface, const IncrementalCase& c) {
  const bool antiAliased = c.antiAliased;
  ASSERT_TRUE(CreateFormatSurface(surface, c.format, nullptr, 64, 48, true));
  if (c.propertyBackground) stage->display.SetBackground(MakeRgba(90, 90, 90), kBackgroundPriorityControl);
  stage->display.SetAntiAliased(antiAliased);
  stage->display.SetViewMatrix(TwipsView(antiAliased));
  stage->display.SetSurface(surface);
  stage->display.RetransformAll();
}

TEST(RenderPixels, IncrementalFramesMatchFramesRenderedFromScratch) {
  const std::vector<uint8_t> file = ChangingMovie();
  const IncrementalCase cases[] = {
      {false, kFormat32, false}, {true, kFormat32, false},  {false, kFormat565, false},
      {true, kFormat565, false}, {true, kFormat24, false}, {false, kFormat32, true},
      {true, kFormat32, true}};
  // Forward through every frame, then back to frame 1 (a rewind and a replay).
  const int32_t frames[] = {0, 1, 2, 3, 4, 1};
  for (const IncrementalCase& c : cases) {
    Stage incremental(file);
    RenderSurface surface;
    Prepare(&incremental, &surface, c);
    for (int32_t frame : frames) {
      ASSERT_EQ(incremental.stream.Seek(frame), kStepDone);
      incremental.display.Render();

      Stage scratch(file);
      RenderSurface reference;
      Prepare(&scratch, &reference, c);
      ASSERT_EQ(scratch.stream.Seek(frame), kStepDone);
      scratch.display.Render();
      EXPECT_EQ(SurfaceBytes(surface), SurfaceBytes(reference))
          << "frame " << frame << ", format " << c.format << (c.antiAliased ? ", anti-aliased" : "")
          << (c.propertyBackground ? ", property background" : "");
    }
  }
}

std::vector<uint8_t> ReadFile(const char* path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path, "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

TEST(RenderPixels, TheDemoMovieRendersIncrementallyLikeFromScratch) {
  // Gradients, a JPEG panel, a moving ball and a button; 550 x 400 pixels shown at a fifth.
  const std::vector<uint8_t> file = ReadFile(GLIMPLAY_DEMO_MOVIE);
  ASSERT_FALSE(file.empty());
  for (bool antiAliased : {false, true}) {
    const Fixed scale = antiAliased ? 4 * 0x28F : 0x28F;  // 1/100: twips to fifths of a pixel
    auto prepare = [&](Stage* stage, RenderSurface* surface) {
      ASSERT_TRUE(CreateFormatSurface(surface, kFormat32, nullptr, 110, 80, false));
      stage->display.SetAntiAliased(antiAliased);
      stage->display.SetViewMatrix({scale, 0, 0, scale, 0, 0});
      stage->display.SetSurface(surface);
      stage->display.RetransformAll();
    };
    Stage incremental(file);
    RenderSurface surface;
    prepare(&incremental, &surface);
    const int32_t frames = incremental.stream.EnsureHeader() ? incremental.stream.FrameCount() : 0;
    ASSERT_GT(frames, 1);
    for (int32_t frame = 0; frame < frames; ++frame) {
      ASSERT_EQ(incremental.stream.Seek(frame), kStepDone);
      incremental.display.Render();
      Stage scratch(file);
      RenderSurface reference;
      prepare(&scratch, &reference);
      ASSERT_EQ(scratch.stream.Seek(frame), kStepDone);
      scratch.display.Render();
      ASSERT_EQ(SurfaceBytes(surface), SurfaceBytes(reference))
          << "frame " << frame << (antiAliased ? ", anti-aliased" : "");
    }
  }
}

}  // namespace
}  // namespace glim
