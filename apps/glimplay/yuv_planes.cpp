/*
 * Converts a surface to full-range YUV 4:2:0 in two passes over one RGB copy: every row is first
 * turned into packed RGB in the caller's scratch vector, then luma is taken per pixel and each
 * chroma sample from the rounded average of its 2 x 2 block.
 */
#include "yuv_planes.h"

#include <algorithm>

#include "render/pixel_output.h"

namespace glimplay {
namespace {

// BT.601 full range in 16.16 fixed point; results rounded and clamped to 0..255.
uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
uint8_t Luma(int32_t r, int32_t g, int32_t b) {
  // Adding 32768, half of one in 16.16, rounds the result; white (255, 255, 255) gives exactly 255
  // because the three weights sum to 65536.
  return Clamp((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
}
uint8_t Cb(int32_t r, int32_t g, int32_t b) {
  // The weights here and in Cr sum to 0, so any grey gives 128.
  return Clamp(128 + ((-11059 * r - 21709 * g + 32768 * b + 32768) >> 16));
}
uint8_t Cr(int32_t r, int32_t g, int32_t b) {
  return Clamp(128 + ((32768 * r - 27439 * g - 5329 * b + 32768) >> 16));
}

}  // namespace

void SurfaceToYuv420(const glim::RenderSurface& surface, const Yuv420Planes& planes, std::vector<uint8_t>* rgbRows) {
  const int32_t w = surface.width, h = surface.height;
  const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  std::vector<uint8_t>& rgb = *rgbRows;
  rgb.resize(static_cast<size_t>(w) * h * 3);
  for (int32_t y = 0; y < h; ++y) glim::SurfaceRowToRgb(surface, y, &rgb[static_cast<size_t>(y) * w * 3]);
  auto pixel = [&](int32_t x, int32_t y) { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; };
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* luma = planes.y + static_cast<size_t>(y) * planes.yStride;
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = pixel(x, y);
      luma[x] = Luma(p[0], p[1], p[2]);
    }
  }
  for (int32_t y = 0; y < ch; ++y)
    for (int32_t x = 0; x < cw; ++x) {
      int32_t r = 0, g = 0, b = 0, n = 0;
      for (int32_t dy = 0; dy < 2; ++dy)
        for (int32_t dx = 0; dx < 2; ++dx) {
          int32_t px = 2 * x + dx, py = 2 * y + dy;
          // Blocks on an odd right or bottom edge skip the pixels they lack, so n is 1, 2 or 4 and
          // never 0.
          if (px >= w || py >= h) continue;
          const uint8_t* p = pixel(px, py);
          r += p[0];
          g += p[1];
          b += p[2];
          ++n;
        }
      // Rounded division: with n = 2, sums of 255 and 0 give (255 + 1) / 2 = 128.
      r = (r + n / 2) / n;
      g = (g + n / 2) / n;
      b = (b + n / 2) / n;
      planes.cb[static_cast<size_t>(y) * planes.cStride + x] = Cb(r, g, b);
      planes.cr[static_cast<size_t>(y) * planes.cStride + x] = Cr(r, g, b);
    }
}

}  // namespace glimplay
