#include "render/coverage.h"

#include "render/fill.h"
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

  // Resolves and releases every run of the list starting at `run`.
  void ResolveList(CoverageRun* run) {
    BlockPool& pool = r_->runPool;
    while (run != nullptr) {
      const int32_t n = run->count;
      if (n == kMaxRunFills && run->uniform) {
        AbsorbFollowing(run);
        ResolveFull(*run);
      } else if (n > 0) {
        ResolvePartial(*run);
      }
      CoverageRun* next = run->next;
      pool.Release(run);
      run = next;
    }
    Flush();
  }

 private:
  // Full runs of the same fill that follow the full `run` join it, so an interior is painted
  // in one call.
  void AbsorbFollowing(CoverageRun* run) {
    const RasterFill* fill = run->fills[0];
    CoverageRun* next = run->next;
    while (next != nullptr && next->count == kMaxRunFills && next->uniform &&
           next->fills[0] == fill) {
      run->x1 = next->x1;
      CoverageRun* after = next->next;
      r_->runPool.Release(next);
      next = after;
    }
    run->next = next;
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
  ColourSum sum_;
  int32_t cover_ = 0;
  int32_t pixel_ = kNoPixel;
};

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
  }
  r->runCursor = r->runs;
  return true;
}

// Spans of a sub-row arrive left to right and, where fills cover the whole row, touch: a span
// then starts where the cursor run starts, and ends where a run ends (the span boundaries of an
// earlier sub-row were the same) or inside one (which is split). RecordSpan takes that case
// without calls, so it needs no saved registers; a span that starts elsewhere, an empty one and
// a split that needs more than the pool's current block go to RecordSpanFrom, which does
// exactly what this does, from the cursor on.
void RecordSpan(Rasterizer* r, int32_t a, int32_t b, RasterFill* fill) {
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

void ResolveRow(Rasterizer* r, int32_t py) {
  RasterBeginRow(r, py);
  CoverageRun* run = r->runs;
  r->runs = nullptr;  // the next sub-row starts a new list
  r->runCursor = nullptr;
  if (Blends32(r->out)) {
    RowResolver<BlendRgb32>(r, py, BlendRgb32{Blend32RowOf(r->out)}).ResolveList(run);
  } else {
    RowResolver<BlendAnyFormat>(r, py, BlendAnyFormat{&r->out}).ResolveList(run);
  }
}

ColourSum RunColour(const CoverageRun& run, int32_t px, int32_t py) {
  return RunColourAt(run, px, py);
}

}  // namespace glim
