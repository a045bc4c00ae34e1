// Raster bands: one pass of the rasterizer scanned as horizontal bands of pixel rows, each by its
// own rasterizer, on the threads of a worker pool (worker_pool.h).
//
// Why the result is the same bit for bit as the pass scanned whole:
//   - Each band writes only its own pixel rows (bands are whole pixel rows, so the four
//     sub-rows of an anti-aliased pixel row are always in one band).
//   - An edge that began above a band is set up at the band's first row exactly as the whole
//     pass steps it there (lines by the same 16.16 slope, curves step by step from their start:
//     RasterSetUpEdge), the rule a partial repaint already relies on.
//   - The crossing state of the fills (inside counts, the entered list) is kept per rasterizer,
//     in its own slot of every fill (RasterFill::crossing); fills are otherwise only read.
//   - Ordered dithers are anchored at absolute pixel positions. Error diffusion carries errors
//     from each row to the next, so a pass that diffuses (palette surfaces, anti-aliased) is
//     never split: RasterBandCount answers 1 for it.
//
// Usage:
//   RasterBands bands;                          // holds up to kMaxRasterBands rasterizers
//   RasterBegin(&main, ...); RasterReset(&main); RasterAddEdges(&main, ...) ...;
//   int32_t n = RasterBandCount(main, pool->Threads());
//   if (n > 1) RasterRunInBands(&main, &bands, n, pool); else RasterRun(&main);
// RasterRunInBands leaves `main` as RasterRun does (nothing active, every fill outside).
#pragma once

#include <cstdint>

#include "render/raster_types.h"
#include "render/worker_pool.h"

namespace glim {

// Passes smaller than this many pixels are not split: waking the threads costs more.
constexpr int64_t kMinBandedPixels = 128 * 128;
// Pixel rows a band has at least.
constexpr int32_t kMinBandRows = 16;

class RasterBands {
 public:
  RasterBands() = default;
  ~RasterBands();
  RasterBands(const RasterBands&) = delete;
  RasterBands& operator=(const RasterBands&) = delete;

  // Band k's rasterizer, initialised on first use with crossing slot k.
  Rasterizer* Band(int32_t k);

 private:
  Rasterizer bands_[kMaxRasterBands];
  bool initialised_[kMaxRasterBands] = {};
};

// How many bands the pass `main` has begun should be scanned in with `threads` threads: 1 (scan
// it whole) for one thread, a small or empty clip, or a pass that diffuses errors; otherwise up
// to four bands per thread (so that a band of heavy rows does not hold the others up), at most
// kMaxRasterBands, each at least kMinBandRows pixel rows tall.
[[nodiscard]] int32_t RasterBandCount(const Rasterizer& main, int32_t threads);

// Scans the pass `main` has begun, reset and added edges to in `bandCount` bands of equal height
// (the last may be shorter) on `pool` (nullptr: one after the other on this thread), then
// leaves `main` as RasterRun does. bandCount is clamped to 1..kMaxRasterBands.
void RasterRunInBands(Rasterizer* main, RasterBands* bands, int32_t bandCount, WorkerPool* pool);

}  // namespace glim
