/*
 * Drives a MessageWindow from a script instead of a window system. Advance walks the timer
 * schedule up to a target time, setting the shared HeadlessClock to each due time before that
 * timer fires and painting after each one. WaitForInput feeds a modal loop the queued held steps
 * and moves the same clock through their waits. Paints go through an ImageDeviceContext on the
 * window's 32-bit image, whose copy observer can charge a paint cost to the clock. Menus are only
 * recorded, and choosing an item posts its command.
 */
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
  // A zero size leaves the image without pixels. The whole client area starts invalid, so the
  // first PumpPaint or Advance paints it.
  CreateWindowImage(&image_, width_, height_);
  Invalidate(ClientRect());
}

HeadlessWindow::~HeadlessWindow() = default;

bool HeadlessWindow::NextDueTimer(uint32_t limit, uint32_t* id) {
  const Timer* best = nullptr;
  for (const auto& [timerId, timer] : schedule_) {
    // Comparisons go through signed differences, so they hold across the clock's wrap: due
    // 0xFFFFFFF0 is before limit 0x10, as their difference is -32.
    if (!AtOrBefore(timer.due, limit)) continue;
    // The earliest due time wins; equal due times go to the timer that was set first.
    if (!best || static_cast<int32_t>(timer.due - best->due) < 0 ||
        (timer.due == best->due && timer.order < best->order)) {
      best = &timer;
      *id = timerId;
    }
  }
  return best != nullptr;
}

void HeadlessWindow::Advance(uint32_t ms) {
  // The target is fixed at the start, so a rescheduled timer fires again only if its new due time
  // still falls within it.
  uint32_t target = clock_->Milliseconds() + ms;
  uint32_t id = 0;
  while (NextDueTimer(target, &id)) {
    // The reference is used only before TimerFired, which may start or stop timers and so change
    // the map.
    Timer& timer = schedule_[id];
    // The clock only moves forward. When paints or handlers have already carried it past this due
    // time, the timer fires at the later time.
    if (!AtOrBefore(timer.due, clock_->Milliseconds())) clock_->Set(timer.due);
    // The next expiry counts from this one; a late timer fires once, not once per period missed.
    timer.due = clock_->Milliseconds() + timer.interval;
    TimerFired(id);
    PumpPaint();
  }
  // Paint costs may have left the clock beyond the target, and it stays there.
  if (AtOrBefore(clock_->Milliseconds(), target)) clock_->Set(target);
  PumpPaint();
}

bool HeadlessWindow::Resize(int32_t width, int32_t height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  return ClientSizeChanged();
}

// Rebuilds the image at the size stored by Resize; a zero dimension frees it and counts as
// success.
bool HeadlessWindow::ResizePixels() { return CreateWindowImage(&image_, width_, height_); }

void HeadlessWindow::DoubleClick(const SPoint& p) {
  // Only the second click's messages are sent; the first click's Press and Release are the
  // caller's.
  PointerEvent(kMsgLButtonDoubleClick, p);
  PointerEvent(kMsgLButtonUp, p);
}

void HeadlessWindow::QueueHeldInput(const std::vector<HeldStep>& steps) {
  // Replaces any steps not yet consumed and restarts the wait count.
  held_ = steps;
  heldNext_ = 0;
  heldWaitUsed_ = 0;
}

// One poll of a modal loop: the next held step, or a slice of its wait.
void HeadlessWindow::WaitForInput() {
  if (heldNext_ >= held_.size()) {
    SetPrimaryDown(false);  // nothing more scripted: the button comes up where the pointer is
    return;
  }
  HeldStep& step = held_[heldNext_];
  if (heldWaitUsed_ < step.waitMs) {  // time passes with the button held
    // With 10 ms slices, a step waiting 25 ms takes three polls that advance the clock by 10, 10
    // and 5 ms, and the fourth poll applies it.
    int32_t slice = std::min(kPollSlice, step.waitMs - heldWaitUsed_);
    heldWaitUsed_ += slice;
    clock_->Advance(static_cast<uint32_t>(slice));
    return;
  }
  SetPointer(step.position);
  SetPrimaryDown(step.primaryDown);
  ++heldNext_;
  heldWaitUsed_ = 0;
}

void HeadlessWindow::FlushHeldInput() {
  while (heldNext_ < held_.size()) {
    // The step is copied, so it stays intact if a handler run by Advance replaces held_.
    HeldStep step = held_[heldNext_++];
    // Only the wait left over from a partly polled step passes, and it passes through Advance, so
    // timers fire during it.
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

void HeadlessWindow::OnCopy(void* self, const SRect& area, bool done) {
  auto* window = static_cast<HeadlessWindow*>(self);
  if (window->onSurfaceCopy) window->onSurfaceCopy(area, done);
  // The cost is charged once per completed copy, after the observer has seen it.
  if (done && window->paintCost_ > 0) {
    window->clock_->Advance(static_cast<uint32_t>(window->paintCost_));
  }
}

std::unique_ptr<DeviceContext> HeadlessWindow::MakeContext() {
  if (!SurfaceHasBitmap(image_)) return nullptr;
  auto dc = std::make_unique<ImageDeviceContext>(&image_);
  // The context keeps this window as its observer context, so the context must not outlive the
  // window.
  dc->SetCopyObserver(&HeadlessWindow::OnCopy, this);
  return dc;
}

void HeadlessWindow::StartTimer(uint32_t id, uint32_t intervalMs) {
  // Each firing pushes the due time at least 10 ms past the clock, so Advance keeps moving toward
  // its target. Setting an existing id again replaces its schedule and its order.
  uint32_t interval = std::max(intervalMs, kMinTimerInterval);
  schedule_[id] = Timer{interval, clock_->Milliseconds() + interval, timerOrder_++};
}

void HeadlessWindow::ShowCursor(CursorShape shape) {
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
  // A new menu replaces any open one; it stays open until ChooseMenuItem or CloseMenu.
  openMenu_ = menu;
  if (onMenuOpened) onMenuOpened(menu);
}

bool HeadlessWindow::ChooseMenuItem(uint16_t id) {
  if (!openMenu_) return false;
  const MenuItem* item = openMenu_->Find(id);
  if (!item || item->grayed) return false;
  // The menu closes before the command is posted, and the item id goes in the message's first
  // parameter.
  openMenu_.reset();
  Post(kMsgCommand, id, 0);
  return true;
}

}  // namespace glim
