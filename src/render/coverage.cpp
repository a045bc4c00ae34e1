#include "render/coverage.h"

#include <algorithm>
#include <cstdlib>

#include "render/fill.h"
#include "render/grow_array.h"
#include "render/rasterizer.h"

namespace glim {
namespace {

constexpr int32_t kColumns = kSubRows;      // quarter-pixel columns per pixel
constexpr int32_t kColumnShift = 2;         // raster unit x >> 2 is its pixel, x & 3 its column
constexpr int32_t kMaxRunFills = kSubRows;  // one fill per sub-row
static_assert(kColumns == 1 << kColumnShift);
constexpr int32_t kNoPixel = -32000;

// ---- Recording ----
//
// The runs partition the clip: run->next->x0 == run->x1 for every run but the last. Splits
// only cut a run strictly inside, so the partition holds for the whole life of a list.

// The part of `run` from x on becomes `right`, a copy of every field, linked after it.
void CutRun(CoverageRun* run, CoverageRun* right, int32_t x) {
  *right = *run;
  right->x0 = x;
  run->x1 = x;
  run->next = right;
}

// The part of `run` from x on becomes a new run after it; null when the pool is exhausted (run
// is then left whole).
CoverageRun* SplitRun(Rasterizer* r, CoverageRun* run, int32_t x) {
  CoverageRun* right = r->runPool.AllocateAs<CoverageRun>();
  if (right != nullptr) CutRun(run, right, x);
  return right;
}

// `nonSolid` is fill->kind != kFillSolid, worked out once per span. The flags are updated
// without branches: uniform stays set while the fill equals fills[0] (true for the first fill
// recorded), nonSolid becomes set with the first bitmap or gradient fill.
void RecordFill(CoverageRun* run, RasterFill* fill, bool nonSolid) {
  int32_t n = run->count;
  // Spans of a sub-row never overlap, so a run takes at most one fill per sub-row.
  if (n >= kMaxRunFills) return;
  run->fills[n] = fill;
  run->count = n + 1;
  run->uniform = run->uniform & (run->fills[0] == fill);
  run->nonSolid = run->nonSolid | nonSolid;
}

// RecordSpan, every case.
[[gnu::noinline]] void RecordSpanFrom(Rasterizer* r, int32_t a, int32_t b, RasterFill* fill) {
  CoverageRun* run = r->runCursor;
  // An empty span records nothing (and must not split a run or move the cursor on).
  if (a >= b || run == nullptr || run->x0 >= b) return;
  while (run->x1 <= a) {
    run = run->next;
    if (run == nullptr) {
      r->runCursor = nullptr;
      return;
    }
  }
  if (run->x0 < a) {
    run = SplitRun(r, run, a);
    if (run == nullptr) {
      r->runCursor = nullptr;
      return;
    }
  }
  // Now run->x0 == a < b. Each run up to b takes the fill; by the partition the run after one
  // ending at x1 starts at x1, so x1 == b ends the span without looking at the next run.
  const bool nonSolid = fill->kind != kFillSolid;
  for (;;) {
    const int32_t x1 = run->x1;
    if (x1 > b) {
      CoverageRun* right = SplitRun(r, run, b);
      RecordFill(run, fill, nonSolid);  // without a split the whole run takes the fill
      r->runCursor = right;
      return;
    }
    RecordFill(run, fill, nonSolid);
    run = run->next;
    if (x1 == b || run == nullptr) break;
  }
  r->runCursor = run;
}

// RecordSpan in the run list. Spans of a sub-row arrive left to right and, where fills cover the
// whole row, touch: a span then starts where the cursor run starts, and ends where a run ends
// (the span boundaries of an earlier sub-row were the same) or inside one (which is split). That
// case is taken without calls, so it needs no saved registers; a span that starts elsewhere, an
// empty one and a split that needs more than the pool's current block go to RecordSpanFrom,
// which does exactly what this does, from the cursor on.
void RecordSpanInList(Rasterizer* r, int32_t a, int32_t b, RasterFill* fill) {
  CoverageRun* run = r->runCursor;
  if (run == nullptr || run->x0 != a || a >= b) return RecordSpanFrom(r, a, b, fill);
  const bool nonSolid = fill->kind != kFillSolid;
  int32_t x1 = run->x1;
  while (x1 < b) {  // runs inside the span; the next one starts at x1 (the partition)
    RecordFill(run, fill, nonSolid);
    run = run->next;
    if (run == nullptr) {
      r->runCursor = nullptr;
      return;
    }
    x1 = run->x1;
  }
  if (x1 == b) {
    RecordFill(run, fill, nonSolid);
    r->runCursor = run->next;
    return;
  }
  auto* right = static_cast<CoverageRun*>(r->runPool.AllocateFromCurrent());
  if (right == nullptr) {
    // The run ending past b starts this span's rest: the general path from there.
    r->runCursor = run;
    return RecordSpanFrom(r, run->x0, b, fill);
  }
  CutRun(run, right, b);
  RecordFill(run, fill, nonSolid);
  r->runCursor = right;
}


// ---- Deferred recording ----
//
// A sub-row's spans, clipped to [end, xmax) (end: the end of its last span inside the clip, at
// first the clip's xmin), become points: span [a, b) of fill f overwrites the fill of the point
// at a when the last point is there (the end of the span before), or adds (a, f); then adds
// (b, none). This clipping is what the list does: its cursor run starts at end, a span that
// starts left of it records from end on, and one that starts at or after xmax runs the cursor
// off the list (nothing more is recorded in the sub-row), as end = xmax does here.
//
// The list a pixel row's sub-rows make when every split finds a run is a function of their
// spans alone: its boundaries are xmin, xmax and every boundary of every clipped span (a split
// happens exactly where no boundary is yet), and each run has, in sub-row order, the fill of
// the span of each sub-row that covers it. The merge of the points gives it; the list would
// have taken one run per run of it from the pool, which ResolveRow asks for (Reserve) before a
// pixel is written. When the pool cannot give them, or a point array cannot grow, the spans are
// replayed through the list recording, which then gives exactly the list of the old way.

constexpr int32_t kMinPoints = 64;
constexpr uintptr_t kNonSolidBit = 1;
static_assert(alignof(RasterFill) > kNonSolidBit);

uintptr_t FillBits(RasterFill* fill) {
  return reinterpret_cast<uintptr_t>(fill) | (fill->kind != kFillSolid ? kNonSolidBit : 0);
}
RasterFill* FillOf(uintptr_t bits) { return reinterpret_cast<RasterFill*>(bits & ~kNonSolidBit); }

// Begins the next sub-row's points; false for a fifth sub-row or without room.
bool StartSubRow(Rasterizer* r) {
  if (r->subRowCount == kSubRows) return false;
  CoverageSubRow* s = &r->subRows[r->subRowCount];
  if (!GrowArray(&s->points, &s->capacity, kMinPoints, kMinPoints)) return false;
  const int32_t xmin = r->rasterClip.xmin;
  s->points[0] = CoveragePoint{xmin, 0};
  s->count = 1;
  s->end = xmin;
  r->subRow = s;
  ++r->subRowCount;
  return true;
}

// Records the spans of the points through the list, sub-row by sub-row (the head run is
// there: the first sub-row took it); the pixel row goes on in the list.
void ReplayIntoList(Rasterizer* r) {
  r->coverageMode = kCoverageList;
  for (int32_t i = 0; i < r->subRowCount; ++i) {
    const CoverageSubRow& s = r->subRows[i];
    r->runCursor = r->runs;
    for (int32_t k = 0; k + 1 < s.count; ++k) {
      if (s.points[k].fillBits != 0) {
        RecordSpanInList(r, s.points[k].x, s.points[k + 1].x, FillOf(s.points[k].fillBits));
      }
    }
  }
  r->subRowCount = 0;
}

// RecordSpan with nothing to add inside the clip, or without room for two points and the end
// marker.
[[gnu::noinline]] void AppendSpanSlow(Rasterizer* r, int32_t a, int32_t b, RasterFill* fill) {
  CoverageSubRow* s = r->subRow;
  const int32_t x0 = std::max(a, s->end);
  const int32_t x1 = std::min(b, r->rasterClip.xmax);
  if (x0 >= x1) {
    // A span reaching past end that leaves nothing inside starts at or after xmax (or end is
    // there already): the list's cursor runs off its end.
    if (a < b && s->end < b) s->end = r->rasterClip.xmax;
    return;
  }
  if (!GrowArray(&s->points, &s->capacity, s->count + 3, kMinPoints)) {
    ReplayIntoList(r);
    RecordSpanInList(r, a, b, fill);
    return;
  }
  RecordSpan(r, a, b, fill);
}

// The runs the list of the pixel row would hold, into rowRuns (one per run, empty ones too);
// false without room. Each sub-row's points end with an end marker at xmax; sub-rows not
// started are the marker alone. At each boundary x0 the sub-rows with a point there take its
// fill, and the run goes on to the nearest next point. Points lie inside the clip and increase
// in x, so there are at most 1 + (all points) runs.
bool MergeSubRows(Rasterizer* r) {
  const int32_t xmax = r->rasterClip.xmax;
  const CoveragePoint noPoints{xmax, 0};
  int64_t points = 1;
  const CoveragePoint* next[kSubRows];
  for (int32_t i = 0; i < kSubRows; ++i) {
    if (i < r->subRowCount) {
      CoverageSubRow& s = r->subRows[i];
      s.points[s.count] = CoveragePoint{xmax, 0};  // capacity keeps its slot
      points += s.count;
      next[i] = s.points;
    } else {
      next[i] = &noPoints;
    }
  }
  if (!GrowArray(&r->rowRuns, &r->rowRunCapacity, points, 1)) return false;
  const CoveragePoint *p0 = next[0], *p1 = next[1], *p2 = next[2], *p3 = next[3];
  uintptr_t f0 = 0, f1 = 0, f2 = 0, f3 = 0;  // fill bits of each sub-row at x0
  // Sub-row i takes the point at x0, if it has one; masks rather than branches (which of the
  // four have a point at a boundary is not predictable).
  auto take = [](const CoveragePoint*& p, uintptr_t& f, int32_t x0) {
    const uintptr_t at = p->x == x0;
    const uintptr_t mask = 0 - at;
    f = (p->fillBits & mask) | (f & ~mask);
    p += at;
  };
  int32_t x0 = r->rasterClip.xmin;
  CoverageRun* run = r->rowRuns;
  for (;;) {
    take(p0, f0, x0);
    take(p1, f1, x0);
    take(p2, f2, x0);
    take(p3, f3, x0);
    const int32_t x1 = std::min(std::min(p0->x, p1->x), std::min(p2->x, p3->x));
    run->x0 = x0;
    run->x1 = x1;
    // The fills in sub-row order, gaps left out: each is written at the count so far.
    RasterFill* const g0 = FillOf(f0);
    RasterFill* const g1 = FillOf(f1);
    RasterFill* const g2 = FillOf(f2);
    RasterFill* const g3 = FillOf(f3);
    int32_t n = 0;
    run->fills[n] = g0;
    n += f0 != 0;
    run->fills[n] = g1;
    n += f1 != 0;
    run->fills[n] = g2;
    n += f2 != 0;
    run->fills[n] = g3;
    n += f3 != 0;
    run->count = n;
    const RasterFill* first = run->fills[0];  // null when n == 0
    run->uniform = ((f0 == 0) | (g0 == first)) & ((f1 == 0) | (g1 == first)) &
                   ((f2 == 0) | (g2 == first)) & ((f3 == 0) | (g3 == first));
    run->nonSolid = ((f0 | f1 | f2 | f3) & kNonSolidBit) != 0;
    ++run;
    if (x1 >= xmax) break;
    x0 = x1;
  }
  r->rowRunCount = static_cast<int32_t>(run - r->rowRuns);
  return true;
}

// Ends deferred recording of the pixel row: merged, with the runs reserved, or replayed into
// the list.
void SettleDeferred(Rasterizer* r) {
  if (MergeSubRows(r) && r->runPool.Reserve(r->rowRunCount - 1)) {  // the head is held
    r->coverageMode = kCoverageMerged;
  } else {
    ReplayIntoList(r);
  }
}

// ---- Colours of runs ----

void AddColour(ColourSum* sum, int32_t red, int32_t green, int32_t blue) {
  sum->red += red;
  sum->green += green;
  sum->blue += blue;
}

ColourSum Scaled(const ColourSum& c, int32_t k) { return {c.red * k, c.green * k, c.blue * k}; }

// RunColour of a run without bitmap or gradient fills: the same at every pixel.
ColourSum SolidRunColour(const CoverageRun& run) {
  ColourSum sum;
  if (run.uniform) {
    if (run.count > 0) {
      const RasterFill* fill = run.fills[0];
      sum = {fill->red * run.count, fill->green * run.count, fill->blue * run.count};
    }
  } else {
    for (int32_t i = 0; i < run.count; ++i) {
      AddColour(&sum, run.fills[i]->red, run.fills[i]->green, run.fills[i]->blue);
    }
  }
  return sum;
}

// RunColour of a run with a bitmap or gradient fill: one sample per recorded fill, a fill
// recorded twice in a row sampled once.
ColourSum SampledRunColour(const CoverageRun& run, int32_t px, int32_t py) {
  ColourSum sum;
  const RasterFill* previous = nullptr;
  RgbColour sample;
  for (int32_t i = 0; i < run.count; ++i) {
    const RasterFill* fill = run.fills[i];
    if (fill->kind == kFillSolid) {
      AddColour(&sum, fill->red, fill->green, fill->blue);
    } else {
      if (fill != previous) sample = FillSampleAt(*fill, px, py);
      AddColour(&sum, sample.red, sample.green, sample.blue);
    }
    previous = fill;
  }
  return sum;
}

ColourSum RunColourAt(const CoverageRun& run, int32_t px, int32_t py) {
  return run.nonSolid ? SampledRunColour(run, px, py) : SolidRunColour(run);
}

// ---- Resolving ----

// How pixels are blended: BlendPixel through the format tables, or the 32-bit path chosen once
// per row (same pixels; see BlendPixel32).
struct BlendAnyFormat {
  PixelOutput* out;
  void operator()(int32_t x, const ColourSum& sum, int32_t cover) const {
    BlendPixel(out, x, sum, cover);
  }
};
struct BlendRgb32 {
  Blend32Row row;
  void operator()(int32_t x, const ColourSum& sum, int32_t cover) const {
    BlendPixel32(row, x, sum, cover);
  }
};

// Resolves the runs of one pixel row in x order. Samples of a pixel cut by run boundaries are
// collected before the pixel is written once: cover_ counts samples (recorded fills times
// quarter columns), at most 4 x 4 = 16, and sum_ holds their colours (at most 16 * 255 per
// channel).
template <typename Blend>
class RowResolver {
 public:
  RowResolver(Rasterizer* r, int32_t py, Blend blend) : r_(r), py_(py), blend_(blend) {}

