// Images for bitmaps: PNG and JPEG files read into 8-bit RGB pixels.
//
// The format is told by the file's first bytes, not its name. PNG files of any colour type and
// depth are read through libpng (palette, grey, 16-bit and interlaced images included);
// transparency is composited onto a matte colour, since movie bitmaps are opaque. JPEG files are
// decoded through libjpeg into RGB (grey images too); CMYK JPEGs are refused. An image must fit
// what the player accepts: both sides 1..65500 and at most 64 MiB of 16-bit pixels.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "movie/stream_reader.h"

namespace glmc {

struct RgbImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> samples;  // rows top to bottom, 3 bytes per pixel, no padding
};

class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ImageError with a message naming what went wrong (the caller names the file).
RgbImage LoadImage(const std::string& path, glim::Rgba matte);

}  // namespace glmc
