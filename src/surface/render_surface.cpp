#include "surface/render_surface.h"

#include <cstdlib>
#include <cstring>

namespace glim {
namespace {

SurfaceFormatCache formatCache;

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, v & 0xFFFF);
  PutU16(p + 2, v >> 16);
}
uint32_t GetU16(const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }
uint32_t GetU32(const uint8_t* p) { return GetU16(p) | GetU16(p + 2) << 16; }

// Row bytes in 64 bits: no overflow for any 32-bit width (32 * 2^31 + 31 < 2^37).
int64_t RowBytes64(int32_t formatIndex, int64_t width) {
  return (kFormatBitsPerPixel[formatIndex] * width + 31) / 32 * 4;
}

// What the header block holds after the 40-byte information header.
struct HeaderLayout {
  int32_t maskBytes = 0;     // 12: the three 5-6-5 masks, or room for them
  int32_t tableEntries = 0;  // colour table entries
  int32_t Size() const { return kBitmapInfoHeaderSize + maskBytes + 4 * tableEntries; }
};

struct HeaderFields {
  int32_t formatIndex = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool bottomUp = true;
  uint32_t imageSize = 0;
  uint32_t coloursUsed = 0;
};

// Writes the information header and the masks; the caller writes the colour table.
void WriteHeader(const HeaderFields& f, const HeaderLayout& layout, uint8_t* out) {
  std::memset(out, 0, static_cast<size_t>(layout.Size()));
  bool bitFields = f.formatIndex == 5;
  PutU32(out + 0, kBitmapInfoHeaderSize);
  PutU32(out + 4, static_cast<uint32_t>(f.width));
  PutU32(out + 8, static_cast<uint32_t>(f.bottomUp ? f.height : -f.height));
  PutU16(out + 12, 1);
  PutU16(out + 14, static_cast<uint32_t>(kFormatBitsPerPixel[f.formatIndex]));
  PutU32(out + 16, bitFields ? kCompressionBitFields : kCompressionRgb);
  PutU32(out + 20, f.imageSize);
  PutU32(out + 32, f.coloursUsed);
  PutU32(out + 36, f.coloursUsed);
  if (bitFields) {
    PutU32(out + 40, kMask565Red);
    PutU32(out + 44, kMask565Green);
    PutU32(out + 48, kMask565Blue);
  }
}

void PutTableEntry(uint8_t* table, int32_t i, uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t* e = table + 4 * i;
  e[0] = blue;
  e[1] = green;
  e[2] = red;
  e[3] = 0;
}

// Checks the size arithmetic before anything is allocated: positive sizes, and a pixel buffer
// that stays within kMaxSurfaceBytes. Fills the surface's geometry fields on success.
bool SetGeometry(RenderSurface* s, int32_t formatIndex, int64_t width, int64_t height,
                 bool bottomUp) {
  if (formatIndex < 0 || formatIndex >= kSurfaceFormatCount) return false;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
  int64_t rowBytes = RowBytes64(formatIndex, width);
  if (rowBytes > kMaxSurfaceBytes / height) return false;
  s->bottomUp = bottomUp;
  s->formatIndex = formatIndex;
  s->bitsPerPixel = kFormatBitsPerPixel[formatIndex];
  s->rowBytes = static_cast<int32_t>(rowBytes);
  s->width = static_cast<int32_t>(width);
  s->height = static_cast<int32_t>(height);
  return true;
}

// Builds the header and the pixels of a surface whose geometry is set; takes a reference to the
// palette. Returns whether the pixels exist; on failure the header and palette stay until
// FreeSurface.
bool AllocateSurface(RenderSurface* s, PaletteObject* palette) {
  HeaderLayout layout;
  if (palette != nullptr) {
    layout.maskBytes = s->formatIndex == 5 ? 12 : 0;
    layout.tableEntries = palette->colourCount;
  } else {
    layout.maskBytes = 12;  // room for the masks, whether used or not
  }
  RetainPalette(palette);
  s->palette = palette;
  s->headerSize = layout.Size();
  s->header = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(s->headerSize)));
  if (s->header == nullptr) {
    s->headerSize = 0;
    return false;
  }
  uint32_t imageSize = static_cast<uint32_t>(s->rowBytes) * static_cast<uint32_t>(s->height);
  HeaderFields fields{s->formatIndex, s->width,  s->height,
                      s->bottomUp,    imageSize, static_cast<uint32_t>(layout.tableEntries)};
  WriteHeader(fields, layout, s->header);
  uint8_t* table = s->header + kBitmapInfoHeaderSize + layout.maskBytes;
  for (int32_t i = 0; i < layout.tableEntries; ++i) {
    const PaletteColour& c = palette->colours[i];
    PutTableEntry(table, i, c.red, c.green, c.blue);
  }
  // Zeroed like a fresh bitmap section; calloc also keeps untouched pages of a huge buffer free.
  s->pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(s->rowBytes) * s->height, 1));
  return s->pixels != nullptr;
}

