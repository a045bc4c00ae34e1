// PlatformWindow and DeviceContext: what the player asks of the window it plays in.
//
// The player view owns no window; a platform (headless, desktop, web) gives it one through
// these interfaces, shaped by exactly what the view does: read the client size, invalidate and
// paint, run window timers, show cursors and a popup menu, poll the pointer during its modal
// press and drag loops, and draw into device contexts.
//
// Threads and lifetime: everything runs on the window's thread; the window outlives the view's
// use of it (the view forgets it through AttachWindow(nullptr) or its own destruction). A device
// context obtained from GetDC or BeginPaint is valid until it is handed back.
//
// Units: client pixels, (0, 0) at the top left; rectangles are SRects (xmin, xmax, ymin, ymax)
// whose max edges are exclusive, as a window's client rectangle (0, width, 0, height).
#pragma once

#include <cstdint>

#include "base/colour.h"
#include "base/geometry.h"
#include "platform/resources.h"
#include "surface/render_surface.h"
#include "surface/screen_device.h"

namespace glim {

class PlatformWindow;

// Receives the window's messages (window_messages.h). The player view implements it, and the
// control forwards its window's messages to the view.
class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  virtual intptr_t WindowProc(PlatformWindow* window, uint32_t message, uintptr_t wParam,
                              intptr_t lParam) = 0;
};

// A drawing target: a window, a part of it being painted, or an image a container draws into.
class DeviceContext {
 public:
  virtual ~DeviceContext() = default;
  // The area drawing may change, in the context's pixels; empty (or zero-sized) when none.
  virtual SRect ClipBox() = 0;
  // Pushes / pops the clip area; IntersectClip narrows it until the matching RestoreState.
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;
  virtual void IntersectClip(const SRect& rect) = 0;
  // Copies `rect` of the surface (its pixels, in any of the eight formats) to the same
  // coordinates of this context, within the clip.
  virtual void CopySurface(const RenderSurface& surface, const SRect& rect) = 0;
  // Stretches the whole surface onto `destination`.
  virtual void StretchSurface(const RenderSurface& surface, const SRect& destination) = 0;
  // Fills a rectangle with a colour (red in the low byte).
  virtual void FillRect(const SRect& rect, Rgba colour) = 0;
  // The outline of a rectangle, one pixel wide, inverting what is under it (drawn twice, it
  // disappears): the feedback rectangle of a drag.
  virtual void XorRectangle(const SRect& rect) = 0;
  // A rectangle outline and a line in black: the placeholder of an image that cannot be drawn.
  virtual void BlackRectangle(const SRect& rect) = 0;
  virtual void BlackLine(const SPoint& from, const SPoint& to) = 0;
  // Selects a system palette (0: none) for the following copies; returns the previous one.
  virtual PaletteHandle SelectPalette(PaletteHandle palette, bool background) = 0;
  virtual void RealizePalette() = 0;
};

// The pointer's state, read by the modal loops.
struct PointerState {
  SPoint position;          // client pixels
  bool primaryDown = false;  // the primary button (the left one unless the user swapped them)
};

class PlatformWindow {
 public:
  virtual ~PlatformWindow() = default;

  // (0, width, 0, height) in pixels.
  virtual SRect ClientRect() = 0;
  // Marks an area for the next kMsgPaint.
  virtual void Invalidate(const SRect& rect) = 0;
  // A context for drawing at once, outside of kMsgPaint; nullptr when none can be had.
  virtual DeviceContext* GetDC() = 0;
  virtual void ReleaseDC(DeviceContext* dc) = 0;
  // Inside kMsgPaint: the context clipped to the invalid area, which becomes valid.
  virtual DeviceContext* BeginPaint() = 0;
  virtual void EndPaint(DeviceContext* dc) = 0;
  // Processing of a message the view leaves to the window (the default arrow cursor for
  // kMsgSetCursor, returning 1; 0 for the rest).
  virtual intptr_t DefaultProc(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

  // Timers by id: kMsgTimer(id) every `intervalMs` until killed; setting an existing id again
  // restarts it with the new interval.
  virtual void SetTimer(uint32_t id, uint32_t intervalMs) = 0;
  virtual void KillTimer(uint32_t id) = 0;

  virtual void SetCursor(CursorShape shape) = 0;
  virtual SPoint ClientToScreen(const SPoint& p) = 0;
  virtual SPoint ScreenToClient(const SPoint& p) = 0;
  // Shows the popup at a screen position; the chosen item arrives later as kMsgCommand with its
  // id. The menu is copied; the caller may drop it at once.
  virtual void TrackPopupMenu(const PopupMenu& menu, const SPoint& screen) = 0;

  // For the modal loops: removes the keyboard and pointer messages waiting for this window
  // (nothing else), then reports where the pointer is and whether its primary button is down.
  virtual PointerState PollPointer() = 0;
  // Where the pointer is now, in client pixels (the hover timer's check).
  virtual SPoint CursorPosition() = 0;

  // The identity the palette messages carry in their wParam.
  uintptr_t Id() const { return reinterpret_cast<uintptr_t>(this); }
};

}  // namespace glim
