#include "render/raster_bands.h"

#include <algorithm>

#include "render/rasterizer.h"

namespace glim {
namespace {

struct BandJob {
  Rasterizer* main;
  RasterBands* bands;
  int32_t bandRows;  // pixel rows per band
};

// Band k of the job: its rows of the pass's pixel clip, scanned by its own rasterizer.
void ScanBand(void* context, int32_t k) {
  const BandJob& job = *static_cast<const BandJob*>(context);
  const Rasterizer& main = *job.main;
  Rasterizer* band = job.bands->Band(k);
  const SRect& pixels = main.pixelClip;
  const int32_t top = pixels.ymin + k * job.bandRows;
  SRect clip{pixels.xmin, pixels.xmax, top, std::min(pixels.ymax, top + job.bandRows)};
  RasterBegin(band, main.surface, &clip, main.antiAlias);
  band->smoothBitmaps = main.smoothBitmaps;
  band->out.colourReduction = main.out.colourReduction;
  band->out.backdrop = main.out.backdrop;
  RasterRunBand(band, main);
}

bool Diffuses(const Rasterizer& r) {
  return r.out.colourReduction == kReduceDiffusion && IsPaletteFormat(r.out.formatIndex);
}

}  // namespace

RasterBands::~RasterBands() {
  for (int32_t k = 0; k < kMaxRasterBands; ++k) {
    if (initialised_[k]) RasterDestroy(&bands_[k]);
  }
}

Rasterizer* RasterBands::Band(int32_t k) {
  if (!initialised_[k]) {
    RasterInit(&bands_[k]);
    bands_[k].crossingSlot = k;
    initialised_[k] = true;
  }
  return &bands_[k];
}

int32_t RasterBandCount(const Rasterizer& main, int32_t threads) {
  if (threads <= 1 || main.rows <= 0 || RectIsUnset(main.pixelClip) || Diffuses(main)) return 1;
  const int64_t width = int64_t{main.pixelClip.xmax} - main.pixelClip.xmin;
  const int64_t height = int64_t{main.pixelClip.ymax} - main.pixelClip.ymin;
  if (width <= 0 || height <= 0 || width * height < kMinBandedPixels) return 1;
  int64_t bands = std::min<int64_t>({int64_t{threads} * 4, kMaxRasterBands, height / kMinBandRows});
  return static_cast<int32_t>(std::max<int64_t>(bands, 1));
}

void RasterRunInBands(Rasterizer* main, RasterBands* bands, int32_t bandCount, WorkerPool* pool) {
  bandCount = std::clamp<int32_t>(bandCount, 1, kMaxRasterBands);
  const int32_t height = main->pixelClip.ymax - main->pixelClip.ymin;
  if (main->rows <= 0 || RectIsUnset(main->pixelClip) || height <= 0) {
    RasterRun(main);
    return;
  }
  BandJob job{main, bands, (height + bandCount - 1) / bandCount};
  const int32_t used = (height + job.bandRows - 1) / job.bandRows;  // no empty band at the end
  for (int32_t k = 0; k < used; ++k) bands->Band(k);  // made here, not on the workers
  if (pool != nullptr) {
    pool->Run(used, ScanBand, &job);
  } else {
    for (int32_t k = 0; k < used; ++k) ScanBand(&job, k);
  }
  // The pass itself was not scanned: what RasterRun leaves behind is only the error rows.
  PixelOutputEndRun(&main->out);
}

}  // namespace glim
