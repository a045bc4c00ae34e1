#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/geometry.h"
#include "fill_fixture.h"

namespace glim {
namespace {

RgbColour Rgb(int32_t r, int32_t g, int32_t b) {
  return RgbColour{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 0};
}

struct Stop {
  int32_t ratio;
  RgbColour colour;
};

void InitGradient(RasterFill* fill, Rasterizer* owner, uint8_t style,
                  const std::vector<Stop>& stops, const Matrix2D& inverse) {
  FillInit(fill, owner);
  fill->kind = kFillGradient;
  fill->styleCode = style;
  fill->stopCount = static_cast<uint8_t>(stops.size());
  for (size_t i = 0; i < stops.size(); ++i) {
    fill->stopRatios[i] = static_cast<uint8_t>(stops[i].ratio);
    const RgbColour& c = stops[i].colour;
    fill->stopColours[i] = MakeRgba(c.red, c.green, c.blue);
  }
  fill->inverse = inverse;
}

// Gives ramp entry j a colour that names j (red = low byte, green = high byte), so that a
// 32-bit surface shows which entry each pixel took.
void NumberRamp(RasterFill* fill) {
  for (int32_t j = 0; j < kRampEntries; ++j) fill->ramp[j] = Rgb(j & 0xFF, j >> 8, 0);
}
int32_t RampIndexOf(const RgbColour& c) { return c.red | c.green << 8; }

// Device pixel * 256 to gradient space * 256: pixel (x, y) lands on gradient
// ((x - 8) * 4096, (y - 8) * 4096), so the gradient square -16384..16384 spans pixels 4..12.
Matrix2D QuarterSquarePerPixel() {
  Matrix2D m;
  m.a = m.d = 0x10000000;  // 4096 * 0x10000: one pixel (256 units) becomes 4096 * 256
  m.tx = m.ty = -8 << 20;
  return m;
}

TEST(GradientRamp, InterpolatesBetweenStopsAndHoldsTheEnds) {
  const RgbColour a = Rgb(0, 100, 255), b = Rgb(255, 0, 55);
  const RgbColour c = Rgb(10, 20, 30), d = Rgb(200, 0, 0);
  struct Case {
    const char* name;
    std::vector<Stop> stops;
    std::vector<std::pair<int32_t, RgbColour>> entries;
  } cases[] = {
      {"stops at 0 and 255",
       {{0, a}, {255, b}},
       {{0, a}, {128, Rgb(128, 49, 154)}, {255, b}, {256, b}}},
      {"ends before and after the stops",
       {{64, a}, {192, b}},
       {{0, a}, {64, a}, {128, Rgb(127, 50, 155)}, {192, b}, {256, b}}},
      {"a hard edge: repeated ratios advance one stop per entry",
       {{0, a}, {128, b}, {128, c}, {255, d}},
       {{127, Rgb(253, 0, 56)}, {128, b}, {129, b}, {130, Rgb(12, 19, 29)}, {256, d}}},
      // Ratios 5, 5, 6: entry 7 lies past the current stop and extrapolates 2 * 200 - 0 = 400,
      // clamped instead of wrapping to 144.
      {"an extrapolated entry is clamped",
       {{5, Rgb(0, 0, 0)}, {5, Rgb(0, 0, 0)}, {6, Rgb(200, 200, 200)}},
       {{6, Rgb(0, 0, 0)}, {7, Rgb(255, 255, 255)}, {8, Rgb(200, 200, 200)}}},
      {"no stops: black", {}, {{0, Rgb(0, 0, 0)}, {256, Rgb(0, 0, 0)}}},
  };
  FillTarget t(7, 4, 4);
  for (const auto& ramp : cases) {
    RasterFill fill;
    InitGradient(&fill, &t.raster, kGradientLinear, ramp.stops, Matrix2D{});
    FillPrepare(&fill);
    ASSERT_NE(fill.ramp, nullptr);
    for (auto [j, colour] : ramp.entries) {
      EXPECT_EQ(fill.ramp[j], colour) << ramp.name << ", entry " << j;
    }
    FillRelease(&fill);
  }
}

TEST(GradientPainter, LinearSpansTheSquareAndClampsBeyond) {
  FillTarget t(7, 20, 2);
  RasterFill fill;
  InitGradient(&fill, &t.raster, kGradientLinear, {{0, Rgb(0, 0, 0)}}, QuarterSquarePerPixel());
  FillPrepare(&fill);
  NumberRamp(&fill);
  t.Paint(&fill, 1, 0, 20);
  for (int32_t x = 0; x < 20; ++x) {
    // Gradient x = (x - 8) * 4096: -16384 at pixel 4 (index 0), +16384 at pixel 12 (index 256).
    int32_t expected = std::clamp(32 * (x - 8) + 128, 0, 256);
    EXPECT_EQ(RampIndexOf(t.Pixel(x, 1)), expected) << x;
    EXPECT_EQ(GradientIndexAt(fill, x, 1), expected) << x;
  }
  FillRelease(&fill);
}

TEST(GradientPainter, RadialIsZeroAtTheCentreAndFullFromTheRadius) {
  FillTarget t(7, 20, 20);
  RasterFill fill;
  InitGradient(&fill, &t.raster, kGradientRadial, {{0, Rgb(0, 0, 0)}}, QuarterSquarePerPixel());
  FillPrepare(&fill);
  NumberRamp(&fill);
  t.PaintAll(&fill);
  EXPECT_EQ(RampIndexOf(t.Pixel(8, 8)), 0);
  EXPECT_EQ(RampIndexOf(t.Pixel(12, 8)), 256);  // radius 16384
  EXPECT_EQ(RampIndexOf(t.Pixel(8, 4)), 256);
  // Half the radius, reached from the left. (From the centre outwards the walk stops one short on
  // an exact square: pixel 10 takes 127; both satisfy l^2 <= r <= (l + 1)^2.)
  EXPECT_EQ(RampIndexOf(t.Pixel(6, 8)), 128);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 20; ++x) {
      int64_t dx = x - 8, dy = y - 8;
      if (dx * dx + dy * dy >= 16) {
        EXPECT_EQ(RampIndexOf(t.Pixel(x, y)), 256) << x << "," << y;
      }
    }
  }
  // The single-sample index uses VectorLength, which reads 1/1024 short: 255 on the radius.
  EXPECT_EQ(GradientIndexAt(fill, 8, 8), 0);
  EXPECT_EQ(GradientIndexAt(fill, 12, 8), 255);
  EXPECT_EQ(GradientIndexAt(fill, 13, 8), 256);
  FillRelease(&fill);
}

