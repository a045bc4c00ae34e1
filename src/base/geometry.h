// Fixed-point numbers and the plain geometric value types of the player.
//
// Number formats:
//   Fixed        signed 32-bit 16.16: 0x10000 is 1.0, 0x8000 is 0.5. Scale, rotation and
//                interpolation factors, and angles in degrees (90 degrees is 0x5A0000).
//   coordinates  plain signed 32-bit integers: twips (1/20 pixel) in movie space, raster units
//                (pixels, or quarter pixels with anti-aliasing) after the view transform.
//
// Every operation is a free function on plain structs; none allocates, fails or keeps state.
// All arithmetic is integer, with the rounding stated on each function.
#pragma once

#include <cstdint>

namespace glim {

using Fixed = int32_t;  // 16.16

constexpr Fixed kFixedOne = 0x10000;
constexpr Fixed kFixedHalf = 0x8000;
constexpr int32_t kUnsetMarker = INT32_MIN;  // xmin of an unset SRect

constexpr Fixed IntToFixed(int32_t v) { return static_cast<Fixed>(static_cast<uint32_t>(v) << 16); }
constexpr Fixed DegreesToFixed(int32_t degrees) { return IntToFixed(degrees); }

// Angles in Fixed degrees.
constexpr Fixed kDegrees90 = 90 << 16;
constexpr Fixed kDegrees180 = 180 << 16;
constexpr Fixed kDegrees270 = 270 << 16;
constexpr Fixed kDegrees360 = 360 << 16;

// Two's-complement wrapping for coordinate sums that may leave the 32-bit range: the result is
// the low 32 bits of the exact value, computed in unsigned arithmetic so that it is defined.
constexpr int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
// |v| with the magnitude of INT32_MIN taken as INT32_MAX, so that it stays a signed value.
constexpr int32_t SaturatedAbs(int32_t v) { return v >= 0 ? v : (v == INT32_MIN ? INT32_MAX : -v); }

struct SPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const SPoint&, const SPoint&) = default;
};

// Inclusive bounds (bounds of shapes and edges); unset (no point yet) when xmin == kUnsetMarker.
// Window areas (clip, invalid, client rectangles) use the same struct with exclusive max edges.
struct SRect {
  int32_t xmin = 0;
  int32_t xmax = 0;
  int32_t ymin = 0;
  int32_t ymax = 0;
  friend bool operator==(const SRect&, const SRect&) = default;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty; a..d are Fixed, tx, ty in output units.
struct Matrix2D {
  Fixed a = kFixedOne;
  Fixed b = 0;
  Fixed c = 0;
  Fixed d = kFixedOne;
  int32_t tx = 0;
  int32_t ty = 0;
  friend bool operator==(const Matrix2D&, const Matrix2D&) = default;
};

// A Windows-style rectangle (left, top, right, bottom), used at the platform edges.
struct WinRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const WinRect&, const WinRect&) = default;
};

// ---- Fixed-point arithmetic ----
// (a*b + 2^(n-1)) >> n on the exact 64-bit product: rounds halves up, keeps the low 32 bits
// (wraps, no saturation). 1 <= n <= 32.
int32_t MulShift(int32_t a, int32_t b, int n);
Fixed FixedMul(Fixed a, Fixed b);  // MulShift(a, b, 16)
// a*2^n/b rounded to nearest with ties away from zero, saturated to [INT32_MIN, INT32_MAX];
// b = 0 gives INT32_MAX for a >= 0, INT32_MIN for a < 0; |INT32_MIN| counts as INT32_MAX.
// 1 <= n <= 31.
int32_t DivShift(int32_t a, int32_t b, int n);
Fixed FixedDiv(Fixed a, Fixed b);  // DivShift(a, b, 16)

// ---- Points and vectors ----
// Coordinate sums and differences wrap like 32-bit two's-complement arithmetic (WrapAdd) and
// FixedMul products wrap as stated above; magnitudes use SaturatedAbs. The comparisons
// (PointsWithin, HalfMaxDelta) use exact differences, so far-apart points never look close.
void PointScale(const SPoint& v, Fixed s, SPoint* out);
void PointLerp(const SPoint& p1, const SPoint& p0, Fixed t, SPoint* out);
bool PointsWithin(const SPoint& p, const SPoint& q, int32_t tol);
int32_t FastLength(const SPoint& v);
int32_t VectorLength(const SPoint& v);
int32_t PointDistance(const SPoint& p, const SPoint& q);
int32_t HalfMaxDelta(const SPoint& p, const SPoint& q);
void VectorSetLength(SPoint* v, int32_t len);
Fixed VectorAngle(const SPoint& p, const SPoint* origin);  // origin may be null
void PolarPoint(int32_t r, Fixed angle, const SPoint* origin, SPoint* out);  // origin may be null

// ---- Rectangles ----
// Two kinds of "nothing": unset is the marker that bounds start from before their first point
// (RectSetUnset, UnsetRect; RectUnion and RectAddPoint treat it as nothing); no area is a window
// area, max edges exclusive, that holds no pixel: unset, or xmin >= xmax or ymin >= ymax.
void RectSetUnset(SRect* r);
bool RectIsUnset(const SRect& r);
bool RectHasNoArea(const SRect& r);
SRect UnsetRect();
void RectFromCorners(int32_t x1, int32_t y1, int32_t x2, int32_t y2, SRect* out);
void RectFromPoint(const SPoint& p, SRect* out);
void RectNormalize(SRect* r);
void RectOffset(int32_t dx, int32_t dy, SRect* r);
void RectInset(int32_t d, SRect* r);
void RectUnion(const SRect& r1, const SRect& r2, SRect* out);
void RectAddPoint(const SPoint& p, SRect* r);
void RectIntersect(const SRect& r1, const SRect& r2, SRect* out);
bool RectsOverlap(const SRect& r1, const SRect& r2);
bool RectContainsPoint(const SRect& r, const SPoint& p);
int32_t RectDiagonal(const SRect& r);
void RectFromWinRect(const WinRect& w, SRect* out);
WinRect RectToWinRect(const SRect& r, bool upright);

// ---- Matrices ----
void MatrixIdentity(Matrix2D* m);
void MatrixScale(Fixed sx, Fixed sy, Matrix2D* m);
void MatrixTransformPoint(const Matrix2D& m, const SPoint& p, SPoint* out);
void MatrixTransformVector(const Matrix2D& m, const SPoint& v, SPoint* out);
void MatrixTransformRect(const Matrix2D& m, const SRect& r, SRect* out);
void MatrixConcat(const Matrix2D& m1, const Matrix2D& m2, Matrix2D* out);  // m1 then m2
// Singular gives the identity; an entry too large for 16.16 saturates with its true sign.
void MatrixInvert(const Matrix2D& m, Matrix2D* out);
int32_t MatrixScaleLength(const Matrix2D& m, int32_t w);
bool MatrixIsUprightScale(const Matrix2D& m);

// ---- Trigonometry (angles in Fixed degrees) ----
Fixed FixedSin(Fixed angle);
Fixed FixedCos(Fixed angle);
Fixed FixedAtan2(int32_t y, int32_t x);

}  // namespace glim
