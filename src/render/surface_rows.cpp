#include "render/surface_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "render/colour_tables.h"

namespace glim {
namespace {

// Every row function is one loop of Decode (a stored pixel to the word 0x00RRGGBB) and Encode
// (the word to the layout's bytes), both inlined: 8 formats x 4 layouts, no call per pixel.
// Words are assembled and split with shifts, so the bytes are right on any host; on a
// little-endian host the 32-bit cases are plain word loads and stores, which the compiler turns
// into vector code.

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

uint32_t LoadWord(const uint8_t* p) {
  if constexpr (kLittleEndian) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  } else {
    return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
}

void StoreWord(uint8_t* p, uint32_t w) {
  if constexpr (kLittleEndian) {
    std::memcpy(p, &w, 4);
  } else {
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
    p[2] = static_cast<uint8_t>(w >> 16);
    p[3] = static_cast<uint8_t>(w >> 24);
  }
}

// ---- Decoders: stored pixel x of a row to 0x00RRGGBB ----

// Palette indices of 1, 2 or 4 bits, the first pixel of a byte in its most significant bits.
template <int Bits>
struct DecodePacked {
  static uint32_t At(const uint8_t* row, int32_t x, const uint32_t* palette) {
    constexpr int32_t kPerByte = 8 / Bits;
    const int32_t shift = 8 - Bits - (x % kPerByte) * Bits;
    return palette[(row[x / kPerByte] >> shift) & ((1u << Bits) - 1)];
  }
};
struct Decode8 {
  static uint32_t At(const uint8_t* row, int32_t x, const uint32_t* palette) {
    return palette[row[x]];
  }
};
// 16-bit little-endian words; fields widened exactly as ReadSurfacePixel does.
struct Decode555 {
  static uint32_t At(const uint8_t* row, int32_t x, const uint32_t*) {
    const uint32_t p = row[2 * x] | uint32_t{row[2 * x + 1]} << 8;
    return Expand5((p >> 10) & 31) << 16 | Expand5((p >> 5) & 31) << 8 | Expand5(p & 31);
  }
};
struct Decode565 {
  static uint32_t At(const uint8_t* row, int32_t x, const uint32_t*) {
    const uint32_t p = row[2 * x] | uint32_t{row[2 * x + 1]} << 8;
    return Expand5(p >> 11) << 16 | Expand6((p >> 5) & 63) << 8 | Expand5(p & 31);
  }
};
struct Decode24 {  // bytes blue, green, red
  static uint32_t At(const uint8_t* row, int32_t x, const uint32_t*) {
    const uint8_t* p = row + 3 * x;
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  }
};
struct Decode32 {  // bytes blue, green, red, unused: the unused byte is dropped
  static uint32_t At(const uint8_t* row, int32_t x, const uint32_t*) {
    return LoadWord(row + 4 * x) & 0x00FFFFFF;
  }
};

// ---- Encoders: 0x00RRGGBB to output pixel i ----

struct EncodeRgb {
  static void At(uint8_t* out, int32_t i, uint32_t w) {
    uint8_t* p = out + 3 * i;
    p[0] = static_cast<uint8_t>(w >> 16);
    p[1] = static_cast<uint8_t>(w >> 8);
    p[2] = static_cast<uint8_t>(w);
  }
};
struct EncodeBgrZero {
  static void At(uint8_t* out, int32_t i, uint32_t w) { StoreWord(out + 4 * i, w); }
};
struct EncodeBgrOpaque {
  static void At(uint8_t* out, int32_t i, uint32_t w) { StoreWord(out + 4 * i, w | 0xFF000000u); }
};
struct EncodeRgbaOpaque {
  static void At(uint8_t* out, int32_t i, uint32_t w) {
    // Bytes red, green, blue, 255 as one little-endian word.
    StoreWord(out + 4 * i, (w >> 16 & 0xFF) | (w & 0xFF00) | (w & 0xFF) << 16 | 0xFF000000u);
  }
};

template <class Decode, class Encode>
void ConvertRow(const uint8_t* row, int32_t x0, int32_t count, const uint32_t* palette,
                uint8_t* out) {
  for (int32_t i = 0; i < count; ++i) Encode::At(out, i, Decode::At(row, x0 + i, palette));
}

template <class Decode>
constexpr RowConverter kLayoutsOf[kRowLayoutCount] = {
    ConvertRow<Decode, EncodeRgb>,
    ConvertRow<Decode, EncodeBgrZero>,
    ConvertRow<Decode, EncodeBgrOpaque>,
    ConvertRow<Decode, EncodeRgbaOpaque>,
};

// Indexed by surface format (render_surface.h), then by layout.
constexpr const RowConverter* kConverters[kSurfaceFormatCount] = {
    kLayoutsOf<DecodePacked<1>>, kLayoutsOf<DecodePacked<2>>, kLayoutsOf<DecodePacked<4>>,
    kLayoutsOf<Decode8>,         kLayoutsOf<Decode555>,       kLayoutsOf<Decode565>,
    kLayoutsOf<Decode24>,        kLayoutsOf<Decode32>,
};

}  // namespace

RowConverter SurfaceRowConverter(int32_t formatIndex, RowLayout layout) {
  int32_t l = static_cast<int32_t>(layout);
  if (formatIndex < 0 || formatIndex >= kSurfaceFormatCount || l < 0 || l >= kRowLayoutCount) {
    return nullptr;
  }
  return kConverters[formatIndex][l];
}

bool SurfaceRowReaderBegin(SurfaceRowReader* reader, const RenderSurface& surface,
                           RowLayout layout) {
  reader->surface = nullptr;
  reader->convert = SurfaceRowConverter(surface.formatIndex, layout);
  if (!SurfaceHasBitmap(surface) || reader->convert == nullptr) return false;
  if (IsPaletteFormat(surface.formatIndex)) {
    if (surface.palette == nullptr) return false;
    for (int32_t i = 0; i < 256; ++i) {
      const PaletteColour& c = surface.palette->colours[i];
      reader->palette[i] = PackRgb32(c.red, c.green, c.blue);
    }
  }
  reader->surface = &surface;
  return true;
}

bool SurfaceRowRead(const SurfaceRowReader& reader, int32_t y, int32_t x0, int32_t x1,
                    uint8_t* out) {
  if (reader.surface == nullptr || x0 < 0 || x0 > x1 || x1 > reader.surface->width) return false;
  const uint8_t* row = SurfaceRow(*reader.surface, y);
  if (row == nullptr) return false;
  reader.convert(row, x0, x1 - x0, reader.palette, out);
  return true;
}

SRect CopySurfaceArea(const RenderSurface& surface, const SRect& area, RowLayout layout,
                      uint8_t* target, int64_t targetRowBytes, int32_t targetWidth,
                      int32_t targetHeight) {
  const SRect none{0, 0, 0, 0};
  if (RectIsUnset(area) || target == nullptr) return none;
  const int32_t x0 = std::max(area.xmin, 0), y0 = std::max(area.ymin, 0);
  const int32_t x1 = std::min({area.xmax, surface.width, targetWidth});
  const int32_t y1 = std::min({area.ymax, surface.height, targetHeight});
  if (x0 >= x1 || y0 >= y1) return none;
  SurfaceRowReader reader;
  if (!SurfaceRowReaderBegin(&reader, surface, layout)) return none;
  const int64_t pixelBytes = RowLayoutBytes(layout);
  for (int32_t y = y0; y < y1; ++y) {
    SurfaceRowRead(reader, y, x0, x1, target + y * targetRowBytes + x0 * pixelBytes);
  }
  return SRect{x0, x1, y0, y1};
}

}  // namespace glim
