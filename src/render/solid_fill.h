// Solid fills: the 4 x 4 block of device pixels prepared once per fill, and the span painters
// that copy it into the current row, one per surface format.
//
// Preparation picks two device colours A and B and a pattern P (a MixPatterns entry); pixel
// (i, j) of the block (row i, column j) is A where bit 15 - 4i - j of P is set, else B:
//   format 0 (1 bit)       A = the palette's black, B = its white, P by brightness;
//   formats 1..3 (palette) A = the nearest palette entry; when it is 8 or more away (sum of
//                          channel differences), B = the entry nearest to the colour mirrored
//                          through the wanted one and P mixes both in proportion to their
//                          distances; otherwise B = A;
//   formats 4..7           A = the packed colour, B = A.
// Block rows (16 bytes each; bytes 0..3 are the row word of formats 0..3 in memory order):
//   0: one byte of 8 pixels (the row's four pixels twice), repeated four times;
//   1: one byte of 4 two-bit pixels, first pixel in the top bits, repeated four times;
//   2: two bytes of two nibbles (first pixel in the high nibble), repeated twice;
//   3: four index bytes;  4, 5: four little-endian 16-bit pixels;
//   6: four pixels of bytes blue, green, red;  7: four 32-bit 0x00RRGGBB pixels.
// The pattern row of pixel row y is y & 3 and pixel x uses column x & 3: the patterns are
// anchored at surface pixel (0, 0), so adjacent spans of one fill join seamlessly.
// Painters: formats 0..3 store the row word through FillWords; 4, 5 and 7 store the row's first
// pixel throughout (A = B there), the 16-bit ones two pixels per word; 6 walks the pattern row
// from column x0 & 3. Bulk stores go in 48- or 64-byte blocks of a local pattern, which compile
// to plain vector stores.
#pragma once

#include <cstdint>

#include "render/raster_types.h"

namespace glim {

// Device colours and pattern of a solid fill on a surface.
struct SolidMix {
  uint32_t a = 0;  // device pixel where the pattern bit is set
  uint32_t b = 0;  // device pixel elsewhere
  uint16_t pattern = 0xFFFF;
};

// The mix of colour (red, green, blue), each channel clamped to 0..255, on the surface that
// `out` describes. Palette formats need out.colourTable.
SolidMix ChooseSolidMix(int32_t red, int32_t green, int32_t blue, const PixelOutput& out);
// Writes the 4 x 4 block of `mix` for a surface format into block.
void BuildSolidBlock(const SolidMix& mix, int32_t formatIndex, uint8_t block[4][16]);
// The solid painter of a surface format; PaintNothing for an unknown format.
SpanPainter SolidPainter(int32_t formatIndex);
// Prepares fill->block and fill->painter for the surface of `out`. A palette format without its
// colour table gets PaintNothing.
void PrepareSolidFill(RasterFill* fill, const PixelOutput& out);

// A painter that paints nothing: fills that are not prepared, or cannot be painted.
void PaintNothing(Rasterizer* rasterizer, int32_t x0, int32_t x1, RasterFill* fill);

// Stores the bits of `rowWord` (a little-endian pixel word) between two bit positions of a row
// of 32-bit pixel words: from bit startK of word startWord up to, not including, bit endK of word
// endWord (bits counted from the top bit of the word's first byte, as WordMasks does). The ends
// keep the pixels outside the range. Requires start < end and the shared tables built
// (FillBuildSharedTables); the words are read and written as bytes in memory order, so the row
// needs no alignment.
void FillWords(uint32_t rowWord, uint8_t* row, int32_t startWord, int32_t startK,
               int32_t endWord, int32_t endK);

// Narrows x0 .. x1 to the current row's pixels; false when nothing is left or no row is
// selected. Every painter starts with it, so a span never writes outside its row.
inline bool ClampSpanToRow(const PixelOutput& out, int32_t* x0, int32_t* x1) {
  if (out.row == nullptr) return false;
  if (*x0 < 0) *x0 = 0;
  if (*x1 > out.width) *x1 = out.width;
  return *x0 < *x1;
}

}  // namespace glim
