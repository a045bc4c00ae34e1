/*
 * Copies render surfaces into RGB32 QImages through the engine's row copy, either into a given
 * image or into a new one sized to the surface.
 */
#include "surface_copy.h"

#include "render/surface_rows.h"

namespace desktop {

void CopySurfaceToImage(const glim::RenderSurface& surface, const glim::SRect& area, QImage* image) {
  // An image of any other format is left untouched.
  if (image->format() != QImage::Format_RGB32) return;
  // Format_RGB32 rows are 0xFFRRGGBB words; the image's own row stride is kept.
  glim::CopySurfaceArea(surface, area, glim::RowLayout::kBgrOpaque, image->bits(),
                        image->bytesPerLine(), image->width(), image->height());
}

QImage SurfaceToImage(const glim::RenderSurface& surface) {
  if (!glim::SurfaceHasBitmap(surface) || surface.width <= 0 || surface.height <= 0) return {};
  QImage image(surface.width, surface.height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  // White shows wherever the copy writes nothing.
  image.fill(Qt::white);
  CopySurfaceToImage(surface, glim::SRect{0, surface.width, 0, surface.height}, &image);
  return image;
}

}  // namespace desktop