  // Takes the runs of a pixel row in x order; runs with no fill may be left out. A run covered
  // by one fill in all four sub-rows is held and takes the full runs of the same fill that
  // start at its end, so an interior is painted in one call (a full run split where no pixel
  // boundary is would otherwise blend a pixel its painter paints whole); any other run first
  // resolves the held one.
  void Feed(const CoverageRun& run) {
    if (run.count == kMaxRunFills && run.uniform) {
      if (holding_ && run.fills[0] == held_.fills[0] && run.x0 == held_.x1) {
        held_.x1 = run.x1;
        return;
      }
      ResolveHeld();
      held_ = run;
      holding_ = true;
      return;
    }
    ResolveHeld();
    if (run.count > 0) ResolvePartial(run);
  }

  // After the last run.
  void Finish() {
    ResolveHeld();
    Flush();
  }

  // Resolves and releases every run of the list starting at `run`.
  void ResolveList(CoverageRun* run) {
    BlockPool& pool = r_->runPool;
    while (run != nullptr) {
      Feed(*run);
      CoverageRun* next = run->next;
      pool.Release(run);
      run = next;
    }
    Finish();
  }

  void ResolveArray(const CoverageRun* runs, int32_t count) {
    for (int32_t i = 0; i < count; ++i) Feed(runs[i]);
    Finish();
  }

