#include "render/rasterizer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "render/band_repeat.h"
#include "render/coverage.h"
#include "render/fill_tables.h"

namespace glim {
namespace {

// The crossing state of `fill` in this rasterizer.
[[gnu::always_inline]] inline FillCrossing& Crossing(const Rasterizer* r, RasterFill* fill) {
  return fill->crossing[r->crossingSlot];
}

constexpr int kActiveEdgesPerBlock = 128;
constexpr int kRunsPerBlock = 128;
constexpr int kRampsPerBlock = 16;

// ---- The fill stack ----
//
// topFill has been visible since x = runStart on the current row. A span is emitted only when
// the top changes, so every pixel of a row is painted at most once; where no fill is inside
// nothing is painted. The entered fills are listed through activeLink (newest first); a fill
// leaves the list when a recomputation finds its inside count at 0.

// The crossing code is built twice, for anti-aliased passes (kAntiAlias, where spans are recorded
// and curves are not made exact) and for the others, so that neither tests the mode per edge.
template <bool kAntiAlias>
[[gnu::always_inline]] inline void PaintSpan(Rasterizer* r, RasterFill* fill, int32_t a,
                                             int32_t b) {
  if constexpr (kAntiAlias) {
    RecordSpan(r, a, b, fill);
    return;
  }
  int32_t x0 = std::max(a, r->pixelClip.xmin);
  int32_t x1 = std::min(r->pixelClip.xmax, b);
  // Painters paint nothing for x0 >= x1, so such a call is left out.
  if (x0 < x1 && fill->painter != nullptr) fill->painter(r, x0, x1, fill);
}

template <bool kAntiAlias>
[[gnu::always_inline]] inline void EmitSpan(Rasterizer* r, RasterFill* fill, int32_t a, int32_t b) {
  if (__builtin_expect(r->keepSpans, 0)) KeepSpan(r->rowReplay, fill, a, b);
  PaintSpan<kAntiAlias>(r, fill, a, b);
}

template <bool kAntiAlias>
[[gnu::always_inline]] inline void EnterFill(Rasterizer* r, RasterFill* fill, int32_t x) {
  if (r->topFill == nullptr) {
    r->topFill = fill;
    r->runStart = x;
  } else if (r->topFill->orderKey < fill->orderKey) {  // an equal key never takes over
    EmitSpan<kAntiAlias>(r, r->topFill, r->runStart, x);
    r->topFill = fill;
    r->runStart = x;
  }
  FillCrossing& crossing = Crossing(r, fill);
  if (!crossing.onList) {
    crossing.onList = true;
    crossing.activeLink = r->activeFills;
    r->activeFills = fill;
  }
}

// Drops the fills that are outside from the list and makes the highest inside fill the top; on
// equal keys the one met first, the most recently entered, wins.
template <bool kAntiAlias>
[[gnu::noinline]] void RecomputeTop(Rasterizer* r, int32_t x) {
  RasterFill* best = nullptr;
  int64_t bestKey = -1;  // below every 32-bit key: the first inside fill is taken
  RasterFill** link = &r->activeFills;
  while (*link != nullptr) {
    RasterFill* fill = *link;
    FillCrossing& crossing = Crossing(r, fill);
    if (crossing.insideCount == 0) {
      *link = crossing.activeLink;
      crossing.activeLink = nullptr;
      crossing.onList = false;
      continue;
    }
    if (int64_t{fill->orderKey} > bestKey) {
      best = fill;
      bestKey = fill->orderKey;
    }
    link = &crossing.activeLink;
  }
  if (best != r->topFill) {
    if (r->topFill != nullptr) EmitSpan<kAntiAlias>(r, r->topFill, r->runStart, x);
    r->topFill = best;
    r->runStart = x;
  }
}

// Even-odd on one fill.
template <bool kAntiAlias>
[[gnu::always_inline]] inline void ToggleFill(Rasterizer* r, RasterFill* fill, int32_t x) {
  if (fill == nullptr) return;
  FillCrossing& crossing = Crossing(r, fill);
  if (crossing.insideCount != 0) {
    crossing.insideCount = 0;
    if (fill == r->topFill) RecomputeTop<kAntiAlias>(r, x);
  } else {
    crossing.insideCount = 1;
    EnterFill<kAntiAlias>(r, fill, x);
  }
}

// ---- Crossing rules ----
//
// One operation per rule, chosen by a switch in the row loop (an indirect call per edge and row
// cost more than the crossing itself).

// Rule 0: even-odd on fill0 and on fill1.
template <bool kAntiAlias>
[[gnu::always_inline]] inline void CrossToggleBoth(Rasterizer* r, ActiveEdge* edge) {
  ToggleFill<kAntiAlias>(r, edge->fill0, edge->x);
  ToggleFill<kAntiAlias>(r, edge->fill1, edge->x);
}

// Rule 1: even-odd on fill0 only.
template <bool kAntiAlias>
[[gnu::always_inline]] inline void CrossToggleFirst(Rasterizer* r, ActiveEdge* edge) {
  ToggleFill<kAntiAlias>(r, edge->fill0, edge->x);
}

// Rule 2, non-zero winding: the count moves by the edge's direction; inside while it is not 0.
template <bool kAntiAlias>
[[gnu::always_inline]] inline void CrossWinding(Rasterizer* r, ActiveEdge* edge) {
  RasterFill* fill = edge->fill0;
  if (fill == nullptr) return;
  FillCrossing& crossing = Crossing(r, fill);
  int32_t old = crossing.insideCount;
  crossing.insideCount = old + edge->direction;
  if (old == 0) {
    EnterFill<kAntiAlias>(r, fill, edge->x);
  } else if (crossing.insideCount == 0 && fill == r->topFill) {
    RecomputeTop<kAntiAlias>(r, edge->x);
  }
}

// Records that name no rule leave their fills alone.
template <bool kAntiAlias>
[[gnu::always_inline]] inline void Cross(Rasterizer* r, ActiveEdge* edge) {
  switch (edge->rule) {
    case kRuleToggleBoth:
      CrossToggleBoth<kAntiAlias>(r, edge);
      break;
    case kRuleToggleFirst:
      CrossToggleFirst<kAntiAlias>(r, edge);
      break;
    case kRuleWinding:
      CrossWinding<kAntiAlias>(r, edge);
      break;
    default:
      break;
  }
}

// ---- Edge set-up and stepping ----
//
// Lines. slope = ((x1 - x0) << 16) / (y1 - y0), truncated towards zero, is x per row in 16.16;
// X = x0 << 16 + (y - y0) * slope on row y, and x = (X + 0x8000) >> 16 (halves round up).
// Budget: |x1 - x0| < 2^16, so |slope| < 2^32 and |(y - y0) * slope| < 2^48; X itself stays
// between x0 and x1 (times 2^16).
//
// Curves. B(t) = a t^2 + b t + P0 with a = P0 - 2C + P1 and b = 2(C - P0), stepped in n =
// 2(y1 - y0) parameter steps of s = 1/n: a curve moves at most |dy/dt| <= 2(y1 - y0) rows per
// unit of t, so one step crosses at most one row, and curves cost about two steps per row.
//   h  = 2^24 / n (truncated): s in 0.24. n >= 2, so h <= 2^23.
//   h2 = MulShift(h, h, 24): s^2 in 0.24 (rounded; 64 at n = 512).
//   First differences in 8.24 raster units: dX = b * h + a * h2 = (B(s) - B(0)).x * 2^24, so
//   that after k steps the position is B(k s) up to rounding and the last step lands on P1.
//   (With b * h alone the steps trace a t^2 + (b - a s) t and stop a / n short of P1: for a
//   flat curve 1000 units wide and 10 tall that is 50 units, a visible notch where the next
//   edge starts.)
//   Second differences: ddX = 2 * a * h2, the constant change of dX per step.
//   Positions in 16.16: X += dX >> 8 (arithmetic: floor). Each step loses less than 2^-16 unit,
//   n + 1 steps less than 1/128 unit.
// Precision: the rounding of h2 (at most 1/2 in 0.24) is the largest error there is: after n
// steps the a-terms add up to a * h2 * n^2 / 2^24, so x drifts by at most |a| * n^2 / 2^25 units
// by the end of the curve (|a| = |P0 - 2C + P1|): about 1/50 unit for |a| = 40 over 64 rows, up
// to 2 units for |a| = 256 over 250 rows; n a power of two rounds nothing.
// Budget: the records hold 16-bit coordinates, so |a| <= 2^17 and |b| <= 2^17. dX is the
// derivative of x times s * 2^24, |dB/dt| <= max(|b|, |2a + b|) < 2^19 on 0..1 + s, so
// |dX| < 2^19 * 2^23 = 2^42 and |ddX| <= 2^18 * 2^22 = 2^40: 64 bits, with room. (32 bits would
// do only while |b| * h < 2^31, that is |C - P0| < 128 * (y1 - y0): flat curves break that.) X
// and Y stay within the curve's bounding box (times 2^16) plus the rounding above, below 2^32.
//
// Exact x (not anti-aliased): after the step that reaches row t, the overshoot below the row is
// taken back along the chord from the position before this stepping:
//   x = (X + FixedDiv(FixedMul(t - Y, X - X0), Y - Y0) + 0x8000) >> 16   (16.16 throughout).
// |t - Y| is about one step (a row) and below 2^27 even where the rounding of h2 has left the
// curve's end rows away; |X - X0| < 2^34, so the product stays below 2^61. FixedMul64 and
// FixedDiv64 round like FixedMul and FixedDiv (and saturate like FixedDiv) without wrapping
// products that leave 32 bits.

int32_t RoundToUnit(int64_t v16) { return static_cast<int32_t>((v16 + 0x8000) >> 16); }

// (a * b + 0x8000) >> 16: halves round up, as FixedMul. |a * b| < 2^62.
int64_t FixedMul64(int64_t a, int64_t b) { return (a * b + 0x8000) >> 16; }

// a * 2^16 / b rounded to nearest, ties away from zero, saturated to the 32-bit range, as
// FixedDiv. |a| < 2^47, b != 0.
int64_t FixedDiv64(int64_t a, int64_t b) {
  bool negative = (a < 0) != (b < 0);
  uint64_t num = static_cast<uint64_t>(a < 0 ? -a : a) << 16;
  uint64_t den = static_cast<uint64_t>(b < 0 ? -b : b);
  uint64_t q = num / den;
  if (2 * (num % den) >= den) ++q;
  if (q >= (uint64_t{1} << 31)) return negative ? INT32_MIN : INT32_MAX;
  return negative ? -static_cast<int64_t>(q) : static_cast<int64_t>(q);
}

// Moves a curve on to row t (see RasterStepEdge), with the exact x when kExact. The stepping
// runs on locals: through the record, every step would wait for the store of the one before.
template <bool kExact>
[[gnu::always_inline]] inline void StepCurve(ActiveEdge* a, int32_t t) {
  const int64_t X0 = a->X;
  const int64_t Y0 = a->Y;
  const int64_t row = int64_t{t} << 16;
  int64_t X = X0;
  int64_t Y = Y0;
  if (Y < row) {
    int64_t dX = a->dX;
    int64_t dY = a->dY;
    const int64_t ddX = a->ddX;
    const int64_t ddY = a->ddY;
    int32_t stepsLeft = a->stepsLeft;
    while (stepsLeft >= 0) {
      Y += dY >> 8;
      dY += ddY;
      stepsLeft -= 1;
      X += dX >> 8;
      dX += ddX;
      if (Y >= row) break;
    }
    a->X = X;
    a->Y = Y;
    a->dX = dX;
    a->dY = dY;
    a->stepsLeft = stepsLeft;
  }
  if (kExact && Y != Y0) {
    int64_t back = FixedDiv64(FixedMul64(row - Y, X - X0), Y - Y0);
    a->x = RoundToUnit(X + back);
  } else {
    a->x = RoundToUnit(X);
  }
}

template <bool kExact>
[[gnu::always_inline]] inline void StepEdge(ActiveEdge* a, int32_t t) {
  if (a->straight) {
    a->X += a->dX;
    a->x = RoundToUnit(a->X);
    return;
  }
  StepCurve<kExact>(a, t);
}

void SetUpLine(ActiveEdge* a, const RasterEdge& edge, int32_t y) {
  int64_t slope = (int64_t{edge.x1 - edge.x0} << 16) / (edge.y1 - edge.y0);
  a->dX = slope;
  a->X = int64_t{edge.x0} << 16;
  if (y != edge.y0) a->X += int64_t{y - edge.y0} * slope;
  a->x = RoundToUnit(a->X);
}

void SetUpCurve(ActiveEdge* a, const RasterEdge& edge, int32_t y) {
  int32_t ax = edge.x0 - 2 * edge.cx + edge.x1;
  int32_t bx = 2 * (edge.cx - edge.x0);
  int32_t ay = edge.y0 - 2 * edge.cy + edge.y1;
  int32_t by = 2 * (edge.cy - edge.y0);
  int32_t n = 2 * (edge.y1 - edge.y0);
  int32_t h = 0x1000000 / n;
  int32_t h2 = MulShift(h, h, 24);
  a->stepsLeft = n;
  a->dX = int64_t{h} * bx + int64_t{h2} * ax;
  a->dY = int64_t{h} * by + int64_t{h2} * ay;
  a->ddX = 2 * int64_t{h2} * ax;
  a->ddY = 2 * int64_t{h2} * ay;
  a->X = int64_t{edge.x0} << 16;
  a->Y = int64_t{edge.y0} << 16;
  a->x = edge.x0;
  // A curve that starts above the clip is stepped to it row by row, exactly as a pass that began
  // at its first row would have stepped it: so a partial repaint draws the curve where the whole
  // frame does. (One step from the start would take x back along a chord many rows long.) Curves
  // are at most 256 rows tall, which bounds the work.
  for (int32_t row = edge.y0 + 1; row <= y; ++row) RasterStepEdge(a, row);
}

// ---- The active list ----

// Work bounds that keep hostile edge sets from costing the square of their size.
constexpr int32_t kMaxInsertWalk = 1024;

void InsertAfter(ActiveEdge* place, ActiveEdge* edge) {
  edge->previous = place;
  edge->next = place->next;
  if (place->next != nullptr) place->next->previous = edge;
  place->next = edge;
}

void Unlink(Rasterizer* r, ActiveEdge* edge) {
  if (edge->previous != nullptr) {
    edge->previous->next = edge->next;
  } else {
    r->activeEdges = edge->next;
  }
  if (edge->next != nullptr) edge->next->previous = edge->previous;
}

void InsertBefore(Rasterizer* r, ActiveEdge* place, ActiveEdge* edge) {
  edge->next = place;
  edge->previous = place->previous;
  if (place->previous != nullptr) {
    place->previous->next = edge;
  } else {
    r->activeEdges = edge;
  }
  place->previous = edge;
}

// Inserts `edge` near `near` (the list head when null): walks forwards while the neighbour's x
// is smaller, stopping at the first edge whose x is not smaller (or the last edge), or backwards
// while it is larger, stopping at the first edge whose x is not larger (or the head), and
// inserts after the edge reached, or before it when its x is larger (as the sort would).
void InsertNear(Rasterizer* r, ActiveEdge* edge, ActiveEdge* near) {
  if (r->activeEdges == nullptr) {
    edge->previous = nullptr;
    edge->next = nullptr;
    r->activeEdges = edge;
    return;
  }
  ActiveEdge* place = near != nullptr ? near : r->activeEdges;
  // The walk is bounded: a hostile movie can start 100,000 edges on one row at scattered x, and
  // unbounded walks would cost their square. Past the bound the edge goes in where the walk
  // stopped and the sort puts it in place; only the order of edges at exactly equal x can then
  // differ from an unbounded walk, and no real drawing comes near the bound.
  int32_t steps = kMaxInsertWalk;
  if (place->x < edge->x) {
    while (place->x < edge->x && place->next != nullptr && --steps > 0) place = place->next;
  } else {
    while (place->x > edge->x && place->previous != nullptr && --steps > 0) place = place->previous;
  }
  if (place->x > edge->x) {
    // After `place` would be one place too far on. Before it is the same to the stable sort:
    // only the pair (edge, place) changes its order, and their x differ.
    InsertBefore(r, place, edge);
  } else {
    InsertAfter(place, edge);
  }
}

bool IsVerticalLine(const ActiveEdge& a) { return a.straight != 0 && a.dX == 0; }

// Edges bucketed on row y join the active list, each inserted near the one before. Without a
// record left in the pool the rest of the bucket is lost for this pass.
// True when an edge joined out of order (the insertion walk can leave it one place on, and
// stops early on hostile lists); an edge between neighbours that are not larger before it and not
// smaller after it needs no sorting.
bool ActivateRow(Rasterizer* r, int32_t y) {
  bool misplaced = false;
  ActiveEdge* last = nullptr;
  for (RasterEdge* edge = r->rowTable[y - r->rasterClip.ymin]; edge != nullptr;
       edge = edge->rowLink) {
    ActiveEdge* a = r->activeEdgePool.AllocateAs<ActiveEdge>();
    if (a == nullptr) break;
    RasterSetUpEdge(a, *edge, y, !r->antiAlias);
    if (!IsVerticalLine(*a)) ++r->slantedEdges;
    InsertNear(r, a, last);
    misplaced |= (a->previous != nullptr && a->previous->x > a->x) ||
                 (a->next != nullptr && a->next->x < a->x);
    last = a;
  }
  return misplaced;
}

// Sorts the active list through an array: a stable sort by x, so the order is exactly the one
// further bubble passes would reach. False, with the list unchanged, when the array cannot be had.
bool SortActiveEdgesInArray(Rasterizer* r) {
  int32_t count = 0;
  for (ActiveEdge* e = r->activeEdges; e != nullptr; e = e->next) ++count;
  if (count > r->sortScratchCapacity) {
    void* grown = std::realloc(r->sortScratch, sizeof(ActiveEdge*) * static_cast<size_t>(count));
    if (grown == nullptr) return false;
    r->sortScratch = static_cast<ActiveEdge**>(grown);
    r->sortScratchCapacity = count;
  }
  ActiveEdge** edges = r->sortScratch;
  int32_t i = 0;
  for (ActiveEdge* e = r->activeEdges; e != nullptr; e = e->next) edges[i++] = e;
  std::stable_sort(edges, edges + count,
                   [](const ActiveEdge* a, const ActiveEdge* b) { return a->x < b->x; });
  ActiveEdge* previous = nullptr;
  for (i = 0; i < count; ++i) {
    edges[i]->previous = previous;
    edges[i]->next = i + 1 < count ? edges[i + 1] : nullptr;
    previous = edges[i];
  }
  r->activeEdges = count > 0 ? edges[0] : nullptr;
  return true;
}

// Sorts the active list by x, equal x keeping their order. Every stable sort reaches the same
// order (the one repeated bubble passes reach), so the cheapest is used: an insertion sort, in
// which an edge smaller than the one before it moves back past the larger ones. The list is
// nearly sorted from the row before (edges cross rarely, new ones are inserted near their place),
// so that is one comparison per edge plus a step per pair out of order. Edges that cross in large
// numbers would need a number of steps near the square of their count (a hostile movie could
// stall every frame): once the steps exceed kSortStepsPerEdge per edge passed, the stable array
// sort finishes the job. The insertion moves keep the order of equal x, so the array sort of the
// partly sorted list gives the same order again. Without memory for the array the insertion sort
// goes on to the end.
constexpr int32_t kSortStepsPerEdge = 8;

void SortActiveEdges(Rasterizer* r) {
  int64_t budget = 0;
  bool bounded = true;
  ActiveEdge* edge = r->activeEdges;
  while (edge != nullptr && edge->next != nullptr) {
    budget += kSortStepsPerEdge;
    ActiveEdge* moving = edge->next;
    if (moving->x >= edge->x) {
      edge = moving;
      continue;
    }
    // moving goes back behind the last edge whose x is not larger (or to the head).
    ActiveEdge* place = edge->previous;
    while (place != nullptr && place->x > moving->x) {
      if (bounded && --budget < 0) {
        if (SortActiveEdgesInArray(r)) return;
        bounded = false;
      }
      place = place->previous;
    }
    edge->next = moving->next;
    if (moving->next != nullptr) moving->next->previous = edge;
    if (place != nullptr) {
      InsertAfter(place, moving);
    } else {
      moving->previous = nullptr;
      moving->next = r->activeEdges;
      r->activeEdges->previous = moving;
      r->activeEdges = moving;
    }
  }
}

void ReleaseActiveEdges(Rasterizer* r) {
  ActiveEdge* edge = r->activeEdges;
  while (edge != nullptr) {
    ActiveEdge* next = edge->next;
    r->activeEdgePool.Release(edge);
    edge = next;
  }
  r->activeEdges = nullptr;
  r->slantedEdges = 0;
}

void DropActiveEdge(Rasterizer* r, ActiveEdge* edge) {
  if (!IsVerticalLine(*edge)) --r->slantedEdges;
  Unlink(r, edge);
  r->activeEdgePool.Release(edge);
}

// ---- Rows ----

// Crosses every active edge of row y at its x, then moves it on to the next row or drops it.
// An anti-aliased sub-row without a coverage run is skipped whole: nothing crossed or stepped
// (false). *inOrder tells whether the stepped list is still sorted by x.
// Anti-aliased passes take kAntiAlias, where curves are never exact (RasterSetUpEdge).
template <bool kAntiAlias>
bool ScanRow(Rasterizer* r, int32_t y, bool* inOrder) {
  if constexpr (kAntiAlias) {
    if (!StartCoverageRow(r)) return false;
  } else {
    RasterBeginRow(r, y);
  }
  int32_t next = y + 1;
  int32_t lastX = INT32_MIN;
  bool ordered = true;
  ActiveEdge* edge = r->activeEdges;
  while (edge != nullptr) {
    ActiveEdge* following = edge->next;
    Cross<kAntiAlias>(r, edge);
    if (edge->yEnd > next) {
      StepEdge<!kAntiAlias>(edge, next);
      ordered &= edge->x >= lastX;
      lastX = edge->x;
    } else {
      DropActiveEdge(r, edge);
    }
    edge = following;
  }
  *inOrder = ordered;
  return true;
}

bool ScanRowOf(Rasterizer* r, int32_t y, bool* inOrder) {
  return r->antiAlias ? ScanRow<true>(r, y, inOrder) : ScanRow<false>(r, y, inOrder);
}

// After a pass every fill is outside again. Closed outlines leave every fill when their row
// ends, so this only acts after open outlines or lost edges; it keeps their state from leaking
// into later passes (where a fill still marked as listed would never be listed again) and
// leaves no reference to fills that may not outlive the pass.
void LeaveAllFills(Rasterizer* r) {
  RasterFill* fill = r->activeFills;
  while (fill != nullptr) {
    FillCrossing& crossing = Crossing(r, fill);
    RasterFill* next = crossing.activeLink;
    crossing.insideCount = 0;
    crossing.onList = false;
    crossing.activeLink = nullptr;
    fill = next;
  }
  r->activeFills = nullptr;
  r->topFill = nullptr;
  r->runStart = 0;
}

// Runs left by an unfinished pixel row (none after a complete pass).
void ReleaseRuns(Rasterizer* r) {
  CoverageRun* run = r->runs;
  while (run != nullptr) {
    CoverageRun* next = run->next;
    r->runPool.Release(run);
    run = next;
  }
  r->runs = nullptr;
  r->runCursor = nullptr;
  r->coverageMode = kCoverageList;
  r->subRowCount = 0;
}

// ---- Clip ----

// A pixel coordinate (0 .. surface size) in raster units; beyond 32 bits it saturates, which
// only a surface wider than 2^29 pixels could reach.
int32_t ToRasterUnits(int32_t v, int32_t scale) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{v} * scale, INT32_MAX));
}

