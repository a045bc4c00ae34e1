#include "render/bitmap_sampling.h"

#include <algorithm>

namespace glim {
namespace {

bool HasPixels(const Bitmap& bitmap) {
  return bitmap.pixels != nullptr && bitmap.width > 0 && bitmap.height > 0;
}

const uint8_t* RowOf(const Bitmap& bitmap, int64_t y) {
  return bitmap.pixels + y * bitmap.rowStride;
}

}  // namespace

RgbColour SampleNearest(const Bitmap& bitmap, int32_t x, int32_t y) {
  return SampleNearestAt(bitmap, x, y);
}

RgbColour SampleBilinear(const Bitmap& bitmap, int32_t u, int32_t v) {
  return SampleBilinearAt(bitmap, u, v);
}

const PixelTables& SharedPixelTables() {
  static PixelTables tables;  // zero-initialised storage, filled once below
  static const bool built = [] {
    for (uint32_t p = 0; p < kPixel555Values; ++p) {
      tables.words[p] = ColourWord(Expand555(p));
      tables.blend[p] = PackForBlend(p);
    }
    return true;
  }();
  (void)built;
  return tables;
}

RgbColour SampleNearestAt(const Bitmap& bitmap, int64_t x, int64_t y) {
  return WordColour(NearestWordAt(bitmap, x, y));
}

RgbColour SampleBilinearAt(const Bitmap& bitmap, int64_t u, int64_t v) {
  return WordColour(BilinearWordAt(bitmap, u, v));
}

uint32_t NearestWordAt(const Bitmap& bitmap, int64_t x, int64_t y) {
  if (!HasPixels(bitmap)) return 0;
  x = std::clamp<int64_t>(x, 0, bitmap.width - 1);
  y = std::clamp<int64_t>(y, 0, bitmap.height - 1);
  return SharedPixelTables().words[PixelAt(RowOf(bitmap, y), x)];
}

// Beyond an edge the weight of the missing neighbour moves onto the edge pixel: for x < 0 the
// pair (w00, w10) becomes (w00 + w10, 0) on column 0, for x >= width - 1 it becomes (0, w00 + w10)
// on column width - 1, and likewise for (w01, w11) and for the rows. Since the sum is linear,
// w00 * P + w10 * P = (w00 + w10) * P: moving a weight onto the edge pixel is the same as
// reading the edge pixel for the missing neighbour. So every entry keeps its weight and each of
// the four reads clamps its own index: columns clamp(x, 0, width - 1) and clamp(x + 1, 0,
// width - 1), rows alike. This covers a bitmap one pixel wide or high too (both neighbours are
// its single column or row), and keeps every read inside the bitmap. No branches.
uint32_t BilinearWordAt(const Bitmap& bitmap, int64_t u, int64_t v) {
  if (!HasPixels(bitmap)) return 0;
  const BilinearWeight& w = WeightsAt(u, v);
  const int64_t x = u >> 16, y = v >> 16;
  const int64_t lastColumn = bitmap.width - 1, lastRow = bitmap.height - 1;
  const int64_t x0 = std::clamp<int64_t>(x, 0, lastColumn);
  const int64_t x1 = std::clamp<int64_t>(x + 1, 0, lastColumn);  // |x| < 2^47: no overflow
  const uint8_t* top = RowOf(bitmap, std::clamp<int64_t>(y, 0, lastRow));
  const uint8_t* bottom = RowOf(bitmap, std::clamp<int64_t>(y + 1, 0, lastRow));
  const uint32_t* blend = SharedPixelTables().blend;
  uint32_t sum = static_cast<uint32_t>(w.w00) * blend[PixelAt(top, x0)] +
                 static_cast<uint32_t>(w.w10) * blend[PixelAt(top, x1)] +
                 static_cast<uint32_t>(w.w01) * blend[PixelAt(bottom, x0)] +
                 static_cast<uint32_t>(w.w11) * blend[PixelAt(bottom, x1)];
  return UnpackBlendWord(sum);
}

}  // namespace glim
