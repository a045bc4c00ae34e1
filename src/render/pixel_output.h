// Pixel output: the last step of rendering, storing computed colours in the surface's format.
//
// `WriteSpanRgb` stores a run of colours (from the gradient and bitmap painters) with the
// colour-reduction mode; `BlendPixel` stores one anti-aliased edge pixel from a sum of up to
// 16 samples; `ReduceToPalette` turns colours into palette indices. Solid fills do not come
// through here: their pixels are prepared once per fill.
//
// PixelOutput is the part of a rasterizer's state these operations use; the rasterizer embeds
// one. Usage order:
//   PixelOutputBegin(out, surface)       when a pass starts on a surface
//   set colourReduction and backdrop     (rasterizer fields: 0 none, 1 ordered, 2 diffusion)
//   PixelOutputBeginRow(out, py)         for every pixel row, before painting it
//   WriteSpanRgb / BlendPixel ...        pixels of that row
//   PixelOutputEndRun(out)               at the end of every run: drops the diffusion errors
// Pixel positions are absolute surface coordinates: the dither matrices are anchored at pixel
// (0, 0) of the surface, not at the start of a span.
//
// Colour reduction:
//   formats 0..3 (palette): 0 nearest entry through the inverse table; 1 ordered dither with
//     Dither8; 2 error diffusion (half of the error to the right, a quarter below left and a
//     quarter below) with Noise8 on the cut.
//   formats 4, 5 (16 bits): 0 truncation; 1 and 2 ordered dither with Dither4.
//   formats 6, 7: exact.
//
// All arithmetic is integer: table lookups, additions and shifts per pixel, no division except
// the error split (a halving and a quartering that truncate towards zero).
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/colour_tables.h"
#include "surface/render_surface.h"

namespace glim {

constexpr int32_t kMaxSpanPixels = 256;  // the most pixels one WriteSpanRgb call may carry
constexpr int32_t kFullCover = 16;       // samples of a fully covered anti-aliased pixel

enum ColourReduction : int32_t { kReduceNone = 0, kReduceOrdered = 1, kReduceDiffusion = 2 };

// Sum of `cover` colour samples per channel, not normalised (at most 16 * 255 per channel).
struct ColourSum {
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
};

// Colour error carried by error diffusion, per channel.
struct ColourError {
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
};

struct PixelOutput {
  // Copies of the surface, taken by PixelOutputBegin; valid while the surface keeps its pixels
  // and palette (the rasterizer begins a pass on a surface that outlives it).
  uint8_t* bits = nullptr;
  int32_t rowBytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool bottomUp = false;
  int32_t formatIndex = 0;
  const PaletteObject* colourTable = nullptr;  // formats 0..3

  // Rasterizer settings.
  int32_t colourReduction = kReduceOrdered;
  bool backdrop = false;  // the surface holds an earlier pass: edge pixels blend with it

  // The row being written (PixelOutputBeginRow); row is nullptr outside the surface.
  uint8_t* row = nullptr;
  int32_t pixelRow = 0;

  // Error diffusion: two rows of width + 2 entries, entry x + 1 belonging to pixel x, so that
  // the neighbours of the first and last pixel exist. Allocated on the first diffused span of a
  // run, exchanged by PixelOutputBeginRow, freed by PixelOutputEndRun.
  ColourError* errorBlock = nullptr;
  ColourError* errorRow = nullptr;
  ColourError* nextErrorRow = nullptr;
  int32_t errorEntries = 0;

