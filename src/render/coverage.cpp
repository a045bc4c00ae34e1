#include "render/coverage.h"

#include "render/fill.h"
#include "render/rasterizer.h"

namespace glim {
namespace {

constexpr int32_t kColumns = 4;        // quarter-pixel columns per pixel
constexpr int32_t kColumnShift = 2;    // raster unit x >> 2 is its pixel, x & 3 its column
constexpr int32_t kSubRowsPerRow = 4;  // samples per column of a pixel
constexpr int32_t kMaxRunFills = 4;    // one fill per sub-row
constexpr int32_t kNoPixel = -32000;

// ---- Recording ----
//
// The runs partition the clip: run->next->x0 == run->x1 for every run but the last. Splits
// only cut a run strictly inside, so the partition holds for the whole life of a list.

// The part of `run` from x on becomes a new run after it, a copy of every field; null when the
// pool is exhausted (run is then left whole).
CoverageRun* SplitRun(Rasterizer* r, CoverageRun* run, int32_t x) {
  CoverageRun* right = r->runPool.AllocateAs<CoverageRun>();
  if (right == nullptr) return nullptr;
  *right = *run;
  right->x0 = x;
  run->x1 = x;
  run->next = right;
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

bool IsFull(const CoverageRun& run) { return run.uniform && run.count == kMaxRunFills; }

// Full runs of the same fill that follow `run` join it, so an interior is painted in one call.
void AbsorbFollowing(Rasterizer* r, CoverageRun* run) {
  CoverageRun* next = run->next;
  while (next != nullptr && IsFull(*next) && next->fills[0] == run->fills[0]) {
    run->x1 = next->x1;
    CoverageRun* after = next->next;
    r->runPool.Release(next);
    next = after;
  }
  run->next = next;
}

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

  // A run with count > 0 (a full run has absorbed its followers). Raster units x0 <= x < x1
  // are pixels px0 (from column f0) to px1 (to column f1); x0 >= 0, as the run lies inside the
  // raster clip, so the shifts are the divisions.
  void Resolve(const CoverageRun& run) {
    const int32_t n = run.count;
    int32_t px0 = run.x0 >> kColumnShift, f0 = run.x0 & (kColumns - 1);
    const int32_t px1 = run.x1 >> kColumnShift, f1 = run.x1 & (kColumns - 1);
    if (px1 == px0) {
      Add(px0, RunColourAt(run, px0, py_), n, f1 - f0);
      return;
    }
    // The colour at px0 serves every pixel of a solid run; a sampled run is sampled per pixel.
    ColourSum c;
    const bool solid = !run.nonSolid;
    if (solid) c = SolidRunColour(run);
    if (f0 > 0) {
      Add(px0, solid ? c : SampledRunColour(run, px0, py_), n, kColumns - f0);
      ++px0;
    }
    if (IsFull(run)) {
      // One fill over whole pixels in every sub-row: painted exactly as without anti-aliasing.
      RasterFill* fill = run.fills[0];
      if (px0 < px1 && fill->painter != nullptr) fill->painter(r_, px0, px1, fill);
    } else {
      const int32_t wholeCover = kSubRowsPerRow * n;
      if (solid) {
        const ColourSum whole = Scaled(c, kColumns);
        for (int32_t x = px0; x < px1; ++x) blend_(x, whole, wholeCover);
      } else {
        for (int32_t x = px0; x < px1; ++x) {
          blend_(x, Scaled(SampledRunColour(run, x, py_), kColumns), wholeCover);
        }
      }
    }
    if (f1 > 0) Add(px1, solid ? c : SampledRunColour(run, px1, py_), n, f1);
  }

  void Finish() { Flush(); }

 private:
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

// Resolves and releases every run of the list starting at `run`.
template <typename Blend>
void ResolveRuns(Rasterizer* r, CoverageRun* run, int32_t py, Blend blend) {
  RowResolver<Blend> resolver(r, py, blend);
  while (run != nullptr) {
    if (run->count > 0) {
      if (IsFull(*run)) AbsorbFollowing(r, run);
      resolver.Resolve(*run);
    }
    CoverageRun* next = run->next;
    r->runPool.Release(run);
    run = next;
  }
  resolver.Finish();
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
  }
  r->runCursor = r->runs;
  return true;
}

void RecordSpan(Rasterizer* r, int32_t a, int32_t b, RasterFill* fill) {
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
  // Now run->x0 == a < b. Each run up to b takes the fill; the partition means the run after
  // one ending at x1 starts at x1, so x1 == b ends the span without looking at the next run.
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

void ResolveRow(Rasterizer* r, int32_t py) {
  RasterBeginRow(r, py);
  CoverageRun* run = r->runs;
  r->runs = nullptr;  // the next sub-row starts a new list
  r->runCursor = nullptr;
  if (Blends32(r->out)) {
    ResolveRuns(r, run, py, BlendRgb32{Blend32RowOf(r->out)});
  } else {
    ResolveRuns(r, run, py, BlendAnyFormat{&r->out});
  }
}

ColourSum RunColour(const CoverageRun& run, int32_t px, int32_t py) {
  return RunColourAt(run, px, py);
}

}  // namespace glim
