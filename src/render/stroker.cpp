#include "render/stroker.h"

#include <algorithm>

namespace glim {

namespace {

constexpr int32_t kMaxThinWidth = 3;
constexpr int32_t kAntiAliasedMinWidth = 4;   // one pixel in quarter-pixel units
constexpr int32_t kThickSplitDepth = 5;       // thick curves split while too bent, to this depth
constexpr int32_t kSnapMinLength = 12;        // shorter axis-parallel lines are left unsnapped
constexpr int32_t kCloseEnds = 3;             // HalfMaxDelta <= 3: ends within 7 units
// Arc angles in 1/16 degree: a Fixed degree angle shifted right by 12.
constexpr int kAngleShift = 12;
constexpr int32_t kFullTurn = 360 * 16;       // 5760
constexpr int32_t kHalfTurn = 180 * 16;       // 2880
constexpr int32_t kMinArcSweep = 16;          // one degree
constexpr int32_t kMaxArcSteps = 16;
constexpr Fixed kArcLengthFactor = 71;        // see StrokeRoundArc
constexpr int32_t kArcUnitsPerStep = 3;

SPoint Add(const SPoint& p, const SPoint& v) { return SPoint{WrapAdd(p.x, v.x), WrapAdd(p.y, v.y)}; }
SPoint Sub(const SPoint& p, const SPoint& v) { return SPoint{WrapSub(p.x, v.x), WrapSub(p.y, v.y)}; }

SPoint Anchor0(const Curve& k) { return SPoint{k.x0, k.y0}; }
SPoint Control(const Curve& k) { return SPoint{k.cx, k.cy}; }
SPoint Anchor1(const Curve& k) { return SPoint{k.x1, k.y1}; }

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }
int Sign64(int64_t v) { return (v > 0) - (v < 0); }

void AddStrokeLine(Stroker* s, const SPoint& a, const SPoint& b) {
  AddCurveEdge(&s->sink, CurveFromLine(a, b));
}

// Joins and caps: round arcs for thick lines, single straight pieces for thin ones.
void Connect(Stroker* s, const SPoint& a, const SPoint& b, const SPoint& centre) {
  if (s->thick) {
    StrokeRoundArc(s, a, b, centre);
  } else {
    AddStrokeLine(s, a, b);
  }
}

// The segment's ends on both sides and on the path.
struct SegmentEnds {
  SPoint pStart, start, mStart;
  SPoint pEnd, end, mEnd;
};

// After a segment's sides: join it to the previous segment (around the previous end point), or
// remember it as the path's first segment; then remember its ends for the next join or the cap.
void FinishSegment(Stroker* s, const SegmentEnds& e) {
  if (s->hasFirstSegment) {
    Connect(s, e.pStart, s->lastP, s->lastPoint);
    Connect(s, s->lastM, e.mStart, s->lastPoint);
  } else {
    s->firstP = e.pStart;
    s->firstPoint = e.start;
    s->firstM = e.mStart;
    s->hasFirstSegment = true;
  }
  s->lastP = e.pEnd;
  s->lastPoint = e.end;
  s->lastM = e.mEnd;
}

// ---- Thick lines ----

// The normal (dy, -dx) of the direction from a to b, or of p0 to p1 when a = b.
SPoint Normal(const SPoint& a, const SPoint& b, const SPoint& p0, const SPoint& p1) {
  SPoint n{WrapSub(b.y, a.y), WrapSub(a.x, b.x)};
  if (n.x == 0 && n.y == 0) n = SPoint{WrapSub(p1.y, p0.y), WrapSub(p0.x, p1.x)};
  return n;
}

void StrokeThick(Stroker* s, const Curve& k) {
  if (CurveTooBent(k) && s->sink.depth < kThickSplitDepth) {
    Curve first, second;
    CurveSplitHalf(k, &first, &second);
    ++s->sink.depth;
    StrokeThick(s, first);
    StrokeThick(s, second);
    --s->sink.depth;
    return;
  }
  const int32_t r = s->width / 2;
  const SPoint p0 = Anchor0(k), c = Control(k), p1 = Anchor1(k);
  SPoint n0 = Normal(p0, c, p0, p1);
  VectorSetLength(&n0, r);
  SPoint n1 = n0;
  if (!k.straight) {
    n1 = Normal(c, p1, p0, p1);
    VectorSetLength(&n1, r);
  }
  SegmentEnds e{Add(p0, n0), p0, Sub(p0, n0), Add(p1, n1), p1, Sub(p1, n1)};
  if (k.straight) {
    AddStrokeLine(s, e.pEnd, e.pStart);
    AddStrokeLine(s, e.mStart, e.mEnd);
  } else {
    Curve sideP = CurveScaledCopy(k, e.pStart, e.pEnd);
    CurveReverse(&sideP);
    AddCurveEdge(&s->sink, sideP);
    AddCurveEdge(&s->sink, CurveScaledCopy(k, e.mStart, e.mEnd));
  }
  FinishSegment(s, e);
}

// Anti-aliased units are quarter pixels. Odd pixel widths (4: one pixel, 12: three) put the
// centre line on a pixel centre (4k + 2), so that the line covers whole pixels; width 8 (two
// pixels) puts it on the nearest pixel boundary (4k).
int32_t SnapToPixelGrid(int32_t v, int32_t width) {
  if (width == 8) return WrapAdd(v, 2) & ~3;
  return (v & ~3) + 2;
}

// Snaps an axis-parallel straight segment longer than 12 units; the control point stays the
// midpoint of the anchors (the thick normal is taken from it).
void SnapAxisParallel(Curve* k, int32_t width) {
  if (k->x0 == k->x1) {
    if (Abs64(static_cast<int64_t>(k->y0) - k->y1) > kSnapMinLength) {
      k->x0 = k->x1 = k->cx = SnapToPixelGrid(k->x0, width);
    }
  } else if (k->y0 == k->y1) {
    if (Abs64(static_cast<int64_t>(k->x0) - k->x1) > kSnapMinLength) {
      k->y0 = k->y1 = k->cy = SnapToPixelGrid(k->y0, width);
    }
  }
}

// ---- Thin lines ----

// Whole-unit offsets of the two sides on the minor axis of the chord p0 -> p1.
struct ThinOffsets {
  bool xMajor;  // offsets apply to y
  int32_t p, m;
};

ThinOffsets ThinOffsetsFor(int32_t width, const SPoint& p0, const SPoint& p1) {
  int64_t dx = static_cast<int64_t>(p0.x) - p1.x;
  int64_t dy = static_cast<int64_t>(p1.y) - p0.y;
  bool xMajor = Abs64(dx) >= Abs64(dy);
  int h = xMajor ? Sign64(dx) : Sign64(dy);
  switch (width) {
    case 1:  // one unit, always on the positive side of the line
      return h <= 0 ? ThinOffsets{xMajor, 0, -h} : ThinOffsets{xMajor, h, 0};
    case 2:
      return ThinOffsets{xMajor, h, -h};
    default:
      return ThinOffsets{xMajor, h, -2 * h};
  }
}

SPoint OffsetMinor(const SPoint& p, bool xMajor, int32_t d) {
  return xMajor ? SPoint{p.x, WrapAdd(p.y, d)} : SPoint{WrapAdd(p.x, d), p.y};
}

Curve OffsetCurve(const Curve& k, bool xMajor, int32_t d) {
  Curve o = CurveFromPoints(OffsetMinor(Anchor0(k), xMajor, d), OffsetMinor(Control(k), xMajor, d),
                            OffsetMinor(Anchor1(k), xMajor, d));
  o.straight = k.straight;
  return o;
}

SegmentEnds ThinEnds(const Curve& k, const ThinOffsets& o) {
  const SPoint p0 = Anchor0(k), p1 = Anchor1(k);
  return SegmentEnds{OffsetMinor(p0, o.xMajor, o.p), p0, OffsetMinor(p0, o.xMajor, o.m),
                     OffsetMinor(p1, o.xMajor, o.p), p1, OffsetMinor(p1, o.xMajor, o.m)};
}

void StrokeThinLine(Stroker* s, const Curve& k) {
  SegmentEnds e = ThinEnds(k, ThinOffsetsFor(s->width, Anchor0(k), Anchor1(k)));
  AddStrokeLine(s, e.pEnd, e.pStart);
  AddStrokeLine(s, e.mStart, e.mEnd);
  FinishSegment(s, e);
}

bool OppositeSigns(int64_t a, int64_t b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }

// Simple: both tangents have the same dominant axis, and the curve is monotone in x and in y.
// Such a curve can be offset as a whole by whole units on its chord's minor axis.
bool ThinCurveIsSimple(const Curve& k) {
  int64_t tx0 = static_cast<int64_t>(k.cx) - k.x0, ty0 = static_cast<int64_t>(k.cy) - k.y0;
  int64_t tx1 = static_cast<int64_t>(k.x1) - k.cx, ty1 = static_cast<int64_t>(k.y1) - k.cy;
  bool startYDominant = Abs64(ty0) > Abs64(tx0);
  bool endYDominant = Abs64(ty1) > Abs64(tx1);
  return startYDominant == endYDominant && !OppositeSigns(ty0, ty1) && !OppositeSigns(tx0, tx1);
}

// No depth limit: each halving divides the control point's distance from the chord midpoint by
// four (up to the floor roundings), so the flatness soon falls to 2 or below.
void StrokeThinCurve(Stroker* s, const Curve& k) {
  if (CurveFlatness(k) > 2 && !ThinCurveIsSimple(k)) {
    Curve first, second;
    CurveSplitHalf(k, &first, &second);
    StrokeThinCurve(s, first);
    StrokeThinCurve(s, second);
    return;
  }
  ThinOffsets o = ThinOffsetsFor(s->width, Anchor0(k), Anchor1(k));
  Curve sideP = OffsetCurve(k, o.xMajor, o.p);
  CurveReverse(&sideP);
  AddCurveEdge(&s->sink, sideP);
  AddCurveEdge(&s->sink, OffsetCurve(k, o.xMajor, o.m));
  FinishSegment(s, ThinEnds(k, o));
}

}  // namespace

