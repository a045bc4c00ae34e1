// Colour tables shared by the pixel writers and the fill preparation: the dither matrices, the
// expansion of 5- and 6-bit channels back to 8 bits, the 16- and 32-bit pixel packings and the
// cell index of the inverse colour table.
//
// Number formats: colour channels are plain integers 0..255. A "cell" is a 4-bit channel value
// (channel >> 4); three cells index the 4096-entry inverse table of a palette.
#pragma once

#include <cstdint>

namespace glim {

// One computed colour of a span (and one gradient ramp entry): 8 bits per channel.
struct RgbColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t spare = 0;
  friend bool operator==(const RgbColour&, const RgbColour&) = default;
};

// Ordered dither for the 16-bit formats: row = pixel row & 3, column = x & 3. Values 0..7 are
// added to an 8-bit channel before 3 bits are dropped (see the derivation in the source).
extern const uint8_t Dither4[4][4];
// Ordered dither for palette surfaces: row = pixel row & 7, column = x & 7, values 0..15 added
// before the channel is cut to its 4-bit cell.
extern const uint8_t Dither8[8][8];
// Noise of 0 or 7 added before the cell cut in error diffusion, to break up regular patterns.
extern const uint8_t Noise8[8][8];

// 5-bit channel to 8 bits: 0 stays 0, k becomes 8k + 7 (so 31 gives 255, and every value
// other than 0 lands on the top of its 8-wide bucket).
constexpr uint32_t Expand5(uint32_t v) { return v == 0 ? 0 : (v << 3) | 7; }
// 6-bit green of 5-6-5 to 8 bits: 0 stays 0, g becomes 4g + 3 (63 gives 255).
constexpr uint32_t Expand6(uint32_t g) { return g == 0 ? 0 : (g << 2) | 3; }

// Truncating packings, no dithering.
// 5-5-5: red in bits 14..10, green 9..5, blue 4..0.
constexpr uint32_t Pack555(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3;
}
// 5-6-5: red in bits 15..11, green 10..5, blue 4..0.
constexpr uint32_t Pack565(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3;
}
// 32-bit 0x00RRGGBB (bytes blue, green, red, 0 in memory).
constexpr uint32_t PackRgb32(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// Inverse-table index of three 4-bit cells.
constexpr uint32_t InverseCell(uint32_t r4, uint32_t g4, uint32_t b4) {
  return r4 << 8 | g4 << 4 | b4;
}
// Inverse-table index of an 8-bit colour: ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4).
constexpr uint32_t InverseCellOf(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xF0) << 4 | (g & 0xF0) | b >> 4;
}

}  // namespace glim
