// The view transform: scale and align, zoom, Show All, and panning by automation and by drag.
#include <algorithm>

#include "display/view_transform.h"
#include "view/player_view.h"

namespace glim {
namespace {

bool SameRect(const SRect& a, const SRect& b) {
  if (RectIsUnset(a) || RectIsUnset(b)) return RectIsUnset(a) && RectIsUnset(b);
  return a == b;
}

int32_t Width(const SRect& r) { return WrapSub(r.xmax, r.xmin); }
int32_t Height(const SRect& r) { return WrapSub(r.ymax, r.ymin); }

// Halves truncating toward zero, without overflow of the sum.
int32_t Middle(int32_t lo, int32_t hi) { return static_cast<int32_t>((int64_t{lo} + hi) / 2); }

Matrix2D Inverse(const Matrix2D& m) {
  Matrix2D inverse;
  MatrixInvert(m, &inverse);
  return inverse;
}

}  // namespace

SRect PlayerView::WindowRect() {
  if (!window_) return SRect{0, 0, 0, 0};
  return window_->ClientRect();
}

// Twips to window pixels: the stored view, scaled by a quarter when it maps to quarter pixels.
Matrix2D PlayerView::PixelView() const {
  Matrix2D view = display.ViewMatrix();
  if (!display.AntiAliased()) return view;
  Matrix2D quarter, pixels;
  MatrixScale(0x4000, 0x4000, &quarter);
  MatrixConcat(view, quarter, &pixels);
  return pixels;
}

void PlayerView::UpdateView(ViewRefresh refresh) {
  SRect client = WindowRect();
  stream.EnsureHeader();
  const SRect& source = RectIsUnset(zoomRect_) ? stream.FrameRect() : zoomRect_;
  SetView(&display, source, client, highQuality_ != 0, scaleAlign_);
  display.SetAnimated(stream.FrameCount() > 1 && !bestQuality_);
  if (refresh == ViewRefresh::PaintNow) PaintNow();
  if (refresh == ViewRefresh::Invalidate) InvalidateDirty();
}

void PlayerView::SetQuality(bool high, bool automatic) {
  highQuality_ = high ? 1 : 0;
  autoQuality_ = automatic ? 1 : 0;
  UpdateView(ViewRefresh::Invalidate);
}

void PlayerView::SetBestQuality(bool best) {
  bestQuality_ = best ? 1 : 0;
  UpdateView(ViewRefresh::Invalidate);
}

void PlayerView::SetScaleAlign(uint32_t scaleAlign) {
  scaleAlign_ = scaleAlign;
  UpdateView(ViewRefresh::Invalidate);
}

void PlayerView::SetControlBackground(Rgba colour) {
  display.ReplaceBackground(colour, kBackgroundPriorityControl);
  UpdateView(ViewRefresh::Invalidate);
}

void PlayerView::ClearControlBackground() {
  if (display.BackgroundPriority() < kBackgroundPriorityControl) return;  // the movie's own stays
  display.ReplaceBackground(0xFFFFFFFF, 0);  // no colour: shown as white
  UpdateView(ViewRefresh::Invalidate);
}

void PlayerView::ShowAll() {
  RectSetUnset(&zoomRect_);
  UpdateView(ViewRefresh::Invalidate);
}

SRect PlayerView::VisibleTwips() {
  SRect visible;
  MatrixTransformRect(Inverse(PixelView()), WindowRect(), &visible);
  return visible;
}

void PlayerView::ZoomBy(Fixed factor, const SPoint* point) {
  SRect visible = VisibleTwips();
  zoomRect_ = visible;
  SPoint centre{Middle(visible.xmin, visible.xmax), Middle(visible.ymin, visible.ymax)};
  if (point) MatrixTransformPoint(Inverse(PixelView()), *point, &centre);
  ZoomToSize(FixedMul(factor, Width(visible)), FixedMul(factor, Height(visible)), centre.x, centre.y);
}

void PlayerView::ZoomToSize(int32_t width, int32_t height, int32_t centreX, int32_t centreY) {
  // Never fewer twips than the window has pixels: at most one pixel per twip.
  SRect client = WindowRect();
  width = std::max(width, Width(client));
  height = std::max(height, Height(client));
  int32_t hw = width / 2, hh = height / 2;
  zoomRect_ = SRect{WrapSub(centreX, hw), WrapAdd(centreX, hw), WrapSub(centreY, hh), WrapAdd(centreY, hh)};

  // Slide inside the frame (it does not shrink), then cut what still lies outside.
  const SRect& frame = stream.FrameRect();
  if (zoomRect_.xmin < frame.xmin) RectOffset(WrapSub(frame.xmin, zoomRect_.xmin), 0, &zoomRect_);
  if (zoomRect_.xmax > frame.xmax) RectOffset(WrapSub(frame.xmax, zoomRect_.xmax), 0, &zoomRect_);
  if (zoomRect_.ymin < frame.ymin) RectOffset(0, WrapSub(frame.ymin, zoomRect_.ymin), &zoomRect_);
  if (zoomRect_.ymax > frame.ymax) RectOffset(0, WrapSub(frame.ymax, zoomRect_.ymax), &zoomRect_);
  RectIntersect(frame, zoomRect_, &zoomRect_);

  if (RectIsUnset(zoomRect_) || (width >= Width(frame) && height >= Height(frame))) {
    ShowAll();
  } else {
    UpdateView(ViewRefresh::Invalidate);
  }
}

void PlayerView::SetZoomRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (left < right && top < bottom) {
    zoomRect_ = SRect{left, right, top, bottom};
    UpdateView(ViewRefresh::Invalidate);
  } else {
    ShowAll();
  }
}