// A palette whose indices do not fit the format would spill into the neighbouring pixels.
bool PaletteFitsFormat(const PaletteObject* palette, int32_t formatIndex) {
  if (!IsPaletteFormat(formatIndex)) return true;
  return palette != nullptr && palette->colourCount <= (1 << kFormatBitsPerPixel[formatIndex]);
}

int32_t FormatForDepthSurface(int32_t bits) {
  switch (bits) {
    case 1: return 0;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 24: return 6;
    case 32: return 7;
    default: return -1;
  }
}

void DefaultDepthList(int32_t bits, ColourList* list) {
  if (bits == 1) {
    list->count = 2;
    list->colours[0] = ListColour(0, 0, 0);
    list->colours[1] = ListColour(255, 255, 255);
  } else if (bits == 4) {
    list->count = 16;
    for (int32_t k = 0; k < 16; ++k) {
      uint32_t level = k == 15 ? 255 : static_cast<uint32_t>(k) * 16;
      list->colours[k] = ListColour(level, level, level);
    }
  } else {
    ColourCubeList(list);
  }
}

// ---- Measurement ----

constexpr int32_t kTrialSide = 200;
constexpr int32_t kTrialBufferBytes = 160000;  // 200 x 200 at 32 bits, the largest format
constexpr int64_t kInitialBestTime = 0x7FF0;
constexpr int64_t kTry24On16Above = 0x7000;

// The source pixels of every trial: the first 79999 little-endian words count down from 79999
// (kept to 16 bits), the last word is 0.
uint8_t* NewTrialSource() {
  uint8_t* buffer = static_cast<uint8_t*>(std::calloc(kTrialBufferBytes, 1));
  if (buffer == nullptr) return nullptr;
  for (uint32_t i = 0; i < kTrialBufferBytes / 2 - 1; ++i) PutU16(buffer + 2 * i, 79999 - i);
  return buffer;
}

struct Measurement {
  SurfaceFormatChoice best;
  int64_t bestTime = kInitialBestTime;
  uint8_t* source = nullptr;
  bool sourceFailed = false;
};

void RunTrial(Measurement* m, int32_t formatIndex, bool bottomUp) {
  if (m->source == nullptr) {
    if (m->sourceFailed) return;
    m->source = NewTrialSource();
    if (m->source == nullptr) {
      m->sourceFailed = true;
      return;
    }
  }
  // Palette formats get a table of 2^bits entries alternating black and white.
  HeaderLayout layout;
  uint32_t tableEntries = 0;
  if (IsPaletteFormat(formatIndex)) {
    tableEntries = 1u << kFormatBitsPerPixel[formatIndex];
    layout.tableEntries = static_cast<int32_t>(tableEntries);
  } else if (formatIndex == 5) {
    layout.maskBytes = 12;
  }
  uint8_t header[kBitmapInfoHeaderSize + 4 * kMaxPaletteColours];
  uint32_t imageSize = static_cast<uint32_t>(RowBytes64(formatIndex, kTrialSide) * kTrialSide);
  WriteHeader({formatIndex, kTrialSide, kTrialSide, bottomUp, imageSize, tableEntries}, layout,
              header);
  uint8_t* table = header + kBitmapInfoHeaderSize;
  for (uint32_t i = 0; i < tableEntries; ++i) {
    uint8_t level = (i & 1) ? 255 : 0;
    PutTableEntry(table, static_cast<int32_t>(i), level, level, level);
  }
  int64_t time = CurrentScreen().TimeTrialBlit(header, m->source);
  if (time < 0) return;  // a failed copy does not count
  if (time < m->bestTime) {
    m->bestTime = time;
    m->best = {formatIndex, bottomUp};
  }
}

}  // namespace

RenderSurface::~RenderSurface() { FreeSurface(this); }

BitmapInfoHeader ReadBitmapHeader(const uint8_t* header) {
  BitmapInfoHeader h;
  h.size = GetU32(header + 0);
  h.width = static_cast<int32_t>(GetU32(header + 4));
  h.height = static_cast<int32_t>(GetU32(header + 8));
  h.planes = static_cast<uint16_t>(GetU16(header + 12));
  h.bitCount = static_cast<uint16_t>(GetU16(header + 14));
  h.compression = GetU32(header + 16);
  h.imageSize = GetU32(header + 20);
  h.xPixelsPerMeter = static_cast<int32_t>(GetU32(header + 24));
  h.yPixelsPerMeter = static_cast<int32_t>(GetU32(header + 28));
  h.coloursUsed = GetU32(header + 32);
  h.coloursImportant = GetU32(header + 36);
  return h;
}

void InitSurface(RenderSurface* s) {
  s->bottomUp = false;
  s->formatIndex = 0;
  s->bitsPerPixel = 0;
  s->pixels = nullptr;
  s->rowBytes = 0;
  s->width = 0;
  s->height = 0;
  s->palette = nullptr;
  s->header = nullptr;
  s->headerSize = 0;
}

