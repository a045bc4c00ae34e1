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
// - Modal loops (the rules are MessageWindow's): a poll yields to the browser for kPollSliceMs
//   (the module is built with asynchronous suspension) and reads the pointer state the page
//   keeps. While a loop runs, the page is told so and delivers nothing else to the module:
//   timer ticks are dropped (the loop ticks itself), paints and downloads wait.
//
// Usage: BrowserWindow w(key, width, height); w.SetHandler(&control); ... ; the page's key
// names the element in every call to the page. One thread (the page's).
#pragma once

#include <memory>
#include <vector>

#include "platform/image_device_context.h"
#include "platform/message_window.h"

namespace web {

class BrowserWindow : public glim::MessageWindow {
 public:
  BrowserWindow(int32_t key, int32_t width, int32_t height);
  ~BrowserWindow() override;

  // A new size in device pixels: a new white backing image, kMsgSize, everything invalid.
  void Resize(int32_t width, int32_t height);
  // A pointer message at (x, y) in device pixels, after the cursor query.
  void PointerMessage(uint32_t message, int32_t x, int32_t y) { PointerEvent(message, glim::SPoint{x, y}); }
  // The page's menu closed with a choice.
  void MenuChosen(uint16_t id) { Post(glim::kMsgCommand, id, 0); }
  const glim::RenderSurface& Pixels() const { return image_; }

  // ---- PlatformWindow ----
  glim::SRect ClientRect() override { return glim::SRect{0, width_, 0, height_}; }
  glim::SPoint ClientToScreen(const glim::SPoint& p) override { return p; }
  glim::SPoint ScreenToClient(const glim::SPoint& p) override { return p; }
  void TrackPopupMenu(const glim::PopupMenu& menu, const glim::SPoint& screen) override;
  // The page keeps the pointer's state, also while it is outside the canvas.
  glim::SPoint CursorPosition() override;

 protected:
  // ---- MessageWindow ----
  std::unique_ptr<glim::DeviceContext> MakeContext() override;
  void ContextClosed(glim::DeviceContext& dc, const glim::SRect& area, bool paint) override;
  void WaitForInput() override;
  void RequestPaint(const glim::SRect& area, bool first) override;
  bool ResizePixels() override;
  void StartTimer(uint32_t id, uint32_t intervalMs) override;
  void StopTimer(uint32_t id) override;
  void ShowCursor(glim::CursorShape shape) override;
  void ModalLoopChanged(bool running) override;

 private:
  void Show(const glim::SRect& area);

  int32_t key_;
  int32_t width_;
  int32_t height_;
  glim::RenderSurface image_;
  std::vector<uint8_t> shown_;  // the area last shown, as the canvas's RGBA rows
};

}  // namespace web