bool GrowRowTable(Rasterizer* r) {
  std::free(r->rowTable);
  r->rowTable = nullptr;
  r->rowCapacity = 0;
  size_t count = static_cast<size_t>(r->rows);
  if (count > SIZE_MAX / sizeof(RasterEdge*)) return false;
  r->rowTable = static_cast<RasterEdge**>(std::malloc(count * sizeof(RasterEdge*)));
  if (r->rowTable == nullptr) return false;
  r->rowCapacity = r->rows;
  return true;
}

bool HasRowTable(const Rasterizer& r) { return r.rows > 0 && r.rowCapacity >= r.rows; }

const RenderSurface& NoSurface() {
  static const RenderSurface none;
  return none;
}

}  // namespace

// ---- Set-up and stepping ----

void RasterSetUpEdge(ActiveEdge* a, const RasterEdge& edge, int32_t y, bool exact) {
  a->yEnd = edge.y1;
  a->fill0 = edge.fill0;
  a->fill1 = edge.fill1;
  a->direction = edge.direction;
  a->straight = edge.straight;
  a->exact = exact ? 1 : 0;
  a->rule = edge.rule;
  a->stepsLeft = 0;
  a->dY = a->ddX = a->ddY = a->Y = 0;
  if (edge.straight) {
    SetUpLine(a, edge, y);
  } else {
    SetUpCurve(a, edge, y);
  }
}

