// Colour samples from decoded bitmaps (16-bit 5-5-5 pixels, rows top-down), with edge clamping:
// positions beyond the bitmap take the nearest edge pixel, so a fill larger than its bitmap
// repeats the edge pixels outwards and never tiles.
//
// Number formats: SampleNearest takes whole bitmap pixels; SampleBilinear takes 16.16 bitmap
// coordinates (pixel (x, y) covers x << 16 .. (x + 1) << 16 - 1), and samples around the top-left
// corner of the position: the fraction, cut to eighths, weighs the pixels (x, y), (x + 1, y),
// (x, y + 1) and (x + 1, y + 1). Callers sampling around pixel centres subtract 0x8000 first.
//
// A bitmap without pixels or with a width or height below 1 samples black.
//
// Colour words: the samplers' results also come as 0x00RRGGBB (red in bits 16..23, green 8..15,
// blue 0..7), the form the bitmap painter stores (bitmap_span.h).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "render/colour_tables.h"
#include "render/fill_tables.h"
#include "surface/bitmap.h"

namespace glim {

RgbColour SampleNearest(const Bitmap& bitmap, int32_t x, int32_t y);
RgbColour SampleBilinear(const Bitmap& bitmap, int32_t u, int32_t v);

// The same for positions that no longer fit 32 bits (a bitmap painter's incremental positions):
// x, y whole pixels; u, v 16.16.
RgbColour SampleNearestAt(const Bitmap& bitmap, int64_t x, int64_t y);
RgbColour SampleBilinearAt(const Bitmap& bitmap, int64_t u, int64_t v);

constexpr uint32_t ColourWord(const RgbColour& c) {
  return static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue;
}
constexpr RgbColour WordColour(uint32_t word) {
  return RgbColour{static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
                   static_cast<uint8_t>(word), 0};
}

// The same samples as colour words.
uint32_t NearestWordAt(const Bitmap& bitmap, int64_t x, int64_t y);
uint32_t BilinearWordAt(const Bitmap& bitmap, int64_t u, int64_t v);

// ---- Pieces shared with the bitmap painter's unclamped loops ----

// The little-endian 5-5-5 pixel x of a row without bit 15 (0 .. kPixel555Values - 1), as one
// 16-bit load.
constexpr int32_t kPixel555Values = 1 << 15;
constexpr uint32_t kPixel555Mask = kPixel555Values - 1;
inline uint32_t PixelAt(const uint8_t* row, int64_t x) {
  uint16_t p;
  std::memcpy(&p, row + 2 * x, sizeof p);
  if constexpr (std::endian::native == std::endian::big) p = static_cast<uint16_t>(p >> 8 | p << 8);
  return p & kPixel555Mask;
}

// Pixels x and x + 1 of a row as one 32-bit load: x in the low half, x + 1 in the high half, each
// as stored (bit 15 not yet removed).
inline uint32_t PixelPairAt(const uint8_t* row, int64_t x) {
  uint32_t pair;
  std::memcpy(&pair, row + 2 * x, sizeof pair);
  if constexpr (std::endian::native == std::endian::big) {
    pair = (pair >> 8 & 0x00FF00FF) | (pair << 8 & 0xFF00FF00);  // bytes of each word swapped
    pair = pair >> 16 | pair << 16;                              // and the words
  }
  return pair;
}

// Per-pixel tables for every 15-bit pixel value, built once per process (thread-safe):
//   words[p]  the colour word of Expand555(p)
//   blend[p]  PackForBlend(p)
// 2 x 128 KB: one load replaces three field extractions and lookups per pixel.
struct PixelTables {
  uint32_t words[kPixel555Values];
  uint32_t blend[kPixel555Values];
};
const PixelTables& SharedPixelTables();

inline RgbColour Expand555(uint32_t pixel) {
  return RgbColour{static_cast<uint8_t>(Expand5((pixel >> 10) & 31)),
                   static_cast<uint8_t>(Expand5((pixel >> 5) & 31)),
                   static_cast<uint8_t>(Expand5(pixel & 31)), 0};
}

// A pixel packed for a weighted sum in one 32-bit word: E(red) << 21 | E(green) << 10 |
// E(blue) >> 1, with E the 5-bit expansion (0..255). Budget: the weights of a sum add up to 8,
// so the red field grows to at most 8 * 255 = 2040 < 2^11 in bits 21..31, green to 2040 in bits
// 10..20 and blue to 8 * 127 = 1016 < 2^10 in bits 0..9: no field reaches the next and the sum
// stays below 2^32.
// The three fields come from 32-entry tables, one per channel, built at compile time.
struct BlendFieldTables {
  uint32_t red[32], green[32], blue[32];
};
constexpr BlendFieldTables MakeBlendFieldTables() {
  BlendFieldTables t{};
  for (uint32_t k = 0; k < 32; ++k) {
    t.red[k] = Expand5(k) << 21;
    t.green[k] = Expand5(k) << 10;
    t.blue[k] = Expand5(k) >> 1;
  }
  return t;
}
inline constexpr BlendFieldTables kBlendFields = MakeBlendFieldTables();

inline uint32_t PackForBlend(uint32_t pixel) {
  return kBlendFields.red[(pixel >> 10) & 31] | kBlendFields.green[(pixel >> 5) & 31] |
         kBlendFields.blue[pixel & 31];
}

// The colour word of a packed sum of weight 8: each field divided by 8 (red S >> 24, green
// (S >> 13) & 0xFF, blue (S >> 2) & 0xFF). Blue was stored halved, so it comes out with 7
// significant bits.
inline uint32_t UnpackBlendWord(uint32_t sum) {
  return (sum >> 8 & 0xFF0000) | (sum >> 5 & 0xFF00) | (sum >> 2 & 0xFF);
}

// The BilinearWeights entry of a 16.16 position: the top three fraction bits of each axis.
inline const BilinearWeight& WeightsAt(int64_t u, int64_t v) {
  return BilinearWeights[((u >> 13) & 7) * kBilinearSteps + ((v >> 13) & 7)];
}

}  // namespace glim