void FreeSurface(RenderSurface* s) {
  ReleasePalette(s->palette);
  s->palette = nullptr;
  std::free(s->pixels);
  s->pixels = nullptr;
  std::free(s->header);
  s->header = nullptr;
  s->headerSize = 0;
}

uint8_t* SurfaceRow(const RenderSurface& s, int32_t y) {
  if (s.pixels == nullptr || y < 0 || y >= s.height) return nullptr;
  int32_t storedRow = s.bottomUp ? s.height - 1 - y : y;
  return s.pixels + static_cast<size_t>(s.rowBytes) * static_cast<size_t>(storedRow);
}

int32_t SurfaceRowBytes(int32_t formatIndex, int32_t width) {
  if (formatIndex < 0 || formatIndex >= kSurfaceFormatCount || width < 0) return -1;
  int64_t rowBytes = RowBytes64(formatIndex, width);
  return rowBytes > INT32_MAX ? -1 : static_cast<int32_t>(rowBytes);
}

bool CreateFormatSurface(RenderSurface* s, int32_t formatIndex, PaletteObject* palette,
                         int32_t width, int32_t height, bool bottomUp) {
  FreeSurface(s);
  if (!SetGeometry(s, formatIndex, width, height, bottomUp)) return false;
  if (!PaletteFitsFormat(palette, formatIndex)) return false;
  return AllocateSurface(s, palette);
}

bool CreateWindowSurface(RenderSurface* s, const SRect& rect) {
  FreeSurface(s);
  int32_t depth = CurrentScreen().Depth();
  if (depth != formatCache.measuredDepth) {
    // The screen palette was made for the old depth: drop it so that it is built again.
    if (formatCache.measuredDepth > 0) ReleaseScreenPalette();
    formatCache.measuredDepth = depth;
    SurfaceFormatChoice choice = MeasureSurfaceFormat(depth);
    formatCache.formatIndex = choice.formatIndex;
    formatCache.bottomUp = choice.bottomUp;
  }
  int64_t width = static_cast<int64_t>(rect.xmax) - rect.xmin;
  int64_t height = static_cast<int64_t>(rect.ymax) - rect.ymin;
  if (!SetGeometry(s, formatCache.formatIndex, width, height, formatCache.bottomUp)) return false;
  PaletteObject* palette = nullptr;
  if (IsPaletteFormat(s->formatIndex)) {
    palette = ScreenPaletteObject();
    if (!PaletteFitsFormat(palette, s->formatIndex)) return false;
  }
  return AllocateSurface(s, palette);
}

bool CreateDepthSurface(RenderSurface* s, int32_t bits, PaletteObject* palette, int32_t width,
                        int32_t height, bool bottomUp) {
  FreeSurface(s);
  int32_t formatIndex = FormatForDepthSurface(bits);
  if (formatIndex < 0 || !SetGeometry(s, formatIndex, width, height, bottomUp)) return false;
  PaletteObject* defaultPalette = nullptr;
  if (palette == nullptr) {
    ColourList list;
    DefaultDepthList(bits, &list);
    defaultPalette = GetSharedPalette(list);
    if (defaultPalette == nullptr) return false;
    palette = defaultPalette;
  }
  bool created = PaletteFitsFormat(palette, formatIndex) && AllocateSurface(s, palette);
  ReleasePalette(defaultPalette);  // the surface holds its own reference
  return created;
}

const SurfaceFormatCache& CurrentSurfaceFormatCache() { return formatCache; }

void ResetSurfaceFormatCache() { formatCache = SurfaceFormatCache(); }

int32_t DefaultFormatForDepth(int32_t depth) {
  switch (depth) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 16: return 4;
    case 24: return 6;
    case 32: return 7;
    default: return 3;
  }
}

SurfaceFormatChoice MeasureSurfaceFormat(int32_t depth) {
  Measurement m;
  m.best = {DefaultFormatForDepth(depth), true};
  // The first two trials of each list are the same: the first one pays for warming up.
  if (depth == 16) {
    RunTrial(&m, 4, true);
    RunTrial(&m, 4, true);
    RunTrial(&m, 4, false);
    RunTrial(&m, 5, true);
    RunTrial(&m, 5, false);
    if (m.bestTime > kTry24On16Above) RunTrial(&m, 6, true);
    RunTrial(&m, 5, false);
  } else if (depth == 24) {
    RunTrial(&m, 6, true);
    RunTrial(&m, 6, true);
    RunTrial(&m, 6, false);
    RunTrial(&m, 7, true);
    RunTrial(&m, 7, false);
  } else {
    int32_t d = m.best.formatIndex;
    RunTrial(&m, d, true);
    RunTrial(&m, d, true);
    RunTrial(&m, d, false);
  }
  if (m.source != nullptr) {
    CurrentScreen().EndTrialBlits();
    std::free(m.source);
  }
  return m.best;
}

}  // namespace glim
