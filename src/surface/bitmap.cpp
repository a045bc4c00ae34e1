/*
 * Sizes and allocates the 2-byte-per-pixel buffers of decoded bitmaps, refusing any size whose
 * 4-byte-aligned rows exceed kMaxBitmapBytes.
 */
#include "surface/bitmap.h"

#include <cstdlib>

namespace glim {

namespace {

// Two bytes per pixel rounded up to a multiple of 4: width 3 gives 6 + 3 = 9, masked to 8.
int64_t RowStride(int32_t width) { return (int64_t{2} * width + 3) & ~int64_t{3}; }

}  // namespace

bool BitmapSizeAllowed(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  return RowStride(width) * height <= kMaxBitmapBytes;  // both below 2^31: no overflow in 64 bits
}

bool CreateBitmap(Bitmap* bitmap, int32_t format, int32_t width, int32_t height) {
  // Set before the size check, so a refused bitmap still has null pixels and its requested size.
  bitmap->pixels = nullptr;
  bitmap->format = format;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->rowStride = 0;
  if (!BitmapSizeAllowed(width, height)) return false;
  int64_t stride = RowStride(width);
  int64_t bytes = stride * height;
  bitmap->rowStride = static_cast<int32_t>(stride);
  bitmap->pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
  return bitmap->pixels != nullptr;
}

void FreeBitmap(Bitmap* bitmap) {
  std::free(bitmap->pixels);
  // Cleared so a second FreeBitmap frees nullptr, which does nothing.
  bitmap->pixels = nullptr;
}

}  // namespace glim
