// QtDeviceContext: a device context over a QImage (Format_RGB32), the backing image of the
// player's window (and any image a host wants drawn).
//
// Drawing is limited to the image and the clip area (narrowed by IntersectClip until the
// matching RestoreState). The context remembers the area it changed, so that the window can
// show exactly that part again. Palettes: true-colour screens have none, so selecting one only
// records it.
//
// Usage: QtDeviceContext dc(&image); draw; dc.Changed() is what to show. The image must
// outlive the context, and must keep its size while the context lives. GUI thread only.
#pragma once

#include <QImage>
#include <vector>

#include "platform/platform_window.h"

namespace desktop {

class QtDeviceContext : public glim::DeviceContext {
 public:
  explicit QtDeviceContext(QImage* image);

  glim::SRect ClipBox() override { return clip_; }
  void SaveState() override { saved_.push_back(clip_); }
  void RestoreState() override;
  void IntersectClip(const glim::SRect& rect) override;
  void CopySurface(const glim::RenderSurface& surface, const glim::SRect& rect) override;
  void StretchSurface(const glim::RenderSurface& surface, const glim::SRect& destination) override;
  void FillRect(const glim::SRect& rect, glim::Rgba colour) override;
  void XorRectangle(const glim::SRect& rect) override;
  void BlackRectangle(const glim::SRect& rect) override;
  void BlackLine(const glim::SPoint& from, const glim::SPoint& to) override;
  glim::PaletteHandle SelectPalette(glim::PaletteHandle palette, bool background) override;
  void RealizePalette() override {}

  // The union of every area drawn so far (empty when nothing was).
  const glim::SRect& Changed() const { return changed_; }

 private:
  // `rect` within the clip; false when nothing of it is left.
  bool Clipped(const glim::SRect& rect, glim::SRect* inside) const;
  void MarkChanged(const glim::SRect& area);
  void InvertPixel(int32_t x, int32_t y);
  void DrawBlack(const std::vector<glim::SPoint>& polyline);

  QImage* image_;
  glim::SRect clip_;
  std::vector<glim::SRect> saved_;
  glim::SRect changed_;
  glim::PaletteHandle palette_ = 0;
};

// An SRect (exclusive max edges) as a QRect, and back.
QRect ToQRect(const glim::SRect& r);
glim::SRect FromQRect(const QRect& r);

}  // namespace desktop
