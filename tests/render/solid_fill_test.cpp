#include "render/solid_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "fill_fixture.h"

namespace glim {
namespace {

// ---- Naive references: one bit or one pixel at a time ----

// Bit t of a byte row, counted from the top bit of byte 0 (the order of sub-byte pixels).
bool GetBit(const uint8_t* p, int64_t t) { return (p[t / 8] >> (7 - t % 8)) & 1; }
void SetBit(uint8_t* p, int64_t t, bool v) {
  uint8_t bit = static_cast<uint8_t>(1 << (7 - t % 8));
  p[t / 8] = static_cast<uint8_t>(v ? p[t / 8] | bit : p[t / 8] & ~bit);
}

// Stores a device pixel as the format lays it out (see render_surface.h).
void StoreRaw(const RenderSurface& s, int32_t x, int32_t y, uint32_t v) {
  uint8_t* row = SurfaceRow(s, y);
  int32_t bits = s.bitsPerPixel;
  if (bits < 8) {
    for (int32_t i = 0; i < bits; ++i) {
      SetBit(row, int64_t{x} * bits + i, (v >> (bits - 1 - i)) & 1);
    }
    return;
  }
  uint8_t* p = row + x * (bits / 8);
  for (int32_t i = 0; i < bits / 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool PatternBit(uint16_t pattern, int32_t x, int32_t y) {
  return (pattern >> (15 - 4 * (y & 3) - (x & 3))) & 1;
}

void Scribble(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * 37 + 11);
}

TEST(FillWords, EveryStartAndEndAgainstBitwiseStores) {
  FillBuildSharedTables();
  const uint8_t wordBytes[4] = {0xA5, 0x3C, 0xF0, 0x1E};
  const uint32_t word = wordBytes[0] | wordBytes[1] << 8 | wordBytes[2] << 16 |
                        static_cast<uint32_t>(wordBytes[3]) << 24;
  constexpr int32_t kWords = 4;
  constexpr int32_t kGuard = 4;  // bytes after the row that must stay untouched
  for (int32_t bits : {1, 2, 4, 8}) {
    const int32_t pixels = kWords * 32 / bits;
    for (int32_t x0 = 0; x0 < pixels; ++x0) {
      for (int32_t x1 = x0 + 1; x1 <= pixels; ++x1) {
        uint8_t row[4 * kWords + kGuard], expected[4 * kWords + kGuard];
        Scribble(row, sizeof row);
        Scribble(expected, sizeof expected);
        for (int64_t t = int64_t{x0} * bits; t < int64_t{x1} * bits; ++t) {
          SetBit(expected, t, GetBit(wordBytes, t % 32));
        }
        int32_t start = x0 * bits, end = x1 * bits;
        FillWords(word, row, start / 32, start % 32, end / 32, end % 32);
        ASSERT_EQ(std::memcmp(row, expected, sizeof row), 0)
            << bits << " bits, pixels " << x0 << ".." << x1;
      }
    }
  }
}

// Device values a (pattern bit set) and b per format. Formats 4, 5 and 7 are prepared with
// a = b and their painters store one pixel throughout; the 24-bit painter walks the pattern row
// from column x0 & 3, which two colours make visible.
struct FormatMix {
  int32_t format;
  uint32_t a, b;
};
const FormatMix kFormatMixes[] = {
    {0, 1, 0},           {1, 2, 1},           {2, 0xB, 0x4},           {3, 0xC5, 0x3A},
    {4, 0x7C1F, 0x7C1F}, {5, 0xF81F, 0xF81F}, {6, 0x123456, 0xABCDEF}, {7, 0x123456, 0x123456},
};

TEST(SolidPainters, CopyTheBlockAnchoredAtSurfacePixelZero) {
  constexpr int32_t kWidth = 45, kHeight = 6;
  // Per row: spans at assorted offsets and lengths; some reach past the row or are empty.
  const std::vector<std::pair<int32_t, int32_t>> spans[kHeight] = {
      {{0, kWidth}},
      {{1, 2}, {3, 44}},
      {{5, 6}, {6, 30}, {33, 34}},
      {{-3, 4}, {40, 60}},
      {{13, 14}, {15, 16}, {18, 45}},
      {{9, 9}, {12, 8}, {2, 3}, {21, 38}},
  };
  PaletteObject* palette = MakePalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  for (const FormatMix& m : kFormatMixes) {
    FillTarget painted(m.format, kWidth, kHeight, IsPaletteFormat(m.format) ? palette : nullptr);
    FillTarget expected(m.format, kWidth, kHeight, IsPaletteFormat(m.format) ? palette : nullptr);
    Scribble(painted.surface.pixels, painted.Bytes());
    Scribble(expected.surface.pixels, expected.Bytes());

    RasterFill fill;
    FillInit(&fill, &painted.raster);
    const SolidMix mix{m.a, m.b, 0x137E};  // no row repeats itself within two pixels
    BuildSolidBlock(mix, m.format, fill.block);
    fill.painter = SolidPainter(m.format);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (auto [x0, x1] : spans[y]) {
        painted.Paint(&fill, y, x0, x1);
        for (int32_t x = std::max(x0, 0); x < std::min(x1, kWidth); ++x) {
          StoreRaw(expected.surface, x, y, PatternBit(mix.pattern, x, y) ? m.a : m.b);
        }
      }
    }
    EXPECT_EQ(std::memcmp(painted.surface.pixels, expected.surface.pixels, painted.Bytes()), 0)
        << "format " << m.format;
  }
  ReleasePalette(palette);
}

// The word painters store vector blocks and finish with overlapping stores: every span of a row
// must cover exactly its pixels, whatever its start and length.
TEST(SolidPainters, WordSpansOfEveryStartAndLengthCoverExactlyTheirPixels) {
  constexpr int32_t kWidth = 70;
  for (const FormatMix& m : {kFormatMixes[5], kFormatMixes[7]}) {
    FillTarget target(m.format, kWidth, 1);
    RasterFill fill;
    FillInit(&fill, &target.raster);
    BuildSolidBlock(SolidMix{m.a, m.b, 0}, m.format, fill.block);
    fill.painter = SolidPainter(m.format);
    for (int32_t x0 = 0; x0 <= kWidth; ++x0) {
      for (int32_t x1 = x0; x1 <= kWidth; ++x1) {
        Scribble(target.surface.pixels, static_cast<size_t>(target.surface.rowBytes));
        std::vector<uint32_t> before(kWidth);
        for (int32_t x = 0; x < kWidth; ++x) before[x] = target.Raw(x, 0);
        target.Paint(&fill, 0, x0, x1);
        for (int32_t x = 0; x < kWidth; ++x) {
          ASSERT_EQ(target.Raw(x, 0), x >= x0 && x < x1 ? m.a : before[x])
              << "format " << m.format << ", span " << x0 << ".." << x1 << ", pixel " << x;
        }
      }
    }
  }
}

TEST(SolidFill, ColoursReadBackInEveryFormat) {
  struct Case {
    int32_t format;
    RgbColour colour, readBack;
  } cases[] = {
      {0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {0, {255, 255, 255, 0}, {255, 255, 255, 0}},
      {1, {255, 0, 0, 0}, {255, 0, 0, 0}},
      {2, {0, 0, 255, 0}, {0, 0, 255, 0}},
      {3, {252, 3, 0, 0}, {255, 0, 0, 0}},  // 6 away from red: no mixing
      {4, {0x12, 0x34, 0x56, 0}, {23, 55, 87, 0}},
      {5, {0x12, 0x34, 0x56, 0}, {23, 55, 87, 0}},
      {6, {0x12, 0x34, 0x56, 0}, {0x12, 0x34, 0x56, 0}},
      {7, {0x12, 0x34, 0x56, 0}, {0x12, 0x34, 0x56, 0}},
  };
  PaletteObject* blackWhite = MakePalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  PaletteObject* four = MakePalette(FourColours());
  for (const Case& c : cases) {
    PaletteObject* palette = c.format == 0 ? blackWhite : c.format <= 3 ? four : nullptr;
    FillTarget t(c.format, 9, 5, palette);
    RasterFill fill;
    InitSolid(&fill, &t.raster, c.colour.red, c.colour.green, c.colour.blue);
    FillPrepare(&fill);
    t.PaintAll(&fill);
    for (int32_t y = 0; y < 5; ++y) {
      for (int32_t x = 0; x < 9; ++x) ASSERT_EQ(t.Pixel(x, y), c.readBack) << c.format;
    }
  }
  ReleasePalette(blackWhite);
  ReleasePalette(four);
}

// Paints a 16 x 8 surface in two spans per row and checks every stored index against the mix.
void ExpectMixPainted(FillTarget* t, RasterFill* fill, const SolidMix& mix) {
  for (int32_t y = 0; y < 8; ++y) {
    t->Paint(fill, y, 0, 7);
    t->Paint(fill, y, 7, 16);
    for (int32_t x = 0; x < 16; ++x) {
      ASSERT_EQ(t->Raw(x, y), PatternBit(mix.pattern, x, y) ? mix.a : mix.b) << x << "," << y;
    }
  }
}

TEST(SolidFill, OneBitColoursAreBlackAndWhitePatterns) {
  const RgbColour black{0, 0, 0, 0}, white{255, 255, 255, 0};
  struct Case {
    bool whiteFirst;  // palette order
    RgbColour colour;
    SolidMix mix;  // a = black's index where the pattern is set, b = white's
  } cases[] = {
      {false, {128, 128, 128, 0}, {0, 1, 0x5A5A}},  // (384 + 3) / 48 = 8: half and half
      {false, {0, 0, 0, 0}, {0, 1, 0xFFFF}},
      {false, {255, 255, 255, 0}, {0, 1, 0x0000}},
      {false, {255, 0, 0, 0}, {0, 1, 0x5B5F}},  // (255 + 3) / 48 = 5
      {true, {128, 128, 128, 0}, {1, 0, 0x5A5A}},   // black is index 1: the bytes are inverted
  };
  for (const Case& c : cases) {
    PaletteObject* palette =
        c.whiteFirst ? MakePalette({white, black}) : MakePalette({black, white});
    FillTarget t(0, 16, 8, palette);
    ReleasePalette(palette);
    SolidMix mix = ChooseSolidMix(c.colour.red, c.colour.green, c.colour.blue, t.raster.out);
    EXPECT_EQ(mix.a, c.mix.a);
    EXPECT_EQ(mix.b, c.mix.b);
    EXPECT_EQ(mix.pattern, c.mix.pattern);
    RasterFill fill;
    InitSolid(&fill, &t.raster, c.colour.red, c.colour.green, c.colour.blue);
    FillPrepare(&fill);
    ExpectMixPainted(&t, &fill, c.mix);
  }
}

TEST(SolidFill, PaletteFormatsMixTheTwoNearestEntries) {
  // Palette: 0 black, 1 red, 2 blue, 3 white.
  struct Case {
    RgbColour colour;
    SolidMix mix;
  } cases[] = {
      {{255, 0, 0, 0}, {1, 1, 0xFFFF}},    // a palette colour: uniform
      {{252, 3, 0, 0}, {1, 1, 0xFFFF}},    // distance 6, below 8: uniform
      {{64, 64, 64, 0}, {0, 3, 0x5F5F}},   // black at 192, white at 573: k = 3072 / 765 = 4
      {{128, 0, 0, 0}, {1, 0, 0x5A5E}},    // red at 127, black at 128: k = 2032 / 255 = 7
  };
  PaletteObject* palette = MakePalette(FourColours());
  for (int32_t format : {1, 2, 3}) {
    for (const Case& c : cases) {
      FillTarget t(format, 16, 8, palette);
      SolidMix mix = ChooseSolidMix(c.colour.red, c.colour.green, c.colour.blue, t.raster.out);
      EXPECT_EQ(mix.a, c.mix.a) << format;
      EXPECT_EQ(mix.b, c.mix.b) << format;
      if (c.mix.a != c.mix.b) {
        EXPECT_EQ(mix.pattern, c.mix.pattern) << format;
      }
      RasterFill fill;
      InitSolid(&fill, &t.raster, c.colour.red, c.colour.green, c.colour.blue);
      FillPrepare(&fill);
      ExpectMixPainted(&t, &fill, c.mix);
    }
  }
  ReleasePalette(palette);
}

TEST(FillLifecycle, PreparedOnceUntilReleased) {
  FillTarget t(7, 4, 1);
  RasterFill fill;
  // A pool element keeps an earlier user's pointers; FillInit must forget them, so that a fill
  // released without ever being prepared frees nothing.
  fill.rowTable = reinterpret_cast<const uint8_t**>(uintptr_t{0x40});
  fill.ramp = reinterpret_cast<RgbColour*>(uintptr_t{0x80});
  InitSolid(&fill, &t.raster, 10, 20, 30);
  t.Paint(&fill, 0, 0, 4);  // not prepared: paints nothing
  EXPECT_EQ(t.Pixel(0, 0), (RgbColour{0, 0, 0, 0}));
  FillRelease(&fill);

  FillPrepare(&fill);
  EXPECT_TRUE(fill.prepared);
  fill.red = 200;
  FillPrepare(&fill);  // already prepared: keeps its block
  t.Paint(&fill, 0, 0, 2);
  EXPECT_EQ(t.Pixel(1, 0), (RgbColour{10, 20, 30, 0}));
  FillRelease(&fill);
  EXPECT_FALSE(fill.prepared);
  FillPrepare(&fill);
  t.Paint(&fill, 0, 2, 4);
  EXPECT_EQ(t.Pixel(3, 0), (RgbColour{200, 20, 30, 0}));
  FillRelease(&fill);
}

}  // namespace
}  // namespace glim
