#include "base/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>

namespace glim {
namespace {

constexpr int32_t kMax = INT32_MAX;
constexpr int32_t kMin = INT32_MIN;

// ---- Fixed-point arithmetic ----

struct MulCase {
  int32_t a, b;
  int n;
  int32_t expected;
};

TEST(FixedArithmetic, MulShiftRoundsHalvesUpAndWraps) {
  const MulCase cases[] = {
      {0x10000, 1234567, 16, 1234567},
      {0x10000, -1, 16, -1},
      {0x10000, kMax, 16, kMax},
      {0x10000, kMin, 16, kMin},
      {0x8000, 1, 16, 1},   // 0.5 rounds up
      {0x8000, -1, 16, 0},  // -0.5 rounds up to 0
      {3, 0x8000, 16, 2},   // 1.5 -> 2
      {-3, 0x8000, 16, -1},  // -1.5 -> -1
      {0x18000, 0x18000, 16, 0x24000},  // 1.5 * 1.5 = 2.25
      {kMax, 0x20000, 16, -2},          // 2 * (2^31 - 1) keeps its low 32 bits
      {kMin, kMin, 16, 0},              // 2^62 >> 16 = 2^46: low 32 bits are zero
      {kMin, kMin, 32, 0x40000000},     // n = 32: 2^62 >> 32
      {-1, 1, 32, 0},                   // -2^-32 rounds to 0
      {0x10000, 0x10000, 32, 1},
      {1, 1, 1, 1},                     // 0.5 rounds up
      {-1, 1, 1, 0},
      {-3, 1, 1, -1},                   // -1.5 rounds up to -1
  };
  for (const MulCase& c : cases) {
    EXPECT_EQ(MulShift(c.a, c.b, c.n), c.expected) << c.a << " * " << c.b << " >> " << c.n;
    if (c.n == 16) {
      EXPECT_EQ(FixedMul(c.a, c.b), c.expected);
    }
  }
}

TEST(FixedArithmetic, FixedMulByOneIsIdentity) {
  std::mt19937 rng(7);
  for (int k = 0; k < 100000; ++k) {
    int32_t x = static_cast<int32_t>(rng());
    ASSERT_EQ(FixedMul(kFixedOne, x), x);
    ASSERT_EQ(FixedMul(x, kFixedOne), x);
  }
}

struct DivCase {
  int32_t a, b;
  int32_t expected;
};

TEST(FixedArithmetic, FixedDivRoundsAwayFromZeroAndSaturates) {
  const DivCase cases[] = {
      {1, 2, 0x8000},
      {0x10000, 0x30000, 21845},
      {2, 3, 43691},
      {-2, 3, -43691},  // symmetric about zero
      {2, -3, -43691},
      {-2, -3, 43691},
      {0x10000, 3, 0x55555555},  // quotient 21845.33 passes the overflow test
      {3, 0x20000, 2},           // 1.5 -> 2
      {-3, 0x20000, -2},         // -1.5 -> -2 (away from zero)
      {3, -0x20000, -2},
      {5, 0, kMax},
      {0, 0, kMax},
      {-5, 0, kMin},
      {0, -7, 0},
      {0x7FFF0000, 0x100, kMax},
      {-0x7FFF0000, 0x100, kMin},
      {0x7FFF0000, -0x100, kMin},
      {kMax, 0x10000, kMax},                        // integer part 32767 still fits
      {0x40000000, 0x8000, kMax},                   // integer part 32768 saturates
      {kMin, 0x10000, -kMax},   // |INT32_MIN| counts as INT32_MAX
      {kMin, kMin, 0x10000},
      {1, kMin, 0},             // 2^16 / (2^31 - 1) rounds to 0
  };
  for (const DivCase& c : cases) {
    EXPECT_EQ(FixedDiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
  }
}

// a * 2^n / b, rounded to nearest with ties away from zero and clamped to the int32 range,
// computed on exact 128-bit integers.
int32_t ReferenceDivShift(int32_t a, int32_t b, int n) {
  __int128 num = static_cast<__int128>(a == kMin ? -kMax : a) << n;
  __int128 den = b == kMin ? -kMax : b;
  bool negative = (num < 0) != (den < 0);
  __int128 absNum = num < 0 ? -num : num;
  __int128 absDen = den < 0 ? -den : den;
  __int128 magnitude = (2 * absNum + absDen) / (2 * absDen);  // floor(|x| + 1/2)
  __int128 value = negative ? -magnitude : magnitude;
  if (value > kMax) return kMax;
  if (value < kMin) return kMin;
  return static_cast<int32_t>(value);
}

TEST(FixedArithmetic, DivShiftMatchesExactReference) {
  std::mt19937 rng(11);
  int ties = 0;
  int saturated = 0;
  for (int k = 0; k < 400000; ++k) {
    int n = 1 + static_cast<int>(rng() % 31);
    // Operands of every size: shifting random words right spreads their magnitudes.
    int32_t a = static_cast<int32_t>(rng()) >> (rng() % 32);
    int32_t b = static_cast<int32_t>(rng()) >> (rng() % 32);
    if (k % 4 == 0) b = (rng() & 1 ? 1 : -1) * (1 << (rng() % 31));  // powers of two give ties
    if (b == 0) continue;
    int32_t expected = ReferenceDivShift(a, b, n);
    ASSERT_EQ(DivShift(a, b, n), expected) << a << " * 2^" << n << " / " << b;
    __int128 scaled = static_cast<__int128>(a) << n;
    if (a != kMin && b != kMin && (2 * (scaled % b)) % b == 0 && scaled % b != 0) ++ties;
    if (expected == kMax || expected == kMin) ++saturated;
  }
  EXPECT_GT(ties, 1000);
  EXPECT_GT(saturated, 1000);
}

// ---- Points and vectors ----

TEST(Points, PointOperations) {
  SPoint p;
  PointScale(SPoint{3, -3}, 0x8000, &p);
  EXPECT_EQ(p, (SPoint{2, -1}));  // each coordinate rounds half up

  SPoint p0{10, 20};
  SPoint p1{13, 17};
  PointLerp(p1, p0, 0, &p);
  EXPECT_EQ(p, p0);
  PointLerp(p1, p0, kFixedOne, &p);
  EXPECT_EQ(p, p1);
  PointLerp(p1, p0, 0x8000, &p);
  EXPECT_EQ(p, (SPoint{12, 19}));  // 10 + 1.5 -> 12, 20 - 1.5 -> 19
  SPoint alias = p1;
  PointLerp(alias, p0, 0x4000, &alias);  // output may be an input
  EXPECT_EQ(alias, (SPoint{11, 19}));
}

TEST(Points, DistancesAndTolerances) {
  EXPECT_TRUE(PointsWithin(SPoint{0, 0}, SPoint{3, -3}, 3));
  EXPECT_FALSE(PointsWithin(SPoint{0, 0}, SPoint{3, -4}, 3));
  EXPECT_FALSE(PointsWithin(SPoint{0, 0}, SPoint{0, 0}, -1));
  // Points at opposite ends of the range are far apart, not 1 apart as a wrapped difference says.
  EXPECT_FALSE(PointsWithin(SPoint{kMax, 0}, SPoint{kMin, 0}, 1));
  EXPECT_EQ(HalfMaxDelta(SPoint{kMax, 0}, SPoint{kMin, 0}), kMax);
  EXPECT_EQ(HalfMaxDelta(SPoint{1, 2}, SPoint{-4, 9}), 3);  // max(5, 7) >> 1

  EXPECT_EQ(FastLength(SPoint{-10, 5}), 12);  // 10 + 5/2
  EXPECT_EQ(FastLength(SPoint{3, -7}), 8);
  EXPECT_EQ(FastLength(SPoint{kMin, 0}), kMax);
}

TEST(Points, VectorLengthCases) {
  int32_t five = VectorLength(SPoint{3 << 16, 4 << 16});
  EXPECT_LE(five, 5 << 16);
  EXPECT_GE(five, (5 << 16) - (5 << 16) / 1000);
  EXPECT_EQ(VectorLength(SPoint{0, 0}), 0);
  // Along an axis s is 1023/1024 of T[0] = 1.0: 0xFFC0.
  const int32_t axis[] = {1, 7, -7, 1000, -65536, 123456789, kMax};
  for (int32_t x : axis) {
    EXPECT_EQ(VectorLength(SPoint{x, 0}), FixedMul(std::abs(x), 0xFFC0)) << x;
    EXPECT_EQ(VectorLength(SPoint{0, x}), FixedMul(std::abs(x), 0xFFC0)) << x;
  }
  // The magnitude of INT32_MIN counts as INT32_MAX.
  EXPECT_EQ(VectorLength(SPoint{kMin, 0}), FixedMul(kMax, 0xFFC0));
  EXPECT_EQ(PointDistance(SPoint{13, 14}, SPoint{10, 10}), VectorLength(SPoint{3, 4}));
  EXPECT_EQ(RectDiagonal(SRect{10, 310, -20, 380}), 500);
}

TEST(Points, VectorLengthIsWithinItsErrorBudget) {
  // The result is length * 1023/1024 up to: s truncated to 16 fractional bits (-1.53e-5),
  // r = min/max rounded to 16 bits (+-5.4e-6), chords of the convex sqrt(1 + r^2) over 1/64
  // steps (+3.05e-5 at most), and the final rounding to an integer (+-0.5).
  std::mt19937 rng(3);
  for (int k = 0; k < 200000; ++k) {
    int32_t x = static_cast<int32_t>(rng() >> (2 + rng() % 30));
    int32_t y = static_cast<int32_t>(rng() >> (2 + rng() % 30));
    if (rng() & 1) x = -x;
    if (rng() & 1) y = -y;
    double scaled = std::hypot(double(x), double(y)) * 1023.0 / 1024.0;
    double length = VectorLength(SPoint{x, y});
    ASSERT_GE(length, scaled * (1 - 2.1e-5) - 0.5) << x << ", " << y;
    ASSERT_LE(length, scaled * (1 + 3.6e-5) + 0.5) << x << ", " << y;
  }
}

TEST(Points, SetLengthAngleAndPolar) {
  SPoint v{300, 400};  // VectorLength 500, s = FixedDiv(10, 500) = 1311: (6.0, 8.0)
  VectorSetLength(&v, 10);
  EXPECT_EQ(v, (SPoint{6, 8}));
  SPoint zero{0, 0};
  VectorSetLength(&zero, 10);
  EXPECT_EQ(zero, (SPoint{0, 0}));

  SPoint origin{5, 0};
  EXPECT_EQ(VectorAngle(SPoint{5, 5}, &origin), DegreesToFixed(90));
  EXPECT_EQ(VectorAngle(SPoint{-1, -1}, nullptr), DegreesToFixed(-135));

  SPoint p;
  SPoint center{10, 20};
  PolarPoint(100, DegreesToFixed(90), &center, &p);
  EXPECT_EQ(p, (SPoint{10, 120}));
  PolarPoint(100, DegreesToFixed(180), nullptr, &p);
  EXPECT_EQ(p, (SPoint{-100, 0}));
}

// ---- Rectangles ----

const SRect kEmpty{kMin, kMin, kMin, kMin};

TEST(Rects, UnsetMarker) {
  SRect r{1, 2, 3, 4};
  RectSetUnset(&r);
  EXPECT_EQ(r, kEmpty);
  EXPECT_EQ(UnsetRect(), kEmpty);
  EXPECT_TRUE(RectIsUnset(SRect{kMin, 100, 0, 100}));  // decided by xmin alone
  EXPECT_FALSE(RectIsUnset(SRect{0, 0, 0, 0}));

  SRect bad{10, 5, 0, 0};
  RectNormalize(&bad);
  EXPECT_EQ(bad, kEmpty);
  SRect line{5, 5, 0, 0};
  RectNormalize(&line);
  EXPECT_EQ(line, (SRect{5, 5, 0, 0}));
}

// Unset and no area differ: a line of inclusive bounds is set but holds no pixel as a window
// area, and an unset rect has no area whatever its other edges say.
TEST(Rects, NoAreaIsUnsetOrEmptyHalfOpen) {
  struct Case {
    SRect r;
    bool unset, noArea;
  };
  const Case cases[] = {
      {UnsetRect(), true, true},
      {SRect{kMin, 100, 0, 100}, true, true},
      {SRect{0, 0, 0, 0}, false, true},
      {SRect{5, 5, 0, 10}, false, true},      // no width
      {SRect{0, 10, 7, 7}, false, true},      // no height
      {SRect{10, 5, 0, 10}, false, true},     // reversed
      {SRect{0, 1, 0, 1}, false, false},      // one pixel
      {SRect{-20, 640, -5, 480}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r.xmin << " " << c.r.xmax << " " << c.r.ymin << " " << c.r.ymax);
    EXPECT_EQ(RectIsUnset(c.r), c.unset);
    EXPECT_EQ(RectHasNoArea(c.r), c.noArea);
  }
}

struct RectPairCase {
  SRect r1, r2;
  SRect united, intersected;
  bool overlap;
};

TEST(Rects, UnionIntersectOverlap) {
  const SRect a{0, 10, 0, 10};
  const RectPairCase cases[] = {
      {kEmpty, a, a, kEmpty, false},  // no marker test: all-INT32_MIN bounds miss anyway
      {a, kEmpty, a, kEmpty, false},
      {a, SRect{5, 20, -5, 5}, SRect{0, 20, -5, 10}, SRect{5, 10, 0, 5}, true},
      {a, SRect{11, 20, 0, 10}, SRect{0, 20, 0, 10}, kEmpty, false},     // disjoint
      {a, SRect{10, 20, 10, 20}, SRect{0, 20, 0, 20}, SRect{10, 10, 10, 10}, true},  // corner
      {a, SRect{-5, 0, 2, 3}, SRect{-5, 10, 0, 10}, SRect{0, 0, 2, 3}, true},        // edge
      {a, SRect{2, 3, 2, 3}, a, SRect{2, 3, 2, 3}, true},                            // inside
  };
  for (const RectPairCase& c : cases) {
    SRect out;
    RectUnion(c.r1, c.r2, &out);
    EXPECT_EQ(out, c.united);
    RectIntersect(c.r1, c.r2, &out);
    EXPECT_EQ(out, c.intersected);
    EXPECT_EQ(RectsOverlap(c.r1, c.r2), c.overlap);
    EXPECT_EQ(RectsOverlap(c.r2, c.r1), c.overlap);
  }
  SRect alias = a;
  RectUnion(alias, SRect{-3, 1, 4, 12}, &alias);
  EXPECT_EQ(alias, (SRect{-3, 10, 0, 12}));
  alias = a;
  RectIntersect(SRect{-3, 1, 4, 12}, alias, &alias);
  EXPECT_EQ(alias, (SRect{0, 1, 4, 10}));
}

TEST(Rects, EditingOperations) {
  SRect r;
  RectFromCorners(10, -2, -4, 8, &r);
  EXPECT_EQ(r, (SRect{-4, 10, -2, 8}));
  RectOffset(5, -1, &r);
  EXPECT_EQ(r, (SRect{1, 15, -3, 7}));
  RectInset(2, &r);
  EXPECT_EQ(r, (SRect{3, 13, -1, 5}));
  RectInset(-3, &r);  // grows
  EXPECT_EQ(r, (SRect{0, 16, -4, 8}));
  RectInset(7, &r);  // the y range collapses
  EXPECT_EQ(r, kEmpty);
  RectOffset(5, 5, &r);
  RectInset(-5, &r);
  EXPECT_EQ(r, kEmpty);  // the empty rectangle is left alone

  RectAddPoint(SPoint{3, -4}, &r);
  EXPECT_EQ(r, (SRect{3, 3, -4, -4}));
  RectAddPoint(SPoint{-1, 6}, &r);
  EXPECT_EQ(r, (SRect{-1, 3, -4, 6}));

  EXPECT_TRUE(RectContainsPoint(r, SPoint{-1, 6}));  // inclusive bounds
  EXPECT_TRUE(RectContainsPoint(r, SPoint{3, -4}));
  EXPECT_FALSE(RectContainsPoint(r, SPoint{4, 0}));
  EXPECT_FALSE(RectContainsPoint(r, SPoint{0, -5}));
}

TEST(Rects, WindowsRectangles) {
  SRect r;
  RectFromWinRect(WinRect{10, 50, -10, 20}, &r);
  EXPECT_EQ(r, (SRect{-10, 10, 20, 50}));
  EXPECT_EQ(RectToWinRect(r, true), (WinRect{-10, 20, 10, 50}));
  EXPECT_EQ(RectToWinRect(r, false), (WinRect{-10, 50, 10, 20}));
  EXPECT_EQ(RectToWinRect(kEmpty, true), (WinRect{0, 0, 0, 0}));
}

// ---- Matrices ----

TEST(Matrices, TransformPointRoundsEachProduct) {
  Matrix2D m{0x8000, 0x8000, 0x8000, 0x8000, 100, -100};
  SPoint p{1, 1};
  MatrixTransformPoint(m, p, &p);  // 0.5 + 0.5 with each half rounded up: 2, not 1
  EXPECT_EQ(p, (SPoint{102, -98}));
  SPoint v;
  MatrixTransformVector(m, SPoint{1, 1}, &v);
  EXPECT_EQ(v, (SPoint{2, 2}));

  Matrix2D scale;
  MatrixScale(0x20000, -0x8000, &scale);
  EXPECT_EQ(scale, (Matrix2D{0x20000, 0, 0, -0x8000, 0, 0}));
  MatrixIdentity(&scale);
  EXPECT_EQ(scale, Matrix2D{});
}

TEST(Matrices, TransformRect) {
  const Matrix2D quarterTurn{0, 0x10000, -0x10000, 0, 0, 0};
  SRect out;
  MatrixTransformRect(quarterTurn, SRect{0, 10, 0, 20}, &out);
  EXPECT_EQ(out, (SRect{-20, 0, 0, 10}));
  MatrixTransformRect(Matrix2D{0x20000, 0, 0, 0x10000, 5, 7}, SRect{-1, 3, 2, 4}, &out);
  EXPECT_EQ(out, (SRect{3, 11, 9, 11}));
  MatrixTransformRect(quarterTurn, kEmpty, &out);
  EXPECT_EQ(out, kEmpty);
}

TEST(Matrices, ConcatAppliesFirstThenSecond) {
  const Matrix2D scale2{0x20000, 0, 0, 0x20000, 0, 0};
  const Matrix2D move{0x10000, 0, 0, 0x10000, 10, 20};
  Matrix2D out;
  MatrixConcat(scale2, move, &out);
  EXPECT_EQ(out, (Matrix2D{0x20000, 0, 0, 0x20000, 10, 20}));
  MatrixConcat(move, scale2, &out);
  EXPECT_EQ(out, (Matrix2D{0x20000, 0, 0, 0x20000, 20, 40}));

  const Matrix2D quarterTurn{0, 0x10000, -0x10000, 0, 3, 0};
  Matrix2D turned = quarterTurn;
  MatrixConcat(turned, quarterTurn, &turned);  // out aliasing m1
  EXPECT_EQ(turned, (Matrix2D{-0x10000, 0, 0, -0x10000, 3, 3}));
  Matrix2D second = move;
  MatrixConcat(scale2, second, &second);  // out aliasing m2
  EXPECT_EQ(second, (Matrix2D{0x20000, 0, 0, 0x20000, 10, 20}));

  // Each product is rounded on its own: a = 3 * 0.5 + 3 * 0.5 units = 2 + 2, not round(3).
  const Matrix2D m1{3, 3, 0, 0x10000, 0, 0};
  const Matrix2D m2{0x8000, 0, 0x8000, 0x10000, 0, 0};
  MatrixConcat(m1, m2, &out);
  EXPECT_EQ(out.a, 4);
}

TEST(Matrices, InvertSingularGivesIdentity) {
  const Matrix2D singular[] = {
      {0, 0, 0, 0, 100, 200},
      {0x20000, 0x40000, 0x10000, 0x20000, 5, 5},  // a*d = b*c
      {0x10000, 0, 0, 0, 0, 0},
      {kMin, kMin, kMin, kMin, 0, 0},
      {1, 1, 1, 1, 0, 0},
      {0, 0x7FFFFFFF, 0, 0x7FFFFFFF, 1, 1},
  };
  for (const Matrix2D& m : singular) {
    Matrix2D out{1, 2, 3, 4, 5, 6};
    MatrixInvert(m, &out);
    EXPECT_EQ(out, Matrix2D{}) << m.a << " " << m.b << " " << m.c << " " << m.d;
  }
  Matrix2D out;
  MatrixInvert(Matrix2D{}, &out);
  EXPECT_EQ(out, Matrix2D{});
}

TEST(Matrices, InvertExactCases) {
  Matrix2D out;
  MatrixInvert(Matrix2D{0x20000, 0, 0, 0x40000, 10, 20}, &out);
  EXPECT_EQ(out, (Matrix2D{0x8000, 0, 0, 0x4000, -5, -5}));
  // Small entries take the plain-product path (g = 0): a = d = 1/65536 inverts to 65536,
  // which saturates.
  MatrixInvert(Matrix2D{1, 0, 0, 1, 0, 0}, &out);
  EXPECT_EQ(out.a, kMax);
  EXPECT_EQ(out.d, kMax);
  MatrixInvert(Matrix2D{0, 0x10000, -0x10000, 0, 0, 0}, &out);
  EXPECT_EQ(out, (Matrix2D{0, -0x10000, 0x10000, 0, 0, 0}));
  // The last bits depend on the scale at which the determinant is kept (highest bit of the
  // entries brought to bit 29): large entries, mid-sized ones, and the plain-product path.
  const struct {
    Matrix2D m, inverse;
  } cases[] = {
      {{60937558, 17303280, -40230651, -11377740, 200, -4351},
       {-17512, -26631, 61920, 93790, 4164, 6308}},
      {{7182, 19582, 11713, 31758, -3148, 1185},
       {-106727927, 65808498, 39363443, -24136280, -5838398, 3597513}},
      {{123, -45, 67, 89, 10, 20}, {27378032, 13842825, -20610429, 37837056, 2112, -13659}},
  };
  for (const auto& c : cases) {
    MatrixInvert(c.m, &out);
    EXPECT_EQ(out, c.inverse) << c.m.a;
  }
  // A nearly singular matrix with det = -1/65536: the true inverse has a = d = -65535 and
  // b = c = +65536. The saturated quotients keep those signs; negating INT32_MIN must not wrap.
  MatrixInvert(Matrix2D{0x10000, 0x10000, 0x10000, 0xFFFF, 0, 0}, &out);
  EXPECT_EQ(out, (Matrix2D{kMin, kMax, kMax, kMin, 0, 0}));
}

TEST(Matrices, ConcatWithInverseIsNearIdentity) {
  // Scales 1/4..4 per axis, any rotation, translations up to a million units.
  std::mt19937 rng(5);
  for (int k = 0; k < 20000; ++k) {
    double sx = std::exp2(int(rng() % 4000) / 1000.0 - 2);
    double sy = std::exp2(int(rng() % 4000) / 1000.0 - 2);
    double angle = int(rng() % 3600) / 10.0 * std::numbers::pi / 180.0;
    auto fixed = [](double v) { return static_cast<Fixed>(std::lround(v * 65536)); };
    Matrix2D m{fixed(sx * std::cos(angle)),  fixed(sx * std::sin(angle)),
               fixed(-sy * std::sin(angle)), fixed(sy * std::cos(angle)),
               int32_t(rng() % 2000001) - 1000000, int32_t(rng() % 2000001) - 1000000};
    Matrix2D inverse;
    Matrix2D product;
    MatrixInvert(m, &inverse);
    MatrixConcat(m, inverse, &product);
    ASSERT_NEAR(product.a, 0x10000, 8) << k;
    ASSERT_NEAR(product.b, 0, 8) << k;
    ASSERT_NEAR(product.c, 0, 8) << k;
    ASSERT_NEAR(product.d, 0x10000, 8) << k;
    ASSERT_NEAR(product.tx, 0, 2) << k;
    ASSERT_NEAR(product.ty, 0, 2) << k;
  }
}

TEST(Matrices, ScaleLength) {
  EXPECT_NEAR(MatrixScaleLength(Matrix2D{}, 20), 20, 1);
  EXPECT_NEAR(MatrixScaleLength(Matrix2D{0x20000, 0, 0, 0x20000, 0, 0}, 20), 40, 1);
  EXPECT_NEAR(MatrixScaleLength(Matrix2D{0x8000, 0, 0, 0x8000, 0, 0}, 200), 100, 1);
  const Matrix2D tiny{0x100, 0, 0, 0x100, 0, 0};
  EXPECT_EQ(MatrixScaleLength(tiny, 20), 1);   // comes out at 0
  EXPECT_EQ(MatrixScaleLength(tiny, 300), 1);  // comes out at 1
  EXPECT_EQ(MatrixScaleLength(Matrix2D{0, 0, 0, 0, 0, 0}, 20), 1);
  EXPECT_EQ(MatrixScaleLength(Matrix2D{}, 0), 0);
  EXPECT_EQ(MatrixScaleLength(tiny, 0), 0);
}

TEST(Matrices, IsUprightScale) {
  const struct {
    Matrix2D m;
    bool upright;
  } cases[] = {
      {Matrix2D{}, true},
      {Matrix2D{0x30000, 16, -16, 0x100, 99, 99}, true},
      {Matrix2D{0x10000, 17, 0, 0x10000, 0, 0}, false},
      {Matrix2D{0x10000, 0, -17, 0x10000, 0, 0}, false},
      {Matrix2D{0x10000, kMin, 0, 0x10000, 0, 0}, false},
      {Matrix2D{0, 0, 0, 0x10000, 0, 0}, false},
      {Matrix2D{0x10000, 0, 0, -0x10000, 0, 0}, false},  // mirrored
  };
  for (const auto& c : cases) EXPECT_EQ(MatrixIsUprightScale(c.m), c.upright);
}

}  // namespace
}  // namespace glim
