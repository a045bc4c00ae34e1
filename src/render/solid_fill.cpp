#include "render/solid_fill.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/fill_tables.h"

namespace glim {
namespace {

// ---- Little-endian words as bytes (the compiler merges these into single loads and stores) ----

uint32_t LoadLE32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void StoreLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t LoadLE16(const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }
void StoreLE16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Writes `count` copies of an N-byte pattern from dst on and returns the end. N is a
// compile-time constant and the pattern a local copy, so every copy is a few plain (vector)
// stores with no reload.
template <size_t N>
uint8_t* RepeatPattern(uint8_t* dst, size_t count, const uint8_t* pattern) {
  uint8_t local[N];
  std::memcpy(local, pattern, N);
  for (size_t i = 0; i < count; ++i, dst += N) std::memcpy(dst, local, N);
  return dst;
}

// Eight and four 32-bit lanes: one 32-byte (16-byte) store where the machine has one.
typedef uint32_t EightWords __attribute__((vector_size(32)));
typedef uint32_t FourWords __attribute__((vector_size(16)));

// `count` copies of a little-endian word: 64-byte blocks of sixteen words, then the rest with at
// most two vector stores, the last one ending at the end of the span and overlapping words
// already written (with the same word, so the overlap changes nothing). Spans of solid colour
// are most of what a frame writes; in a frame that fits the cache the store width is the limit,
// and short spans (small shapes, strokes) are dominated by their tails: the 32-byte version
// (chosen once, when the library loads, on machines that have it) fills about 1.4 times as fast
// as 16-byte stores. Builds for machines without function multi-versioning (WebAssembly) leave
// the choice out (GLIMPLAY_NO_TARGET_CLONES) and keep the portable version.
#ifndef GLIMPLAY_NO_TARGET_CLONES
__attribute__((target_clones("avx2", "default")))
#endif
uint8_t* StoreWords(uint8_t* dst, uint32_t word, size_t count) {
  uint8_t bytes[4];
  StoreLE32(bytes, word);
  uint32_t native;  // the word's bytes in memory order, whatever the machine's byte order
  std::memcpy(&native, bytes, 4);
  uint8_t* const end = dst + 4 * count;
  if (count < 4) {
    for (; dst != end; dst += 4) std::memcpy(dst, &native, 4);
    return end;
  }
  const FourWords four = {native, native, native, native};
  if (count < 8) {
    std::memcpy(dst, &four, 16);
    std::memcpy(end - 16, &four, 16);
    return end;
  }
  const EightWords eight = {native, native, native, native, native, native, native, native};
  for (size_t i = 0; i < count / 16; ++i, dst += 64) {
    std::memcpy(dst, &eight, 32);
    std::memcpy(dst + 32, &eight, 32);
  }
  if (end - dst >= 32) std::memcpy(dst, &eight, 32);
  if (end != dst) std::memcpy(end - 32, &eight, 32);
  return end;
}

// The bits of `word` selected by `mask` replace those of the word at p.
void MergeWord(uint8_t* p, uint32_t word, uint32_t mask) {
  StoreLE32(p, (LoadLE32(p) & ~mask) | (word & mask));
}

// ---- Painters ----
// Each narrows the span to the row, takes pattern row pixelRow & 3 and stores prepared pixels.

// Formats 0..3: the row is a run of 32-bit words of 32 / Bits pixels. Bit positions are 64-bit:
// a row of INT32_MAX bytes has 2^34 bits.
template <int Bits>
void PaintSolidWords(Rasterizer* rasterizer, int32_t x0, int32_t x1, RasterFill* fill) {
  PixelOutput& out = rasterizer->out;
  if (!ClampSpanToRow(out, &x0, &x1)) return;
  uint32_t word = LoadLE32(fill->block[out.pixelRow & 3]);
  int64_t start = static_cast<int64_t>(x0) * Bits;
  int64_t end = static_cast<int64_t>(x1) * Bits;
  FillWords(word, out.row, static_cast<int32_t>(start >> 5), static_cast<int32_t>(start & 31),
            static_cast<int32_t>(end >> 5), static_cast<int32_t>(end & 31));
}

// Formats 4, 5: one pixel for an odd start and an odd end, pairs (as 32-bit words) between.
void PaintSolid16(Rasterizer* rasterizer, int32_t x0, int32_t x1, RasterFill* fill) {
  PixelOutput& out = rasterizer->out;
  if (!ClampSpanToRow(out, &x0, &x1)) return;
  uint32_t pixel = LoadLE16(fill->block[out.pixelRow & 3]);
  uint8_t* p = out.row + 2 * static_cast<size_t>(x0);
  int32_t n = x1 - x0;
  if (x0 & 1) {
    StoreLE16(p, pixel);
    p += 2;
    --n;
  }
  p = StoreWords(p, pixel | pixel << 16, static_cast<size_t>(n / 2));
  if (n & 1) StoreLE16(p, pixel);
}

// Format 6: the pattern row's pixels in turn from column x0 & 3; once at column 0, 16 pixels
// (48 bytes) at a time, then groups of four, then the last pixels.
void PaintSolid24(Rasterizer* rasterizer, int32_t x0, int32_t x1, RasterFill* fill) {
  PixelOutput& out = rasterizer->out;
  if (!ClampSpanToRow(out, &x0, &x1)) return;
  const uint8_t* pattern = fill->block[out.pixelRow & 3];  // 4 pixels, 12 bytes
  uint8_t* p = out.row + 3 * static_cast<size_t>(x0);
  int32_t n = x1 - x0;
  for (int32_t column = x0 & 3; column != 0 && n > 0; column = (column + 1) & 3, --n, p += 3) {
    std::memcpy(p, pattern + 3 * column, 3);
  }
  uint8_t sixteen[48];
  for (int32_t i = 0; i < 4; ++i) std::memcpy(sixteen + 12 * i, pattern, 12);
  p = RepeatPattern<48>(p, static_cast<size_t>(n / 16), sixteen);
  p = RepeatPattern<12>(p, static_cast<size_t>(n % 16 / 4), pattern);
  std::memcpy(p, pattern, 3 * static_cast<size_t>(n % 4));
}

// Format 7: every pixel gets the prepared pixel.
void PaintSolid32(Rasterizer* rasterizer, int32_t x0, int32_t x1, RasterFill* fill) {
  PixelOutput& out = rasterizer->out;
  if (!ClampSpanToRow(out, &x0, &x1)) return;
  uint32_t pixel = LoadLE32(fill->block[out.pixelRow & 3]);
  StoreWords(out.row + 4 * static_cast<size_t>(x0), pixel, static_cast<size_t>(x1 - x0));
}

constexpr SpanPainter kSolidPainters[kSurfaceFormatCount] = {
    PaintSolidWords<1>, PaintSolidWords<2>, PaintSolidWords<4>, PaintSolidWords<8>,
    PaintSolid16,       PaintSolid16,       PaintSolid24,       PaintSolid32,
};

// ---- Preparation ----

int32_t Channel(int32_t v) { return std::clamp(v, 0, 255); }

int32_t Distance(const PaletteColour& q, int32_t red, int32_t green, int32_t blue) {
  return std::abs(q.red - red) + std::abs(q.green - green) + std::abs(q.blue - blue);
}

// Formats 1..3: A is the nearest entry. A colour 8 or more from it is drawn as a mixture with
// B, the entry nearest to the colour on the far side of the wanted one (2 * wanted - A). B takes
// k / 16 of the pattern with k = 16 * d / (d + d2) (d, d2 the distances of A and B), so the
// nearer entry covers more; at most 15, so A always shows. d >= 8 keeps d + d2 positive.
SolidMix MixFromPalette(int32_t red, int32_t green, int32_t blue, const PaletteObject& palette) {
  SolidMix mix;
  mix.a = palette.inverseTable[InverseCellOf(red, green, blue)];
  const PaletteColour& q = palette.colours[mix.a];
  int32_t d = Distance(q, red, green, blue);
  if (d < 8) {
    mix.b = mix.a;
    return mix;
  }
  int32_t farRed = Channel(2 * red - q.red);
  int32_t farGreen = Channel(2 * green - q.green);
  int32_t farBlue = Channel(2 * blue - q.blue);
  mix.b = palette.inverseTable[InverseCellOf(farRed, farGreen, farBlue)];
  int32_t d2 = Distance(palette.colours[mix.b], red, green, blue);
  mix.pattern = MixPatterns[std::min(16 * d / (d + d2), 15)];
  return mix;
}

// The device pixel of pattern row i, column j.
uint32_t MixPixel(const SolidMix& mix, int32_t i, int32_t j) {
  return (mix.pattern >> (15 - 4 * i - j)) & 1 ? mix.a : mix.b;
}

void BuildBlockRow(const SolidMix& mix, int32_t formatIndex, int32_t i, uint8_t* row) {
  uint32_t px[4];
  for (int32_t j = 0; j < 4; ++j) px[j] = MixPixel(mix, i, j);
  switch (formatIndex) {
    case 0: {  // 8 pixels, the row's four twice; first pixel in the top bit
      uint32_t byte = 0;
      for (int32_t t = 0; t < 8; ++t) byte |= (px[t & 3] & 1) << (7 - t);
      std::memset(row, static_cast<int>(byte), 4);
      break;
    }
    case 1: {
      uint32_t byte = 0;
      for (int32_t j = 0; j < 4; ++j) byte |= (px[j] & 3) << (6 - 2 * j);
      std::memset(row, static_cast<int>(byte), 4);
      break;
    }
    case 2:
      row[0] = row[2] = static_cast<uint8_t>((px[0] & 15) << 4 | (px[1] & 15));
      row[1] = row[3] = static_cast<uint8_t>((px[2] & 15) << 4 | (px[3] & 15));
      break;
    case 3:
      for (int32_t j = 0; j < 4; ++j) row[j] = static_cast<uint8_t>(px[j]);
      break;
    case 4:
    case 5:
      for (int32_t j = 0; j < 4; ++j) StoreLE16(row + 2 * j, px[j]);
      break;
    case 6:
      for (int32_t j = 0; j < 4; ++j) {
        row[3 * j] = static_cast<uint8_t>(px[j]);             // blue
        row[3 * j + 1] = static_cast<uint8_t>(px[j] >> 8);    // green
        row[3 * j + 2] = static_cast<uint8_t>(px[j] >> 16);   // red
      }
      break;
    case 7:
      for (int32_t j = 0; j < 4; ++j) StoreLE32(row + 4 * j, px[j]);
      break;
    default:
      break;
  }
}

}  // namespace

void PaintNothing(Rasterizer*, int32_t, int32_t, RasterFill*) {}

SolidMix ChooseSolidMix(int32_t red, int32_t green, int32_t blue, const PixelOutput& out) {
  red = Channel(red), green = Channel(green), blue = Channel(blue);
  SolidMix mix;
  switch (out.formatIndex) {
    case 0:
      // Black and white in proportion to brightness: k = (sum + 3) / 48 in 0..16 of the
      // 16 pattern pixels are white.
      if (out.colourTable == nullptr) return mix;
      mix.a = out.colourTable->inverseTable[0];
      mix.b = out.colourTable->inverseTable[0xFFF];
      mix.pattern = MixPatterns[(red + green + blue + 3) / 48];
      return mix;
    case 1:
    case 2:
    case 3:
      if (out.colourTable == nullptr) return mix;
      return MixFromPalette(red, green, blue, *out.colourTable);
    case 4: mix.a = Pack555(red, green, blue); break;
    case 5: mix.a = Pack565(red, green, blue); break;
    default: mix.a = PackRgb32(red, green, blue); break;
  }
  mix.b = mix.a;
  return mix;
}

void BuildSolidBlock(const SolidMix& mix, int32_t formatIndex, uint8_t block[4][16]) {
  for (int32_t i = 0; i < 4; ++i) {
    std::memset(block[i], 0, 16);
    BuildBlockRow(mix, formatIndex, i, block[i]);
  }
}

SpanPainter SolidPainter(int32_t formatIndex) {
  if (formatIndex < 0 || formatIndex >= kSurfaceFormatCount) return PaintNothing;
  return kSolidPainters[formatIndex];
}

void PrepareSolidFill(RasterFill* fill, const PixelOutput& out) {
  int32_t format = out.formatIndex;
  if (format < 0 || format >= kSurfaceFormatCount ||
      (IsPaletteFormat(format) && out.colourTable == nullptr)) {
    fill->painter = PaintNothing;
    return;
  }
  BuildSolidBlock(ChooseSolidMix(fill->red, fill->green, fill->blue, out), format, fill->block);
  fill->painter = kSolidPainters[format];
}

// Start and end may share a word: then only the bits from startK up to endK change. Otherwise a
// partial first word (startK > 0) is merged under mask[startK], the whole words up to endWord
// take the row word, and a partial last word (endK > 0) takes the bits before endK.
void FillWords(uint32_t rowWord, uint8_t* row, int32_t startWord, int32_t startK,
               int32_t endWord, int32_t endK) {
  uint8_t* first = row + 4 * static_cast<size_t>(startWord);
  if (startWord == endWord) {
    MergeWord(first, rowWord, WordMasks[startK] & ~WordMasks[endK]);
    return;
  }
  if (startK > 0) {
    MergeWord(first, rowWord, WordMasks[startK]);
    first += 4;
    ++startWord;
  }
  uint8_t* last = StoreWords(first, rowWord, static_cast<size_t>(endWord - startWord));
  if (endK > 0) MergeWord(last, rowWord, ~WordMasks[endK]);
}

}  // namespace glim
