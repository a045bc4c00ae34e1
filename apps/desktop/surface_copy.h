// Copying the player's pixels into Qt images: the one place where a RenderSurface of any of
// the eight formats becomes the 0xFFRRGGBB pixels of a QImage (Format_RGB32).
//
// Every format goes through the engine's row functions (render/surface_rows.h) straight into the
// image's rows: the 32-bit surface as a word copy, the others converted a row at a time, so that
// every format shows exactly the colours a PNG of it holds.
//
// Any thread; the surface and the image are only read and written for the call.
#pragma once

#include <QImage>

#include "surface/render_surface.h"

namespace desktop {

// Copies `area` (surface pixels; clipped to the surface and the image) to the same coordinates
// of `image`, which must be Format_RGB32.
void CopySurfaceToImage(const glim::RenderSurface& surface, const glim::SRect& area, QImage* image);

// The whole surface as a new image (a null image when the surface has no pixels).
QImage SurfaceToImage(const glim::RenderSurface& surface);

}  // namespace desktop
