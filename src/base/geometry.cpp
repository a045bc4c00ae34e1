#include "base/geometry.h"

#include <algorithm>
#include <cassert>

#include "base/trig.h"

namespace glim {

namespace {

constexpr int32_t kSaturatedMax = INT32_MAX;  // 0x7FFFFFFF
constexpr int32_t kSaturatedMin = INT32_MIN;  // 0x80000000

// -v with -INT32_MIN saturated to INT32_MAX (see MatrixInvert).
int32_t SaturatedNeg(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

// Shifts a value left or right by `k` places (arithmetic right shift for k < 0). Left shifts go
// through unsigned arithmetic; callers keep the result within 32 bits.
int32_t ScaleByPowerOfTwo(int32_t v, int k) {
  if (k >= 0) return static_cast<int32_t>(static_cast<uint32_t>(v) << k);
  return v >> -k;
}

}  // namespace

// ---- Fixed-point arithmetic ----

int32_t MulShift(int32_t a, int32_t b, int n) {
  assert(n >= 1 && n <= 32);
  // |a*b| <= 2^62, so adding 2^(n-1) <= 2^31 stays inside int64. The shift is arithmetic, i.e.
  // floor((p + 2^(n-1)) / 2^n): halves round towards +infinity. The conversion keeps the low 32
  // bits (wraps).
  int64_t product = static_cast<int64_t>(a) * b;
  int64_t rounded = (product + (int64_t{1} << (n - 1))) >> n;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(rounded)));
}

Fixed FixedMul(Fixed a, Fixed b) { return MulShift(a, b, 16); }

int32_t DivShift(int32_t a, int32_t b, int n) {
  assert(n >= 1 && n <= 31);
  if (b == 0) return a >= 0 ? kSaturatedMax : kSaturatedMin;
  bool negative = (a < 0) != (b < 0);
  // Magnitudes below 2^31 (|INT32_MIN| counts as INT32_MAX), so |a| << n < 2^62 fits in int64.
  uint64_t num = static_cast<uint64_t>(SaturatedAbs(a));
  uint64_t den = static_cast<uint64_t>(SaturatedAbs(b));
  // Quotient of 2^31 or more cannot be represented: |a| / |b| >= 2^(31-n) is the same test on
  // the integer part.
  if (num / den >= (uint64_t{1} << (31 - n))) return negative ? kSaturatedMin : kSaturatedMax;
  uint64_t scaled = num << n;
  uint64_t q = scaled / den;
  uint64_t r = scaled % den;
  if (2 * r >= den) ++q;  // ties away from zero (symmetric: the sign is applied afterwards)
  if (q >= (uint64_t{1} << 31)) return negative ? kSaturatedMin : kSaturatedMax;
  int32_t magnitude = static_cast<int32_t>(q);
  return negative ? -magnitude : magnitude;
}

Fixed FixedDiv(Fixed a, Fixed b) { return DivShift(a, b, 16); }

// ---- Points and vectors ----

void PointScale(const SPoint& v, Fixed s, SPoint* out) {
  *out = SPoint{FixedMul(s, v.x), FixedMul(s, v.y)};
}

void PointLerp(const SPoint& p1, const SPoint& p0, Fixed t, SPoint* out) {
  *out = SPoint{WrapAdd(p0.x, FixedMul(t, WrapSub(p1.x, p0.x))),
                WrapAdd(p0.y, FixedMul(t, WrapSub(p1.y, p0.y)))};
}

bool PointsWithin(const SPoint& p, const SPoint& q, int32_t tol) {
  // Exact differences (33 bits) in int64.
  int64_t dx = static_cast<int64_t>(p.x) - q.x;
  int64_t dy = static_cast<int64_t>(p.y) - q.y;
  return std::max(dx, -dx) <= tol && std::max(dy, -dy) <= tol;
}

int32_t FastLength(const SPoint& v) {
  int32_t x = SaturatedAbs(v.x);
  int32_t y = SaturatedAbs(v.y);
  return WrapAdd(std::max(x, y), std::min(x, y) >> 1);
}

