/*
 * Writes a YUV4MPEG2 stream to a FILE: WriteHeader once with the size and the reduced frame rate,
 * then WriteFrame for each picture, each a FRAME line followed by the Y, Cb and Cr planes that
 * SurfaceToYuv420 fills into one buffer kept from call to call.
 */
#include "y4m_writer.h"

#include <numeric>

#include "yuv_planes.h"

namespace glimplay {

Y4mWriter::Y4mWriter(std::FILE* out, int32_t width, int32_t height, uint32_t rate)
    : out_(out), width_(width), height_(height), rate_(rate ? rate : 256) {}

bool Y4mWriter::WriteHeader() {
  // Reduces rate / 256 by their common divisor: 3072 (12 fps) gives F12:1, and 2252 has divisor 4
  // and gives F563:64.
  uint32_t divisor = std::gcd(rate_, 256u);
  return std::fprintf(out_, "YUV4MPEG2 W%d H%d F%u:%u Ip A1:1 C420jpeg XCOLORRANGE=FULL\n", width_, height_,
                      rate_ / divisor, 256u / divisor) > 0;
}

bool Y4mWriter::WriteFrame(const glim::RenderSurface& surface) {
  const int32_t cw = (width_ + 1) / 2, ch = (height_ + 1) / 2;
  const size_t lumaBytes = static_cast<size_t>(width_) * height_;
  planes_.resize(lumaBytes + 2 * static_cast<size_t>(cw) * ch);
  uint8_t* luma = planes_.data();
  uint8_t* cb = luma + lumaBytes;
  SurfaceToYuv420(surface, {luma, cb, cb + static_cast<size_t>(cw) * ch, width_, cw}, &rgb_);
  if (std::fputs("FRAME\n", out_) < 0) return false;
  return std::fwrite(planes_.data(), 1, planes_.size(), out_) == planes_.size();
}

}  // namespace glimplay
