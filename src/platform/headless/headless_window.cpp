#include "platform/headless/headless_window.h"

#include <algorithm>

#include "platform/window_messages.h"

namespace glim {
namespace {

// Signed comparison of two clock readings: a is at or before b.
bool AtOrBefore(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) <= 0; }

}  // namespace

HeadlessWindow::HeadlessWindow(HeadlessClock* clock, int32_t width, int32_t height)
    : clock_(clock), width_(std::max(0, width)), height_(std::max(0, height)) {
  CreateWindowImage(&image_, width_, height_);
  Invalidate(ClientRect());
}

HeadlessWindow::~HeadlessWindow() {
  for (ImageDeviceContext* dc : contexts_) delete dc;
}

intptr_t HeadlessWindow::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!handler_) return DefaultProc(message, wParam, lParam);
  return handler_->WindowProc(this, message, wParam, lParam);
}

bool HeadlessWindow::NextDueTimer(uint32_t limit, uint32_t* id) {
  const Timer* best = nullptr;
  for (const auto& [timerId, timer] : timers_) {
    if (!AtOrBefore(timer.due, limit)) continue;
    if (!best || static_cast<int32_t>(timer.due - best->due) < 0 ||
        (timer.due == best->due && timer.order < best->order)) {
      best = &timer;
      *id = timerId;
    }
  }
  return best != nullptr;
}

void HeadlessWindow::Advance(uint32_t ms) {
  uint32_t target = clock_->Milliseconds() + ms;
  uint32_t id = 0;
  while (NextDueTimer(target, &id)) {
    Timer& timer = timers_[id];
    if (!AtOrBefore(timer.due, clock_->Milliseconds())) clock_->Set(timer.due);
    // The next expiry counts from this one; a late timer fires once, not once per period missed.
    timer.due = clock_->Milliseconds() + timer.interval;
    Send(kMsgTimer, id, 0);
    PumpPaint();
  }
  if (AtOrBefore(clock_->Milliseconds(), target)) clock_->Set(target);
  PumpPaint();
}

void HeadlessWindow::PumpPaint() {
  if (!RectIsUnset(invalid_)) Send(kMsgPaint);
}

bool HeadlessWindow::Resize(int32_t width, int32_t height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  if (!CreateWindowImage(&image_, width_, height_)) return false;
  Send(kMsgSize, 0, PackPoint(width_, height_));
  invalid_ = UnsetRect();
  Invalidate(ClientRect());
  return true;
}

void HeadlessWindow::SendPointer(uint32_t message, const SPoint& p) {
  pointer_ = p;
  Send(kMsgSetCursor, Id(), kHitClient);
  Send(message, 0, PackPoint(p.x, p.y));
}

void HeadlessWindow::Move(const SPoint& p) { SendPointer(kMsgMouseMove, p); }

void HeadlessWindow::Press(const SPoint& p) {
  primaryDown_ = true;
  SendPointer(kMsgLButtonDown, p);
}

void HeadlessWindow::Release(const SPoint& p) {
  primaryDown_ = false;
  SendPointer(kMsgLButtonUp, p);
}

void HeadlessWindow::DoubleClick(const SPoint& p) {
  primaryDown_ = true;
  SendPointer(kMsgLButtonDoubleClick, p);
  primaryDown_ = false;
  SendPointer(kMsgLButtonUp, p);
}

void HeadlessWindow::RightClick(const SPoint& p) { SendPointer(kMsgRButtonDown, p); }

void HeadlessWindow::QueueHeldInput(const std::vector<HeldStep>& steps) {
  held_ = steps;
  heldNext_ = 0;
  heldWaitUsed_ = 0;
}

PointerState HeadlessWindow::PollPointer() {
  if (onPoll) onPoll();
  if (heldNext_ >= held_.size()) {
    primaryDown_ = false;  // nothing more scripted: the button comes up where the pointer is
    return PointerState{pointer_, false};
  }
  HeldStep& step = held_[heldNext_];
  if (heldWaitUsed_ < step.waitMs) {  // time passes with the button held
    int32_t slice = std::min(kPollSlice, step.waitMs - heldWaitUsed_);
    heldWaitUsed_ += slice;
    clock_->Advance(static_cast<uint32_t>(slice));
    return PointerState{pointer_, primaryDown_};
  }
  pointer_ = step.position;
  primaryDown_ = step.primaryDown;
  ++heldNext_;
  heldWaitUsed_ = 0;
  return PointerState{pointer_, primaryDown_};
}

