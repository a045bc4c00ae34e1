// BrowserWindow: the player's window in a web page: a PlatformWindow whose pixels end on the
// element's <canvas> and whose input, timers, cursor and popup menu are the browser's.
//
// - Pixels: a backing image (a 32-bit surface, white at first and after every resize) of the
//   canvas's size in device pixels. Paint contexts (kMsgPaint) and immediate contexts (GetDC)
//   draw into it through ImageDeviceContext; when a context is handed back, the area it may have
//   changed is copied to the canvas (ImageData: every pixel as rendered, alpha opaque).
//   Invalidate marks an area and asks the page for a paint in a task of its own.
// - Input: the page reports pointer events in device pixels (PointerMessage); each is preceded
//   by the cursor query, as window systems send it.
// - Timers are the browser's intervals (the page calls back TimerFired with the player's id);
//   the cursor is a CSS cursor made from our own images; the popup menu is the page's HTML menu
//   whose choice comes back later as kMsgCommand.
// - Modal loops: PollPointer yields to the browser for kPollSliceMs (the module is built with
//   asynchronous suspension) and reads the pointer state the page keeps. While a loop runs, the
//   page delivers nothing else to the player: timer ticks are dropped (the loop ticks itself),
//   paints and downloads wait (InModalLoop).
//
// Usage: BrowserWindow w(key, width, height); w.SetHandler(&control); ... ; the page's key
// names the element in every call to the page. One thread (the page's).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/image_device_context.h"
#include "platform/platform_window.h"

namespace web {

class BrowserWindow : public glim::PlatformWindow {
 public:
  static constexpr uint32_t kPollSliceMs = 10;

  BrowserWindow(int32_t key, int32_t width, int32_t height);
  ~BrowserWindow() override;
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  void SetHandler(glim::MessageHandler* handler) { handler_ = handler; }
  intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // A new size in device pixels: a new white backing image, kMsgSize, everything invalid.
  void Resize(int32_t width, int32_t height);
  // The page's paint task: kMsgPaint when an area is invalid.
  void PaintPending();
  // A pointer message at (x, y) in device pixels, after the cursor query.
  void PointerMessage(uint32_t message, int32_t x, int32_t y);
  void TimerFired(uint32_t id);
  void MenuChosen(uint16_t id);
  const glim::RenderSurface& Pixels() const { return image_; }
  static bool InModalLoop();

  // ---- PlatformWindow ----
  glim::SRect ClientRect() override { return glim::SRect{0, width_, 0, height_}; }
  void Invalidate(const glim::SRect& rect) override;
  glim::DeviceContext* GetDC() override;
  void ReleaseDC(glim::DeviceContext* dc) override;
  glim::DeviceContext* BeginPaint() override;
  void EndPaint(glim::DeviceContext* dc) override;
  intptr_t DefaultProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  void SetTimer(uint32_t id, uint32_t intervalMs) override;
  void KillTimer(uint32_t id) override;
  void SetCursor(glim::CursorShape shape) override;
  glim::SPoint ClientToScreen(const glim::SPoint& p) override { return p; }
  glim::SPoint ScreenToClient(const glim::SPoint& p) override { return p; }
  void TrackPopupMenu(const glim::PopupMenu& menu, const glim::SPoint& screen) override;
  glim::PointerState PollPointer() override;
  glim::SPoint CursorPosition() override;

 private:
  struct Context {
    std::unique_ptr<glim::ImageDeviceContext> dc;
    glim::SRect area;  // what the context may change, shown when it is handed back
  };
  glim::DeviceContext* OpenContext(const glim::SRect& area);
  void CloseContext(glim::DeviceContext* dc);
  void Show(const glim::SRect& area);

  int32_t key_;
  int32_t width_;
  int32_t height_;
  glim::MessageHandler* handler_ = nullptr;
  glim::RenderSurface image_;
  std::vector<uint8_t> shown_;  // the area last shown, as the canvas's RGBA rows
  glim::SRect invalid_;
  std::vector<Context> contexts_;
  std::map<uint32_t, uint32_t> timers_;  // the player's timer id -> interval (ms)
  glim::CursorShape cursor_ = glim::CursorShape::Arrow;
};

}  // namespace web