int32_t VectorLength(const SPoint& v) {
  int32_t x = SaturatedAbs(v.x);
  int32_t y = SaturatedAbs(v.y);
  int32_t longer = std::max(x, y);
  int32_t shorter = std::min(x, y);
  if (longer == 0) return 0;
  // length = longer * sqrt(1 + r^2) with r = shorter/longer in 0..1 (16.16). T holds
  // sqrt(1 + (i/64)^2) in 4.20 at steps of 1/64 (2^10 in r); interpolate with 10-bit weights.
  Fixed r = FixedDiv(shorter, longer);
  int32_t i = r >> 10;    // 0..64
  int32_t f = r & 0x3FF;  // 0..1023
  // Budget: the weights add up to 1023 and T < 0x16A0A0, so the sum is below 1023 * 2^21 < 2^31.
  // The weights total 1023 rather than 1024, so s comes out at 1023/1024 of the interpolated
  // value; >> 14 takes 4.20 * 2^10 down to 16.16.
  int32_t s = ((1023 - f) * kLengthTable[i] + f * kLengthTable[i + 1]) >> 14;
  return FixedMul(longer, s);
}

int32_t PointDistance(const SPoint& p, const SPoint& q) {
  return VectorLength(SPoint{WrapSub(p.x, q.x), WrapSub(p.y, q.y)});
}

int32_t HalfMaxDelta(const SPoint& p, const SPoint& q) {
  // Exact differences: max(|dx|, |dy|) <= 2^32 - 1, so the halved value fits in int32.
  int64_t dx = static_cast<int64_t>(p.x) - q.x;
  int64_t dy = static_cast<int64_t>(p.y) - q.y;
  return static_cast<int32_t>(std::max({dx, -dx, dy, -dy}) >> 1);
}

void VectorSetLength(SPoint* v, int32_t len) {
  int32_t current = VectorLength(*v);
  if (current <= 0) return;
  PointScale(*v, FixedDiv(len, current), v);
}

Fixed VectorAngle(const SPoint& p, const SPoint* origin) {
  SPoint d = p;
  if (origin != nullptr) d = SPoint{WrapSub(p.x, origin->x), WrapSub(p.y, origin->y)};
  return FixedAtan2(d.y, d.x);
}

void PolarPoint(int32_t r, Fixed angle, const SPoint* origin, SPoint* out) {
  SPoint p{FixedMul(r, FixedCos(angle)), FixedMul(r, FixedSin(angle))};
  if (origin != nullptr) p = SPoint{WrapAdd(p.x, origin->x), WrapAdd(p.y, origin->y)};
  *out = p;
}

// ---- Rectangles ----

void RectSetUnset(SRect* r) { *r = UnsetRect(); }

bool RectIsUnset(const SRect& r) { return r.xmin == kUnsetMarker; }

bool RectHasNoArea(const SRect& r) { return RectIsUnset(r) || r.xmin >= r.xmax || r.ymin >= r.ymax; }

SRect UnsetRect() { return SRect{kUnsetMarker, kUnsetMarker, kUnsetMarker, kUnsetMarker}; }