// The table walk must land on l with l^2 <= r < (l + 1)^2 (or l = 256) whatever direction the
// span runs through the centre, across 256-pixel chunks where it restarts from VectorLength.
TEST(GradientPainter, RadialWalkFindsTheDistanceOnEveryPixel) {
  constexpr int32_t kWidth = 600;
  FillTarget t(7, kWidth, 3);
  Matrix2D inverse;  // rotated and scaled: the centre near pixel (300, 0), radius ~ 69 pixels
  inverse.a = 0xE00000;
  inverse.b = 0x500000;
  inverse.c = -0x500000;
  inverse.d = 0xE00000;
  inverse.tx = -300 * 0xE000;
  inverse.ty = -300 * 0x5000;
  RasterFill fill;
  InitGradient(&fill, &t.raster, kGradientRadial, {{0, Rgb(0, 0, 0)}}, inverse);
  FillPrepare(&fill);
  NumberRamp(&fill);
  int32_t smallest = 256;
  for (int32_t y = 0; y < 3; ++y) {
    t.Paint(&fill, y, 0, kWidth);
    SPoint start;
    MatrixTransformPoint(inverse, SPoint{0, y << 8}, &start);
    for (int32_t x = 0; x < kWidth; ++x) {
      int64_t X = start.x + int64_t{x} * (inverse.a >> 8);
      int64_t Y = start.y + int64_t{x} * (inverse.b >> 8);
      int64_t r = (X >> 14) * (X >> 14) + (Y >> 14) * (Y >> 14);
      int64_t l = RampIndexOf(t.Pixel(x, y));
      smallest = std::min<int32_t>(smallest, static_cast<int32_t>(l));
      ASSERT_LE(l * l, r) << x << "," << y;
      if (l < 256) {
        ASSERT_GE((l + 1) * (l + 1), r) << x << "," << y;
      }
    }
  }
  EXPECT_LT(smallest, 8);  // the rows do pass near the centre
  FillRelease(&fill);
}

TEST(GradientPainter, WithoutARampNothingIsPaintedAndSamplesAreBlack) {
  FillTarget t(7, 8, 1, nullptr, /*initRamps=*/false);  // the ramp pool gives nothing
  std::memset(t.surface.pixels, 0x77, t.Bytes());
  RasterFill fill;
  InitGradient(&fill, &t.raster, kGradientLinear, {{0, Rgb(255, 255, 255)}}, Matrix2D{});
  FillPrepare(&fill);
  EXPECT_EQ(fill.ramp, nullptr);
  t.Paint(&fill, 0, 0, 8);
  EXPECT_EQ(t.Pixel(3, 0), Rgb(0x77, 0x77, 0x77));
  EXPECT_EQ(FillSampleAt(fill, 3, 0), Rgb(0, 0, 0));
  FillRelease(&fill);
}

TEST(GradientPainter, ReleaseReturnsTheRampToThePool) {
  FillTarget t(7, 4, 1);
  std::vector<RasterFill> fills(16);
  for (int32_t round = 0; round < 3; ++round) {
    for (RasterFill& f : fills) {
      InitGradient(&f, &t.raster, kGradientLinear, {{0, Rgb(1, 2, 3)}}, Matrix2D{});
      FillPrepare(&f);
      ASSERT_NE(f.ramp, nullptr);
    }
    for (RasterFill& f : fills) FillRelease(&f);
  }
  EXPECT_EQ(t.raster.rampPool.BlockCount(), 1);  // 16 ramps per block, reused every round
}

}  // namespace
}  // namespace glim
