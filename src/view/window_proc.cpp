// The window procedure, the context menu with its commands, and the cursor.
#include "platform/environment.h"
#include "view/player_view.h"

#ifndef GLIMPLAY_ABOUT_URL
#define GLIMPLAY_ABOUT_URL ""
#endif

namespace glim {

std::string DefaultAboutLocation() {
  return EnvironmentVariable("GLIMPLAY_ABOUT_URL").value_or(GLIMPLAY_ABOUT_URL);
}

// Sizing runs the default handling first, then restarts the hover timer only while a button is
// being tracked, and drops the drawing surface.
intptr_t PlayerView::WindowProc(PlatformWindow* w, uint32_t message, uintptr_t wParam,
                                intptr_t lParam) {
  switch (message) {
    case kMsgSize: {
      intptr_t result = w->DefaultProc(message, wParam, lParam);
      if (display.TrackedButton()) RestartHoverTimer();
      DropSurface();
      return result;
    }
    case kMsgPaint: {
      // EndPaint is called even when BeginPaint gave no context, and the default handling still
      // runs afterwards.
      DeviceContext* dc = w->BeginPaint();
      if (dc) Paint(dc);
      w->EndPaint(dc);
      return w->DefaultProc(message, wParam, lParam);
    }
    case kMsgEraseBackground: return 0;  // Paint covers every pixel
    case kMsgSetCursor:
      // Only a cursor request over the client area is handled here; returning 1 keeps the cursor
      // SetViewCursor chose, while a false from it leaves the choice to the default handling.
      if (LowWord(static_cast<uintptr_t>(lParam)) == kHitClient && SetViewCursor()) return 1;
      return w->DefaultProc(message, wParam, lParam);
    case kMsgCommand:
      // Command ids from kCmdRewind to kCmdAbout inclusive are taken as this view's menu commands,
      // so any new command must keep its id inside that range.
      if (LowWord(wParam) >= kCmdRewind && LowWord(wParam) <= kCmdAbout) {
        RunCommand(static_cast<uint16_t>(LowWord(wParam)));
        return 0;
      }
      return w->DefaultProc(message, wParam, lParam);
    case kMsgTimer:
      if (wParam == kFrameTimer) {
        Tick(false);
        return 0;
      }
      if (wParam == kHoverTimer) {
        OnHoverTimer();
        return 0;
      }
      return w->DefaultProc(message, wParam, lParam);
    case kMsgMenuSelect:
      // Only popup menus with a non-null menu in lParam get their checks and grayed items
      // refreshed before they open.
      if ((HighWord(wParam) & kMenuFlagPopup) && lParam)
        UpdateMenuState(reinterpret_cast<PopupMenu*>(lParam));
      return w->DefaultProc(message, wParam, lParam);
    case kMsgMouseMove: UpdateButtonHover(UnpackPoint(lParam)); return 0;
    case kMsgLButtonDown: {
      SPoint point = UnpackPoint(lParam);
      // A press that hits no button starts a drag pan only while zoomed; DragPan polls input until
      // the release, which is why the button-up message is ignored.
      if (!TrackButtonPress(point) && !RectIsUnset(zoomRect_)) DragPan(point);
      return 0;
    }
    case kMsgLButtonUp: return 0;  // the press loop has seen the release
    case kMsgRButtonDown: ShowContextMenu(UnpackPoint(lParam)); return 0;
    case kMsgQueryNewPalette: return OnQueryNewPalette();
    case kMsgPaletteChanged: return OnPaletteChanged(wParam);
    default: return w->DefaultProc(message, wParam, lParam);  // a double click is not a press
  }
}

int32_t PlayerView::ContextMenuId() {
  // The order matters: without a readable header the no-movie menu is shown even when the menu is
  // disabled.
  if (!stream.EnsureHeader()) return kMenuNoMovie;
  if (!menuEnabled_) return kMenuOff;
  return stream.FrameCount() > 1 ? kMenuFull : kMenuStill;
}

void PlayerView::ShowContextMenu(const SPoint& point) {
  PopupMenu menu = LoadMenuResource(ContextMenuId());
  UpdateMenuState(&menu);
  // The click point is kept before the window check because Zoom In later centres on it.
  zoomPoint_ = point;
  if (!window_) return;
  SPoint screen = window_->ClientToScreen(point);
  // The host's modeless windows are disabled while the popup tracks and enabled again once it
  // returns.
  if (host_) host_->EnableModeless(false);
  window_->TrackPopupMenu(menu, screen);
  if (host_) host_->EnableModeless(true);
}

void PlayerView::UpdateMenuState(PopupMenu* menu) {
  bool header = stream.EnsureHeader();
  bool animated = header && stream.FrameCount() > 1;
  menu->Check(kCmdHighQuality, highQuality_ != 0);
  // Zoom Out and Show All are grayed only when a header has been read and no zoom rectangle is
  // set.
  menu->Enable(kCmdZoomOut, !(header && RectIsUnset(zoomRect_)));
  menu->Enable(kCmdShowAll, !(header && RectIsUnset(zoomRect_)));
  menu->Check(kCmdPlay, !stopped_);
  menu->Enable(kCmdPlay, animated);
  menu->Check(kCmdLoop, header && loop_);
  menu->Enable(kCmdLoop, animated);
  menu->Enable(kCmdRewind, header && CurrentFrame() > 0);
  menu->Enable(kCmdBack, header && CurrentFrame() > 0);
  menu->Enable(kCmdForward, header && !stream.EndReached());
}

void PlayerView::RunCommand(uint16_t id) {
  switch (id) {
    case kCmdRewind: GotoFrame(0); break;
    case kCmdHighQuality: ToggleHighQuality(); break;
    // The factor is 16.16 fixed point: 0x20000 is 2.0, which doubles the visible width and height
    // about the visible centre, and 0x8000 below is 0.5, which halves them about the right-click
    // point.
    case kCmdZoomOut: ZoomBy(0x20000, nullptr); break;
    case kCmdShowAll: ShowAll(); break;
    case kCmdPlay:
      if (stopped_) {
        StartPlay();
      } else {
        StopPlay();
      }
      break;
    case kCmdForward: GotoFrame(CurrentFrame() + 1); break;
    case kCmdBack: GotoFrame(CurrentFrame() - 1); break;
    case kCmdZoomIn: ZoomBy(0x8000, &zoomPoint_); break;
    case kCmdLoop: SetLoop(!Loop()); break;
    case kCmdAbout:
      // Nothing happens without a host or when the About location is empty.
      if (host_ && !aboutLocation_.empty()) host_->GetURL(aboutLocation_, "_top");
      break;
    default: break;
  }
}

// A tracked button's pointing hand wins over the open hand of a zoomed view; false hands the
// cursor back to the window procedure's default handling.
bool PlayerView::SetViewCursor() {
  if (!window_) return false;
  if (display.TrackedButton()) {
    window_->SetCursor(CursorShape::PointingHand);
    return true;
  }
  if (!RectIsUnset(zoomRect_)) {
    window_->SetCursor(CursorShape::OpenHand);
    return true;
  }
  return false;
}

}  // namespace glim
