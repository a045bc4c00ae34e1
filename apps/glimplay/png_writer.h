// Writing a surface as an 8-bit RGB PNG file.
#pragma once

#include <string>

#include "surface/render_surface.h"

namespace glimplay {

// Writes the image to `path` ("-": standard output) through an OutputFile: a failed write leaves
// no file behind. False with a message naming the file when it cannot be written.
bool WriteSurfacePng(const glim::RenderSurface& surface, const std::string& path, std::string* error);

}  // namespace glimplay
