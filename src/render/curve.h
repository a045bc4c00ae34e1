// Quadratic curves and edge preparation.
//
// Every outline is a chain of straight segments and quadratic Bezier curves
//   B(t) = (1-t)^2 * P0 + 2t(1-t) * C + t^2 * P1,   t in 0..1,
// in raster units (pixels, or quarter pixels with anti-aliasing), y growing downwards, as plain
// signed 32-bit integers. The rasterizer steps curves directly; AddCurveEdge is the one gate
// through which the shape walk and the stroker turn a Curve into RasterEdge records: it orients
// the curve downwards, splits it at its vertical extremum and into pieces at most 256 units tall,
// drops horizontal pieces, marks nearly straight pieces as straight and keeps far-away geometry
// inside the 16-bit record fields.
//
// Halvings are arithmetic shifts (rounding towards minus infinity); parameters are Fixed (16.16).
// No operation allocates except AddCurveEdge (from the sink's pool), and none fails.
#pragma once

#include <cstdint>

#include "base/block_pool.h"
#include "base/geometry.h"
#include "base/limit_report.h"
#include "render/raster_types.h"

namespace glim {

// A straight segment (straight = 1) carries the midpoint of its anchors as control point; the
// operations below ignore the control point of a straight segment.
struct Curve {
  int32_t x0 = 0, y0 = 0;  // first anchor
  int32_t cx = 0, cy = 0;  // control point
  int32_t x1 = 0, y1 = 0;  // second anchor
  int32_t straight = 0;    // 0 or 1
  friend bool operator==(const Curve&, const Curve&) = default;
};

Curve CurveFromPoints(const SPoint& p0, const SPoint& c, const SPoint& p1);
// straight = 1, control = ((x0 + x1) >> 1, (y0 + y1) >> 1).
Curve CurveFromLine(const SPoint& p0, const SPoint& p1);
// The anchors, widened to hold the control point unless straight.
SRect CurveBounds(const Curve& k);
// 0 when straight; else FastLength(control - anchor midpoint).
int32_t CurveFlatness(const Curve& k);
// De Casteljau at t = 1/2 with floor halvings; both pieces keep the straight flag.
void CurveSplitHalf(const Curve& k, Curve* first, Curve* second);
// De Casteljau at t (Fixed) with PointLerp; both pieces keep the straight flag.
void CurveSplitAt(const Curve& k, Fixed t, Curve* first, Curve* second);
// Exchanges the anchors (control and straight flag kept).
void CurveReverse(Curve* k);
// Crossings of the ray from p towards +x with the curve, for curves monotone in y. The count is
// half-open in y (ymin <= p.y < ymax). Call with depth 0.
uint16_t CurveCrossings(const Curve& k, const SPoint& p, int depth);
// The stroker's bend test: not straight, a = HalfMaxDelta(control, anchor midpoint) > 6 and
// 2a > HalfMaxDelta(P0, P1).
bool CurveTooBent(const Curve& k);
// A curve from p to q shaped like k (its control point offset from the nearer anchor, scaled by
// the ratio of the chord lengths).
Curve CurveScaledCopy(const Curve& k, const SPoint& p, const SPoint& q);

// Where AddCurveEdge puts its records, and what it writes into them.
//
// Usage: set every field (depth 0 at the start of each shape or stroke), then call AddCurveEdge
// for each outline piece. `pool` must have been initialised for RasterEdge elements. New records
// are pushed on the front of *list; they belong to the pool and are given back by the owner of
// the list.
struct EdgeSink {
  int32_t depth = 0;        // split depth, 16 at most; restored after every call
  bool guard = false;       // the owner's bounds leave -32000..32000: check every piece
  RasterFill* fill0 = nullptr;
  RasterFill* fill1 = nullptr;  // may be null (always null for strokes)
  uint8_t rule = kRuleToggleFirst;  // CrossingRule stored in each record
  RasterEdge** list = nullptr;
  BlockPool* pool = nullptr;
  LimitReport* limits = nullptr;  // dropped pieces are counted here (none: not counted)
};

// Limits of edge preparation, in raster units.
constexpr int32_t kMaxEdgeHeight = 256;      // tallest curve piece the rasterizer steps
constexpr int32_t kMonotoneClampLimit = 3;   // control this close outside is clamped, not split
constexpr int32_t kMaxSplitDepth = 16;
constexpr int32_t kGuardLimit = 32000;       // stored coordinates stay within +-kGuardLimit
constexpr int32_t kGuardFar = 16000;         // beyond this a piece counts as far away

// Stores k as zero or more RasterEdge records (monotone in y, y0 < y1, at most 256 tall when
// curved, coordinates within 16 bits). Pieces that cannot be stored (no record left in the pool,
// split depth exhausted) are dropped and counted in sink.limits (the pool counts its own).
//
// The coordinate guard (sink.guard) drops pieces wholly beyond +-16000 vertically, replaces pieces
// wholly beyond +-16000 horizontally by vertical lines at +-32000 with the same rows and
// direction, and splits pieces that reach beyond +-32000 otherwise. A piece whose coordinates do
// not fit in 16 bits is guarded even when the flag is off (the owner's bounds were wrong), and a
// piece that still does not fit at the split depth limit is dropped rather than wrapped.
void AddCurveEdge(EdgeSink* sink, const Curve& k);

}  // namespace glim
