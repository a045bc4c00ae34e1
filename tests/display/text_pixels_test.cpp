// Text from glyph outlines rendered by a whole pass of the display (anti-aliased rasterizer)
// against the same line rendered by FreeType itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "author/text_writer.h"
#include "author/truetype_import.h"
#include "display/display_fixture.h"
#include "render/pixel_output.h"
#include "support/freetype_reference.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

using testing::Stage;

constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(TextPixels, AntiAliasedOutlinesMatchFreeTypeAt48Pixels) {
  const std::u32string line = U"Glimmora & Quartz 48@%";
  ImportedFont font;
  std::string error;
  ASSERT_TRUE(ImportTrueTypeFont(kDejaVuSans, line, {}, &font, &error)) << error;
  constexpr int kEmPixels = 48;
  constexpr uint32_t kHeight = kEmPixels * 20;
  TextLine layout;
  ASSERT_TRUE(LayOutLine(font, line, kHeight, &layout));
  const SPoint origin{10, 60};  // pixels: the baseline starts here
  MovieWriter movie;
  DefineImportedFont(movie, 1, font);
  TextSource text;
  text.bounds = layout.bounds;
  text.records = {{TextFontChange{1, kHeight}, MakeRgba(0, 0, 0), 0, 0, layout.glyphs}};
  DefineText(movie, 2, text);
  movie.PlaceObject(2, 1, Matrix2D{kFixedOne, 0, 0, kFixedOne, origin.x * 20, origin.y * 20});
  movie.ShowFrame();
  movie.End();

  const int w = layout.width / 20 + 2 * origin.x, h = 2 * origin.y;
  RenderSurface surface;
  Stage stage(movie.Finish());
  stage.display.SetAntiAliased(true);
  stage.display.SetViewMatrix(Matrix2D{4 * 3277, 0, 0, 4 * 3277, 0, 0});  // twips to quarters
  ASSERT_TRUE(CreateFormatSurface(&surface, 7, nullptr, w, h, false));
  stage.display.SetSurface(&surface);
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  stage.display.Render();

  // Black on white: the coverage of a pixel is what it lost of white.
  std::vector<double> ours(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ours[static_cast<size_t>(y) * w + x] = (255 - ReadSurfacePixel(surface, x, y).red) / 255.0;
  testing::CoverageAgreement a = testing::CompareWithFreeType(
      "rendered", ours, kDejaVuSans, line, layout, kEmPixels, origin, w, h);
  ASSERT_GT(a.inkPixels, 5000);  // about 6% of a 790 x 120 area
  // Outline points are whole quarter pixels and coverage comes in sixteenths (4 x 4 samples):
  // measured IoU 0.950, soft IoU 0.958, coverage 0.9% above FreeType's, centroids 0.07 pixels
  // apart.
  EXPECT_GT(a.iou, 0.94);
  EXPECT_GT(a.softIou, 0.94);
  EXPECT_NEAR(a.coverageRatio, 1.0, 0.02);
  EXPECT_NEAR(a.shiftX, 0, 0.15);
  EXPECT_NEAR(a.shiftY, 0, 0.15);
}

}  // namespace
}  // namespace glim
