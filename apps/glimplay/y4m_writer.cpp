#include "y4m_writer.h"

#include <algorithm>
#include <numeric>

#include "render/pixel_output.h"

namespace glimplay {
namespace {

// BT.601 full range in 16.16 fixed point; results rounded and clamped to 0..255.
uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
uint8_t Luma(int32_t r, int32_t g, int32_t b) {
  return Clamp((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
}
uint8_t Cb(int32_t r, int32_t g, int32_t b) {
  return Clamp(128 + ((-11059 * r - 21709 * g + 32768 * b + 32768) >> 16));
}
uint8_t Cr(int32_t r, int32_t g, int32_t b) {
  return Clamp(128 + ((32768 * r - 27439 * g - 5329 * b + 32768) >> 16));
}

}  // namespace

Y4mWriter::Y4mWriter(std::FILE* out, int32_t width, int32_t height, uint32_t rate)
    : out_(out), width_(width), height_(height), rate_(rate ? rate : 256) {}

bool Y4mWriter::WriteHeader() {
  uint32_t divisor = std::gcd(rate_, 256u);
  return std::fprintf(out_, "YUV4MPEG2 W%d H%d F%u:%u Ip A1:1 C420jpeg XCOLORRANGE=FULL\n", width_, height_,
                      rate_ / divisor, 256u / divisor) > 0;
}

bool Y4mWriter::WriteFrame(const glim::RenderSurface& surface) {
  const int32_t w = width_, h = height_;
  const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  rgb_.resize(static_cast<size_t>(w) * h * 3);
  for (int32_t y = 0; y < h; ++y) glim::SurfaceRowToRgb(surface, y, &rgb_[static_cast<size_t>(y) * w * 3]);
  planes_.resize(static_cast<size_t>(w) * h + 2 * static_cast<size_t>(cw) * ch);
  uint8_t* luma = planes_.data();
  uint8_t* cb = luma + static_cast<size_t>(w) * h;
  uint8_t* cr = cb + static_cast<size_t>(cw) * ch;
  auto pixel = [&](int32_t x, int32_t y) { return &rgb_[(static_cast<size_t>(y) * w + x) * 3]; };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = pixel(x, y);
      luma[static_cast<size_t>(y) * w + x] = Luma(p[0], p[1], p[2]);
    }
  for (int32_t y = 0; y < ch; ++y)
    for (int32_t x = 0; x < cw; ++x) {
      int32_t r = 0, g = 0, b = 0, n = 0;
      for (int32_t dy = 0; dy < 2; ++dy)
        for (int32_t dx = 0; dx < 2; ++dx) {
          int32_t px = 2 * x + dx, py = 2 * y + dy;
          if (px >= w || py >= h) continue;
          const uint8_t* p = pixel(px, py);
          r += p[0];
          g += p[1];
          b += p[2];
          ++n;
        }
      r = (r + n / 2) / n;
      g = (g + n / 2) / n;
      b = (b + n / 2) / n;
      cb[static_cast<size_t>(y) * cw + x] = Cb(r, g, b);
      cr[static_cast<size_t>(y) * cw + x] = Cr(r, g, b);
    }
  if (std::fputs("FRAME\n", out_) < 0) return false;
  return std::fwrite(planes_.data(), 1, planes_.size(), out_) == planes_.size();
}

}  // namespace glimplay