 private:
  void ResolveHeld() {
    if (!holding_) return;
    holding_ = false;
    ResolveFull(held_);
  }

  // One fill in every sub-row: whole pixels are painted by its painter exactly as without
  // anti-aliasing; the partial pixels at the ends take 4 samples per quarter column.
  void ResolveFull(const CoverageRun& run) {
    RasterFill* fill = run.fills[0];
    auto paint = [this, fill](int32_t px0, int32_t px1) {
      if (fill->painter != nullptr) fill->painter(r_, px0, px1, fill);
    };
    if (!run.nonSolid) {
      const ColourSum c{fill->red * kMaxRunFills, fill->green * kMaxRunFills,
                        fill->blue * kMaxRunFills};
      Cover(run, [c](int32_t) { return c; }, paint);
    } else {
      Cover(run, [this, &run](int32_t px) { return SampledRunColour(run, px, py_); }, paint);
    }
  }

  // Fills in fewer than four sub-rows or different fills: every pixel is averaged from its
  // samples, count per quarter column, and blended.
  void ResolvePartial(const CoverageRun& run) {
    const int32_t wholeCover = kSubRows * run.count;  // samples per column
    if (!run.nonSolid) {
      const ColourSum c = SolidRunColour(run);
      const ColourSum whole = Scaled(c, kColumns);
      Cover(run, [c](int32_t) { return c; },
            [this, &whole, wholeCover](int32_t px0, int32_t px1) {
              for (int32_t x = px0; x < px1; ++x) blend_(x, whole, wholeCover);
            });
    } else {
      auto colourAt = [this, &run](int32_t px) { return SampledRunColour(run, px, py_); };
      Cover(run, colourAt, [this, &colourAt, wholeCover](int32_t px0, int32_t px1) {
        for (int32_t x = px0; x < px1; ++x) blend_(x, Scaled(colourAt(x), kColumns), wholeCover);
      });
    }
  }

