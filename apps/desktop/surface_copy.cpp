#include "surface_copy.h"

#include <algorithm>
#include <vector>

#include "render/pixel_output.h"

namespace desktop {
namespace {

// Copies pixels x0..x1-1 of surface row y into `out` (pixel x0 first). `scratch` holds a
// converted row for the formats read through the engine.
using RowCopy = void (*)(const glim::RenderSurface& s, int32_t y, int32_t x0, int32_t x1, QRgb* out,
                         std::vector<uint8_t>* scratch);

void CopyThroughRgb(const glim::RenderSurface& s, int32_t y, int32_t x0, int32_t x1, QRgb* out,
                    std::vector<uint8_t>* scratch) {
  scratch->resize(static_cast<size_t>(s.width) * 3);
  if (!glim::SurfaceRowToRgb(s, y, scratch->data())) return;
  const uint8_t* rgb = scratch->data() + static_cast<size_t>(x0) * 3;
  for (int32_t x = x0; x < x1; ++x, rgb += 3) *out++ = qRgb(rgb[0], rgb[1], rgb[2]);
}

// Bytes blue, green, red.
void Copy24(const glim::RenderSurface& s, int32_t y, int32_t x0, int32_t x1, QRgb* out,
            std::vector<uint8_t>*) {
  const uint8_t* p = glim::SurfaceRow(s, y) + static_cast<size_t>(x0) * 3;
  for (int32_t x = x0; x < x1; ++x, p += 3) *out++ = qRgb(p[2], p[1], p[0]);
}

// Bytes blue, green, red, unused: the image's own layout once the top byte is made opaque.
void Copy32(const glim::RenderSurface& s, int32_t y, int32_t x0, int32_t x1, QRgb* out,
            std::vector<uint8_t>*) {
  const uint8_t* p = glim::SurfaceRow(s, y) + static_cast<size_t>(x0) * 4;
  for (int32_t x = x0; x < x1; ++x, p += 4) *out++ = qRgb(p[2], p[1], p[0]);
}

constexpr RowCopy kRowCopies[glim::kSurfaceFormatCount] = {
    CopyThroughRgb, CopyThroughRgb, CopyThroughRgb, CopyThroughRgb,
    CopyThroughRgb, CopyThroughRgb, Copy24,         Copy32,
};

}  // namespace

void CopySurfaceToImage(const glim::RenderSurface& surface, const glim::SRect& area, QImage* image) {
  if (!glim::SurfaceHasBitmap(surface) || image->format() != QImage::Format_RGB32) return;
  if (surface.formatIndex < 0 || surface.formatIndex >= glim::kSurfaceFormatCount) return;
  if (glim::RectIsUnset(area)) return;
  int32_t x0 = std::max(area.xmin, 0);
  int32_t y0 = std::max(area.ymin, 0);
  int32_t x1 = std::min({area.xmax, surface.width, image->width()});
  int32_t y1 = std::min({area.ymax, surface.height, image->height()});
  if (x0 >= x1 || y0 >= y1) return;
  RowCopy copy = kRowCopies[surface.formatIndex];
  std::vector<uint8_t> scratch;
  for (int32_t y = y0; y < y1; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image->scanLine(y)) + x0;
    copy(surface, y, x0, x1, out, &scratch);
  }
}

QImage SurfaceToImage(const glim::RenderSurface& surface) {
  if (!glim::SurfaceHasBitmap(surface) || surface.width <= 0 || surface.height <= 0) return {};
  QImage image(surface.width, surface.height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  image.fill(Qt::white);
  CopySurfaceToImage(surface, glim::SRect{0, surface.width, 0, surface.height}, &image);
  return image;
}

}  // namespace desktop