void RasterStepEdge(ActiveEdge* a, int32_t t) {
  if (a->exact) {
    StepEdge<true>(a, t);
  } else {
    StepEdge<false>(a, t);
  }
}

void RasterPaintSpan(Rasterizer* r, RasterFill* fill, int32_t a, int32_t b) {
  if (r->antiAlias) {
    PaintSpan<true>(r, fill, a, b);
  } else {
    PaintSpan<false>(r, fill, a, b);
  }
}

void RasterDropActiveEdge(Rasterizer* r, ActiveEdge* edge) { DropActiveEdge(r, edge); }

// ---- Life cycle ----

void RasterInit(Rasterizer* r) {
  r->activeEdgePool.Init(sizeof(ActiveEdge), kActiveEdgesPerBlock);
  r->runPool.Init(sizeof(CoverageRun), kRunsPerBlock);
  r->rampPool.Init(sizeof(RgbColour) * kRampEntries, kRampsPerBlock);
  FillBuildSharedTables();  // once per process; later calls return at once

  r->antiAlias = false;
  r->smoothBitmaps = false;
  r->hasEdges = false;
  PixelOutputEndRun(&r->out);
  PixelOutputBegin(&r->out, NoSurface());
  r->out.backdrop = false;
  r->out.colourReduction = kReduceOrdered;
  r->surface = nullptr;
  RectSetUnset(&r->rasterClip);
  RectSetUnset(&r->pixelClip);
  r->rows = 0;
  r->y = 0;
  r->activeEdges = nullptr;
  r->slantedEdges = 0;
  r->activeFills = nullptr;
  r->topFill = nullptr;
  r->runStart = 0;
  r->rowTable = nullptr;
  r->rowCapacity = 0;
  r->runs = nullptr;
  r->runCursor = nullptr;
  r->recordRunList = false;
  r->coverageMode = kCoverageList;
  r->subRowCount = 0;
  r->subRow = nullptr;
  for (CoverageSubRow& s : r->subRows) s = CoverageSubRow{};
  r->rowRuns = nullptr;
  r->rowRunCount = 0;
  r->rowRunCapacity = 0;
  r->rowReplay = nullptr;
  r->keepSpans = false;
}