void InitStroker(Stroker* s, BlockPool* pool, RasterEdge** edges, bool antiAliased, bool guard) {
  *s = Stroker{};
  s->sink.depth = 0;
  s->sink.guard = guard;
  s->sink.fill0 = nullptr;
  s->sink.fill1 = nullptr;
  s->sink.rule = kRuleWinding;
  s->sink.list = edges;
  s->sink.pool = pool;
  s->antiAliased = antiAliased;
}

void BeginStroke(Stroker* s, int32_t width, RasterFill* lineFill) {
  s->hasFirstSegment = false;
  s->width = std::max(width, s->antiAliased ? kAntiAliasedMinWidth : 1);
  s->thick = s->width > kMaxThinWidth;
  s->sink.fill0 = lineFill;
}

void StrokeSegment(Stroker* s, const Curve& k) {
  if (k.x0 == k.x1 && k.y0 == k.y1 && k.cx == k.x0 && k.cy == k.y0) return;
  if (s->thick) {
    Curve line = k;
    if (s->antiAliased && k.straight && (s->width == 4 || s->width == 8 || s->width == 12)) {
      SnapAxisParallel(&line, s->width);
    }
    StrokeThick(s, line);
  } else if (k.straight) {
    StrokeThinLine(s, k);
  } else {
    StrokeThinCurve(s, k);
  }
}

