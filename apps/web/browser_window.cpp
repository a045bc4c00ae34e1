/*
 * Backs a player window with a 32-bit image and the page's canvas. Contexts from GetDC and
 * BeginPaint draw into the image; when one is handed back, the area it covered is converted to
 * RGBA rows and copied to the canvas. Invalidate gathers dirty areas into one rectangle and asks
 * the page once for a paint, which returns through PaintPending as kMsgPaint. BeginPaint then
 * takes and clears that rectangle. Timers, cursor, popup menu and pointer state are page calls
 * keyed by the element's key, and PollPointer sleeps so the browser can run while a modal loop
 * polls.
 */
#include "browser_window.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/window_messages.h"
#include "render/surface_rows.h"

// The page's side of the window (glim-player.js, `host` of the module): each call names the
// element by its key.
EM_JS(void, glim_js_show, (int key, const uint8_t* rgba, int x, int y, int w, int h), {
  Module.glimHost.show(key, rgba, x, y, w, h);
});
EM_JS(void, glim_js_request_paint, (int key), { Module.glimHost.requestPaint(key); });
EM_JS(void, glim_js_set_timer, (int key, unsigned id, unsigned ms), { Module.glimHost.setTimer(key, id, ms); });
EM_JS(void, glim_js_kill_timer, (int key, unsigned id), { Module.glimHost.killTimer(key, id); });
EM_JS(void, glim_js_set_cursor, (int key, int shape), { Module.glimHost.setCursor(key, shape); });
EM_JS(void, glim_js_popup, (int key, const char* items, int x, int y), {
  Module.glimHost.popup(key, UTF8ToString(items), x, y);
});
EM_JS(void, glim_js_pointer, (int key, int32_t* state), { Module.glimHost.pointer(key, state); });
EM_JS(void, glim_js_set_modal, (int on), { Module.glimHost.modal = !!on; });

namespace web {
namespace {

// True only while PollPointer sleeps; one flag is shared by every window of the module.
bool gModal = false;

// The menu as the page builds it: one item a line, "id flags text" with flags 1 checked,
// 2 grayed, 4 checkable (a setting whose check mark shows its state); a separator is id 0.
std::string MenuText(const glim::PopupMenu& menu) {
  std::string text;
  for (const glim::MenuItem& item : menu.items) {
    int flags = (item.checked ? 1 : 0) | (item.grayed ? 2 : 0) | (item.checkable ? 4 : 0);
    text += std::to_string(item.id) + " " + std::to_string(flags) + " " + item.text + "\n";
  }
  return text;
}

glim::SRect Intersection(const glim::SRect& a, const glim::SRect& b) {
  // Gives an inverted rectangle when the two do not overlap, so callers test RectHasNoArea before
  // using it.
  return glim::SRect{std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin),
                     std::min(a.ymax, b.ymax)};
}

}  // namespace

BrowserWindow::BrowserWindow(int32_t key, int32_t width, int32_t height)
    : key_(key), width_(std::max(0, width)), height_(std::max(0, height)), invalid_(glim::UnsetRect()) {
  glim::CreateWindowImage(&image_, width_, height_);
  // The whole client area starts invalid, so the page is asked for a first paint.
  Invalidate(ClientRect());
}

BrowserWindow::~BrowserWindow() {
  // Each timer still registered is stopped at the page, which would otherwise keep calling back
  // with this key.
  for (const auto& [id, interval] : timers_) glim_js_kill_timer(key_, id);
  glim::FreeSurface(&image_);
}

bool BrowserWindow::InModalLoop() { return gModal; }

intptr_t BrowserWindow::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Without a handler, messages go to DefaultProc.
  if (!handler_) return DefaultProc(message, wParam, lParam);
  return handler_->WindowProc(this, message, wParam, lParam);
}

void BrowserWindow::Resize(int32_t width, int32_t height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // If the image cannot be made at the new size, the window reports a size of 0 by 0.
  if (!glim::CreateWindowImage(&image_, width_, height_)) width_ = height_ = 0;
  Send(glim::kMsgSize, 0, glim::PackPoint(width_, height_));
  // The old invalid area is dropped because it may lie outside the new size; with nothing pending,
  // Invalidate then requests a fresh paint.
  invalid_ = glim::UnsetRect();
  Invalidate(ClientRect());
}

void BrowserWindow::PaintPending() {
  // A paint request with nothing invalid sends no message.
  if (!glim::RectIsUnset(invalid_)) Send(glim::kMsgPaint);
}

void BrowserWindow::PointerMessage(uint32_t message, int32_t x, int32_t y) {
  Send(glim::kMsgSetCursor, Id(), glim::kHitClient);
  Send(message, 0, glim::PackPoint(x, y));
}

void BrowserWindow::TimerFired(uint32_t id) {
  // A tick for an id already killed is dropped, since the page may have queued it before the kill.
  if (timers_.count(id)) Send(glim::kMsgTimer, id, 0);
}

void BrowserWindow::MenuChosen(uint16_t id) { Send(glim::kMsgCommand, id, 0); }

void BrowserWindow::Invalidate(const glim::SRect& rect) {
  glim::SRect area = Intersection(rect, ClientRect());
  if (glim::RectHasNoArea(area)) return;
  // Only the change from nothing invalid to something asks the page for a paint; later calls just
  // grow the union until BeginPaint clears it.
  bool wasValid = glim::RectIsUnset(invalid_);
  glim::RectUnion(invalid_, area, &invalid_);
  if (wasValid) glim_js_request_paint(key_);
}