void RasterDestroy(Rasterizer* r) {
  PixelOutputEndRun(&r->out);
  std::free(r->rowTable);
  r->rowTable = nullptr;
  r->rowCapacity = 0;
  std::free(r->sortScratch);
  r->sortScratch = nullptr;
  r->sortScratchCapacity = 0;
  FreeRowReplay(r);
  FreeCoverageRows(r);
  r->activeEdges = nullptr;
  r->runs = nullptr;
  r->runCursor = nullptr;
  r->activeEdgePool.Destroy();
  r->runPool.Destroy();
  r->rampPool.Destroy();
}

// ---- A pass ----

void RasterBegin(Rasterizer* r, const RenderSurface* surface, const SRect* clip, bool antiAlias) {
  r->antiAlias = antiAlias;
  r->surface = surface;
  PixelOutputBegin(&r->out, surface != nullptr ? *surface : NoSurface());
  SRect pixels;
  if (surface == nullptr) {
    RectSetUnset(&pixels);
  } else {
    RectFromCorners(0, 0, surface->width, surface->height, &pixels);
    if (clip != nullptr) RectIntersect(pixels, *clip, &pixels);
  }
  r->pixelClip = pixels;
  if (RectIsUnset(pixels)) {
    RectSetUnset(&r->rasterClip);
    r->rows = 0;
    return;
  }
  int32_t scale = antiAlias ? kSubRows : 1;
  r->rasterClip = SRect{ToRasterUnits(pixels.xmin, scale), ToRasterUnits(pixels.xmax, scale),
                        ToRasterUnits(pixels.ymin, scale), ToRasterUnits(pixels.ymax, scale)};
  int64_t rows = int64_t{r->rasterClip.ymax} - r->rasterClip.ymin + 1;
  r->rows = static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX));
}