  // Raster units x0 <= x < x1 of the run are pixels px0 (from column f0) to px1 (to column
  // f1); x0 >= 0, as the run lies inside the raster clip, so the shifts are the divisions.
  // The partial pixels at the ends go to the accumulator with colourAt(pixel), a sum of count
  // samples per quarter column; whole(px0, px1) writes the whole pixels between, if any.
  template <typename ColourAt, typename Whole>
  void Cover(const CoverageRun& run, ColourAt colourAt, Whole whole) {
    const int32_t n = run.count;
    int32_t px0 = run.x0 >> kColumnShift, f0 = run.x0 & (kColumns - 1);
    const int32_t px1 = run.x1 >> kColumnShift, f1 = run.x1 & (kColumns - 1);
    if (px1 == px0) {
      Add(px0, colourAt(px0), n, f1 - f0);
      return;
    }
    if (f0 > 0) {
      Add(px0, colourAt(px0), n, kColumns - f0);
      ++px0;
    }
    if (px0 < px1) whole(px0, px1);
    if (f1 > 0) Add(px1, colourAt(px1), n, f1);
  }

  void Flush() {
    if (cover_ > 0) blend_(pixel_, sum_, cover_);
  }

  // Adds `colour`, a sum of `samples` samples, over `columns` quarter columns of pixel p.
  void Add(int32_t p, const ColourSum& colour, int32_t samples, int32_t columns) {
    if (p != pixel_) {
      Flush();
      sum_ = ColourSum{};
      cover_ = 0;
      pixel_ = p;
    }
    AddColour(&sum_, colour.red * columns, colour.green * columns, colour.blue * columns);
    cover_ += samples * columns;
  }