void HeadlessWindow::FlushHeldInput() {
  while (heldNext_ < held_.size()) {
    HeldStep step = held_[heldNext_++];
    Advance(static_cast<uint32_t>(std::max(0, step.waitMs - heldWaitUsed_)));
    heldWaitUsed_ = 0;
    if (step.primaryDown) {
      Move(step.position);
    } else {
      Release(step.position);
    }
  }
  held_.clear();
  heldNext_ = 0;
}

void HeadlessWindow::Invalidate(const SRect& rect) {
  SRect area;
  RectIntersect(rect, ClientRect(), &area);
  if (RectIsUnset(area) || area.xmax <= area.xmin || area.ymax <= area.ymin) return;
  RectUnion(invalid_, area, &invalid_);
}

void HeadlessWindow::OnCopy(void* self, const SRect& area, bool done) {
  auto* window = static_cast<HeadlessWindow*>(self);
  if (window->onSurfaceCopy) window->onSurfaceCopy(area, done);
  if (done && window->paintCost_ > 0) {
    window->clock_->Advance(static_cast<uint32_t>(window->paintCost_));
  }
}

ImageDeviceContext* HeadlessWindow::MakeContext() {
  auto* dc = new ImageDeviceContext(&image_);
  dc->SetCopyObserver(&HeadlessWindow::OnCopy, this);
  contexts_.push_back(dc);
  return dc;
}

DeviceContext* HeadlessWindow::GetDC() {
  if (!SurfaceHasBitmap(image_)) return nullptr;
  return MakeContext();
}

void HeadlessWindow::ReleaseDC(DeviceContext* dc) {
  auto it = std::find(contexts_.begin(), contexts_.end(), dc);
  if (it == contexts_.end()) return;
  delete *it;
  contexts_.erase(it);
}

DeviceContext* HeadlessWindow::BeginPaint() {
  SRect area = invalid_;
  invalid_ = UnsetRect();
  if (!SurfaceHasBitmap(image_) || RectIsUnset(area)) return nullptr;
  ImageDeviceContext* dc = MakeContext();
  dc->IntersectClip(area);
  return dc;
}

void HeadlessWindow::EndPaint(DeviceContext* dc) {
  if (dc) ReleaseDC(dc);
}

intptr_t HeadlessWindow::DefaultProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  (void)wParam;
  if (message == kMsgSetCursor && LowWord(static_cast<uintptr_t>(lParam)) == kHitClient) {
    SetCursor(CursorShape::Arrow);
    return 1;
  }
  return 0;
}

void HeadlessWindow::SetTimer(uint32_t id, uint32_t intervalMs) {
  uint32_t interval = std::max(intervalMs, kMinTimerInterval);
  timers_[id] = Timer{interval, clock_->Milliseconds() + interval, timerOrder_++};
}

void HeadlessWindow::SetCursor(CursorShape shape) {
  if (shape == cursor_) return;
  cursor_ = shape;
  if (onCursorChange) onCursorChange(shape);
}

SPoint HeadlessWindow::ClientToScreen(const SPoint& p) {
  return SPoint{p.x + kScreenOrigin.x, p.y + kScreenOrigin.y};
}

SPoint HeadlessWindow::ScreenToClient(const SPoint& p) {
  return SPoint{p.x - kScreenOrigin.x, p.y - kScreenOrigin.y};
}

void HeadlessWindow::TrackPopupMenu(const PopupMenu& menu, const SPoint& screen) {
  (void)screen;
  openMenu_ = menu;
  if (onMenuOpened) onMenuOpened(menu);
}

bool HeadlessWindow::ChooseMenuItem(uint16_t id) {
  if (!openMenu_) return false;
  const MenuItem* item = openMenu_->Find(id);
  if (!item || item->grayed) return false;
  openMenu_.reset();
  Send(kMsgCommand, id, 0);
  return true;
}

}  // namespace glim
