#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "base/geometry.h"
#include "fill_fixture.h"

namespace glim {
namespace {

RgbColour Rgb(int32_t r, int32_t g, int32_t b) {
  return RgbColour{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 0};
}

// A decoded bitmap owned by the test; pixels given as 5-5-5 channels (0..31), row by row.
struct TestBitmap {
  Bitmap bitmap;
  TestBitmap(int32_t width, int32_t height, const std::vector<RgbColour>& fives) {
    EXPECT_TRUE(CreateBitmap(&bitmap, kBitmapFormat555, width, height));
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const RgbColour& c = fives[y * width + x];
        BitmapRow(bitmap, y)[x] = static_cast<uint16_t>(c.red << 10 | c.green << 5 | c.blue);
      }
    }
  }
  ~TestBitmap() { FreeBitmap(&bitmap); }
  // The 8-bit colour of pixel (x, y), by the 5-bit expansion.
  RgbColour Colour(int32_t x, int32_t y) const {
    uint32_t p = BitmapRow(bitmap, y)[x];
    return Rgb(Expand5(p >> 10 & 31), Expand5(p >> 5 & 31), Expand5(p & 31));
  }
};

void InitBitmapFill(RasterFill* fill, Rasterizer* owner, const Bitmap* bitmap,
                    const Matrix2D& inverse) {
  FillInit(fill, owner);
  fill->kind = kFillBitmap;
  fill->bitmap = bitmap;
  fill->inverse = inverse;
}

// Red, green / blue, white.
TestBitmap Quad() { return TestBitmap(2, 2, {{31, 0, 0}, {0, 31, 0}, {0, 0, 31}, {31, 31, 31}}); }

TEST(BitmapSampling, BilinearWeighsFourPixelsInEighthsAndClampsAtTheEdges) {
  FillBuildSharedTables();  // as RasterInit does
  TestBitmap quad = Quad();
  TestBitmap single(1, 1, {{31, 31, 31}});
  TestBitmap column(1, 2, {{31, 0, 0}, {0, 0, 31}});
  struct Case {
    const char* name;
    const TestBitmap* bitmap;
    int32_t u, v;
    RgbColour expected;
  } cases[] = {
      {"on a pixel", &quad, 0, 0, Rgb(255, 0, 0)},
      // Weights (2, 1, 4, 1): red 3 * 255 / 8, green 2 * 255 / 8, blue 5 * 127 / 4 (7 bits).
      {"fx 1, fy 4", &quad, 1 << 13, 4 << 13, Rgb(95, 63, 158)},
      {"left of the bitmap", &quad, -0x30000 + (1 << 13), 4 << 13, Rgb(95, 0, 158)},
      {"right of the bitmap", &quad, 5 << 16, 4 << 13, Rgb(127, 255, 127)},
      {"beyond the lower right corner", &quad, 9 << 16, 9 << 16, Rgb(255, 255, 254)},
      {"above the bitmap", &quad, 0, -1, Rgb(255, 0, 0)},
      {"one pixel", &single, 0x12345, -0x70000, Rgb(255, 255, 254)},
      {"one column", &column, 0x8000, 4 << 13, Rgb(127, 0, 127)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SampleBilinear(c.bitmap->bitmap, c.u, c.v), c.expected) << c.name;
  }
  EXPECT_EQ(SampleNearest(quad.bitmap, -5, 7), Rgb(0, 0, 255));
  EXPECT_EQ(SampleNearest(quad.bitmap, 1, -2), Rgb(0, 255, 0));
  EXPECT_EQ(SampleBilinear(Bitmap{}, 0, 0), Rgb(0, 0, 0));  // no pixels: black
}

// Scale 20 (inverse 1/20 as 3277 / 65536), the bitmap's left edge at pixel 5.
Matrix2D ScaleBy20From5() {
  Matrix2D m;
  m.a = m.d = 3277;
  m.tx = -5 * 3277;
  return m;
}

const std::vector<RgbColour> kSixFives = {{31, 0, 0}, {0, 31, 0}, {0, 0, 31},
                                          {31, 31, 0}, {0, 31, 31}, {20, 10, 5}};

TEST(BitmapPainter, NearestScaledUpShowsBlocksAndRepeatsTheEdges) {
  TestBitmap bitmap(3, 2, kSixFives);
  FillTarget t(7, 75, 45);
  RasterFill fill;
  InitBitmapFill(&fill, &t.raster, &bitmap.bitmap, ScaleBy20From5());
  FillPrepare(&fill);
  t.PaintAll(&fill);
  for (int32_t y = 0; y < 45; ++y) {
    for (int32_t x = 0; x < 75; ++x) {
      // 20 x 20 blocks from pixel 5 on; left of it column 0, right of pixel 45 column 2 and below
      // row 40 row 1 go on for ever: clamped, never tiled.
      int32_t column = x < 25 ? 0 : x < 45 ? 1 : 2;
      int32_t row = y < 20 ? 0 : 1;
      ASSERT_EQ(t.Pixel(x, y), bitmap.Colour(column, row)) << x << "," << y;
    }
  }
  FillRelease(&fill);
}

