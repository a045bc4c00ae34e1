// Colours as the player passes them between its layers.
#pragma once

#include <cstdint>

namespace glim {

// 32-bit colour: red in the low byte, then green, blue, alpha in the high byte.
using Rgba = uint32_t;
constexpr Rgba MakeRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
  return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | (a & 0xFF) << 24;
}

}  // namespace glim
