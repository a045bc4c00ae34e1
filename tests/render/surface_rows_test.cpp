#include "render/surface_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "render/pixel_output.h"

namespace glim {
namespace {

// A surface of every format whose bytes are random (so palette indices beyond the palette's
// colours, the unused bit of 5-5-5 and the unused byte of 32 bits all occur), with a palette of
// random colours for the palette formats.
struct NoisySurface {
  RenderSurface surface;

  NoisySurface(int32_t format, int32_t width, int32_t height, bool bottomUp, uint32_t seed) {
    std::mt19937 random(seed);
    PaletteObject* palette = nullptr;
    if (IsPaletteFormat(format)) {
      ColourList list;
      list.count = std::min(1 << kFormatBitsPerPixel[format], 200);  // 8 bits: not all 256
      for (int32_t i = 0; i < list.count; ++i) {
        list.colours[i] = ListColour(random() & 255, random() & 255, random() & 255);
      }
      palette = GetSharedPalette(list);
    }
    EXPECT_TRUE(CreateFormatSurface(&surface, format, palette, width, height, bottomUp));
    ReleasePalette(palette);
    for (int64_t i = 0; i < int64_t{surface.rowBytes} * height; ++i) {
      surface.pixels[i] = static_cast<uint8_t>(random());
    }
  }
};

// The bytes one pixel of a layout must hold for a colour.
std::vector<uint8_t> Expected(RowLayout layout, RgbColour c) {
  switch (layout) {
    case RowLayout::kRgb: return {c.red, c.green, c.blue};
    case RowLayout::kBgrZero: return {c.blue, c.green, c.red, 0};
    case RowLayout::kBgrOpaque: return {c.blue, c.green, c.red, 255};
    case RowLayout::kRgbaOpaque: return {c.red, c.green, c.blue, 255};
  }
  return {};
}

constexpr RowLayout kLayouts[] = {RowLayout::kRgb, RowLayout::kBgrZero, RowLayout::kBgrOpaque,
                                  RowLayout::kRgbaOpaque};

// Every format into every layout gives, pixel for pixel, the colour the single-pixel reader
// (the one blending and the tests use) reads there: for whole rows and for windows that start
// and end inside a byte of the packed formats.
TEST(SurfaceRows, EveryFormatAndLayoutReadsThePixelReadersColours) {
  const int32_t width = 37, height = 5;
  const int32_t windows[][2] = {{0, width}, {1, 36}, {3, 4}, {5, 5}, {7, 30}};
  for (int32_t format = 0; format < kSurfaceFormatCount; ++format) {
    for (bool bottomUp : {false, true}) {
      NoisySurface noisy(format, width, height, bottomUp, 17u + format);
      const RenderSurface& s = noisy.surface;
      for (RowLayout layout : kLayouts) {
        SurfaceRowReader reader;
        ASSERT_TRUE(SurfaceRowReaderBegin(&reader, s, layout));
        const int32_t bytes = RowLayoutBytes(layout);
        for (const auto& window : windows) {
          for (int32_t y = 0; y < height; ++y) {
            std::vector<uint8_t> out(static_cast<size_t>(width) * bytes + 1, 0xA5);
            ASSERT_TRUE(SurfaceRowRead(reader, y, window[0], window[1], out.data()));
            for (int32_t x = window[0]; x < window[1]; ++x) {
              std::vector<uint8_t> want = Expected(layout, ReadSurfacePixel(s, x, y));
              std::vector<uint8_t> got(out.begin() + (x - window[0]) * bytes,
                                       out.begin() + (x - window[0] + 1) * bytes);
              ASSERT_EQ(got, want) << "format " << format << " layout "
                                   << static_cast<int>(layout) << " x " << x << " y " << y;
            }
            // Nothing beyond the window's pixels is written.
            EXPECT_EQ(out[static_cast<size_t>(window[1] - window[0]) * bytes], 0xA5);
          }
        }
      }
    }
  }
}

TEST(SurfaceRows, RefusesWhatItCannotRead) {
  NoisySurface noisy(7, 8, 2, false, 1);
  SurfaceRowReader reader;
  ASSERT_TRUE(SurfaceRowReaderBegin(&reader, noisy.surface, RowLayout::kRgb));
  uint8_t out[64];
  EXPECT_FALSE(SurfaceRowRead(reader, 2, 0, 8, out));   // no such row
  EXPECT_FALSE(SurfaceRowRead(reader, -1, 0, 8, out));
  EXPECT_FALSE(SurfaceRowRead(reader, 0, 0, 9, out));   // beyond the width
  EXPECT_FALSE(SurfaceRowRead(reader, 0, 5, 4, out));   // reversed
  EXPECT_FALSE(SurfaceRowRead(reader, 0, -1, 4, out));

  RenderSurface empty;
  EXPECT_FALSE(SurfaceRowReaderBegin(&reader, empty, RowLayout::kRgb));
  EXPECT_FALSE(SurfaceRowRead(reader, 0, 0, 0, out));  // a failed begin leaves no reader
  NoisySurface palette(3, 8, 2, false, 2);
  ReleasePalette(palette.surface.palette);
  palette.surface.palette = nullptr;  // a palette format without its palette
  EXPECT_FALSE(SurfaceRowReaderBegin(&reader, palette.surface, RowLayout::kRgb));
  EXPECT_EQ(SurfaceRowConverter(8, RowLayout::kRgb), nullptr);
}

// A copy into a target with its own stride takes exactly the area, clipped to the surface and
// to the target, and leaves every other target byte alone.
TEST(SurfaceRows, CopySurfaceAreaClipsAndKeepsTheRest) {
  NoisySurface noisy(5, 30, 20, true, 3);
  const RenderSurface& s = noisy.surface;
  const int32_t targetWidth = 25, targetHeight = 18, stride = 25 * 4 + 12;
  struct Case {
    SRect area, copied;
  } cases[] = {
      {{2, 9, 3, 7}, {2, 9, 3, 7}},
      {{-5, 40, -5, 40}, {0, 25, 0, 18}},  // clipped to the target (smaller than the surface)
      {{10, 10, 0, 5}, {0, 0, 0, 0}},      // no width
      {UnsetRect(), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> target(static_cast<size_t>(stride) * targetHeight, 0x5A);
    SRect copied = CopySurfaceArea(s, c.area, RowLayout::kBgrOpaque, target.data(), stride,
                                   targetWidth, targetHeight);
    EXPECT_EQ(copied, c.copied);
    for (int32_t y = 0; y < targetHeight; ++y) {
      for (int32_t x = 0; x < targetWidth; ++x) {
        const uint8_t* p = &target[static_cast<size_t>(y) * stride + x * 4];
        bool inside = x >= copied.xmin && x < copied.xmax && y >= copied.ymin && y < copied.ymax;
        std::vector<uint8_t> want = inside ? Expected(RowLayout::kBgrOpaque, ReadSurfacePixel(s, x, y))
                                           : std::vector<uint8_t>(4, 0x5A);
        ASSERT_EQ(std::vector<uint8_t>(p, p + 4), want) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace glim
