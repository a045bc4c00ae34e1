// RenderSurface: the off-screen pixel buffer every frame is rendered into.
//
// Pixel formats (index: bits per pixel, layout); the index also selects the pixel writers:
//   0: 1 bit   palette index, 8 pixels per byte, leftmost pixel in the most significant bit
//   1: 2 bits  palette index, 4 pixels per byte, same order
//   2: 4 bits  palette index, 2 pixels per byte, even x in the high nibble
//   3: 8 bits  palette index
//   4: 16 bits 5-5-5: red 14..10, green 9..5, blue 4..0, bit 15 unused (little-endian word)
//   5: 16 bits 5-6-5: red 15..11, green 10..5, blue 4..0
//   6: 24 bits bytes blue, green, red
//   7: 32 bits bytes blue, green, red, unused (0x00RRGGBB little-endian)
// Rows are padded to 4 bytes: rowBytes = ((bitsPerPixel * width + 31) / 32) * 4.
// Row addressing: row y (0 = top of the picture) starts at
//   pixels + rowBytes * (height - 1 - y)  when bottomUp,
//   pixels + rowBytes * y                 otherwise.
//
// Besides the pixels a surface carries the bitmap header the platform needs to copy it to a
// window or printer: the 40-byte bitmap information header (little-endian), followed by the
// three 5-6-5 colour masks (format 5) or room for them (window surfaces of formats 4..7), and by
// the palette colours as (blue, green, red, 0) entries when the surface has a palette.
//
// Usage: a RenderSurface starts empty; CreateWindowSurface / CreateDepthSurface /
// CreateFormatSurface give it pixels (true when they exist); FreeSurface (also run by the
// destructor) empties it again. Creating frees what the surface held before. A palette format
// always has a palette; the surface holds one reference to it.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "surface/palette.h"

namespace glim {

constexpr int32_t kSurfaceFormatCount = 8;
constexpr int32_t kFormatBitsPerPixel[kSurfaceFormatCount] = {1, 2, 4, 8, 16, 16, 24, 32};
constexpr bool IsPaletteFormat(int32_t formatIndex) { return formatIndex >= 0 && formatIndex <= 3; }

// Largest pixel buffer a surface may have: row offsets and the header's image size are 32-bit.
constexpr int64_t kMaxSurfaceBytes = INT32_MAX;

constexpr int32_t kBitmapInfoHeaderSize = 40;
constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kMask565Red = 0xF800, kMask565Green = 0x07E0, kMask565Blue = 0x001F;

struct RenderSurface {
  bool bottomUp = false;
  int32_t formatIndex = 0;
  int32_t bitsPerPixel = 0;
  uint8_t* pixels = nullptr;  // owned; nullptr: no bitmap
  int32_t rowBytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  PaletteObject* palette = nullptr;  // one reference held
  uint8_t* header = nullptr;         // owned bitmap header block
  int32_t headerSize = 0;

  RenderSurface() = default;
  RenderSurface(const RenderSurface&) = delete;
  RenderSurface& operator=(const RenderSurface&) = delete;
  ~RenderSurface();
};

// The fields of a bitmap information header, as read back from a header block.
struct BitmapInfoHeader {
  uint32_t size = 0;
  int32_t width = 0;
  int32_t height = 0;  // negative for top-down rows
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t imageSize = 0;
  int32_t xPixelsPerMeter = 0;
  int32_t yPixelsPerMeter = 0;
  uint32_t coloursUsed = 0;
  uint32_t coloursImportant = 0;
};
BitmapInfoHeader ReadBitmapHeader(const uint8_t* header);

// Sets every field empty without freeing: only for a surface that holds nothing.
void InitSurface(RenderSurface* s);
// Releases the palette reference and frees the pixels and the header.
void FreeSurface(RenderSurface* s);
inline bool SurfaceHasBitmap(const RenderSurface& s) { return s.pixels != nullptr; }
// First byte of row y (0 = top); nullptr without pixels or for y outside 0..height-1.
uint8_t* SurfaceRow(const RenderSurface& s, int32_t y);
// Bytes per row of a format at a width (rows padded to 4 bytes); -1 when it does not fit.
int32_t SurfaceRowBytes(int32_t formatIndex, int32_t width);

// A surface for the player's window, (xmax - xmin) x (ymax - ymin) pixels, in the format chosen
// for the current screen (measured once per screen depth, below). Palette formats take the
// screen palette and fail without one.
bool CreateWindowSurface(RenderSurface* s, const SRect& rect);
// A surface of a fixed depth (1, 4, 8, 16, 24 or 32 bits; others fail) with the given palette or
// a default one: black and white for 1 bit, 16 greys for 4 bits, the colour cube otherwise. Its
// header always carries the palette's colours.
bool CreateDepthSurface(RenderSurface* s, int32_t bits, PaletteObject* palette, int32_t width,
                        int32_t height, bool bottomUp);
// A surface in any of the eight formats. Palette formats need a palette with at most
// 2^bitsPerPixel colours; the other formats take an optional one. With a palette the header
// carries its colours (after the masks for format 5), without one it is 52 bytes.
bool CreateFormatSurface(RenderSurface* s, int32_t formatIndex, PaletteObject* palette,
                         int32_t width, int32_t height, bool bottomUp);

// ---- Window surface format choice ----
//
// Process-wide: the measurement runs when the screen depth differs from the one measured last.
struct SurfaceFormatCache {
  int32_t measuredDepth = -1;
  int32_t formatIndex = 0;
  bool bottomUp = true;
};
const SurfaceFormatCache& CurrentSurfaceFormatCache();
// Forgets the measurement, so that the next window surface measures again.
void ResetSurfaceFormatCache();

struct SurfaceFormatChoice {
  int32_t formatIndex = 0;
  bool bottomUp = true;
};
// The format index a screen depth gets unless a trial wins: 1, 2, 4, 16, 24 and 32 bits give
// 0, 1, 2, 4, 6 and 7; any other depth 3.
int32_t DefaultFormatForDepth(int32_t depth);
// Times trial copies of a 200 x 200 bitmap in the candidate formats and row orders of the depth
// on the current screen and returns the fastest (the depth's default, bottom-up, when none is
// faster than 0x7FF0 units).
SurfaceFormatChoice MeasureSurfaceFormat(int32_t depth);

}  // namespace glim
