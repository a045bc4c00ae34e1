#include "render/pixel_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace glim {
namespace {

PaletteObject* SharedList(const std::vector<RgbColour>& colours) {
  ColourList list;
  for (const RgbColour& c : colours)
    list.colours[list.count++] = ListColour(c.red, c.green, c.blue);
  return GetSharedPalette(list);
}

// 16 greys k * 16 and 255: every grey is exactly on a cell, so cell (q, q, q) gives index q and
// a written index shows the level the reduction chose.
std::vector<RgbColour> Greys16() {
  std::vector<RgbColour> greys;
  for (int32_t k = 0; k < 16; ++k) {
    uint8_t v = static_cast<uint8_t>(k == 15 ? 255 : k * 16);
    greys.push_back({v, v, v, 0});
  }
  return greys;
}

// A surface, its pixel output and the palette they share.
struct Fixture {
  RenderSurface surface;
  PixelOutput out;

  Fixture(int32_t format, int32_t width, int32_t height, const std::vector<RgbColour>& palette,
          int32_t reduction) {
    PaletteObject* p = palette.empty() ? nullptr : SharedList(palette);
    EXPECT_TRUE(CreateFormatSurface(&surface, format, p, width, height, true));
    ReleasePalette(p);
    PixelOutputBegin(&out, surface);
    out.colourReduction = reduction;
  }
  uint32_t Word(int32_t x, int32_t y) {  // 16-bit pixel
    const uint8_t* p = SurfaceRow(surface, y) + 2 * x;
    return p[0] | p[1] << 8;
  }
  uint8_t Byte(int32_t x, int32_t y) { return SurfaceRow(surface, y)[x]; }
};

std::vector<RgbColour> Repeat(RgbColour c, int32_t n) { return std::vector<RgbColour>(n, c); }

TEST(WriteSpanRgb, SixteenBitWhiteAndBlackUnderDither) {
  const RgbColour white{255, 255, 255, 0}, black{0, 0, 0, 0};
  struct Case {
    int32_t format;
    RgbColour colour;
    uint32_t pixel;
  } cases[] = {{4, white, 0x7FFF}, {4, black, 0}, {5, white, 0xFFFF}, {5, black, 0}};
  for (int32_t mode : {kReduceOrdered, kReduceDiffusion}) {
    for (const Case& c : cases) {
      Fixture f(c.format, 8, 4, {}, mode);
      std::vector<RgbColour> span = Repeat(c.colour, 8);
      for (int32_t y = 0; y < 4; ++y) {
        PixelOutputBeginRow(&f.out, y);
        WriteSpanRgb(&f.out, 0, 8, span.data());
        for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(f.Word(x, y), c.pixel) << c.format << " " << x;
      }
    }
  }
}

TEST(WriteSpanRgb, PackingsAndDitherOfOneColour) {
  const RgbColour colour{0x12, 0x34, 0x56, 0};
  Fixture f555(4, 4, 1, {}, kReduceNone), f565(5, 4, 1, {}, kReduceNone);
  Fixture f24(6, 4, 1, {}, kReduceOrdered), f32(7, 4, 1, {}, kReduceDiffusion);
  std::vector<RgbColour> span = Repeat(colour, 4);
  for (Fixture* f : {&f555, &f565, &f24, &f32}) {
    PixelOutputBeginRow(&f->out, 0);
    WriteSpanRgb(&f->out, 0, 4, span.data());
  }
  EXPECT_EQ(f555.Word(3, 0), 0x08CAu);  // 0x10 << 7 | 0x30 << 2 | 0x0A
  EXPECT_EQ(f565.Word(3, 0), 0x11AAu);  // 0x10 << 8 | 0x34 << 3 | 0x0A
  const uint8_t rgb24[3] = {0x56, 0x34, 0x12}, rgb32[4] = {0x56, 0x34, 0x12, 0};
  EXPECT_EQ(std::memcmp(SurfaceRow(f24.surface, 0) + 9, rgb24, 3), 0);
  EXPECT_EQ(std::memcmp(SurfaceRow(f32.surface, 0) + 12, rgb32, 4), 0);

  // Dithered 5-5-5, grey 100 on row 0: d = 7, 0, 5, 1 gives 107, 100, 105, 101 >> 3.
  Fixture dithered(4, 4, 1, {}, kReduceOrdered);
  std::vector<RgbColour> grey = Repeat({100, 100, 100, 0}, 4);
  PixelOutputBeginRow(&dithered.out, 0);
  WriteSpanRgb(&dithered.out, 0, 4, grey.data());
  const uint32_t expected[4] = {13 * 0x421, 12 * 0x421, 13 * 0x421, 12 * 0x421};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dithered.Word(x, 0), expected[x]) << x;
}

