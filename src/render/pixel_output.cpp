/*
 * Writes RGB colours into the rows of a render surface whose pixels are 1-, 2- or 4-bit packed
 * palette indices, 8-bit indices, 16-bit 555 or 565, or 24- or 32-bit. PixelOutputBegin takes the
 * surface's geometry, format and palette. PixelOutputBeginRow then picks the current row, flipping
 * bottom-up surfaces, and advances the diffusion error rows. WriteSpanRgb, BlendPixel and
 * BlendCoverageRun write into that row. Each format is dispatched by formatIndex through three
 * tables that share one order: pixel readers, single-pixel storers and span writers. Palette
 * formats go through ReduceToPalette, which picks the nearest colour, applies an ordered dither,
 * or diffuses error through two error rows allocated on first use and freed by PixelOutputEndRun.
 */
#include "render/pixel_output.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "render/surface_rows.h"

namespace glim {
namespace {

// ---- Storing and reading single pixels ----

void Store16(uint8_t* p, uint32_t v) {
  // Little-endian: the low byte comes first whatever the host byte order, and Load16 reads the
  // same layout.
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t Load16(const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }

// Sub-byte palette pixels: the first pixel of a byte in its most significant bits.
// Bits = 1, 2 or 4: pixel x lies in byte x * Bits / 8 at shift 8 - Bits - (x * Bits) % 8.
template <int Bits>
void StoreIndex(uint8_t* row, int32_t x, uint32_t index) {
  constexpr int32_t kPerByte = 8 / Bits;
  constexpr uint32_t kMask = (1u << Bits) - 1;
  // Example with Bits = 2 and x = 5: four pixels per byte, byte 1, shift 8 - 2 - 1 * 2 = 4, so the
  // pixel occupies bits 5..4.
  int32_t shift = 8 - Bits - (x % kPerByte) * Bits;
  uint8_t& byte = row[x / kPerByte];
  // Only this pixel's bits are cleared, and the index is masked to Bits bits, so the other pixels
  // sharing the byte stay as they were.
  byte = static_cast<uint8_t>((byte & ~(kMask << shift)) | (index & kMask) << shift);
}

template <int Bits>
uint32_t LoadIndex(const uint8_t* row, int32_t x) {
  constexpr int32_t kPerByte = 8 / Bits;
  int32_t shift = 8 - Bits - (x % kPerByte) * Bits;
  // Uses the same byte and shift as StoreIndex, so a stored index reads back unchanged.
  return (row[x / kPerByte] >> shift) & ((1u << Bits) - 1);
}

RgbColour PaletteRgb(const PaletteObject* palette, uint32_t index) {
  // colours has 256 entries whatever the count, so any stored byte names a defined colour.
  const PaletteColour& c = palette->colours[index & 0xFF];
  return {c.red, c.green, c.blue, 0};
}

uint8_t NearestIndex(const PaletteObject* palette, uint32_t r, uint32_t g, uint32_t b) {
  return palette->inverseTable[InverseCellOf(r, g, b)];
}

using PixelReader = RgbColour (*)(const uint8_t* row, int32_t x, const PaletteObject* palette);
using PixelStorer = void (*)(uint8_t* row, int32_t x, uint32_t r, uint32_t g, uint32_t b,
                             const PaletteObject* palette);

template <int Bits>
RgbColour ReadPacked(const uint8_t* row, int32_t x, const PaletteObject* palette) {
  return PaletteRgb(palette, LoadIndex<Bits>(row, x));
}
RgbColour Read8(const uint8_t* row, int32_t x, const PaletteObject* palette) {
  return PaletteRgb(palette, row[x]);
}
RgbColour Read555(const uint8_t* row, int32_t x, const PaletteObject*) {
  // Bit 15 is ignored; red is bits 14..10, green 9..5 and blue 4..0, each widened to 8 bits by
  // Expand5.
  uint32_t p = Load16(row + 2 * x);
  return {static_cast<uint8_t>(Expand5((p >> 10) & 31)),
          static_cast<uint8_t>(Expand5((p >> 5) & 31)), static_cast<uint8_t>(Expand5(p & 31)), 0};
}
RgbColour Read565(const uint8_t* row, int32_t x, const PaletteObject*) {
  uint32_t p = Load16(row + 2 * x);
  // p holds 16 bits, so p >> 11 needs no mask for red; green is the 6 bits 10..5.
  return {static_cast<uint8_t>(Expand5(p >> 11)), static_cast<uint8_t>(Expand6((p >> 5) & 63)),
          static_cast<uint8_t>(Expand5(p & 31)), 0};
}
RgbColour Read24(const uint8_t* row, int32_t x, const PaletteObject*) {
  const uint8_t* p = row + 3 * x;
  // Bytes lie in blue, green, red order; a 32-bit pixel's fourth byte is ignored on read and
  // written as 0.
  return {p[2], p[1], p[0], 0};
}
RgbColour Read32(const uint8_t* row, int32_t x, const PaletteObject*) {
  const uint8_t* p = row + 4 * x;
  return {p[2], p[1], p[0], 0};
}

// Indexed by formatIndex; the entries follow the same order as kPixelStorers and kSpanWriters, so
// all three must change together.
constexpr PixelReader kPixelReaders[kSurfaceFormatCount] = {
    ReadPacked<1>, ReadPacked<2>, ReadPacked<4>, Read8, Read555, Read565, Read24, Read32,
};

template <int Bits>
void StorePacked(uint8_t* row, int32_t x, uint32_t r, uint32_t g, uint32_t b,
                 const PaletteObject* palette) {
  StoreIndex<Bits>(row, x, NearestIndex(palette, r, g, b));
}
void Store8(uint8_t* row, int32_t x, uint32_t r, uint32_t g, uint32_t b,
            const PaletteObject* palette) {
  row[x] = NearestIndex(palette, r, g, b);
}
void StoreRgb555(uint8_t* row, int32_t x, uint32_t r, uint32_t g, uint32_t b,
                 const PaletteObject*) {
  Store16(row + 2 * x, Pack555(r, g, b));
}
void StoreRgb565(uint8_t* row, int32_t x, uint32_t r, uint32_t g, uint32_t b,
                 const PaletteObject*) {
  Store16(row + 2 * x, Pack565(r, g, b));
}
void StoreRgb24(uint8_t* row, int32_t x, uint32_t r, uint32_t g, uint32_t b, const PaletteObject*) {
  uint8_t* p = row + 3 * x;
  p[0] = static_cast<uint8_t>(b);
  p[1] = static_cast<uint8_t>(g);
  p[2] = static_cast<uint8_t>(r);
}
void StoreRgb32(uint8_t* row, int32_t x, uint32_t r, uint32_t g, uint32_t b, const PaletteObject*) {
  uint8_t* p = row + 4 * x;
  p[0] = static_cast<uint8_t>(b);
  p[1] = static_cast<uint8_t>(g);
  p[2] = static_cast<uint8_t>(r);
  p[3] = 0;
}

constexpr PixelStorer kPixelStorers[kSurfaceFormatCount] = {
    StorePacked<1>, StorePacked<2>, StorePacked<4>, Store8,
    StoreRgb555,    StoreRgb565,    StoreRgb24,     StoreRgb32,
};

// ---- Colour reduction to palette indices ----

// Ordered dither to a cell: one cell below the dithered rounding of v / 16, at least 0.
// v + d <= 270 keeps the result at most 15 (see Dither8).
int32_t OrderedCell(uint32_t v, uint32_t d) {
  // Example: v = 200 and d = 5 give 205 >> 4 = 12, then cell 11; v = 0 and d = 0 give -1, which is
  // raised to 0.
  return std::max(static_cast<int32_t>((v + d) >> 4) - 1, 0);
}

void ReduceNearest(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours,
                   uint8_t* indices) {
  // x0 and x1 only fix the count here; entry i is pixel x0 + i, and no dither is applied.
  for (int32_t i = 0; i < x1 - x0; ++i) {
    indices[i] = NearestIndex(out->colourTable, colours[i].red, colours[i].green, colours[i].blue);
  }
}

void ReduceOrdered(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours,
                   uint8_t* indices) {
  // The row is chosen by pixelRow & 7 and the entry by x & 7, both surface coordinates, so
  // adjacent spans continue one 8 x 8 pattern.
  const uint8_t* dither = Dither8[out->pixelRow & 7];
  const uint8_t* table = out->colourTable->inverseTable;
  for (int32_t x = x0; x < x1; ++x) {
    const RgbColour& c = colours[x - x0];
    // One dither value is shared by all three channels of a pixel.
    uint32_t d = dither[x & 7];
    indices[x - x0] =
        table[InverseCell(OrderedCell(c.red, d), OrderedCell(c.green, d), OrderedCell(c.blue, d))];
  }
}

// Error-corrected channels are kept within +-kErrorLimit. With a palette that spans the colour
// range the error stays within a few hundred and the limit never acts; a palette lacking the
// extremes (a single colour, say) would otherwise let the error grow by up to 255 a row until
// it overflows 32 bits on a tall surface. Budget: |err| <= kErrorLimit + 255, and an entry
// collects at most err / 2 + 2 * err / 4 of it, far inside 32 bits.
constexpr int32_t kErrorLimit = 1 << 16;

int32_t DiffusionCell(int32_t corrected, int32_t noise) {
  // Example: corrected 300 with noise 5 gives 305 >> 4 = 19, clamped to 15; corrected -20 gives
  // -15 >> 4 = -1, clamped to 0.
  return std::clamp((corrected + noise) >> 4, 0, 15);  // arithmetic shift of a signed value
}

// Spreads one channel's error: half to the pixel on the right (this row's entry x + 2), a
// quarter each below left and below (the next row's entries x and x + 1). Division truncates
// towards zero, so a little error is lost on every pixel rather than carried forever.
void SpreadError(int32_t err, int32_t ColourError::*channel, ColourError* row, ColourError* next,
                 int32_t x) {
  // Entries are offset by one from pixels (pixel x reads row[x + 1]), so the padding entry at each
  // end lets pixel 0 and pixel width - 1 spread error without bounds checks.
  row[x + 2].*channel += err / 2;
  next[x].*channel += err / 4;
  next[x + 1].*channel += err / 4;
}

bool EnsureErrorRows(PixelOutput* out) {
  if (out->errorBlock != nullptr) return true;
  size_t entries = static_cast<size_t>(out->width) + 2;  // width <= INT32_MAX: no overflow
  // calloc zeroes both rows, so the first row diffused starts without error; the block holds the
  // current row followed by the next.
  out->errorBlock = static_cast<ColourError*>(std::calloc(2 * entries, sizeof(ColourError)));
  if (out->errorBlock == nullptr) return false;
  out->errorRow = out->errorBlock;
  out->nextErrorRow = out->errorBlock + entries;
  out->errorEntries = static_cast<int32_t>(entries);
  return true;
}

bool ReduceDiffused(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours,
                    uint8_t* indices) {
  // When the rows cannot be allocated, no index is written, and both packed and 8-bit span writers
  // then leave the row untouched.
  if (!EnsureErrorRows(out)) return false;
  const uint8_t* noise = Noise8[out->pixelRow & 7];
  const PaletteObject* palette = out->colourTable;
  ColourError* row = out->errorRow;
  ColourError* next = out->nextErrorRow;
  for (int32_t x = x0; x < x1; ++x) {
    const RgbColour& c = colours[x - x0];
    const ColourError& e = row[x + 1];
    // The channel is promoted to int, so negative carried error subtracts correctly before the
    // clamp.
    int32_t r = std::clamp(c.red + e.red, -kErrorLimit, kErrorLimit);
    int32_t g = std::clamp(c.green + e.green, -kErrorLimit, kErrorLimit);
    int32_t b = std::clamp(c.blue + e.blue, -kErrorLimit, kErrorLimit);
    int32_t d = noise[x & 7];
    uint8_t index = palette->inverseTable[InverseCell(DiffusionCell(r, d), DiffusionCell(g, d),
                                                      DiffusionCell(b, d))];
    indices[x - x0] = index;
    const PaletteColour& p = palette->colours[index];
    // The error is measured against the palette colour actually chosen, from the clamped value, so
    // what the palette cannot show moves on to later pixels.
    SpreadError(r - p.red, &ColourError::red, row, next, x);
    SpreadError(g - p.green, &ColourError::green, row, next, x);
    SpreadError(b - p.blue, &ColourError::blue, row, next, x);
  }
  return true;
}

// ---- Span writers, one per format, chosen once per span ----

using SpanWriter = void (*)(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours);

template <int Bits>
void WritePackedSpan(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours) {
  // WriteSpanRgb has limited the span to kMaxSpanPixels, which this buffer needs.
  uint8_t indices[kMaxSpanPixels];
  if (!ReduceToPalette(out, x0, x1, colours, indices)) return;
  // Each pixel is a read-modify-write, so bytes shared with pixels outside the span keep those
  // pixels.
  for (int32_t x = x0; x < x1; ++x) StoreIndex<Bits>(out->row, x, indices[x - x0]);
}

void WriteIndexSpan(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours) {
  // With one index per byte, the reduction writes straight into the row.
  ReduceToPalette(out, x0, x1, colours, out->row + x0);
}

// 5-bit channel with the ordered dither d (0..7), saturating where v + d would reach 32.
uint32_t Dither5(uint32_t v, uint32_t d) { return v + d >= 255 ? 31 : (v + d) >> 3; }
// 6-bit green with half the dither (0..3), saturating where it would reach 64.
uint32_t Dither6(uint32_t v, uint32_t d) { return v + d / 2 >= 255 ? 63 : (v + d / 2) >> 2; }

void WriteSpan555(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours) {
  uint8_t* p = out->row + 2 * x0;
  // Without reduction the channels are packed directly; every other reduction mode, diffusion
  // included, uses the 4 x 4 ordered dither below.
  if (out->colourReduction == kReduceNone) {
    for (int32_t i = 0; i < x1 - x0; ++i, p += 2) {
      Store16(p, Pack555(colours[i].red, colours[i].green, colours[i].blue));
    }
    return;
  }
  // Dither5 example: v = 100, d = 3 gives 103 >> 3 = 12; v = 252, d = 7 would give 259 >> 3 = 32
  // and is saturated to 31.
  const uint8_t* dither = Dither4[out->pixelRow & 3];
  for (int32_t x = x0; x < x1; ++x, p += 2) {
    const RgbColour& c = colours[x - x0];
    uint32_t d = dither[x & 3];
    Store16(p, Dither5(c.red, d) << 10 | Dither5(c.green, d) << 5 | Dither5(c.blue, d));
  }
}

void WriteSpan565(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours) {
  uint8_t* p = out->row + 2 * x0;
  if (out->colourReduction == kReduceNone) {
    for (int32_t i = 0; i < x1 - x0; ++i, p += 2) {
      Store16(p, Pack565(colours[i].red, colours[i].green, colours[i].blue));
    }
    return;
  }
  const uint8_t* dither = Dither4[out->pixelRow & 3];
  for (int32_t x = x0; x < x1; ++x, p += 2) {
    const RgbColour& c = colours[x - x0];
    uint32_t d = dither[x & 3];
    // Green has a sixth bit, so Dither6 adds half the dither; 565 puts red in bits 15..11.
    Store16(p, Dither5(c.red, d) << 11 | Dither6(c.green, d) << 5 | Dither5(c.blue, d));
  }
}

void WriteSpan24(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours) {
  uint8_t* p = out->row + 3 * x0;
  for (int32_t i = 0; i < x1 - x0; ++i, p += 3) {
    p[0] = colours[i].blue;
    p[1] = colours[i].green;
    p[2] = colours[i].red;
  }
}

void WriteSpan32(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours) {
  uint8_t* p = out->row + 4 * x0;
  for (int32_t i = 0; i < x1 - x0; ++i, p += 4) {
    p[0] = colours[i].blue;
    p[1] = colours[i].green;
    p[2] = colours[i].red;
    p[3] = 0;
  }
}

constexpr SpanWriter kSpanWriters[kSurfaceFormatCount] = {
    WritePackedSpan<1>, WritePackedSpan<2>, WritePackedSpan<4>, WriteIndexSpan,
    WriteSpan555,       WriteSpan565,       WriteSpan24,        WriteSpan32,
};

// The current row exists, the format is known and palette formats have their palette.
bool CanWrite(const PixelOutput& out) {
  // A negative or too large formatIndex would index past the writer and storer tables.
  if (out.row == nullptr || out.formatIndex < 0 || out.formatIndex >= kSurfaceFormatCount) {
    return false;
  }
  return !IsPaletteFormat(out.formatIndex) || out.colourTable != nullptr;
}

}  // namespace

// Frees the error rows; the surface's pixels are not owned here.
PixelOutput::~PixelOutput() { PixelOutputEndRun(this); }

void PixelOutputBegin(PixelOutput* out, const RenderSurface& surface) {
  // Error rows hold width + 2 entries. A surface of another width drops them so EnsureErrorRows
  // rebuilds them at the new size; one of the same width keeps them and the error they carry.
  if (out->errorBlock != nullptr && surface.width + 2 != out->errorEntries) {
    PixelOutputEndRun(out);  // error rows are sized for one width
  }
  out->bits = surface.pixels;
  out->rowBytes = surface.rowBytes;
  out->width = surface.width;
  out->height = surface.height;
  out->bottomUp = surface.bottomUp;
  out->formatIndex = surface.formatIndex;
  out->colourTable = surface.palette;
  // Until PixelOutputBeginRow runs, row is null and CanWrite drops every write.
  out->row = nullptr;
  out->pixelRow = 0;
}

void PixelOutputBeginRow(PixelOutput* out, int32_t py) {
  out->pixelRow = py;
  if (out->bits == nullptr || py < 0 || py >= out->height) {
    out->row = nullptr;
  } else {
    // Example: with height 100 and bottomUp, py 0 is stored row 99.
    int32_t storedRow = out->bottomUp ? out->height - 1 - py : py;
    out->row = out->bits + static_cast<size_t>(out->rowBytes) * static_cast<size_t>(storedRow);
  }
  // Each call advances the error rows by one whatever py is, even when py is off the surface, so
  // error passes only between consecutive calls.
  if (out->errorBlock != nullptr) {
    std::swap(out->errorRow, out->nextErrorRow);
    // The row that collected error from the row above becomes current; the other is zeroed to
    // collect for the row after.
    std::fill(out->nextErrorRow, out->nextErrorRow + out->errorEntries, ColourError{});
  }
}

void PixelOutputEndRun(PixelOutput* out) {
  // All error fields are reset, so the next diffusion span allocates fresh zeroed rows and a
  // repeated call frees only a null pointer.
  std::free(out->errorBlock);
  out->errorBlock = nullptr;
  out->errorRow = nullptr;
  out->nextErrorRow = nullptr;
  out->errorEntries = 0;
}

bool ReduceToPalette(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours,
                     uint8_t* indices) {
  // x0 == x1 passes and reduces nothing; the default case covers kReduceNone and any unlisted mode
  // with nearest-colour lookup.
  if (out->colourTable == nullptr || x0 < 0 || x0 > x1 || x1 > out->width) return false;
  switch (out->colourReduction) {
    case kReduceOrdered: ReduceOrdered(out, x0, x1, colours, indices); return true;
    case kReduceDiffusion: return ReduceDiffused(out, x0, x1, colours, indices);
    default: ReduceNearest(out, x0, x1, colours, indices); return true;
  }
}

void WriteSpanRgb(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours) {
  // A span partly outside the row, or longer than kMaxSpanPixels, is dropped whole rather than
  // clipped, so callers cut long runs into chunks as BlendCoverageRun does.
  if (!CanWrite(*out) || x0 < 0 || x0 >= x1 || x1 > out->width || x1 - x0 > kMaxSpanPixels) {
    return;
  }
  kSpanWriters[out->formatIndex](out, x0, x1, colours);
}

void BlendPixel(PixelOutput* out, int32_t x, const ColourSum& sum, int32_t cover) {
  // When Blends32 holds, the pixel goes to BlendPixel32 on the row from Blend32RowOf, and the
  // checks below do not apply.
  if (Blends32(*out)) {
    BlendPixel32(Blend32RowOf(*out), x, sum, cover);
    return;
  }
  // A cover of 0 writes nothing, and only 1..kFullCover is accepted.
  if (!CanWrite(*out) || x < 0 || x >= out->width || cover < 1 || cover > kFullCover) return;
  RgbColour behind;
  // The existing pixel is read only when it is mixed in, that is with backdrop set and partial
  // cover.
  const bool overBackdrop = out->backdrop && cover < kFullCover;
  if (overBackdrop) behind = kPixelReaders[out->formatIndex](out->row, x, out->colourTable);
  const RgbColour c = BlendedColour(sum, cover, overBackdrop, behind);
  // Palette formats store the nearest index here, without dither or diffusion.
  kPixelStorers[out->formatIndex](out->row, x, c.red, c.green, c.blue, out->colourTable);
}

namespace {

// Example: ink 255 over pixel 0 at coverage 128 gives (32640 + 127) / 255 = 128.
uint8_t BlendChannel(uint32_t ink, uint32_t pixel, uint32_t coverage) {
  // At most 255 * 255 + 127: no overflow, and coverage 255 gives the ink exactly.
  return static_cast<uint8_t>((ink * coverage + pixel * (255 - coverage) + 127) / 255);
}

}  // namespace

void BlendCoverageRun(PixelOutput* out, const RenderSurface& surface, int32_t x0, int32_t x1,
                      const uint8_t* coverage, int32_t coverageStep, RgbColour ink) {
  x0 = std::max(x0, 0);
  // The run is clipped to the surface's width before any pixel is read.
  x1 = std::min(x1, surface.width);
  RgbColour colours[kMaxSpanPixels];
  // Chunks of kMaxSpanPixels fit the local colour buffer and WriteSpanRgb's length limit.
  for (int32_t start = x0; start < x1; start += kMaxSpanPixels) {
    int32_t end = std::min(x1, start + kMaxSpanPixels);
    for (int32_t x = start; x < end; ++x) {
      // coverageStep lets the coverage values be strided, for instance one channel of interleaved
      // data.
      uint32_t cover = coverage[(x - x0) * coverageStep];
      // The backdrop comes from surface at the row PixelOutputBeginRow last set, not from out's
      // row pointer.
      RgbColour pixel = ReadSurfacePixel(surface, x, out->pixelRow);
      colours[x - start] = RgbColour{BlendChannel(ink.red, pixel.red, cover),
                                     BlendChannel(ink.green, pixel.green, cover),
                                     BlendChannel(ink.blue, pixel.blue, cover), 0};
    }
    WriteSpanRgb(out, start, end, colours);
  }
}

RgbColour ReadSurfacePixel(const RenderSurface& s, int32_t x, int32_t y) {
  const uint8_t* row = SurfaceRow(s, y);
  // Rows or columns outside the surface, and palette formats without a palette, read as zero
  // (black).
  if (row == nullptr || x < 0 || x >= s.width) return {};
  if (IsPaletteFormat(s.formatIndex) && s.palette == nullptr) return {};
  return kPixelReaders[s.formatIndex](row, x, s.palette);
}

bool SurfaceRowToRgb(const RenderSurface& s, int32_t y, uint8_t* rgb) {
  SurfaceRowReader reader;
  // Fails when the reader cannot begin for this surface; otherwise the whole row, 0..width, is
  // converted in RGB layout.
  if (!SurfaceRowReaderBegin(&reader, s, RowLayout::kRgb)) return false;
  return SurfaceRowRead(reader, y, 0, s.width, rgb);
}

}  // namespace glim
