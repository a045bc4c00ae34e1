#include "render/band_repeat.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "render/coverage.h"
#include "render/grow_array.h"
#include "render/rasterizer.h"

namespace glim {
namespace {

constexpr int32_t kMinItems = 16;  // the smallest allocation of a kept array

bool FillAtRest(const RasterFill* fill, int32_t slot) {
  return fill == nullptr || (fill->crossing[slot].insideCount == 0 && !fill->crossing[slot].onList);
}

// Condition (c): nothing entered, no top, every fill of an active edge outside and unlisted.
bool FillStackAtRest(const Rasterizer* r) {
  if (r->topFill != nullptr || r->activeFills != nullptr) return false;
  const int32_t slot = r->crossingSlot;
  for (const ActiveEdge* e = r->activeEdges; e != nullptr; e = e->next) {
    if (!FillAtRest(e->fill0, slot) || !FillAtRest(e->fill1, slot)) return false;
  }
  return true;
}

// The first row after y with bucketed edges (rasterClip.ymax when none). *searched is the first
// such row found so far in this pass: the table is searched forwards only, each entry once.
int32_t NextBucketRow(const Rasterizer* r, int32_t y, int32_t* searched) {
  if (*searched <= y) {
    int32_t row = y + 1;
    while (row < r->rasterClip.ymax && r->rowTable[row - r->rasterClip.ymin] == nullptr) ++row;
    *searched = row;
  }
  return *searched;
}

void RepeatSpans(Rasterizer* r) {
  const RowReplay& replay = *r->rowReplay;
  for (int32_t i = 0; i < replay.spanCount; ++i) {
    RasterPaintSpan(r, replay.spans[i].fill, replay.spans[i].a, replay.spans[i].b);
  }
}

// The kept runs as ResolveRow resolves them, when that is painter calls only: a run covered by
// one fill in all four sub-rows takes the full runs of the same fill after it (as ResolveRow
// joins them) and, when the joined run starts and ends on pixel boundaries, is exactly one
// painter call over its pixels (no partial pixel, nothing blended); empty runs resolve to
// nothing. Any other run blends, and then the copy is resolved by ResolveRow. False then, or
// when there is no room for the list.
bool FindPaintsOnly(RowReplay* replay) {
  replay->paintCount = 0;
  const CoverageRun* runs = replay->runs;
  for (int32_t i = 0; i < replay->runCount;) {
    const CoverageRun& run = runs[i++];
    if (run.count == 0) continue;
    if (run.count != kSubRows || !run.uniform) return false;
    int32_t x1 = run.x1;
    while (i < replay->runCount && runs[i].count == kSubRows && runs[i].uniform &&
           runs[i].fills[0] == run.fills[0]) {
      x1 = runs[i++].x1;
    }
    if ((run.x0 & (kSubRows - 1)) != 0 || (x1 & (kSubRows - 1)) != 0) return false;
    if (!GrowArray(&replay->paints, &replay->paintCapacity, replay->paintCount + 1, kMinItems)) {
      return false;
    }
    replay->paints[replay->paintCount++] =
        ReplaySpan{run.fills[0], run.x0 / kSubRows, x1 / kSubRows};
  }
  return true;
}

// Pixel row py resolved from the kept runs when they are painter calls only (FindPaintsOnly):
// what ResolveRow makes of a copy of them, without the copy.
void RepeatPaints(Rasterizer* r, int32_t py) {
  const RowReplay& replay = *r->rowReplay;
  RasterBeginRow(r, py);
  for (int32_t i = 0; i < replay.paintCount; ++i) {
    RasterFill* fill = replay.paints[i].fill;
    if (fill->painter != nullptr) fill->painter(r, replay.paints[i].a, replay.paints[i].b, fill);
  }
}

// Keeps a copy of the runs of the pixel row about to be resolved (merged, or the run list's);
// false when there are none or no room for the copy.
bool KeepRuns(Rasterizer* r) {
  RowReplay* replay = r->rowReplay;
  replay->runCount = 0;
  if (r->runs == nullptr) return false;
  int32_t count = 0;
  const CoverageRun* merged = SettleCoverageRow(r, &count);
  if (merged == nullptr) {
    for (const CoverageRun* run = r->runs; run != nullptr; run = run->next) ++count;
  }
  if (!GrowArray(&replay->runs, &replay->runCapacity, count, kMinItems)) return false;
  if (merged != nullptr) {
    std::copy(merged, merged + count, replay->runs);
    replay->runCount = count;
  } else {
    for (const CoverageRun* run = r->runs; run != nullptr; run = run->next) {
      replay->runs[replay->runCount++] = *run;
    }
  }
  replay->paintsOnly = FindPaintsOnly(replay);
  return true;
}

}  // namespace

void KeepSpan(RowReplay* replay, RasterFill* fill, int32_t a, int32_t b) {
  if (replay->overflow) return;
  if (!GrowArray(&replay->spans, &replay->spanCapacity, replay->spanCount + 1, kMinItems)) {
    replay->overflow = true;
    return;
  }
  replay->spans[replay->spanCount++] = ReplaySpan{fill, a, b};
}

void FreeRowReplay(Rasterizer* r) {
  if (r->rowReplay == nullptr) return;
  std::free(r->rowReplay->spans);
  std::free(r->rowReplay->runs);
  std::free(r->rowReplay->paints);
  delete r->rowReplay;
  r->rowReplay = nullptr;
}

int32_t VerticalBandEnd(Rasterizer* r, int32_t y, int32_t* searched) {
  if (r->slantedEdges != 0 || !FillStackAtRest(r)) return y + 1;
  int32_t end = NextBucketRow(r, y, searched);
  for (const ActiveEdge* e = r->activeEdges; e != nullptr; e = e->next) {
    end = std::min(end, e->yEnd);
  }
  return end;
}

int32_t RepeatBand(Rasterizer* r, int32_t y, int32_t end) {
  const RowReplay& replay = *r->rowReplay;
  bool repeatable = !replay.overflow && FillStackAtRest(r);
  if (r->antiAlias && (y & (kSubRows - 1)) == kSubRows - 1) ResolveRow(r, y / kSubRows);
  if (!repeatable) return y + 1;
  bool lastCrossed = true;
  bool haveRuns = false;
  int32_t row = y + 1;
  while (row < end) {
    r->y = row;
    if (!r->antiAlias) {
      RasterBeginRow(r, row);
      RepeatSpans(r);
      ++row;
      continue;
    }
    // A whole pixel row after a kept one: copies of its runs.
    if (haveRuns && (row & (kSubRows - 1)) == 0 && row + kSubRows <= end && r->runs == nullptr &&
        replay.paintsOnly) {
      row += kSubRows;
      r->y = row - 1;
      RepeatPaints(r, (row - 1) / kSubRows);
      lastCrossed = true;
      continue;
    }
    if (haveRuns && (row & (kSubRows - 1)) == 0 && row + kSubRows <= end && r->runs == nullptr &&
        r->runPool.Reserve(replay.runCount)) {
      row += kSubRows;
      r->y = row - 1;
      ResolveCoverageRuns(r, (row - 1) / kSubRows, replay.runs, replay.runCount);
      lastCrossed = true;
      continue;
    }
    lastCrossed = StartCoverageRow(r);
    if (lastCrossed) RepeatSpans(r);
    if ((row & (kSubRows - 1)) == kSubRows - 1) {
      // Keep the runs when this pixel row lay in the band and the next one does too.
      haveRuns = row - (kSubRows - 1) >= y && row + 1 + kSubRows <= end && KeepRuns(r);
      ResolveRow(r, row / kSubRows);
    }
    ++row;
  }
  if (lastCrossed) {
    ActiveEdge* edge = r->activeEdges;
    while (edge != nullptr) {
      ActiveEdge* following = edge->next;
      if (edge->yEnd <= end) RasterDropActiveEdge(r, edge);
      edge = following;
    }
  }
  return end;
}

}  // namespace glim