  PixelOutput() = default;
  PixelOutput(const PixelOutput&) = delete;
  PixelOutput& operator=(const PixelOutput&) = delete;
  ~PixelOutput();
};

// Takes the surface's pixels, geometry, format and palette; keeps the settings.
void PixelOutputBegin(PixelOutput* out, const RenderSurface& surface);
// Selects pixel row py (0 = top) and moves the error rows on by one row.
void PixelOutputBeginRow(PixelOutput* out, int32_t py);
// Frees the error rows: the next run's diffusion starts from zero errors.
void PixelOutputEndRun(PixelOutput* out);

// Palette indices for pixels x0 <= x < x1 of the current row by the colour-reduction mode.
// False, with nothing produced, when error diffusion has no error rows (out of memory).
bool ReduceToPalette(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours,
                     uint8_t* indices);
// Writes pixels x0 <= x < x1 of the current row from colours[0 .. x1 - x0 - 1]. A span that is
// empty, longer than kMaxSpanPixels or not inside the row is not written; neither is a
// diffused span without error rows (the next span tries again).
void WriteSpanRgb(PixelOutput* out, int32_t x0, int32_t x1, const RgbColour* colours);
// Blends `ink` over pixels x0 <= x < x1 of the current row of `surface` (the output's surface),
// pixel x by coverage[(x - x0) * coverageStep] (0 keeps the pixel, 255 gives the ink exactly;
// a step of 0 covers the whole run alike): the text output's anti-aliased glyphs. Any length;
// pixels outside the row are not written.
void BlendCoverageRun(PixelOutput* out, const RenderSurface& surface, int32_t x0, int32_t x1,
                      const uint8_t* coverage, int32_t coverageStep, RgbColour ink);
// Writes pixel x of the current row from `sum`, a colour sum of `cover` samples
// (1 <= cover <= 16). The missing samples are the pixel already there when backdrop is set,
// white otherwise. No dithering.
void BlendPixel(PixelOutput* out, int32_t x, const ColourSum& sum, int32_t cover);

// ---- BlendPixel on 32-bit rows ----
//
// Loops that blend many pixels of one row (the anti-aliasing resolve) choose once per row:
// when Blends32(out) holds, BlendPixel32 with Blend32RowOf(out) writes exactly what BlendPixel
// would, without the per-pixel checks of row and format and the call through the format tables.

constexpr int32_t kFormatRgb32 = 7;  // 0x00RRGGBB words

// What BlendPixel32 needs of the current row, held by value so that a loop keeps it in
// registers (stores of pixel bytes could otherwise alias the PixelOutput fields).
struct Blend32Row {
  uint8_t* row;
  int32_t width;
  bool backdrop;
};

// The current row exists and holds 32-bit pixels.
inline bool Blends32(const PixelOutput& out) {
  return out.row != nullptr && out.formatIndex == kFormatRgb32;
}
inline Blend32Row Blend32RowOf(const PixelOutput& out) {
  return {out.row, out.width, out.backdrop};
}

// BlendPixel's colour: the sum of `cover` samples plus kFullCover - cover missing ones, taken
// from `behind` (the pixel there) when overBackdrop (a backdrop and cover < kFullCover), white
// otherwise, over 16. The
// clamp is for sums not made of 0..255 samples (never for real fills, hence one test for all
// three channels: any of them outside 0..255 sets a bit above 255).
inline RgbColour BlendedColour(const ColourSum& sum, int32_t cover, bool overBackdrop,
                               const RgbColour& behind) {
  const int32_t missing = kFullCover - cover;
  int32_t r, g, b;
  if (overBackdrop) {
    r = (behind.red * missing + sum.red) >> 4;
    g = (behind.green * missing + sum.green) >> 4;
    b = (behind.blue * missing + sum.blue) >> 4;
  } else {
    r = (sum.red + missing * 255) >> 4;
    g = (sum.green + missing * 255) >> 4;
    b = (sum.blue + missing * 255) >> 4;
  }
  if (static_cast<uint32_t>(r | g | b) > 255) {
    r = r < 0 ? 0 : (r > 255 ? 255 : r);
    g = g < 0 ? 0 : (g > 255 ? 255 : g);
    b = b < 0 ? 0 : (b > 255 ? 255 : b);
  }
  return RgbColour{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 0};
}

// BlendPixel for a row where Blends32 holds.
inline void BlendPixel32(const Blend32Row& out, int32_t x, const ColourSum& sum, int32_t cover) {
  // BlendPixel's guards: x inside the row, 1 <= cover <= 16 (as unsigned compares).
  if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(out.width) ||
      static_cast<uint32_t>(cover - 1) >= static_cast<uint32_t>(kFullCover)) {
    return;
  }
  uint8_t* p = out.row + 4 * static_cast<size_t>(x);
  // The pixel there, bytes blue, green, red (read only when it shows through).
  RgbColour behind;
  const bool overBackdrop = out.backdrop && cover < kFullCover;
  if (overBackdrop) behind = RgbColour{p[2], p[1], p[0], 0};
  const RgbColour c = BlendedColour(sum, cover, overBackdrop, behind);
  p[0] = c.blue;
  p[1] = c.green;
  p[2] = c.red;
  p[3] = 0;
}

// ---- Reading back ----

// The colour of pixel (x, y) (y = 0 at the top): palette formats give the palette colour,
// 16-bit formats expand each field to 8 bits (0 stays 0, others fill the low bits with ones).
// Black outside the surface.
RgbColour ReadSurfacePixel(const RenderSurface& s, int32_t x, int32_t y);
// Row y as width x 3 bytes red, green, blue (as image files want them); false when the surface
// has no such row.
bool SurfaceRowToRgb(const RenderSurface& s, int32_t y, uint8_t* rgb);

}  // namespace glim