TEST(BitmapPainter, SmoothScaledUpBlendsInEighths) {
  TestBitmap bitmap(3, 2, kSixFives);
  FillTarget t(7, 75, 45);
  t.raster.smoothBitmaps = true;
  RasterFill fill;
  InitBitmapFill(&fill, &t.raster, &bitmap.bitmap, ScaleBy20From5());
  FillPrepare(&fill);
  t.PaintAll(&fill);
  for (int32_t y = 0; y < 45; ++y) {
    for (int32_t x = 0; x < 75; ++x) {
      int32_t u = 3277 * (x - 5), v = 3277 * y;  // the pixel's 16.16 bitmap position
      ASSERT_EQ(t.Pixel(x, y), SampleBilinear(bitmap.bitmap, u - 0x8000, v - 0x8000))
          << x << "," << y;
    }
  }
  // Row 10 crosses from the middle of block 0 (pure red) to the middle of block 1 (pure green)
  // through the seven mixtures of eighths in between.
  std::set<uint32_t> colours;
  for (int32_t x = 15; x <= 35; ++x) {
    RgbColour c = t.Pixel(x, 10);
    colours.insert(c.red | c.green << 8 | c.blue << 16);
  }
  EXPECT_EQ(t.Pixel(15, 10), Rgb(255, 0, 0));
  EXPECT_EQ(t.Pixel(35, 10), Rgb(0, 255, 0));
  EXPECT_EQ(colours.size(), 9u);
  FillRelease(&fill);
}

// Rotated and sheared mappings across long spans: the clamped ends and the unclamped middle (in
// 256-pixel chunks) must give exactly the samplers' colours at the stepped positions.
TEST(BitmapPainter, SpansMatchTheSamplersAtEveryPosition) {
  std::vector<RgbColour> fives;
  for (int32_t i = 0; i < 35; ++i) fives.push_back(Rgb(i * 7 % 32, i * 13 % 32, i * 29 % 32));
  TestBitmap bitmap(7, 5, fives);
  Matrix2D narrow;  // inside for about x = 171..208
  narrow.a = 0x3000, narrow.b = 0x1000, narrow.c = -0x800, narrow.d = 0x2800;
  narrow.tx = -32 << 16, narrow.ty = -10 << 16;
  Matrix2D wide;  // inside for about 300 pixels from x = 100
  wide.a = 0x600, wide.b = 0x100, wide.c = 0x200, wide.d = 0x8000;
  wide.tx = -100 * 0x600, wide.ty = 0x8000;
  Matrix2D late = narrow;  // inside for about x = 427..464: a left end longer than a chunk
  late.tx = -80 << 16, late.ty = -26 << 16;
  constexpr int32_t kWidth = 600, kHeight = 6;
  for (const Matrix2D& inverse : {narrow, wide, late}) {
    for (bool smooth : {false, true}) {
      FillTarget t(7, kWidth, kHeight);
      t.raster.smoothBitmaps = smooth;
      RasterFill fill;
      InitBitmapFill(&fill, &t.raster, &bitmap.bitmap, inverse);
      FillPrepare(&fill);
      int32_t inside = 0;
      for (int32_t y = 0; y < kHeight; ++y) {
        t.Paint(&fill, y, 0, kWidth);
        SPoint start;
        MatrixTransformPoint(inverse, SPoint{0, y << 16}, &start);
        for (int32_t x = 0; x < kWidth; ++x) {
          int32_t u = start.x + x * inverse.a, v = start.y + x * inverse.b;
          RgbColour expected = smooth ? SampleBilinear(bitmap.bitmap, u - 0x8000, v - 0x8000)
                                      : SampleNearest(bitmap.bitmap, u >> 16, v >> 16);
          ASSERT_EQ(t.Pixel(x, y), expected) << x << "," << y << (smooth ? " smooth" : "");
          inside += (u >> 16) >= 0 && (u >> 16) < 7 && (v >> 16) >= 0 && (v >> 16) < 5;
          if (x % 50 == 0) {  // the single sample: bilinear whatever the flag
            ASSERT_EQ(FillSampleAt(fill, x, y),
                      SampleBilinear(bitmap.bitmap, u - 0x8000, v - 0x8000));
          }
        }
      }
      EXPECT_GT(inside, 6 * 30);
      FillRelease(&fill);
    }
  }
}

TEST(BitmapPainter, WithoutABitmapNothingIsPainted) {
  FillTarget t(7, 8, 1);
  std::memset(t.surface.pixels, 0x55, t.Bytes());
  RasterFill fill;
  InitBitmapFill(&fill, &t.raster, nullptr, Matrix2D{});
  FillPrepare(&fill);
  EXPECT_EQ(fill.rowTable, nullptr);
  t.Paint(&fill, 0, 0, 8);
  EXPECT_EQ(t.Pixel(4, 0), Rgb(0x55, 0x55, 0x55));
  EXPECT_EQ(FillSampleAt(fill, 4, 0), Rgb(0, 0, 0));
  FillRelease(&fill);
}

}  // namespace
}  // namespace glim
