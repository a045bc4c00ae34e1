// A render target for painter tests: a surface in one format and a rasterizer set up by hand the
// way a pass does it (pixel output begun on the surface, ramp pool ready), plus the small
// palettes and raw pixel access the tests compare against.
#pragma once

#include <cstring>
#include <vector>

#include "render/fill.h"
#include "render/pixel_output.h"
#include "surface/palette.h"
#include "surface/render_surface.h"

namespace glim {

// A shared palette of the given colours; the caller releases it.
inline PaletteObject* MakePalette(const std::vector<RgbColour>& colours) {
  ColourList list;
  for (const RgbColour& c : colours) {
    list.colours[list.count++] = ListColour(c.red, c.green, c.blue);
  }
  return GetSharedPalette(list);
}

// Black, red, blue, white: fits every palette format from 2 bits on.
inline std::vector<RgbColour> FourColours() {
  return {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};
}

struct FillTarget {
  RenderSurface surface;
  Rasterizer raster;

  // palette: borrowed (the surface takes its own reference); nullptr for formats 4..7.
  FillTarget(int32_t format, int32_t width, int32_t height, PaletteObject* palette = nullptr,
             bool initRamps = true) {
    FillBuildSharedTables();
    EXPECT_TRUE(CreateFormatSurface(&surface, format, palette, width, height, true));
    std::memset(surface.pixels, 0, static_cast<size_t>(surface.rowBytes) * height);
    PixelOutputBegin(&raster.out, surface);
    raster.out.colourReduction = kReduceNone;
    if (initRamps) raster.rampPool.Init(sizeof(RgbColour) * kRampEntries, 16);
  }

  void Paint(RasterFill* fill, int32_t y, int32_t x0, int32_t x1) {
    PixelOutputBeginRow(&raster.out, y);
    fill->painter(&raster, x0, x1, fill);
  }
  void PaintAll(RasterFill* fill) {
    for (int32_t y = 0; y < surface.height; ++y) Paint(fill, y, 0, surface.width);
  }
  RgbColour Pixel(int32_t x, int32_t y) const { return ReadSurfacePixel(surface, x, y); }
  // The stored device pixel: a palette index, a 16-bit word, 0x00RRGGBB for 24 and 32 bits.
  uint32_t Raw(int32_t x, int32_t y) const {
    const uint8_t* row = SurfaceRow(surface, y);
    int32_t bits = kFormatBitsPerPixel[surface.formatIndex];
    if (bits < 8) {
      int32_t bit = x * bits;
      return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
    const uint8_t* p = row + x * bits / 8;
    switch (bits) {
      case 8: return p[0];
      case 16: return p[0] | p[1] << 8;
      default: return p[0] | p[1] << 8 | p[2] << 16;
    }
  }
  size_t Bytes() const { return static_cast<size_t>(surface.rowBytes) * surface.height; }
};

// A fill set up the way the shape walk leaves it, before FillPrepare.
inline void InitSolid(RasterFill* fill, Rasterizer* owner, int32_t red, int32_t green,
                      int32_t blue) {
  FillInit(fill, owner);
  fill->red = red;
  fill->green = green;
  fill->blue = blue;
}

}  // namespace glim
