// Surface rows: the pixels of a RenderSurface of any format turned into the rows a window, a
// canvas or an image file takes, whole rows at a time.
//
// This is the way every finished frame leaves the engine (the window copy, the desktop's image,
// the web canvas, PNG and video frames), so it runs at memory speed: one row function per pair
// of surface format and target layout, chosen once per copy from a table, with no call per
// pixel. A 32-bit surface into a 32-bit layout is a masked word copy (the unused byte is not
// trusted) that the compiler vectorises.
//
// Every pixel comes out as the colour ReadSurfacePixel reads (pixel_output.h): palette formats
// give the palette colour of the index (any byte names an entry: colours has 256), the 16-bit
// formats expand each field with Expand5 / Expand6, 24 and 32 bits give their bytes.
//
// Usage:
//   SurfaceRowReader reader;
//   if (SurfaceRowReaderBegin(&reader, surface, RowLayout::kRgba))
//     for each row y: SurfaceRowRead(reader, y, x0, x1, out);   // out: (x1 - x0) pixels
// The reader holds a pointer to the surface and a copy of its palette's colours: it is valid
// while the surface keeps its pixels and palette. Any thread; readers share nothing.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "surface/render_surface.h"

namespace glim {

// What one output pixel looks like.
enum class RowLayout : int32_t {
  kRgb = 0,         // 3 bytes: red, green, blue (image files)
  kBgrZero = 1,     // 4 bytes: blue, green, red, 0 (the 32-bit window image, word 0x00RRGGBB)
  kBgrOpaque = 2,   // 4 bytes: blue, green, red, 255 (an opaque 0xFFRRGGBB word, as Qt's RGB32)
  kRgbaOpaque = 3,  // 4 bytes: red, green, blue, 255 (a canvas's ImageData)
};
constexpr int32_t kRowLayoutCount = 4;
constexpr int32_t RowLayoutBytes(RowLayout layout) { return layout == RowLayout::kRgb ? 3 : 4; }

// Converts pixels x0 <= x < x0 + count of one stored row into `out` (count pixels of the layout).
// `palette` is the 256 colours of the surface as 0x00RRGGBB words (palette formats only).
using RowConverter = void (*)(const uint8_t* row, int32_t x0, int32_t count,
                              const uint32_t* palette, uint8_t* out);

struct SurfaceRowReader {
  const RenderSurface* surface = nullptr;
  RowConverter convert = nullptr;
  uint32_t palette[256] = {};  // 0x00RRGGBB of every index (palette formats)
};

// The row function of a format and layout; nullptr for a format outside 0..7.
[[nodiscard]] RowConverter SurfaceRowConverter(int32_t formatIndex, RowLayout layout);

// Prepares a reader; false when the surface has no pixels, an unknown format or a palette
// format without its palette.
[[nodiscard]] bool SurfaceRowReaderBegin(SurfaceRowReader* reader, const RenderSurface& surface,
                                         RowLayout layout);
// Pixels x0 <= x < x1 of row y (0 = top) into out. False, writing nothing, when the row does not
// exist or x0..x1 is not inside 0..width with x0 <= x1.
bool SurfaceRowRead(const SurfaceRowReader& reader, int32_t y, int32_t x0, int32_t x1,
                    uint8_t* out);

// Copies `area` of the surface (clipped to the surface and to targetWidth x targetHeight) into a
// top-down target whose row y starts at target + y * targetRowBytes, pixel x of the area at the
// same x of the target. Returns the area copied (no area when nothing was).
SRect CopySurfaceArea(const RenderSurface& surface, const SRect& area, RowLayout layout,
                      uint8_t* target, int64_t targetRowBytes, int32_t targetWidth,
                      int32_t targetHeight);

}  // namespace glim