TEST(ReduceToPalette, OrderedDitherLevels) {
  Fixture f(3, 8, 8, Greys16(), kReduceOrdered);
  struct Case {
    uint8_t value;
    uint8_t levelWhereZero, levelElsewhere;  // level where Dither8 is 0, and elsewhere
  } cases[] = {{0, 0, 0}, {255, 14, 15}, {128, 7, 7}};
  for (const Case& c : cases) {
    std::vector<RgbColour> span = Repeat({c.value, c.value, c.value, 0}, 8);
    for (int32_t y = 0; y < 8; ++y) {
      PixelOutputBeginRow(&f.out, y);
      WriteSpanRgb(&f.out, 0, 8, span.data());
      for (int32_t x = 0; x < 8; ++x) {
        uint8_t level = Dither8[y][x] == 0 ? c.levelWhereZero : c.levelElsewhere;
        ASSERT_EQ(f.Byte(x, y), level) << int(c.value) << " at " << x << "," << y;
      }
    }
  }
}

// Grey 110 on the 16 greys, worked by hand. Row 0 (noise 7, 0, 0, 7):
//   x0: 110 + 7 -> cell 7 (112), error -2: -1 to x1, 0 below
//   x1: 109 + 0 -> cell 6 (96), error 13: 6 to x2, 3 below x0 and x1
//   x2: 116 -> cell 7, error 4: 2 to x3, 1 below x1 and x2
//   x3: 112 + 7 -> cell 7, error 0
// Row 1 (noise 0, 7, 0, 7) starts with errors 3, 4, 1, 0 from above: 113, 114, 112(+1), 110 all
// reach cell 7; without the carried errors x0 would be 110 -> cell 6.
TEST(ReduceToPalette, ErrorDiffusionByHandAndRestartPerRun) {
  Fixture f(3, 4, 2, Greys16(), kReduceDiffusion);
  std::vector<RgbColour> span = Repeat({110, 110, 110, 0}, 4);
  for (int32_t run = 0; run < 2; ++run) {
    for (int32_t y = 0; y < 2; ++y) {
      PixelOutputBeginRow(&f.out, y);
      WriteSpanRgb(&f.out, 0, 4, span.data());
    }
    const uint8_t row0[4] = {7, 6, 7, 7}, row1[4] = {7, 7, 7, 7};
    EXPECT_EQ(std::memcmp(SurfaceRow(f.surface, 0), row0, 4), 0) << "run " << run;
    EXPECT_EQ(std::memcmp(SurfaceRow(f.surface, 1), row1, 4), 0) << "run " << run;
    PixelOutputEndRun(&f.out);  // the next run starts from zero errors: same pixels
  }
}

TEST(BlendPixel, CoverAndBackdrop) {
  const RgbColour blue{0, 0, 255, 0};
  struct Case {
    int32_t format;
    bool backdrop;
    ColourSum sum;
    int32_t cover;
    RgbColour expected;
  } cases[] = {
      {7, true, {160, 320, 480}, 16, {10, 20, 30, 0}},  // full cover ignores the backdrop
      {7, false, {0, 0, 0}, 8, {127, 127, 127, 0}},     // half black, half white
      {7, false, {1020, 0, 0}, 4, {255, 191, 191, 0}},
      {7, true, {1020, 0, 0}, 4, {63, 0, 191, 0}},  // a quarter red over blue
      {6, true, {1020, 0, 0}, 4, {63, 0, 191, 0}},
      {5, true, {1020, 0, 0}, 4, {63, 0, 191, 0}},  // 63 and 191 survive 5 bits: 8k + 7
      {4, true, {1020, 0, 0}, 4, {63, 0, 191, 0}},
  };
  for (const Case& c : cases) {
    Fixture f(c.format, 4, 1, {}, kReduceOrdered);
    f.out.backdrop = c.backdrop;
    PixelOutputBeginRow(&f.out, 0);
    std::vector<RgbColour> backdrop = Repeat(blue, 4);
    WriteSpanRgb(&f.out, 0, 4, backdrop.data());
    BlendPixel(&f.out, 2, c.sum, c.cover);
    EXPECT_EQ(ReadSurfacePixel(f.surface, 2, 0), c.expected) << c.format << " " << c.cover;
    EXPECT_EQ(ReadSurfacePixel(f.surface, 1, 0), blue);
  }
}