void EndStroke(Stroker* s) {
  if (!s->hasFirstSegment) return;
  if (s->firstPoint == s->lastPoint) {
    // Closed: the closing join around the common point.
    Connect(s, s->firstP, s->lastP, s->firstPoint);
    Connect(s, s->lastM, s->firstM, s->firstPoint);
  } else {
    Connect(s, s->firstP, s->firstM, s->firstPoint);  // start cap
    Connect(s, s->lastM, s->lastP, s->lastPoint);     // end cap
  }
  s->hasFirstSegment = false;  // the path is finished; a repeated EndStroke adds nothing
}

void StrokeRoundArc(Stroker* s, const SPoint& a, const SPoint& b, const SPoint& m) {
  if (HalfMaxDelta(a, b) <= kCloseEnds) {
    AddStrokeLine(s, a, b);
    return;
  }
  // Angles of a and b around m in 1/16 degree, -2880..2880 (FixedAtan2 gives -180..180 degrees).
  // The arc runs from a to b with decreasing angle: bring the start above the end by whole turns
  // (B - A <= 5760 here, so this adds one turn).
  int32_t start = VectorAngle(a, &m) >> kAngleShift;
  int32_t end = VectorAngle(b, &m) >> kAngleShift;
  if (start < end) {
    uint32_t turns = (static_cast<uint32_t>(end - start) + kFullTurn - 1) / kFullTurn;
    start += kFullTurn * static_cast<int32_t>(turns);
  }
  int32_t sweep = start - end;
  if (sweep <= kMinArcSweep || sweep > kHalfTurn) {
    AddStrokeLine(s, a, b);
    return;
  }
  // Step count: the arc length is r * sweep * pi / (180 * 16) = r * sweep * 0.0010908, and
  // 0.0010908 * 65536 = 71.49, so FixedMul(71, r * sweep) is the length in device units (0.7%
  // short); one step per 3 units. Budget: r * sweep is formed in 64 bits and saturated at
  // INT32_MAX, where the count (775,000) is far above the cap, so saturation never changes n.
  const int32_t r = s->width / 2;
  int64_t radiusSweep = std::min<int64_t>(static_cast<int64_t>(r) * sweep, INT32_MAX);
  int32_t n = FixedMul(kArcLengthFactor, static_cast<int32_t>(radiusSweep)) / kArcUnitsPerStep;
  if (n <= 1) {
    AddStrokeLine(s, a, b);
    return;
  }
  n = std::min(n, kMaxArcSteps);
  const int32_t step = sweep / n;
  SPoint previous = a;
  for (int32_t i = 1; i < n; ++i) {
    // start - i * step lies within -2880..8640 (1/16 degree); * 4096 gives Fixed degrees.
    SPoint point;
    PolarPoint(r, (start - i * step) * (1 << kAngleShift), &m, &point);
    AddStrokeLine(s, previous, point);
    previous = point;
  }
  AddStrokeLine(s, previous, b);
}

}  // namespace glim
