// Device-font mode of frame composition: texts drawn with system fonts between rasterizer
// passes in depth order, falling back to their outlines, and limited to the repainted area.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "author/text_writer.h"
#include "author/truetype_import.h"
#include "display/display_fixture.h"
#include "platform/fontconfig_font_service.h"
#include "render/pixel_output.h"
#include "support/recording_font_service.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

using testing::DefineRect;
using testing::Stage;

constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint16_t kFontId = 1;
constexpr int32_t kFormat32 = 7;
constexpr Fixed kTwipsToPixels = 3277;  // 1/20, rounded
const RgbColour kWhite{255, 255, 255, 0};
const RgbColour kBlack{0, 0, 0, 0};
const RgbColour kRed{255, 0, 0, 0};
const RgbColour kBlue{0, 0, 255, 0};

// Twips to raster units, rotated by `degrees` (and then moved right to keep the text in view).
Matrix2D View(bool antiAliased, int32_t degrees = 0) {
  Fixed scale = antiAliased ? 4 * kTwipsToPixels : kTwipsToPixels;
  Fixed c = FixedMul(FixedCos(DegreesToFixed(degrees)), scale);
  Fixed s = FixedMul(FixedSin(DegreesToFixed(degrees)), scale);
  int32_t shift = degrees ? (antiAliased ? 200 : 50) : 0;
  return Matrix2D{c, s, -s, c, shift, 0};
}

// The font (DejaVu Sans, "HIX") and a text of it: `line` at (x, baseline) twips, 24 pixels high.
class DeviceFontMovie {
 public:
  DeviceFontMovie() {
    std::string error;
    EXPECT_TRUE(ImportTrueTypeFont(kDejaVuSans, U"HIX", {}, &font_, &error)) << error;
    DefineImportedFont(movie, kFontId, font_);
  }
  void Text(uint16_t id, const std::u32string& line, int32_t x, int32_t baseline, Rgba colour) {
    TextLine layout;
    EXPECT_TRUE(LayOutLine(font_, line, 480, &layout));
    TextSource text;
    text.bounds = layout.bounds;
    RectOffset(x, baseline, &text.bounds);
    text.records = {{TextFontChange{kFontId, 480}, colour, x, baseline, layout.glyphs}};
    DefineText(movie, id, text);
  }
  MovieWriter movie;

 private:
  ImportedFont font_;
};

struct DeviceFontStage {
  DeviceFontStage(MovieWriter& movie, bool antiAliased, int32_t width = 120, int32_t height = 50)
      : stage(Finish(movie)) {
    stage.display.SetDeviceFontMode(true);
    stage.display.SetAntiAliased(antiAliased);
    stage.display.SetViewMatrix(View(antiAliased));
    EXPECT_TRUE(CreateFormatSurface(&surface, kFormat32, nullptr, width, height, false));
    stage.display.SetSurface(&surface);
    EXPECT_EQ(stage.stream.Seek(0), kStepDone);
  }
  static std::vector<uint8_t> Finish(MovieWriter& movie) {
    movie.End();
    return movie.Finish();
  }
  int Count(RgbColour c, int32_t x0 = 0, int32_t x1 = 1 << 30) const {
    int n = 0;
    for (int32_t y = 0; y < surface.height; ++y)
      for (int32_t x = std::max(x0, 0); x < std::min(x1, surface.width); ++x)
        n += ReadSurfacePixel(surface, x, y) == c;
    return n;
  }
  std::vector<uint8_t> Pixels() const {
    return std::vector<uint8_t>(surface.pixels,
                                surface.pixels + static_cast<size_t>(surface.rowBytes) * surface.height);
  }
  RenderSurface surface;  // outlives the display that points at it
  Stage stage;
};

TEST(DeviceFontMode, TextsPaintBetweenPassesInDepthOrder) {
  // Text 3 (black) at x 10 px, the red rectangle at depth 4 over x 0..30 px, text 5 (blue) at
  // x 20 px: background, text 3, rectangle 4, text 5.
  DeviceFontMovie m;
  m.Text(2, U"HHHH", 200, 800, MakeRgba(0, 0, 0));
  m.Text(4, U"HHHH", 400, 800, MakeRgba(0, 0, 255));
  DefineRect(m.movie, 3, {0, 600, 0, 1000}, MakeRgba(255, 0, 0));
  m.movie.PlaceObject(4, 5, {});
  m.movie.PlaceObject(3, 4, {});
  m.movie.PlaceObject(2, 3, {});
  m.movie.ShowFrame();

  // Which pixels each text lands on, with a recording service: the rectangle is painted after
  // text 3 and before text 5.
  {
    MovieWriter copy = m.movie;
    DeviceFontStage s(copy, false);
    RecordingFontService fonts;
    fonts.installed = {"DejaVu Sans"};
    std::vector<RgbColour> underneath;
    fonts.beforeOutput = [&] { underneath.push_back(ReadSurfacePixel(s.surface, 5, 20)); };
    s.stage.display.SetFontService(&fonts);
    s.stage.display.Render();
    ASSERT_EQ(fonts.outputs.size(), 2u);
    EXPECT_EQ(fonts.outputs[0].colour, 0x02000000u);
    EXPECT_EQ(fonts.outputs[1].colour, 0x02FF0000u);
    EXPECT_EQ(underneath, (std::vector<RgbColour>{kWhite, kRed}));
  }
  // And the pixels with the system's fonts.
  DeviceFontStage s(m.movie, false);
  s.stage.display.Render();
  EXPECT_EQ(s.Count(kBlack, 0, 30), 0);  // text 3 is under the rectangle there
  EXPECT_GT(s.Count(kBlack, 30), 20);    // and visible beside it
  EXPECT_GT(s.Count(kBlue, 0, 30), 10);  // text 5 is over the rectangle
  EXPECT_GT(s.Count(kRed), 200);
}

