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
  return glim::SRect{std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin),
                     std::min(a.ymax, b.ymax)};
}

// The pointer as the page keeps it: x, y in device pixels and whether the button is down.
struct PagePointer {
  glim::SPoint position;
  bool primaryDown = false;
};

PagePointer ReadPagePointer(int32_t key) {
  int32_t state[3] = {0, 0, 0};
  glim_js_pointer(key, state);
  return PagePointer{glim::SPoint{state[0], state[1]}, state[2] != 0};
}

}  // namespace

BrowserWindow::BrowserWindow(int32_t key, int32_t width, int32_t height)
    : key_(key), width_(std::max(0, width)), height_(std::max(0, height)) {
  glim::CreateWindowImage(&image_, width_, height_);
  Invalidate(ClientRect());
}

BrowserWindow::~BrowserWindow() {
  for (const auto& [id, interval] : Timers()) glim_js_kill_timer(key_, id);
  glim::FreeSurface(&image_);
}

void BrowserWindow::Resize(int32_t width, int32_t height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  (void)ClientSizeChanged();  // ResizePixels always succeeds: no pixels is a window of no size
}

bool BrowserWindow::ResizePixels() {
  if (!glim::CreateWindowImage(&image_, width_, height_)) width_ = height_ = 0;
  return true;
}

void BrowserWindow::RequestPaint(const glim::SRect&, bool first) {
  if (first) glim_js_request_paint(key_);  // the page's paint task covers every later area
}

std::unique_ptr<glim::DeviceContext> BrowserWindow::MakeContext() {
  if (!image_.pixels) return nullptr;
  return std::make_unique<glim::ImageDeviceContext>(&image_);
}

void BrowserWindow::ContextClosed(glim::DeviceContext&, const glim::SRect& area, bool) { Show(area); }

void BrowserWindow::Show(const glim::SRect& area) {
  glim::SRect shown = Intersection(area, ClientRect());
  if (glim::RectHasNoArea(shown) || !image_.pixels) return;
  // The canvas takes ImageData rows of red, green, blue, alpha; the window image holds blue,
  // green, red, unused bytes. Converted here by the engine's row function, so the page copies
  // the rows in one piece.
  int32_t w = shown.xmax - shown.xmin, h = shown.ymax - shown.ymin;
  shown_.resize(size_t(w) * size_t(h) * 4);
  glim::SurfaceRowReader reader;
  if (!glim::SurfaceRowReaderBegin(&reader, image_, glim::RowLayout::kRgbaOpaque)) return;
  uint8_t* to = shown_.data();
  for (int32_t row = shown.ymin; row < shown.ymax; ++row, to += size_t(w) * 4) {
    glim::SurfaceRowRead(reader, row, shown.xmin, shown.xmax, to);
  }
  glim_js_show(key_, shown_.data(), shown.xmin, shown.ymin, w, h);
}

void BrowserWindow::StartTimer(uint32_t id, uint32_t intervalMs) { glim_js_set_timer(key_, id, intervalMs); }

void BrowserWindow::StopTimer(uint32_t id) { glim_js_kill_timer(key_, id); }

void BrowserWindow::ShowCursor(glim::CursorShape shape) { glim_js_set_cursor(key_, static_cast<int>(shape)); }

void BrowserWindow::TrackPopupMenu(const glim::PopupMenu& menu, const glim::SPoint& screen) {
  glim_js_popup(key_, MenuText(menu).c_str(), screen.x, screen.y);
}

// The page holds every player while any of them runs a loop: the module is one.
void BrowserWindow::ModalLoopChanged(bool) { glim_js_set_modal(AnyInModalLoop() ? 1 : 0); }

// One slice of a modal loop: the browser runs for kPollSliceMs (what immediate contexts drew is
// on the canvas already and shows meanwhile), then the pointer as the page saw it.
void BrowserWindow::WaitForInput() {
  emscripten_sleep(kPollSliceMs);
  PagePointer pointer = ReadPagePointer(key_);
  SetPointer(pointer.position);
  SetPrimaryDown(pointer.primaryDown);
}

glim::SPoint BrowserWindow::CursorPosition() { return ReadPagePointer(key_).position; }

}  // namespace web
