// The eight pixel formats of a RenderSurface (render_surface.h) by name, for callers that choose
// one (CreateFormatSurface takes the index). The index also selects the pixel writers.
#pragma once

#include <cstdint>

namespace glim {

enum SurfaceFormat : int32_t {
  kSurfaceFormat1Bit = 0,   // palette index, 8 pixels a byte
  kSurfaceFormat2Bit = 1,   // palette index, 4 pixels a byte
  kSurfaceFormat4Bit = 2,   // palette index, 2 pixels a byte
  kSurfaceFormat8Bit = 3,   // palette index
  kSurfaceFormat555 = 4,    // 16 bits: red 14..10, green 9..5, blue 4..0
  kSurfaceFormat565 = 5,    // 16 bits: red 15..11, green 10..5, blue 4..0
  kSurfaceFormat24Bit = 6,  // bytes blue, green, red
  kSurfaceFormat32Bit = 7,  // bytes blue, green, red, unused
};

}  // namespace glim