  Rasterizer* r_;
  int32_t py_;
  Blend blend_;
  CoverageRun held_;
  bool holding_ = false;
  ColourSum sum_;
  int32_t cover_ = 0;
  int32_t pixel_ = kNoPixel;
};

// Resolves pixel row py from `runs`, or from the list starting at `list` when runs is null.
void Resolve(Rasterizer* r, int32_t py, const CoverageRun* runs, int32_t count,
             CoverageRun* list) {
  RasterBeginRow(r, py);
  if (Blends32(r->out)) {
    RowResolver<BlendRgb32> resolver(r, py, BlendRgb32{Blend32RowOf(r->out)});
    if (runs != nullptr) {
      resolver.ResolveArray(runs, count);
    } else {
      resolver.ResolveList(list);
    }
  } else {
    RowResolver<BlendAnyFormat> resolver(r, py, BlendAnyFormat{&r->out});
    if (runs != nullptr) {
      resolver.ResolveArray(runs, count);
    } else {
      resolver.ResolveList(list);
    }
  }
}

}  // namespace

bool StartCoverageRow(Rasterizer* r) {
  if (r->runs == nullptr) {
    CoverageRun* run = r->runPool.AllocateAs<CoverageRun>();
    if (run == nullptr) return false;
    *run = CoverageRun{};
    run->x0 = r->rasterClip.xmin;
    run->x1 = r->rasterClip.xmax;
    run->uniform = true;
    r->runs = run;
    r->coverageMode = r->recordRunList ? kCoverageList : kCoverageDeferred;
    r->subRowCount = 0;
  }
  if (r->coverageMode == kCoverageDeferred && !StartSubRow(r)) ReplayIntoList(r);
  r->runCursor = r->runs;
  return true;
}

// Deferred: two stores and no calls in the common case (the span has a part inside the clip
// and there is room).
void RecordSpan(Rasterizer* r, int32_t a, int32_t b, RasterFill* fill) {
  if (r->coverageMode != kCoverageDeferred) return RecordSpanInList(r, a, b, fill);
  CoverageSubRow* s = r->subRow;
  const int32_t x0 = std::max(a, s->end);
  const int32_t x1 = std::min(b, r->rasterClip.xmax);
  if (x0 >= x1 || s->count + 2 >= s->capacity) return AppendSpanSlow(r, a, b, fill);
  CoveragePoint* points = s->points;
  const int32_t k = s->count - (points[s->count - 1].x == x0);  // x0 == end: overwrite
  points[k] = CoveragePoint{x0, FillBits(fill)};
  points[k + 1] = CoveragePoint{x1, 0};
  s->count = k + 2;
  s->end = x1;
}

const CoverageRun* SettleCoverageRow(Rasterizer* r, int32_t* count) {
  if (r->coverageMode == kCoverageDeferred) SettleDeferred(r);
  if (r->coverageMode == kCoverageMerged) {
    *count = r->rowRunCount;
    return r->rowRuns;
  }
  *count = 0;
  return nullptr;
}

void ResolveRow(Rasterizer* r, int32_t py) {
  int32_t count = 0;
  const CoverageRun* runs = r->runs != nullptr ? SettleCoverageRow(r, &count) : nullptr;
  CoverageRun* list = r->runs;
  if (runs != nullptr) {
    r->runPool.Release(list);  // the head, all the merged row held
    list = nullptr;
  }
  r->runs = nullptr;  // the next sub-row starts a new list
  r->runCursor = nullptr;
  r->coverageMode = kCoverageList;
  r->subRowCount = 0;
  Resolve(r, py, runs, count, list);
}

void ResolveCoverageRuns(Rasterizer* r, int32_t py, const CoverageRun* runs, int32_t count) {
  Resolve(r, py, runs, count, nullptr);
}

void FreeCoverageRows(Rasterizer* r) {
  for (CoverageSubRow& s : r->subRows) {
    std::free(s.points);
    s = CoverageSubRow{};
  }
  std::free(r->rowRuns);
  r->rowRuns = nullptr;
  r->rowRunCount = 0;
  r->rowRunCapacity = 0;
  r->subRowCount = 0;
  r->subRow = nullptr;
  r->coverageMode = kCoverageList;
}

ColourSum RunColour(const CoverageRun& run, int32_t px, int32_t py) {
  return RunColourAt(run, px, py);
}

}  // namespace glim
