#include "base/trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

#include "base/geometry.h"

namespace glim {
namespace {

constexpr double kPi = std::numbers::pi;

// round() of the formulas, halves away from zero (no entry is near a half).
int64_t RoundToInteger(double v) { return static_cast<int64_t>(std::floor(v + 0.5)); }

TEST(TrigTables, LengthTableHoldsItsFormula) {
  for (int i = 0; i <= 64; ++i) {
    double value = std::sqrt(1.0 + (i / 64.0) * (i / 64.0)) * 1048576.0;  // 2^20
    EXPECT_EQ(kLengthTable[i], RoundToInteger(value)) << "T[" << i << "]";
  }
  EXPECT_EQ(kLengthTable[65], kLengthTable[64]);
  EXPECT_EQ(kLengthTable[0], 0x100000);
  EXPECT_EQ(kLengthTable[32], 0x11E378);
  EXPECT_EQ(kLengthTable[64], 0x16A09E);
}

TEST(TrigTables, QuarterSineTableHoldsItsFormula) {
  for (int k = 0; k <= 360; ++k) {
    double value = std::sin(k / 4.0 * kPi / 180.0) * 2147483648.0;  // 2^31
    EXPECT_EQ(kQuarterSineTable[k], RoundToInteger(value)) << "Q[" << k << "]";
  }
  EXPECT_EQ(kQuarterSineTable[360], 0x80000000u);
  EXPECT_EQ(kQuarterSineTable[361], kQuarterSineTable[359]);
}

Fixed Degrees(double degrees) { return static_cast<Fixed>(std::lround(degrees * 65536.0)); }

struct AngleCase {
  Fixed angle;
  Fixed sine, cosine;
};

TEST(Trig, SineAndCosineCases) {
  const AngleCase cases[] = {
      {0, 0, 0x10000},
      {kDegrees90, 0x10000, 0},
      {-kDegrees90, -0x10000, 0},
      {kDegrees180, 0, -0x10000},
      {kDegrees270, -0x10000, 0},
      {kDegrees360, 0, 0x10000},
      {-kDegrees360, 0, 0x10000},   // reduces to 360 degrees itself
      {-2 * kDegrees360, 0, 0x10000},
      {-kDegrees180, 0, -0x10000},
      {Degrees(45), 46341, 46341},  // 1/sqrt(2)
      {Degrees(-45), -46341, 46341},
      {Degrees(135), 46341, -46341},
  };
  for (const AngleCase& c : cases) {
    EXPECT_EQ(FixedSin(c.angle), c.sine) << c.angle / 65536.0;
    EXPECT_EQ(FixedCos(c.angle), c.cosine) << c.angle / 65536.0;
  }
  EXPECT_EQ(FixedSin(Degrees(750)), FixedSin(Degrees(30)));
  EXPECT_NEAR(FixedSin(Degrees(30)), 0x8000, 1);
  EXPECT_NEAR(FixedCos(Degrees(60)), 0x8000, 1);
}

TEST(Trig, SineAndCosineFollowTheReference) {
  // Table entries are exact to 2^-31, the linear interpolation across a quarter degree is off by
  // at most (pi/720)^2 / 8 = 2.4e-6 (0.16 units), and the result is rounded: within one unit.
  auto check = [](int64_t angle) {
    double radians = angle / 65536.0 * kPi / 180.0;
    Fixed a = static_cast<Fixed>(angle);
    ASSERT_NEAR(FixedSin(a), std::sin(radians) * 65536.0, 1.0) << angle;
    ASSERT_NEAR(FixedCos(a), std::cos(radians) * 65536.0, 1.0) << angle;
  };
  for (int64_t angle = -(720LL << 16); angle <= (720LL << 16); angle += 97) check(angle);
  std::mt19937 rng(13);
  for (int k = 0; k < 100000; ++k) check(static_cast<int32_t>(rng()));
  check(INT32_MIN);  // the reduction passes 2^31 on the way
  check(INT32_MAX);
}

struct Atan2Case {
  int32_t y, x;
  Fixed expected;
};

TEST(Trig, Atan2Cases) {
  const Atan2Case cases[] = {
      {0, -5, kDegrees180},
      {-1, -1, -DegreesToFixed(135)},
      {5, 0, kDegrees90},
      {-5, 0, -kDegrees90},
      {0, 0, kDegrees90},
      {0, 7, 0},
      {1, 1, DegreesToFixed(45)},      // P(1.0) is exactly 45 degrees
      {-3, 3, -DegreesToFixed(45)},
      {1, -1, DegreesToFixed(135)},
      {1, 2, 1740967},                 // P(0.5): 26.56505 degrees
      {2, 1, kDegrees90 - 1740967},
  };
  for (const Atan2Case& c : cases) {
    EXPECT_EQ(FixedAtan2(c.y, c.x), c.expected) << c.y << ", " << c.x;
  }
  EXPECT_EQ(AtanPolynomial(0), 0);
  EXPECT_EQ(AtanPolynomial(kFixedOne), DegreesToFixed(45));
  // Extreme operands saturate the ratio but stay in range.
  EXPECT_NEAR(FixedAtan2(INT32_MIN, 1), -kDegrees90, 120);
  EXPECT_NEAR(FixedAtan2(1, INT32_MIN), kDegrees180, 1);
  EXPECT_NEAR(FixedAtan2(INT32_MIN, INT32_MIN), -DegreesToFixed(135), 1);
}

TEST(Trig, AtanPolynomialFollowsTheReference) {
  // The interpolation error of the polynomial stays below 14 units of 2^-16 degree.
  for (Fixed u = 0; u <= kFixedOne; ++u) {
    double expected = std::atan(u / 65536.0) * 180.0 / kPi * 65536.0;
    ASSERT_NEAR(AtanPolynomial(u), expected, 14.0) << u;
  }
}

TEST(Trig, Atan2FollowsTheReference) {
  // The ratio t is rounded to 2^-16 (or its inverse is, beyond 45 degrees), which moves the
  // angle by up to 0.5/65536 rad * 180/pi: 28.7 units; the polynomial adds under 14. A ratio
  // of 32768 or more saturates, leaving up to 180/pi/32768 degrees: 115 units.
  std::mt19937 rng(17);
  for (int k = 0; k < 500000; ++k) {
    int32_t x = static_cast<int32_t>(rng()) >> (rng() % 32);
    int32_t y = static_cast<int32_t>(rng()) >> (rng() % 32);
    if (x == 0) continue;
    double expected = std::atan2(double(y), double(x)) * 180.0 / kPi * 65536.0;
    bool saturated = std::fabs(double(y)) >= 32767.5 * std::fabs(double(x));
    double tolerance = saturated ? 116.0 : 43.0;
    Fixed angle = FixedAtan2(y, x);
    // The direction straight back along the negative x axis may come out as +180 or -180.
    if (std::fabs(angle - expected) > 180 * 65536.0) {
      expected += angle > 0 ? 360 * 65536.0 : -360 * 65536.0;
    }
    ASSERT_NEAR(angle, expected, tolerance) << y << ", " << x;
    ASSERT_GE(angle, -kDegrees180);
    ASSERT_LE(angle, kDegrees180);
  }
}

}  // namespace
}  // namespace glim
