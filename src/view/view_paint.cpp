// Painting: the off-screen surface, its copy to the window (at once or on the next paint
// message), drawing for a container, and the palette messages.
#include "display/view_transform.h"
#include "surface/palette.h"
#include "view/player_view.h"

namespace glim {
namespace {

int32_t Width(const SRect& r) { return WrapSub(r.xmax, r.xmin); }
int32_t Height(const SRect& r) { return WrapSub(r.ymax, r.ymin); }
bool HasArea(const SRect& r) { return !RectIsUnset(r) && Width(r) > 0 && Height(r) > 0; }

}  // namespace

void PlayerView::Paint(DeviceContext* dc) {
  SRect clip = dc->ClipBox();
  if (!HasArea(clip)) return;
  if (PrepareSurface() && SurfaceHasBitmap(surface)) {
    if (PaletteHandle screenPalette = GetScreenPalette()) {
      dc->SelectPalette(screenPalette, false);
      dc->RealizePalette();
    }
    SRect area;
    RectIntersect(clip, SRect{0, surface.width, 0, surface.height}, &area);
    if (HasArea(area)) dc->CopySurface(surface, area);
    if (!RectIsUnset(panFeedbackRect_)) dc->XorRectangle(panFeedbackRect_);
    return;
  }
  // No surface: the background colour (none, all bits set, shows as white).
  dc->FillRect(clip, display.BackgroundColour() | 0xFF000000u);
}

bool PlayerView::PrepareSurface() {
  if (!SurfaceHasBitmap(surface)) {
    if (!window_) return false;
    SRect client = window_->ClientRect();
    if (Width(client) <= 0 || Height(client) <= 0) return true;  // nothing to show
    CreateWindowSurface(&surface, client);
    if (!SurfaceHasBitmap(surface)) return false;
    display.SetSurface(&surface);
    UpdateView(ViewRefresh::Recompute);
    display.RetransformAll();
  }
  display.Render();
  return true;
}

void PlayerView::DropSurface() {
  FreeSurface(&surface);
  display.InvalidateAll();
}

void PlayerView::InvalidateDirty() {
  SRect r;
  RectUnion(display.DirtyPixelRect(), display.PendingRect(), &r);
  if (RectIsUnset(r)) return;
  if (window_) window_->Invalidate(r);
  display.ClearPendingRect();
}

void PlayerView::PaintNow() {
  SRect r;
  RectUnion(display.DirtyPixelRect(), display.PendingRect(), &r);
  if (RectIsUnset(r) || !window_) return;
  DeviceContext* dc = window_->GetDC();
  if (!dc) return;
  dc->SaveState();
  dc->IntersectClip(r);
  Paint(dc);
  dc->RestoreState();
  window_->ReleaseDC(dc);
  display.ClearPendingRect();
}

int32_t PlayerView::DrawForContainer(DeviceContext* dc, const SRect& bounds,
                                     const SRect* windowBounds, bool targetDevice) {
  if (!windowBounds && !targetDevice) {  // on screen
    if (window_) {
      Paint(dc);
    } else {
      dc->FillRect(bounds, 0xFFFFFFFF);
      dc->BlackRectangle(bounds);
    }
    return 0;
  }

  // A metafile or printer: the whole frame afresh, at most 800,000 bytes of 24-bit image.
  SRect target = windowBounds ? *windowBounds : bounds;
  int32_t w = Width(target), h = Height(target);
  while (int64_t{w} * h * 3 >= kMaxPrintBytes) {
    w /= 2;
    h /= 2;
  }
  DropSurface();
  RenderSurface image;
  CreateDepthSurface(&image, 24, nullptr, w, h, true);
  if (stream.EnsureHeader() && SurfaceHasBitmap(image)) {
    display.SetSurface(&image);
    SetView(&display, stream.FrameRect(), SRect{0, w, 0, h}, true, scaleAlign_);
    display.SetAnimated(false);
    display.Render();
    display.SetSurface(&surface);
    DropSurface();
    UpdateView(ViewRefresh::Invalidate);
    dc->StretchSurface(image, target);
  } else {  // a placeholder: the outline and its diagonals
    dc->BlackRectangle(target);
    dc->BlackLine(SPoint{target.xmin, target.ymin}, SPoint{target.xmax, target.ymax});
    dc->BlackLine(SPoint{target.xmax, target.ymin}, SPoint{target.xmin, target.ymax});
  }
  FreeSurface(&image);
  return 0;
}

// The window gets the focus: the standard palette goes into the system palette first, then the
// screen palette (rebuilt if the system palette changed) is realized.
intptr_t PlayerView::OnQueryNewPalette() {
  PaletteHandle standard = CreateStandardPalette();
  if (!standard) return 0;  // not a palette screen
  if (DeviceContext* dc = window_ ? window_->GetDC() : nullptr) {
    PaletteHandle previous = dc->SelectPalette(standard, false);
    dc->RealizePalette();
    CheckSystemPalette();
    dc->SelectPalette(GetScreenPalette(), false);
    dc->RealizePalette();
    dc->SelectPalette(previous, true);
    window_->ReleaseDC(dc);
  }
  CurrentScreen().DeletePalette(standard);
  return 1;
}

intptr_t PlayerView::OnPaletteChanged(uintptr_t changedBy) {
  PaletteHandle standard = CreateStandardPalette();  // only to learn whether the screen has one
  if (!standard) return 0;
  if (window_ && changedBy != window_->Id()) {
    if (DeviceContext* dc = window_->GetDC()) {
      CheckSystemPalette();
      PaletteHandle previous = dc->SelectPalette(GetScreenPalette(), false);
      dc->RealizePalette();
      dc->SelectPalette(previous, true);
      window_->ReleaseDC(dc);
    }
  }
  CurrentScreen().DeletePalette(standard);
  return 0;
}

}  // namespace glim