void RasterReset(Rasterizer* r) {
  if (r->rows > 0) {
    if (r->rowCapacity < r->rows) GrowRowTable(r);
    if (HasRowTable(*r)) std::fill_n(r->rowTable, r->rows, nullptr);
  }
  ReleaseActiveEdges(r);
  r->activeFills = nullptr;
  r->topFill = nullptr;
  r->runStart = 0;
  r->hasEdges = false;
}

void RasterAddEdges(Rasterizer* r, RasterEdge* list) {
  r->hasEdges = true;
  if (!HasRowTable(*r)) return;
  const SRect& clip = r->rasterClip;
  for (RasterEdge* edge = list; edge != nullptr; edge = edge->next) {
    // An edge without height crosses no row (edge preparation never makes one; set-up would
    // divide by its height).
    if (edge->y1 <= edge->y0) continue;
    if (edge->y0 > clip.ymax || edge->y1 <= clip.ymin) continue;
    int32_t row = std::max(edge->y0 - clip.ymin, 0);
    edge->rowLink = r->rowTable[row];
    r->rowTable[row] = edge;
  }
}

void RasterRun(Rasterizer* r) {
  // The surface is memory of our own: there is no drawing by others to wait for.
  if (HasRowTable(*r)) {
    if (r->rowReplay == nullptr) r->rowReplay = new (std::nothrow) RowReplay;
    int32_t searched = r->rasterClip.ymin;  // see VerticalBandEnd
    bool inOrder = true;                    // the active list is sorted by x
    int32_t y = r->rasterClip.ymin;
    while (y < r->rasterClip.ymax) {
      r->y = y;
      // A sorted list that stayed in order while it was stepped, with nothing added out of
      // place, is sorted.
      if (ActivateRow(r, y) || !inOrder) SortActiveEdges(r);
      inOrder = true;
      int32_t bandEnd = r->rowReplay != nullptr ? VerticalBandEnd(r, y, &searched) : y + 1;
      if (bandEnd > y + 1) {
        RowReplay* replay = r->rowReplay;
        replay->spanCount = 0;
        replay->overflow = false;
        r->keepSpans = true;
        bool crossed = ScanRowOf(r, y, &inOrder);
        r->keepSpans = false;
        if (crossed) {
          y = RepeatBand(r, y, bandEnd);  // vertical edges: still in order
          continue;
        }
      } else {
        ScanRowOf(r, y, &inOrder);
      }
      if (r->antiAlias && (y & (kSubRows - 1)) == kSubRows - 1) ResolveRow(r, y / kSubRows);
      ++y;
    }
  }
  ReleaseActiveEdges(r);
  ReleaseRuns(r);
  LeaveAllFills(r);
  PixelOutputEndRun(&r->out);
}