// 32-bit rows take their own path (BlendPixel32, also used directly by the anti-aliasing
// resolve); 24-bit rows go through the format tables. Both must give the same colours for every
// cover, with and without backdrop, for sums beyond a consistent range (the clamp) and for
// positions and covers that are not written at all.
TEST(BlendPixel, ThirtyTwoBitPathMatchesTheTablePath) {
  const RgbColour backdrop{200, 100, 7, 0};
  const ColourSum sums[] = {{0, 0, 0}, {255, 128, 3}, {4080, 4080, 4080}, {5000, -40, 300}};
  for (bool withBackdrop : {false, true}) {
    for (int32_t cover = 0; cover <= 17; ++cover) {
      for (const ColourSum& sum : sums) {
        for (int32_t x : {-1, 0, 3, 4}) {
          SCOPED_TRACE(testing::Message() << withBackdrop << " cover " << cover << " x " << x);
          Fixture f24(6, 4, 1, {}, kReduceNone), f32(7, 4, 1, {}, kReduceNone);
          for (Fixture* f : {&f24, &f32}) {
            f->out.backdrop = withBackdrop;
            PixelOutputBeginRow(&f->out, 0);
            std::vector<RgbColour> row = Repeat(backdrop, 4);
            WriteSpanRgb(&f->out, 0, 4, row.data());
            BlendPixel(&f->out, x, sum, cover);
          }
          ASSERT_TRUE(Blends32(f32.out));
          Fixture direct(7, 4, 1, {}, kReduceNone);
          direct.out.backdrop = withBackdrop;
          PixelOutputBeginRow(&direct.out, 0);
          std::vector<RgbColour> row = Repeat(backdrop, 4);
          WriteSpanRgb(&direct.out, 0, 4, row.data());
          BlendPixel32(Blend32RowOf(direct.out), x, sum, cover);
          for (int32_t px = 0; px < 4; ++px) {
            EXPECT_EQ(ReadSurfacePixel(f32.surface, px, 0), ReadSurfacePixel(f24.surface, px, 0));
            EXPECT_EQ(ReadSurfacePixel(direct.surface, px, 0),
                      ReadSurfacePixel(f24.surface, px, 0));
          }
        }
      }
    }
  }
}

