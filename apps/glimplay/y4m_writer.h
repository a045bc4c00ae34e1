// YUV4MPEG2 output: a movie's frames as an uncompressed video stream that video encoders read
// from a pipe. Colour: full-range BT.601 (C420jpeg), chroma averaged over 2 x 2 pixels; the
// header says so with the tag XCOLORRANGE=FULL, so that players do not stretch 16..235 again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "surface/render_surface.h"

namespace glimplay {

class Y4mWriter {
 public:
  // `rate` is frames per second in 8.8, as movies store it.
  Y4mWriter(std::FILE* out, int32_t width, int32_t height, uint32_t rate);
  // False when the output refuses the bytes (a closed pipe).
  bool WriteHeader();
  bool WriteFrame(const glim::RenderSurface& surface);

 private:
  std::FILE* out_;
  int32_t width_;
  int32_t height_;
  uint32_t rate_;
  std::vector<uint8_t> rgb_;
  std::vector<uint8_t> planes_;
};

}  // namespace glimplay