void RectFromCorners(int32_t x1, int32_t y1, int32_t x2, int32_t y2, SRect* out) {
  *out = SRect{std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
}

void RectFromPoint(const SPoint& p, SRect* out) { *out = SRect{p.x, p.x, p.y, p.y}; }

void RectNormalize(SRect* r) {
  if (r->xmax < r->xmin || r->ymax < r->ymin) RectSetUnset(r);
}

void RectOffset(int32_t dx, int32_t dy, SRect* r) {
  if (RectIsUnset(*r)) return;
  r->xmin = WrapAdd(r->xmin, dx);
  r->xmax = WrapAdd(r->xmax, dx);
  r->ymin = WrapAdd(r->ymin, dy);
  r->ymax = WrapAdd(r->ymax, dy);
}

void RectInset(int32_t d, SRect* r) {
  if (RectIsUnset(*r)) return;
  r->xmin = WrapAdd(r->xmin, d);
  r->xmax = WrapSub(r->xmax, d);
  r->ymin = WrapAdd(r->ymin, d);
  r->ymax = WrapSub(r->ymax, d);
  RectNormalize(r);
}

void RectUnion(const SRect& r1, const SRect& r2, SRect* out) {
  if (RectIsUnset(r1)) {
    *out = r2;
  } else if (RectIsUnset(r2)) {
    *out = r1;
  } else {
    *out = SRect{std::min(r1.xmin, r2.xmin), std::max(r1.xmax, r2.xmax),
                 std::min(r1.ymin, r2.ymin), std::max(r1.ymax, r2.ymax)};
  }
}

void RectAddPoint(const SPoint& p, SRect* r) {
  if (RectIsUnset(*r)) {
    RectFromPoint(p, r);
    return;
  }
  r->xmin = std::min(r->xmin, p.x);
  r->xmax = std::max(r->xmax, p.x);
  r->ymin = std::min(r->ymin, p.y);
  r->ymax = std::max(r->ymax, p.y);
}

void RectIntersect(const SRect& r1, const SRect& r2, SRect* out) {
  if (RectIsUnset(r1) || RectIsUnset(r2)) {
    RectSetUnset(out);
    return;
  }
  *out = SRect{std::max(r1.xmin, r2.xmin), std::min(r1.xmax, r2.xmax),
               std::max(r1.ymin, r2.ymin), std::min(r1.ymax, r2.ymax)};
  RectNormalize(out);
}

bool RectsOverlap(const SRect& r1, const SRect& r2) {
  return !(r2.xmax < r1.xmin || r1.xmax < r2.xmin || r2.ymax < r1.ymin || r1.ymax < r2.ymin);
}

bool RectContainsPoint(const SRect& r, const SPoint& p) {
  return r.xmin <= p.x && p.x <= r.xmax && r.ymin <= p.y && p.y <= r.ymax;
}

int32_t RectDiagonal(const SRect& r) {
  return VectorLength(SPoint{WrapSub(r.xmax, r.xmin), WrapSub(r.ymax, r.ymin)});
}

void RectFromWinRect(const WinRect& w, SRect* out) {
  RectFromCorners(w.left, w.top, w.right, w.bottom, out);
}

WinRect RectToWinRect(const SRect& r, bool upright) {
  if (RectIsUnset(r)) return WinRect{};
  if (upright) return WinRect{r.xmin, r.ymin, r.xmax, r.ymax};
  return WinRect{r.xmin, r.ymax, r.xmax, r.ymin};
}

// ---- Matrices ----

void MatrixIdentity(Matrix2D* m) { *m = Matrix2D{}; }

void MatrixScale(Fixed sx, Fixed sy, Matrix2D* m) { *m = Matrix2D{sx, 0, 0, sy, 0, 0}; }

void MatrixTransformPoint(const Matrix2D& m, const SPoint& p, SPoint* out) {
  // Each product is rounded on its own, then the sum wraps.
  int32_t x = WrapAdd(WrapAdd(FixedMul(m.a, p.x), m.tx), FixedMul(m.c, p.y));
  int32_t y = WrapAdd(WrapAdd(FixedMul(m.d, p.y), m.ty), FixedMul(m.b, p.x));
  *out = SPoint{x, y};
}

void MatrixTransformVector(const Matrix2D& m, const SPoint& v, SPoint* out) {
  int32_t x = WrapAdd(FixedMul(m.a, v.x), FixedMul(m.c, v.y));
  int32_t y = WrapAdd(FixedMul(m.d, v.y), FixedMul(m.b, v.x));
  *out = SPoint{x, y};
}

void MatrixTransformRect(const Matrix2D& m, const SRect& r, SRect* out) {
  if (RectIsUnset(r)) {
    RectSetUnset(out);
    return;
  }
  const SPoint corners[4] = {
      {r.xmin, r.ymax}, {r.xmax, r.ymax}, {r.xmax, r.ymin}, {r.xmin, r.ymin}};
  SPoint p;
  MatrixTransformPoint(m, corners[0], &p);
  SRect bounds;
  RectFromPoint(p, &bounds);
  for (int k = 1; k < 4; ++k) {
    MatrixTransformPoint(m, corners[k], &p);
    bounds.xmin = std::min(bounds.xmin, p.x);
    bounds.xmax = std::max(bounds.xmax, p.x);
    bounds.ymin = std::min(bounds.ymin, p.y);
    bounds.ymax = std::max(bounds.ymax, p.y);
  }
  *out = bounds;
}

void MatrixConcat(const Matrix2D& m1, const Matrix2D& m2, Matrix2D* out) {
  // All six results are formed before any is stored, so out may alias m1 or m2.
  Matrix2D r;
  r.a = WrapAdd(FixedMul(m1.a, m2.a), FixedMul(m1.b, m2.c));
  r.b = WrapAdd(FixedMul(m1.a, m2.b), FixedMul(m1.b, m2.d));
  r.c = WrapAdd(FixedMul(m1.c, m2.a), FixedMul(m1.d, m2.c));
  r.d = WrapAdd(FixedMul(m1.c, m2.b), FixedMul(m1.d, m2.d));
  r.tx = WrapAdd(WrapAdd(FixedMul(m1.tx, m2.a), FixedMul(m1.ty, m2.c)), m2.tx);
  r.ty = WrapAdd(WrapAdd(FixedMul(m1.tx, m2.b), FixedMul(m1.ty, m2.d)), m2.ty);
  *out = r;
}

void MatrixInvert(const Matrix2D& m, Matrix2D* out) {
  // s only locates the highest set bit of the four magnitudes; unsigned magnitudes are exact
  // (|INT32_MIN| is 0x80000000).
  auto magnitude = [](int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : uint32_t(v); };
  uint32_t s = magnitude(m.a) | magnitude(m.b) | magnitude(m.c) | magnitude(m.d);
  if (s == 0) {
    MatrixIdentity(out);
    return;
  }
  // f = places that bring the highest set bit of s up to bit 29 (0 when already at 29..31).
  int f = 0;
  while ((s & 0xFF000000u) == 0) {
    s <<= 6;
    f += 6;
  }
  while ((s & 0xE0000000u) == 0) {
    s <<= 1;
    f += 1;
  }
  // Every entry is below 2^(30-f). For f < 16 the products (below 2^(60-2f)) shifted by
  // g = 32-2f stay below 2^28, so det keeps 28 significant bits at the scale 2^(32-g) per unit.
  // For f >= 16 the entries are below 2^14 and the plain products below 2^28.
  int g = 2 * (16 - f);
  int32_t det;
  if (g > 0) {
    det = WrapSub(MulShift(m.a, m.d, g), MulShift(m.b, m.c, g));
  } else {
    det = WrapSub(m.a * m.d, m.b * m.c);
    g = 0;
  }
  if (det == 0) {
    MatrixIdentity(out);
    return;
  }
  // Bring the entries to the scale of det (2^(32-g)) so that FixedDiv gives 16.16 quotients.
  // k = 16-g = 2f-16; a left shift takes the highest bit to 13+f <= 28 at most.
  int k = 16 - g;
  Matrix2D r;
  r.a = FixedDiv(ScaleByPowerOfTwo(m.d, k), det);
  // -INT32_MIN would wrap back to a negative value and flip the sign of a saturated entry.
  r.b = SaturatedNeg(FixedDiv(ScaleByPowerOfTwo(m.b, k), det));
  r.c = SaturatedNeg(FixedDiv(ScaleByPowerOfTwo(m.c, k), det));
  r.d = FixedDiv(ScaleByPowerOfTwo(m.a, k), det);
  SPoint t;
  MatrixTransformVector(r, SPoint{m.tx, m.ty}, &t);
  r.tx = WrapNeg(t.x);
  r.ty = WrapNeg(t.y);
  *out = r;
}

int32_t MatrixScaleLength(const Matrix2D& m, int32_t w) {
  SPoint v;
  MatrixTransformVector(m, SPoint{w, w}, &v);
  // 46341 is 1/sqrt(2) in 16.16: the length of (w, w) is w * sqrt(2).
  int32_t length = FixedMul(46341, VectorLength(v));
  if (w > 0 && length <= 1) return 1;
  return length;
}

bool MatrixIsUprightScale(const Matrix2D& m) {
  return SaturatedAbs(m.b) <= 16 && SaturatedAbs(m.c) <= 16 && m.a > 0 && m.d > 0;
}

}  // namespace glim