TEST(BlendPixel, PaletteFormatsStoreNearestIndex) {
  // 8 bits, colour cube: (63, 0, 191) lies in cell (3, 0, 11) = (48, 0, 176), nearest (51, 0, 153).
  ColourList cube;
  ColourCubeList(&cube);
  std::vector<RgbColour> cubeColours;
  for (int32_t i = 0; i < cube.count; ++i) {
    uint32_t c = cube.colours[i];
    cubeColours.push_back({uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
  }
  Fixture f(3, 4, 1, cubeColours, kReduceNone);
  f.out.backdrop = true;
  PixelOutputBeginRow(&f.out, 0);
  std::vector<RgbColour> backdrop = Repeat({0, 0, 255, 0}, 4);
  WriteSpanRgb(&f.out, 0, 4, backdrop.data());
  BlendPixel(&f.out, 1, {1020, 0, 0}, 4);
  EXPECT_EQ(f.Byte(1, 0), 36 * 3 + 1);

  // 1 bit: half cover of black over nothing gives 127 grey, nearer black; only bit 4 changes.
  Fixture bits(0, 8, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, kReduceNone);
  std::memset(bits.surface.pixels, 0xFF, 4);
  PixelOutputBeginRow(&bits.out, 0);
  BlendPixel(&bits.out, 3, {0, 0, 0}, 8);
  EXPECT_EQ(bits.Byte(0, 0), 0xEF);
}

// Every format, every reduction: a span written at an odd position reads back within what the
// format's reduction allows, and the pixels around it keep their content.
TEST(WriteSpanRgb, EveryFormatRoundTrips) {
  struct Case {
    int32_t format;
    std::vector<RgbColour> palette;  // colours on exact cells; the span uses only these
    int32_t tolerance[3][3];         // per mode, per channel
  } cases[] = {
      {0, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {{0, 0, 0}}},
      {1, {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}}, {{0, 0, 0}}},
      {2, Greys16(), {{0, 0, 0}}},
      {3, Greys16(), {{0, 0, 0}}},
      // Truncation loses up to 7 (5 bits) or 3 (6 bits); the ordered dither adds at most 7 or 3
      // before the cut and the expansion puts the value on the top of its bucket: 14 or 6.
      {4, {}, {{7, 7, 7}, {14, 14, 14}, {14, 14, 14}}},
      {5, {}, {{7, 3, 7}, {14, 6, 14}, {14, 6, 14}}},
      {6, {}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {7, {}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
  };
  const int32_t x0 = 5, x1 = 42, width = 48;
  for (const Case& c : cases) {
    // Palette formats reproduce palette colours exactly without reduction; their dithered
    // modes are checked level by level above.
    int32_t modes = IsPaletteFormat(c.format) ? 1 : 3;
    for (int32_t mode = 0; mode < modes; ++mode) {
      Fixture f(c.format, width, 4, c.palette, mode);
      std::memset(f.surface.pixels, 0xA5, static_cast<size_t>(f.surface.rowBytes) * 4);
      RgbColour before[2] = {ReadSurfacePixel(f.surface, x0 - 1, 2),
                             ReadSurfacePixel(f.surface, x1, 2)};
      std::vector<RgbColour> span;
      for (int32_t i = 0; i < x1 - x0; ++i) {
        if (c.palette.empty()) {
          span.push_back({uint8_t(i * 7), uint8_t(255 - i * 5), uint8_t(i * 61), 0});
        } else {
          span.push_back(c.palette[(i * 7) % c.palette.size()]);
        }
      }
      PixelOutputBeginRow(&f.out, 2);
      WriteSpanRgb(&f.out, x0, x1, span.data());
      std::vector<uint8_t> rgb(3 * width);
      ASSERT_TRUE(SurfaceRowToRgb(f.surface, 2, rgb.data()));
      for (int32_t x = x0; x < x1; ++x) {
        const RgbColour& want = span[x - x0];
        const uint8_t* got = &rgb[3 * x];
        const int32_t* tol = c.tolerance[mode];
        ASSERT_LE(std::abs(got[0] - want.red), tol[0])
            << c.format << " mode " << mode << " x " << x;
        ASSERT_LE(std::abs(got[1] - want.green), tol[1]) << c.format << " mode " << mode;
        ASSERT_LE(std::abs(got[2] - want.blue), tol[2]) << c.format << " mode " << mode;
      }
      EXPECT_EQ(ReadSurfacePixel(f.surface, x0 - 1, 2), before[0]) << c.format;
      EXPECT_EQ(ReadSurfacePixel(f.surface, x1, 2), before[1]) << c.format;
    }
  }
}

TEST(WriteSpanRgb, SpansOutsideTheRowAreNotWritten) {
  Fixture f(7, 300, 2, {}, kReduceNone);
  std::vector<RgbColour> span = Repeat({9, 9, 9, 0}, 300);
  PixelOutputBeginRow(&f.out, 0);
  WriteSpanRgb(&f.out, 0, 257, span.data());    // longer than one call may carry
  WriteSpanRgb(&f.out, 290, 301, span.data());  // past the right end
  WriteSpanRgb(&f.out, -1, 3, span.data());     // before the left end
  BlendPixel(&f.out, 300, {0, 0, 0}, 16);
  BlendPixel(&f.out, 0, {0, 0, 0}, 17);
  PixelOutputBeginRow(&f.out, 2);  // below the surface: no row
  WriteSpanRgb(&f.out, 0, 3, span.data());
  BlendPixel(&f.out, 0, {0, 0, 0}, 16);
  for (size_t i = 0; i < static_cast<size_t>(f.surface.rowBytes) * 2; ++i) {
    ASSERT_EQ(f.surface.pixels[i], 0) << i;
  }
}

}  // namespace
}  // namespace glim
