// ImageDeviceContext: a device context that draws into a 32-bit image (a RenderSurface of
// format 7, top-down rows of blue, green, red, unused bytes).
//
// The headless window paints through it, and a host can hand one to the player's container
// draw to get the frame as a picture. Drawing is clipped to the image and to the clip area:
// the image's bounds, narrowed by IntersectClip until the matching RestoreState.
//
// Usage: ImageDeviceContext dc(&image); ... draw ...; the image must outlive the context.
#pragma once

#include <vector>

#include "platform/platform_window.h"

namespace glim {

class ImageDeviceContext : public DeviceContext {
 public:
  explicit ImageDeviceContext(RenderSurface* image);

  SRect ClipBox() override { return clip_; }
  void SaveState() override { saved_.push_back(clip_); }
  void RestoreState() override;
  void IntersectClip(const SRect& rect) override;
  void CopySurface(const RenderSurface& surface, const SRect& rect) override;
  void StretchSurface(const RenderSurface& surface, const SRect& destination) override;
  void FillRect(const SRect& rect, Rgba colour) override;
  void XorRectangle(const SRect& rect) override;
  void BlackRectangle(const SRect& rect) override;
  void BlackLine(const SPoint& from, const SPoint& to) override;
  PaletteHandle SelectPalette(PaletteHandle palette, bool background) override;
  void RealizePalette() override { ++realizeCount_; }

  PaletteHandle SelectedPalette() const { return palette_; }
  int32_t RealizeCount() const { return realizeCount_; }
  // Called around every surface copy: before it with the area asked for (done false), after it
  // with the area copied (done true), so that a host may count or time copies.
  void SetCopyObserver(void (*observer)(void* context, const SRect& area, bool done),
                       void* context) {
    copyObserver_ = observer;
    copyContext_ = context;
  }

 private:
  uint32_t* Pixel(int32_t x, int32_t y);  // nullptr outside the clip
  void Plot(int32_t x, int32_t y, uint32_t value);
  void InvertPixel(int32_t x, int32_t y);
  void DrawLine(const SPoint& from, const SPoint& to);

  RenderSurface* image_;
  SRect clip_;
  std::vector<SRect> saved_;
  PaletteHandle palette_ = 0;
  int32_t realizeCount_ = 0;
  void (*copyObserver_)(void*, const SRect&, bool) = nullptr;
  void* copyContext_ = nullptr;
};

// Calls visit(x, y) once for each pixel on the outline of the pixels xmin..xmax-1,
// ymin..ymax-1 (a rectangle one pixel wide or high is its one row or column): inverting each
// of them draws an XOR rectangle that a second drawing removes.
template <class Visit>
void ForEachOutlinePixel(const SRect& r, Visit visit) {
  for (int32_t x = r.xmin; x < r.xmax; ++x) {
    visit(x, r.ymin);
    if (r.ymax - 1 > r.ymin) visit(x, r.ymax - 1);
  }
  for (int32_t y = r.ymin + 1; y < r.ymax - 1; ++y) {
    visit(r.xmin, y);
    if (r.xmax - 1 > r.xmin) visit(r.xmax - 1, y);
  }
}

// Makes `image` a white 32-bit top-down image of width x height (at least 1 x 1 is not
// required: 0 gives an image without pixels). False when it cannot be made.
bool CreateWindowImage(RenderSurface* image, int32_t width, int32_t height);

}  // namespace glim
