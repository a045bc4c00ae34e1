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

RgbColour SampleNearestAt(const Bitmap& bitmap, int64_t x, int64_t y) {
  if (!HasPixels(bitmap)) return {};
  x = std::clamp<int64_t>(x, 0, bitmap.width - 1);
  y = std::clamp<int64_t>(y, 0, bitmap.height - 1);
  return Expand555(LoadPixel555(RowOf(bitmap, y), x));
}

RgbColour SampleBilinearAt(const Bitmap& bitmap, int64_t u, int64_t v) {
  if (!HasPixels(bitmap)) return {};
  BilinearWeight w = WeightsAt(u, v);
  int64_t x = u >> 16;
  int64_t y = v >> 16;
  // Beyond an edge the weight of the missing neighbour moves onto the edge pixel.
  if (x < 0) {
    x = 0;
    w.w00 += w.w10, w.w10 = 0;
    w.w01 += w.w11, w.w11 = 0;
  } else if (x >= bitmap.width - 1) {
    x = bitmap.width - 2;
    w.w10 += w.w00, w.w00 = 0;
    w.w11 += w.w01, w.w01 = 0;
  }
  if (y < 0) {
    y = 0;
    w.w00 += w.w01, w.w01 = 0;
    w.w10 += w.w11, w.w11 = 0;
  } else if (y >= bitmap.height - 1) {
    y = bitmap.height - 2;
    w.w01 += w.w00, w.w00 = 0;
    w.w11 += w.w10, w.w10 = 0;
  }
  // A bitmap one pixel wide (or high) has x = -1 here and uses its single column for both
  // neighbours; the zero weight then falls on the same pixel. Clamping every index keeps each
  // read inside the bitmap without changing any weighted pixel.
  int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + 1, bitmap.width - 1);
  int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + 1, bitmap.height - 1);
  const uint8_t* top = RowOf(bitmap, y0);
  const uint8_t* bottom = RowOf(bitmap, y1);
  return BlendFour(LoadPixel555(top, x0), LoadPixel555(top, x1), LoadPixel555(bottom, x0),
                   LoadPixel555(bottom, x1), w);
}

}  // namespace glim