glim::DeviceContext* BrowserWindow::OpenContext(const glim::SRect& area) {
  // Without pixels no context can draw, and the caller gets null.
  if (!image_.pixels) return nullptr;
  Context context{std::make_unique<glim::ImageDeviceContext>(&image_), area};
  context.dc->IntersectClip(area);
  // The window owns each context until it is closed, and keeps its area to know what to copy to
  // the canvas.
  contexts_.push_back(std::move(context));
  return contexts_.back().dc.get();
}

void BrowserWindow::CloseContext(glim::DeviceContext* dc) {
  auto found = std::find_if(contexts_.begin(), contexts_.end(),
                            [dc](const Context& c) { return c.dc.get() == dc; });
  // A context this window did not hand out is ignored.
  if (found == contexts_.end()) return;
  // The area is copied before erase destroys the entry together with its context.
  glim::SRect area = found->area;
  contexts_.erase(found);
  Show(area);
}

void BrowserWindow::Show(const glim::SRect& area) {
  glim::SRect shown = Intersection(area, ClientRect());
  if (glim::RectHasNoArea(shown) || !image_.pixels) return;
  // The canvas takes ImageData rows of red, green, blue, alpha; the window image holds blue,
  // green, red, unused bytes. Converted here by the engine's row function, so the page copies
  // the rows in one piece.
  int32_t w = shown.xmax - shown.xmin, h = shown.ymax - shown.ymin;
  // Four bytes per pixel, in a buffer reused across calls: a 3 by 2 area takes 24 bytes.
  shown_.resize(size_t(w) * size_t(h) * 4);
  glim::SurfaceRowReader reader;
  if (!glim::SurfaceRowReaderBegin(&reader, image_, glim::RowLayout::kRgbaOpaque)) return;
  uint8_t* to = shown_.data();
  for (int32_t row = shown.ymin; row < shown.ymax; ++row, to += size_t(w) * 4) {
    glim::SurfaceRowRead(reader, row, shown.xmin, shown.xmax, to);
  }
  glim_js_show(key_, shown_.data(), shown.xmin, shown.ymin, w, h);
}

glim::DeviceContext* BrowserWindow::GetDC() { return OpenContext(ClientRect()); }

void BrowserWindow::ReleaseDC(glim::DeviceContext* dc) { CloseContext(dc); }

glim::DeviceContext* BrowserWindow::BeginPaint() {
  glim::SRect area = invalid_;
  invalid_ = glim::UnsetRect();
  // With nothing invalid, the context is clipped to an empty rectangle and draws nothing.
  if (glim::RectIsUnset(area)) area = glim::SRect{0, 0, 0, 0};
  return OpenContext(area);
}

void BrowserWindow::EndPaint(glim::DeviceContext* dc) { CloseContext(dc); }

intptr_t BrowserWindow::DefaultProc(uint32_t message, uintptr_t, intptr_t) {
  // Answers the cursor query with the arrow and returns 1 as handled; every other message returns
  // 0.
  if (message == glim::kMsgSetCursor) {
    SetCursor(glim::CursorShape::Arrow);
    return 1;
  }
  return 0;
}

void BrowserWindow::SetTimer(uint32_t id, uint32_t intervalMs) {
  // Setting an existing id again replaces its interval and calls the page again.
  timers_[id] = intervalMs;
  glim_js_set_timer(key_, id, intervalMs);
}

void BrowserWindow::KillTimer(uint32_t id) {
  // Only ids this window holds are stopped at the page.
  if (timers_.erase(id)) glim_js_kill_timer(key_, id);
}

void BrowserWindow::SetCursor(glim::CursorShape shape) {
  // An unchanged shape makes no page call.
  if (shape == cursor_) return;
  cursor_ = shape;
  glim_js_set_cursor(key_, static_cast<int>(shape));
}

void BrowserWindow::TrackPopupMenu(const glim::PopupMenu& menu, const glim::SPoint& screen) {
  glim_js_popup(key_, MenuText(menu).c_str(), screen.x, screen.y);
}

glim::PointerState BrowserWindow::PollPointer() {
  // Paints of immediate contexts are on the canvas already; the browser shows them while the
  // loop sleeps.
  gModal = true;
  // Both flags stay set only across the sleep; emscripten_sleep suspends the module so the browser
  // can deliver pointer events meanwhile.
  glim_js_set_modal(1);
  emscripten_sleep(kPollSliceMs);
  gModal = false;
  glim_js_set_modal(0);
  // The page fills x, y and a third value that is nonzero while the button is down; zeros stay if
  // it writes nothing.
  int32_t state[3] = {0, 0, 0};
  glim_js_pointer(key_, state);
  return glim::PointerState{glim::SPoint{state[0], state[1]}, state[2] != 0};
}

glim::SPoint BrowserWindow::CursorPosition() {
  // Makes the same pointer query as PollPointer, without yielding or setting the modal flag.
  int32_t state[3] = {0, 0, 0};
  glim_js_pointer(key_, state);
  return glim::SPoint{state[0], state[1]};
}

}  // namespace web
