#include "render/coverage.h"

#include "render/fill.h"
#include "render/rasterizer.h"

namespace glim {
namespace {

constexpr int32_t kColumns = 4;        // quarter-pixel columns per pixel
constexpr int32_t kSubRowsPerRow = 4;  // samples per column of a pixel
constexpr int32_t kMaxRunFills = 4;    // one fill per sub-row
constexpr int32_t kNoPixel = -32000;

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

void RecordFill(CoverageRun* run, RasterFill* fill) {
  // Spans of a sub-row never overlap, so a run takes at most one fill per sub-row.
  if (run->count >= kMaxRunFills) return;
  run->fills[run->count++] = fill;
  if (run->fills[0] != fill) run->uniform = false;
  if (fill->kind != kFillSolid) run->nonSolid = true;
}

void AddColour(ColourSum* sum, int32_t red, int32_t green, int32_t blue) {
  sum->red += red;
  sum->green += green;
  sum->blue += blue;
}

ColourSum Scaled(const ColourSum& c, int32_t k) { return {c.red * k, c.green * k, c.blue * k}; }

// ---- Resolving ----
//
// Samples of a pixel cut by run boundaries are collected before the pixel is written once:
// cover counts samples (recorded fills times quarter columns), at most 4 x 4 = 16, and sum holds
// their colours (at most 16 * 255 per channel).
struct PixelAccumulator {
  ColourSum sum;
  int32_t cover = 0;
  int32_t pixel = kNoPixel;
};

void FlushPixel(Rasterizer* r, PixelAccumulator* acc) {
  if (acc->cover > 0) BlendPixel(&r->out, acc->pixel, acc->sum, acc->cover);
}

// Adds `colour`, a sum of `samples` samples, over `columns` quarter columns of pixel p.
void AddToPixel(Rasterizer* r, PixelAccumulator* acc, int32_t p, const ColourSum& colour,
                int32_t samples, int32_t columns) {
  if (p != acc->pixel) {
    FlushPixel(r, acc);
    *acc = PixelAccumulator{};
    acc->pixel = p;
  }
  AddColour(&acc->sum, colour.red * columns, colour.green * columns, colour.blue * columns);
  acc->cover += samples * columns;
}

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

// Raster units x0 <= x < x1 are pixels px0 (from column f0) to px1 (to column f1).
void ResolveRun(Rasterizer* r, const CoverageRun& run, int32_t py, PixelAccumulator* acc) {
  int32_t px0 = run.x0 / kColumns, f0 = run.x0 % kColumns;  // x0 >= 0: inside the surface
  int32_t px1 = run.x1 / kColumns, f1 = run.x1 % kColumns;
  ColourSum c = RunColour(run, px0, py);
  if (px1 == px0) {
    AddToPixel(r, acc, px0, c, run.count, f1 - f0);
    return;
  }
  if (f0 > 0) {
    AddToPixel(r, acc, px0, c, run.count, kColumns - f0);
    ++px0;
  }
  int32_t wholeCover = kSubRowsPerRow * run.count;
  if (IsFull(run)) {
    // One fill over whole pixels in every sub-row: painted exactly as without anti-aliasing.
    RasterFill* fill = run.fills[0];
    if (px0 < px1 && fill->painter != nullptr) fill->painter(r, px0, px1, fill);
  } else if (run.nonSolid) {
    for (int32_t x = px0; x < px1; ++x) {
      BlendPixel(&r->out, x, Scaled(RunColour(run, x, py), kColumns), wholeCover);
    }
  } else {
    ColourSum whole = Scaled(c, kColumns);
    for (int32_t x = px0; x < px1; ++x) BlendPixel(&r->out, x, whole, wholeCover);
  }
  if (f1 > 0) {
    if (run.nonSolid) c = RunColour(run, px1, py);
    AddToPixel(r, acc, px1, c, run.count, f1);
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
  while (run != nullptr && run->x0 < b) {
    if (run->x1 > b) {
      CoverageRun* right = SplitRun(r, run, b);
      RecordFill(run, fill);  // without a split the whole run takes the fill
      r->runCursor = right;
      return;
    }
    RecordFill(run, fill);
    run = run->next;
  }
  r->runCursor = run;
}

void ResolveRow(Rasterizer* r, int32_t py) {
  RasterBeginRow(r, py);
  PixelAccumulator acc;
  CoverageRun* run = r->runs;
  r->runs = nullptr;  // the next sub-row starts a new list
  r->runCursor = nullptr;
  while (run != nullptr) {
    if (run->count > 0) {
      if (IsFull(*run)) AbsorbFollowing(r, run);
      ResolveRun(r, *run, py, &acc);
    }
    CoverageRun* next = run->next;
    r->runPool.Release(run);
    run = next;
  }
  FlushPixel(r, &acc);
}

ColourSum RunColour(const CoverageRun& run, int32_t px, int32_t py) {
  ColourSum sum;
  if (run.nonSolid) {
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
  } else if (run.uniform) {
    const RasterFill* fill = run.fills[0];
    if (run.count > 0) {
      AddColour(&sum, fill->red * run.count, fill->green * run.count, fill->blue * run.count);
    }
  } else {
    for (int32_t i = 0; i < run.count; ++i) {
      AddColour(&sum, run.fills[i]->red, run.fills[i]->green, run.fills[i]->blue);
    }
  }
  return sum;
}

}  // namespace glim
