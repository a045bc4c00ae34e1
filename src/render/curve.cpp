#include "render/curve.h"

#include <algorithm>
#include <new>

namespace glim {

static_assert(kMaxSplitDepth == LimitInfoOf(LimitKind::kCurveSplitting).limit);
static_assert(kGuardFar == LimitInfoOf(LimitKind::kCoordinateRange).limit);

namespace {

// floor((a + b) / 2) on the exact 33-bit sum: the same as (a + b) >> 1 whenever the sum fits in
// 32 bits, and never overflows. The result always lies between a and b.
int32_t Mid(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) + b) >> 1);
}

SPoint Anchor0(const Curve& k) { return SPoint{k.x0, k.y0}; }
SPoint Control(const Curve& k) { return SPoint{k.cx, k.cy}; }
SPoint Anchor1(const Curve& k) { return SPoint{k.x1, k.y1}; }
SPoint AnchorMid(const Curve& k) { return SPoint{Mid(k.x0, k.x1), Mid(k.y0, k.y1)}; }

Curve CurveOf(const SPoint& p0, const SPoint& c, const SPoint& p1, int32_t straight) {
  return Curve{p0.x, p0.y, c.x, c.y, p1.x, p1.y, straight};
}

// num / den as Fixed, rounded like FixedDiv (nearest, ties away from zero), for 64-bit operands
// with |num| <= |den| < 2^35 (differences and sums of a few 32-bit coordinates). Operands that fit
// in 32 bits go through FixedDiv itself. Budget: |num| << 16 < 2^51; the quotient is at most
// 0x10000.
Fixed FixedRatio(int64_t num, int64_t den) {
  auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  if (fits(num) && fits(den)) return FixedDiv(static_cast<int32_t>(num), static_cast<int32_t>(den));
  bool negative = (num < 0) != (den < 0);
  uint64_t n = static_cast<uint64_t>(num < 0 ? -num : num) << 16;
  uint64_t d = static_cast<uint64_t>(den < 0 ? -den : den);
  uint64_t q = n / d;
  if (2 * (n % d) >= d) ++q;
  q = std::min<uint64_t>(q, INT32_MAX);
  return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

bool FitsInt16(int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

bool FitsEdgeRecord(const Curve& w) {
  return FitsInt16(w.x0) && FitsInt16(w.y0) && FitsInt16(w.cx) && FitsInt16(w.cy) &&
         FitsInt16(w.x1) && FitsInt16(w.y1);
}

// The split step: both pieces one level deeper, or both dropped when the depth is used up.
void AddSplitPieces(EdgeSink* sink, const Curve& first, const Curve& second) {
  if (sink->depth >= kMaxSplitDepth) {
    CountLimit(sink->limits, LimitKind::kCurveSplitting);
    return;
  }
  ++sink->depth;
  AddCurveEdge(sink, first);
  AddCurveEdge(sink, second);
  --sink->depth;
}

// A vertical stand-in at x for a piece that lies far to one side: it keeps the piece's rows
// (clipped to +-kGuardLimit) and its direction, so the fills to its right change their winding
// exactly as the far-away piece would have made them.
Curve GuardVertical(const Curve& w, int32_t x) {
  Curve v;
  v.x0 = v.cx = v.x1 = x;
  v.y0 = std::max(w.y0, -kGuardLimit);
  v.y1 = std::min(w.y1, kGuardLimit);
  v.cy = (v.y0 + v.y1) / 2;  // both within +-kGuardLimit: no overflow; truncates towards zero
  v.straight = 1;
  return v;
}

bool FarAboveOrBelow(const SRect& b) { return b.ymax < -kGuardFar || b.ymin > kGuardFar; }

enum class GuardResult { kStore, kDrop, kDone };

// The coordinate guard for an oriented, non-horizontal piece w of the input k. kDone: the halves
// of k have been added instead.
GuardResult ApplyGuard(EdgeSink* sink, const Curve& k, Curve* w) {
  SRect b = CurveBounds(*w);
  if (FarAboveOrBelow(b)) return GuardResult::kDrop;
  if (b.xmin >= -kGuardLimit && b.xmax <= kGuardLimit && b.ymin >= -kGuardLimit &&
      b.ymax <= kGuardLimit) {
    return GuardResult::kStore;
  }
  if (b.xmax < -kGuardFar) {
    *w = GuardVertical(*w, -kGuardLimit);
  } else if (b.xmin > kGuardFar) {
    *w = GuardVertical(*w, kGuardLimit);
  } else if (sink->depth < kMaxSplitDepth) {
    Curve first, second;
    CurveSplitHalf(k, &first, &second);
    AddSplitPieces(sink, first, second);
    return GuardResult::kDone;
  }
  return GuardResult::kStore;
}

void StoreEdge(EdgeSink* sink, const Curve& w, int8_t direction) {
  void* memory = sink->pool->Allocate();
  if (memory == nullptr) return;  // the piece is lost; the rest of the outline goes on
  RasterEdge* edge = new (memory) RasterEdge;
  edge->next = *sink->list;
  edge->rowLink = nullptr;
  edge->fill0 = sink->fill0;
  edge->fill1 = sink->fill1;
  edge->x0 = static_cast<int16_t>(w.x0);
  edge->y0 = static_cast<int16_t>(w.y0);
  edge->cx = static_cast<int16_t>(w.cx);
  edge->cy = static_cast<int16_t>(w.cy);
  edge->x1 = static_cast<int16_t>(w.x1);
  edge->y1 = static_cast<int16_t>(w.y1);
  edge->straight = CurveFlatness(w) <= 1 ? 1 : 0;
  edge->rule = sink->rule;
  edge->direction = direction;
  *sink->list = edge;
}

}  // namespace

Curve CurveFromPoints(const SPoint& p0, const SPoint& c, const SPoint& p1) {
  return CurveOf(p0, c, p1, 0);
}

Curve CurveFromLine(const SPoint& p0, const SPoint& p1) {
  return CurveOf(p0, SPoint{Mid(p0.x, p1.x), Mid(p0.y, p1.y)}, p1, 1);
}

SRect CurveBounds(const Curve& k) {
  SRect b;
  RectFromCorners(k.x0, k.y0, k.x1, k.y1, &b);
  if (!k.straight) RectAddPoint(Control(k), &b);
  return b;
}

int32_t CurveFlatness(const Curve& k) {
  if (k.straight) return 0;
  // FastLength of (control - anchor midpoint) on exact 64-bit differences (each below 2^32), so
  // that far-apart points never wrap to a small value; max + min/2 < 2^33 saturates at INT32_MAX.
  int64_t dx = static_cast<int64_t>(k.cx) - Mid(k.x0, k.x1);
  int64_t dy = static_cast<int64_t>(k.cy) - Mid(k.y0, k.y1);
  dx = dx < 0 ? -dx : dx;
  dy = dy < 0 ? -dy : dy;
  int64_t length = std::max(dx, dy) + (std::min(dx, dy) >> 1);
  return static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
}

void CurveSplitHalf(const Curve& k, Curve* first, Curve* second) {
  SPoint m1{Mid(k.x0, k.cx), Mid(k.y0, k.cy)};
  SPoint m2{Mid(k.cx, k.x1), Mid(k.cy, k.y1)};
  SPoint mid{Mid(m1.x, m2.x), Mid(m1.y, m2.y)};
  Curve a = CurveOf(Anchor0(k), m1, mid, k.straight);
  Curve b = CurveOf(mid, m2, Anchor1(k), k.straight);
  *first = a;  // k may be one of the outputs
  *second = b;
}

void CurveSplitAt(const Curve& k, Fixed t, Curve* first, Curve* second) {
  SPoint q1, q2, mid;
  PointLerp(Control(k), Anchor0(k), t, &q1);
  PointLerp(Anchor1(k), Control(k), t, &q2);
  PointLerp(q2, q1, t, &mid);
  Curve a = CurveOf(Anchor0(k), q1, mid, k.straight);
  Curve b = CurveOf(mid, q2, Anchor1(k), k.straight);
  *first = a;
  *second = b;
}

void CurveReverse(Curve* k) {
  std::swap(k->x0, k->x1);
  std::swap(k->y0, k->y1);
}

uint16_t CurveCrossings(const Curve& k, const SPoint& p, int depth) {
  SRect b = CurveBounds(k);
  if (p.x > b.xmax || p.y < b.ymin || p.y >= b.ymax) return 0;
  // Refine only near the curve: at most 12 levels of halving, down to pieces of diagonal 4.
  if (RectContainsPoint(b, p) && depth < 12 && RectDiagonal(b) > 4) {
    Curve first, second;
    CurveSplitHalf(k, &first, &second);
    return static_cast<uint16_t>(CurveCrossings(first, p, depth + 1) +
                                 CurveCrossings(second, p, depth + 1));
  }
  if (k.y0 == k.y1) return 0;
  int32_t lo = std::min(k.y0, k.y1);
  int32_t hi = std::max(k.y0, k.y1);
  return lo <= p.y && p.y < hi ? 1 : 0;
}

bool CurveTooBent(const Curve& k) {
  if (k.straight) return false;
  int64_t a = HalfMaxDelta(Control(k), AnchorMid(k));
  return a > 6 && 2 * a > HalfMaxDelta(Anchor0(k), Anchor1(k));
}

Curve CurveScaledCopy(const Curve& k, const SPoint& p, const SPoint& q) {
  int32_t chord = PointDistance(Anchor0(k), Anchor1(k));
  Fixed s = chord > 0 ? FixedDiv(PointDistance(p, q), chord) : kFixedOne;
  SPoint u0{WrapSub(k.cx, k.x0), WrapSub(k.cy, k.y0)};
  SPoint u1{WrapSub(k.cx, k.x1), WrapSub(k.cy, k.y1)};
  // The control keeps its offset from the anchor it is farther from, scaled with the chord.
  SPoint offset;
  SPoint base;
  if (FastLength(u1) < FastLength(u0)) {
    PointScale(u0, s, &offset);
    base = p;
  } else {
    PointScale(u1, s, &offset);
    base = q;
  }
  SPoint c{WrapAdd(base.x, offset.x), WrapAdd(base.y, offset.y)};
  return CurveFromPoints(p, c, q);
}

void AddCurveEdge(EdgeSink* sink, const Curve& k) {
  // 1. Orient downwards.
  Curve w = k;
  int8_t direction = 1;
  if (w.y1 < w.y0) {
    CurveReverse(&w);
    direction = -1;
  }
  // The guard's vertical drop, taken before any split: pieces split from w never leave its
  // bounds, so when w lies wholly beyond +-16000 every one of them would be dropped by step 5.
  // Deciding it here keeps a far-away curve from costing up to 2^16 splits.
  if ((sink->guard || !FitsEdgeRecord(w)) && FarAboveOrBelow(CurveBounds(w))) {
    // A flat piece crosses no row: it is lost wherever it lies, so it is not counted.
    bool flat = w.y0 == w.y1 && w.cy == w.y0;
    if (!flat) CountLimit(sink->limits, LimitKind::kCoordinateRange);
    return;
  }
  // Differences of 32-bit coordinates are taken in 64 bits throughout.
  const int64_t y0 = w.y0, y1 = w.y1;
  if (!w.straight) {
    // 2. Monotone in y: a control point outside y0..y1 means the curve turns inside the piece.
    // Slightly outside (rounding of earlier splits) is clamped; otherwise split at the extremum.
    const int64_t cy = w.cy;
    if (cy < y0 && y0 - cy < kMonotoneClampLimit) {
      w.cy = w.y0;
    } else if (cy > y1 && cy - y1 < kMonotoneClampLimit) {
      w.cy = w.y1;
    } else if (cy < y0 || cy > y1) {
      // dy/dt = 2((1-t)(C - P0) + t(P1 - C)) = 0 at t = (y0 - cy) / (y0 + y1 - 2cy), taken on the
      // input orientation. cy lies strictly beyond both anchors, so y0 - cy and y1 - cy are
      // non-zero with the same sign: the denominator is their sum and 0 < t < 1.
      int64_t num = static_cast<int64_t>(k.y0) - k.cy;
      int64_t den = num + (static_cast<int64_t>(k.y1) - k.cy);
      Curve first, second;
      CurveSplitAt(k, FixedRatio(num, den), &first, &second);
      AddSplitPieces(sink, first, second);
      return;
    }
    // 3. The rasterizer steps a curve with 2 * height parameter steps: keep it short.
    if (y1 - y0 > kMaxEdgeHeight) {
      Curve first, second;
      CurveSplitHalf(k, &first, &second);
      AddSplitPieces(sink, first, second);
      return;
    }
  }
  // 4. Horizontal pieces never cross a row.
  if (w.y0 == w.y1) return;
  // 5. Coordinate guard. It also runs when the flag is off but the piece would not fit in the
  // 16-bit fields (the owner's bounds were wrong): wrapped coordinates would break y0 < y1.
  if (sink->guard || !FitsEdgeRecord(w)) {
    GuardResult result = ApplyGuard(sink, k, &w);
    if (result == GuardResult::kDone) return;
    // Far above or below, or still too far at the depth limit: dropped.
    if (result == GuardResult::kDrop || !FitsEdgeRecord(w)) {
      CountLimit(sink->limits, LimitKind::kCoordinateRange);
      return;
    }
  }
  // 6, 7. Store.
  StoreEdge(sink, w, direction);
}

}  // namespace glim
