// A surface as full-range BT.601 YUV 4:2:0 planes, the colours of every video the tools write:
// luma per pixel, and each chroma sample from the average colour of its 2 x 2 pixels (a block
// cut by an odd edge averages the pixels it has), so chroma sits at the block's centre.
#pragma once

#include <cstdint>
#include <vector>

#include "surface/render_surface.h"

namespace glimplay {

// Where the planes go: chroma planes are (width + 1) / 2 x (height + 1) / 2.
struct Yuv420Planes {
  uint8_t* y;
  uint8_t* cb;
  uint8_t* cr;
  int32_t yStride;  // bytes from one row to the next
  int32_t cStride;
};

// Converts the whole surface; `rgb` is scratch that keeps its memory from call to call.
void SurfaceToYuv420(const glim::RenderSurface& surface, const Yuv420Planes& planes, std::vector<uint8_t>* rgb);

}  // namespace glimplay