TEST(DeviceFontMode, RotatedViewFallsBackToOutlinesAndUprightViewUsesTheSystemFont) {
  DeviceFontMovie m;
  m.Text(2, U"HIX", 200, 600, MakeRgba(0, 0, 0));
  m.movie.PlaceObject(2, 1, {});
  m.movie.ShowFrame();
  for (bool antiAliased : {false, true}) {
    MovieWriter copy = m.movie;
    DeviceFontStage s(copy, antiAliased);
    RecordingFontService fonts;
    fonts.installed = {"DejaVu Sans"};
    s.stage.display.SetFontService(&fonts);
    s.stage.display.SetViewMatrix(View(antiAliased, 45));
    s.stage.display.RetransformAll();
    s.stage.display.Render();
    EXPECT_TRUE(fonts.outputs.empty());
    EXPECT_GT(s.Count(kWhite), 0);
    EXPECT_LT(s.Count(kWhite), s.surface.width * s.surface.height - 50);  // the outlines drew
    const Character* text = s.stage.stream.Characters().Find(2);
    EXPECT_EQ(text->deviceTextState, kDeviceFontUnchecked);

    s.stage.display.SetViewMatrix(View(antiAliased));
    s.stage.display.RetransformAll();
    s.stage.display.Render();
    ASSERT_EQ(fonts.outputs.size(), 1u);
    // Pixels either way: 10 px right of the origin, baseline 30 px down.
    EXPECT_EQ(fonts.outputs[0].origin, (SPoint{10, 30}));
    EXPECT_EQ(fonts.outputs[0].font.height, -24);
    EXPECT_EQ(text->deviceTextState, kDeviceFontUsable);
    EXPECT_EQ(s.Count(kWhite), s.surface.width * s.surface.height);  // the fake draws nothing
  }
}

TEST(DeviceFontMode, TextOfAFontNotInstalledIsDrawnFromOutlinesAndAskedAboutOnce) {
  DeviceFontMovie m;
  m.Text(2, U"HIX", 200, 600, MakeRgba(0, 0, 0));
  m.movie.PlaceObject(2, 1, {});
  m.movie.ShowFrame();
  for (bool deviceFonts : {true, false}) {
    MovieWriter copy = m.movie;
    DeviceFontStage s(copy, false);
    s.stage.display.SetDeviceFontMode(deviceFonts);
    RecordingFontService fonts;  // nothing installed
    s.stage.display.SetFontService(&fonts);
    for (int frame = 0; frame < 2; ++frame) {
      s.stage.display.InvalidateAll();
      s.stage.display.Render();
      EXPECT_GT(s.Count(kBlack), 20);
    }
    EXPECT_EQ(fonts.questions.size(), deviceFonts ? 1u : 0u);
    EXPECT_TRUE(fonts.outputs.empty());
  }
}

TEST(DeviceFontMode, SystemFontTextLandsWhereItsOutlinesDo) {
  DeviceFontMovie m;
  m.Text(2, U"HIX", 200, 600, MakeRgba(0, 0, 0));
  m.movie.PlaceObject(2, 1, {});
  m.movie.ShowFrame();
  for (bool antiAliased : {false, true}) {
    SRect ink[2];
    for (bool deviceFonts : {false, true}) {
      MovieWriter copy = m.movie;
      DeviceFontStage s(copy, antiAliased);
      s.stage.display.SetDeviceFontMode(deviceFonts);
      s.stage.display.Render();
      SRect& box = ink[deviceFonts];
      box = UnsetRect();
      for (int32_t y = 0; y < s.surface.height; ++y)
        for (int32_t x = 0; x < s.surface.width; ++x)
          if (ReadSurfacePixel(s.surface, x, y).red < 128) RectAddPoint(SPoint{x, y}, &box);
    }
    ASSERT_FALSE(RectIsUnset(ink[0]));
    EXPECT_NEAR(ink[1].xmin, ink[0].xmin, 1) << antiAliased;
    EXPECT_NEAR(ink[1].xmax, ink[0].xmax, 1) << antiAliased;
    EXPECT_NEAR(ink[1].ymin, ink[0].ymin, 1) << antiAliased;
    EXPECT_NEAR(ink[1].ymax, ink[0].ymax, 1) << antiAliased;
  }
}

TEST(DeviceFontMode, TextIsDrawnOnlyInsideTheRepaintedArea) {
  // Frame 1 puts a white rectangle under the right part of the text: only that area is painted
  // again, and drawing the text there must not blend it a second time over pixels outside it.
  DeviceFontMovie m;
  m.Text(2, U"XHXH", 200, 600, MakeRgba(0, 0, 0));
  m.movie.PlaceObject(2, 2, {});
  m.movie.ShowFrame();
  DefineRect(m.movie, 3, {700, 1000, 100, 700}, MakeRgba(255, 255, 255));
  m.movie.PlaceObject(3, 1, {});
  m.movie.ShowFrame();
  for (bool antiAliased : {false, true}) {
    MovieWriter copy = m.movie;
    DeviceFontStage s(copy, antiAliased);
    s.stage.display.Render();
    std::vector<uint8_t> first = s.Pixels();
    ASSERT_EQ(s.stage.stream.Seek(1), kStepDone);
    SRect dirty = s.stage.display.DirtyPixelRect();
    ASSERT_GT(dirty.xmin, 15);  // the text starts at 10 px and reaches beyond the rectangle
    ASSERT_LT(dirty.xmax, 60);
    s.stage.display.Render();
    EXPECT_EQ(s.Pixels(), first) << antiAliased;
  }
}

}  // namespace
}  // namespace glim