void RasterRunBand(Rasterizer* band, const Rasterizer& pass) {
  RasterEdge** ownTable = band->rowTable;
  const int32_t ownCapacity = band->rowCapacity;
  ReleaseActiveEdges(band);
  band->activeFills = nullptr;
  band->topFill = nullptr;
  band->runStart = 0;
  band->hasEdges = pass.hasEdges;
  // The pass's buckets serve the band's rows: the band's table is the part of the pass's table
  // from its first row (its last entry, one row below the band, is never scanned).
  const SRect& bandClip = band->rasterClip;
  const bool inside = band->rows > 0 && HasRowTable(pass) && !RectIsUnset(bandClip) &&
                      bandClip.ymin >= pass.rasterClip.ymin && bandClip.ymax <= pass.rasterClip.ymax;
  band->rowTable = inside ? pass.rowTable + (bandClip.ymin - pass.rasterClip.ymin) : nullptr;
  band->rowCapacity = inside ? band->rows : 0;
  if (inside) {
    // Edges that began above the band and reach into it join at its first row, set up there
    // exactly as the whole pass steps them to it (RasterSetUpEdge), then sorted by x.
    ActiveEdge* last = nullptr;
    for (int32_t row = 0; row < bandClip.ymin - pass.rasterClip.ymin; ++row) {
      for (RasterEdge* edge = pass.rowTable[row]; edge != nullptr; edge = edge->rowLink) {
        if (edge->y1 <= bandClip.ymin) continue;
        ActiveEdge* a = band->activeEdgePool.AllocateAs<ActiveEdge>();
        if (a == nullptr) break;
        RasterSetUpEdge(a, *edge, bandClip.ymin, !band->antiAlias);
        if (!IsVerticalLine(*a)) ++band->slantedEdges;
        InsertNear(band, a, last);
        last = a;
      }
    }
    SortActiveEdges(band);
  }
  RasterRun(band);
  band->rowTable = ownTable;
  band->rowCapacity = ownCapacity;
}

void RasterFlush(Rasterizer* r) {
  if (!r->hasEdges) return;
  RasterRun(r);
  RasterReset(r);
  r->out.backdrop = true;
}

void RasterBeginRow(Rasterizer* r, int32_t py) { PixelOutputBeginRow(&r->out, py); }

}  // namespace glim