// How far the view may move, in pixels: until the frame's edge reaches the window's edge, and
// not at all along an axis where the whole frame is visible.
PlayerView::PanLimits PlayerView::ComputePanLimits() {
  SRect onScreen;
  MatrixTransformRect(PixelView(), stream.FrameRect(), &onScreen);
  SRect client = WindowRect();
  return PanLimits{std::min(0, WrapSub(onScreen.xmin, client.xmin)),
                   std::max(0, WrapSub(onScreen.xmax, client.xmax)),
                   std::min(0, WrapSub(onScreen.ymin, client.ymin)),
                   std::max(0, WrapSub(onScreen.ymax, client.ymax))};
}

// The window moved by (dx, dy) pixels, in twips through `inverse`.
static SRect MovedWindowTwips(const Matrix2D& inverse, SRect client, int32_t dx, int32_t dy) {
  RectOffset(dx, dy, &client);
  SRect twips;
  MatrixTransformRect(inverse, client, &twips);
  return twips;
}

SRect PlayerView::PannedZoomRect(int32_t dx, int32_t dy) {
  return MovedWindowTwips(Inverse(PixelView()), WindowRect(), dx, dy);
}

int32_t PlayerView::PanBy(int32_t x, int32_t y, int32_t mode) {
  if (RectIsUnset(zoomRect_)) return 0;
  SRect client = WindowRect();
  if (mode == 1) {
    x = static_cast<int32_t>(int64_t{x} * Width(client) / 100);
    y = static_cast<int32_t>(int64_t{y} * Height(client) / 100);
  }
  PanLimits limits = ComputePanLimits();
  int32_t dx = std::clamp(x, limits.lowX, limits.highX);
  int32_t dy = std::clamp(y, limits.lowY, limits.highY);
  zoomRect_ = PannedZoomRect(dx, dy);
  UpdateView(ViewRefresh::Invalidate);
  return 0;
}

void PlayerView::DragPan(const SPoint& start) {
  // Offsets are measured against the view at the start of the drag; a re-render while the
  // pointer rests moves the view, so the start's inverse is kept for the whole drag.
  PanLimits limits = ComputePanLimits();
  Matrix2D startInverse = Inverse(PixelView());
  SRect client = WindowRect();
  int32_t t0 = clock_->Now31();
  int32_t dx = 0, dy = 0;
  SPoint p = start;
  while (PollInput(&p)) {
    dx = std::clamp(WrapSub(start.x, p.x), limits.lowX, limits.highX);
    dy = std::clamp(WrapSub(start.y, p.y), limits.lowY, limits.highY);
    SRect feedback = client;
    RectOffset(-dx, -dy, &feedback);
    int32_t now = clock_->Now31();
    if (DrawPanFeedback(&feedback)) {
      t0 = now;
    } else if (static_cast<uint32_t>(ClockDiff(now, t0)) > static_cast<uint32_t>(kDragRestTime)) {
      zoomRect_ = MovedWindowTwips(startInverse, client, dx, dy);
      UpdateView(ViewRefresh::PaintNow);
    }
  }
  DrawPanFeedback(nullptr);
  zoomRect_ = MovedWindowTwips(startInverse, client, dx, dy);
  UpdateView(ViewRefresh::Invalidate);
}

bool PlayerView::DrawPanFeedback(const SRect* rect) {
  SRect target = UnsetRect();
  if (rect) {
    target = *rect;
    RectInset(2, &target);
  }
  if (SameRect(target, panFeedbackRect_)) return false;
  DeviceContext* dc = window_ ? window_->GetDC() : nullptr;
  if (dc && !RectIsUnset(panFeedbackRect_)) dc->XorRectangle(panFeedbackRect_);
  panFeedbackRect_ = target;
  if (dc && !RectIsUnset(panFeedbackRect_)) dc->XorRectangle(panFeedbackRect_);
  if (dc) window_->ReleaseDC(dc);
  return true;
}

}  // namespace glim
