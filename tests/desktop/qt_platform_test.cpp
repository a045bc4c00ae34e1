// The Qt platform's pixels: surfaces of every format copied to the window's image, the device
// context's clip and XOR rectangle, and the trial copies that choose the surface format.
#include <QImage>
#include <algorithm>

#include "desktop/desktop_fixture.h"
#include "qt_device_context.h"
#include "render/pixel_output.h"
#include "surface/palette.h"

namespace glim::testing {
namespace {

// A surface of `format` whose bytes are a pattern (palette formats index a 16-grey palette
// through the low bits, so every index is a colour).
void MakePatternSurface(RenderSurface* s, int32_t format, bool bottomUp, int32_t width, int32_t height) {
  ColourList greys;
  greys.count = 1 << std::min(kFormatBitsPerPixel[format], 4);
  for (int32_t i = 0; i < greys.count; ++i) greys.colours[i] = ListColour(i * 17, 255 - i * 17, i * 5);
  PaletteObject* palette = IsPaletteFormat(format) ? GetSharedPalette(greys) : nullptr;
  ASSERT_TRUE(CreateFormatSurface(s, format, palette, width, height, bottomUp));
  ReleasePalette(palette);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = SurfaceRow(*s, y);
    for (int32_t i = 0; i < s->rowBytes; ++i) {
      uint8_t byte = static_cast<uint8_t>(i * 37 + y * 11);
      row[i] = format == 3 ? byte & 0x0F : byte;  // 8 bits: indices within the 16 colours
    }
  }
}

TEST(QtPlatform, EveryFormatCopiesToTheWindowImageExactly) {
  for (int32_t format = 0; format < kSurfaceFormatCount; ++format) {
    for (bool bottomUp : {false, true}) {
      SCOPED_TRACE("format " + std::to_string(format) + (bottomUp ? " bottom-up" : " top-down"));
      RenderSurface surface;
      MakePatternSurface(&surface, format, bottomUp, 37, 9);
      QImage image(40, 12, QImage::Format_RGB32);
      image.fill(Qt::white);
      desktop::QtDeviceContext dc(&image);
      dc.IntersectClip(SRect{0, 40, 1, 12});  // the top row stays out
      dc.CopySurface(surface, SRect{0, 37, 0, 9});
      for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
          uint32_t expected = 0xFFFFFF;
          if (y >= 1 && x < 37 && y < 9) {
            RgbColour c = ReadSurfacePixel(surface, x, y);
            expected = uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
          }
          ASSERT_EQ(Rgb(image, x, y), expected) << x << "," << y;
        }
      }
      EXPECT_EQ(dc.Changed(), (SRect{0, 37, 1, 9}));
    }
  }
}

TEST(QtPlatform, XorRectangleInvertsItsOutlineOnceAndDrawnAgainDisappears) {
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(qRgb(10, 200, 30));
  QImage before = image.copy();
  desktop::QtDeviceContext dc(&image);
  dc.XorRectangle(SRect{2, 8, 1, 5});
  for (QPoint p : {QPoint(2, 1), QPoint(7, 1), QPoint(2, 4), QPoint(7, 4), QPoint(5, 1), QPoint(2, 3)}) {
    EXPECT_EQ(Rgb(image, p.x(), p.y()), Rgb(before, p.x(), p.y()) ^ 0xFFFFFFu) << p.x() << "," << p.y();
  }
  EXPECT_EQ(Rgb(image, 4, 2), Rgb(before, 4, 2));  // inside
  EXPECT_EQ(Rgb(image, 8, 1), Rgb(before, 8, 1));  // the max edges are outside
  dc.XorRectangle(SRect{2, 8, 1, 5});
  EXPECT_EQ(DifferentPixels(image, before), 0);
}

TEST(QtPlatform, TrialCopiesOfEveryFormatAreTimed) {
  desktop::QtScreenDevice screen;
  SetScreenDevice(&screen);
  // The candidates of each depth: 5-5-5, 5-6-5 and (when both are slow) 24 bits on 16-bit
  // screens, 24 or 32 bits on 24-bit screens, 32 bits alone on 32-bit screens.
  const std::pair<int32_t, std::vector<int32_t>> candidates[] = {{16, {4, 5, 6}}, {24, {6, 7}}, {32, {7}}};
  for (const auto& [depth, formats] : candidates) {
    SurfaceFormatChoice choice = MeasureSurfaceFormat(depth);
    EXPECT_NE(std::find(formats.begin(), formats.end(), choice.formatIndex), formats.end())
        << "depth " << depth << " chose " << choice.formatIndex;
  }
  RenderSurface trial;
  for (int32_t format = 0; format < kSurfaceFormatCount; ++format) {
    MakePatternSurface(&trial, format, true, 200, 200);
    EXPECT_GE(screen.TimeTrialBlit(trial.header, trial.pixels), 0) << "format " << format;
  }
  screen.EndTrialBlits();
  SetScreenDevice(nullptr);
}

}  // namespace
}  // namespace glim::testing
