/*
 * Draws the player's output into a QImage through the DeviceContext interface, converting between
 * SRect (exclusive max edges) and QRect. Each drawing call first narrows its rectangle to the
 * clip, then draws with a QPainter or writes pixels directly, and adds what it touched to the
 * changed area. SaveState and RestoreState push and pop the clip; IntersectClip only ever narrows
 * it.
 */
#include "qt_device_context.h"

#include <QPainter>
#include <algorithm>

#include "platform/image_device_context.h"
#include "surface_copy.h"

namespace desktop {
namespace {

// Unset or empty rectangles count as having no area, so every drawing call skips them.
bool HasArea(const glim::SRect& r) { return !glim::RectIsUnset(r) && r.xmax > r.xmin && r.ymax > r.ymin; }

}  // namespace

QRect ToQRect(const glim::SRect& r) {
  if (!HasArea(r)) return {};
  return QRect(r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin);
}

glim::SRect FromQRect(const QRect& r) {
  if (r.isEmpty()) return glim::UnsetRect();
  return glim::SRect{r.left(), r.left() + r.width(), r.top(), r.top() + r.height()};
}

QtDeviceContext::QtDeviceContext(QImage* image)
    : image_(image), clip_{0, image->width(), 0, image->height()}, changed_(glim::UnsetRect()) {}

void QtDeviceContext::RestoreState() {
  // A RestoreState without a matching SaveState leaves the clip as it is.
  if (saved_.empty()) return;
  clip_ = saved_.back();
  saved_.pop_back();
}

void QtDeviceContext::IntersectClip(const glim::SRect& rect) {
  glim::SRect narrowed;
  glim::RectIntersect(clip_, rect, &narrowed);
  // An intersection with no area becomes a zero-size clip, which HasArea rejects, so later drawing
  // does nothing until RestoreState.
  clip_ = HasArea(narrowed) ? narrowed : glim::SRect{0, 0, 0, 0};
}

bool QtDeviceContext::Clipped(const glim::SRect& rect, glim::SRect* inside) const {
  if (!HasArea(rect) || !HasArea(clip_)) return false;
  glim::RectIntersect(rect, clip_, inside);
  return HasArea(*inside);
}

void QtDeviceContext::MarkChanged(const glim::SRect& area) {
  if (HasArea(area)) glim::RectUnion(changed_, area, &changed_);
}

void QtDeviceContext::CopySurface(const glim::RenderSurface& surface, const glim::SRect& rect) {
  glim::SRect area;
  if (!Clipped(rect, &area)) return;
  // The copy is also limited to the surface's own bounds: a rect spanning x 0..800 over a 640-wide
  // surface copies only 0..640.
  glim::RectIntersect(area, glim::SRect{0, surface.width, 0, surface.height}, &area);
  if (!HasArea(area)) return;
  CopySurfaceToImage(surface, area, image_);
  MarkChanged(area);
}

// Nearest neighbour, as a bit stretch without halftoning does.
void QtDeviceContext::StretchSurface(const glim::RenderSurface& surface, const glim::SRect& destination) {
  glim::SRect area;
  if (!Clipped(destination, &area)) return;
  QImage source = SurfaceToImage(surface);
  if (source.isNull()) return;
  QPainter painter(image_);
  // The image is scaled to the whole destination, and the painter's clip keeps only the visible
  // part, so the scale does not depend on the clip.
  painter.setClipRect(ToQRect(area));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(ToQRect(destination), source);
  MarkChanged(area);
}

void QtDeviceContext::FillRect(const glim::SRect& rect, glim::Rgba colour) {
  glim::SRect area;
  if (!Clipped(rect, &area)) return;
  // Rgba has red in its low byte.
  QColor fill(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
              static_cast<int>((colour >> 16) & 0xFF));
  QPainter(image_).fillRect(ToQRect(area), fill);
  MarkChanged(area);
}

void QtDeviceContext::XorRectangle(const glim::SRect& r) {
  if (!HasArea(r)) return;
  // InvertPixel checks each outline pixel against the clip and the image; the changed area is the
  // clipped rectangle, which holds the whole outline.
  glim::ForEachOutlinePixel(r, [this](int32_t x, int32_t y) { InvertPixel(x, y); });
  glim::SRect area;
  if (Clipped(r, &area)) MarkChanged(area);
}

void QtDeviceContext::InvertPixel(int32_t x, int32_t y) {
  if (x < clip_.xmin || x >= clip_.xmax || y < clip_.ymin || y >= clip_.ymax) return;
  if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
  // The pixel is written as 32 bits; XOR with 0x00FFFFFF inverts the colour and keeps the top
  // byte.
  auto* pixel = reinterpret_cast<QRgb*>(image_->scanLine(y)) + x;
  *pixel ^= 0x00FFFFFFu;
}

void QtDeviceContext::BlackRectangle(const glim::SRect& r) {
  if (!HasArea(r)) return;
  // Max edges are exclusive, so the corners use xmax - 1 and ymax - 1; the first point repeats to
  // close the outline.
  DrawBlack({{r.xmin, r.ymin}, {r.xmax - 1, r.ymin}, {r.xmax - 1, r.ymax - 1}, {r.xmin, r.ymax - 1},
             {r.xmin, r.ymin}});
}

void QtDeviceContext::BlackLine(const glim::SPoint& from, const glim::SPoint& to) { DrawBlack({from, to}); }

void QtDeviceContext::DrawBlack(const std::vector<glim::SPoint>& polyline) {
  if (!HasArea(clip_)) return;
  QPainter painter(image_);
  painter.setClipRect(ToQRect(clip_));
  painter.setPen(QPen(Qt::black, 0));
  for (size_t i = 1; i < polyline.size(); ++i) {
    painter.drawLine(QPoint(polyline[i - 1].x, polyline[i - 1].y), QPoint(polyline[i].x, polyline[i].y));
  }
  // The line's own extent is not worked out, so the whole clip is marked changed.
  MarkChanged(clip_);
}

glim::PaletteHandle QtDeviceContext::SelectPalette(glim::PaletteHandle palette, bool background) {
  (void)background;
  glim::PaletteHandle previous = palette_;
  palette_ = palette;
  return previous;
}

}  // namespace desktop
