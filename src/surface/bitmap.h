// Decoded bitmaps: the pixels of a Bitmap character.
//
// Format 4 is the only one movies produce: 16 bits per pixel, 5-5-5, a little-endian word per
// pixel with red in bits 10..14, green in 5..9, blue in 0..4 and bit 15 zero. Rows start on
// 4-byte boundaries; row 0 is the top row.
#pragma once

#include <cstdint>

namespace glim {

constexpr int32_t kBitmapFormat555 = 4;

// The largest pixel buffer one bitmap may take. A movie can declare any image size; beyond this
// the bitmap is refused (the character is dropped) instead of exhausting memory.
constexpr int64_t kMaxBitmapBytes = int64_t{64} << 20;

struct Bitmap {
  uint8_t* pixels = nullptr;  // owned: rowStride * height bytes
  int32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowStride = 0;  // (2 * width + 3) & ~3
};

// 8-bit samples to a 5-5-5 pixel.
constexpr uint16_t Pixel555(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint16_t>((red & 0xF8) << 7 | (green & 0xF8) << 2 | (blue & 0xFF) >> 3);
}

// True when a bitmap of this size is allowed: both sides positive and the pixels within
// kMaxBitmapBytes. CreateBitmap refuses every other size.
bool BitmapSizeAllowed(int32_t width, int32_t height);

// Sets format, size and stride and allocates the (uncleared) pixels. False, with no pixels,
// when the size is not positive, exceeds kMaxBitmapBytes or the allocation fails.
bool CreateBitmap(Bitmap* bitmap, int32_t format, int32_t width, int32_t height);
void FreeBitmap(Bitmap* bitmap);

inline uint16_t* BitmapRow(const Bitmap& bitmap, int32_t y) {
  return reinterpret_cast<uint16_t*>(bitmap.pixels + static_cast<int64_t>(y) * bitmap.rowStride);
}

}  // namespace glim
