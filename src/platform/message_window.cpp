#include "platform/message_window.h"

#include <algorithm>
#include <utility>

#include "platform/window_messages.h"

namespace glim {

int32_t MessageWindow::modalWindows_ = 0;

ModalRule ModalRuleFor(uint32_t message) {
  switch (message) {
    case kMsgPaint:
    case kMsgSize:
    case kMsgCommand:
      return ModalRule::Hold;
    case kMsgTimer:
    case kMsgSetCursor:
    case kMsgMouseMove:
    case kMsgLButtonDown:
    case kMsgLButtonUp:
    case kMsgLButtonDoubleClick:
    case kMsgRButtonDown:
    case kMsgQueryNewPalette:
    case kMsgPaletteChanged:
      return ModalRule::Drop;
    default:
      return ModalRule::Deliver;
  }
}

MessageWindow::MessageWindow() = default;

MessageWindow::~MessageWindow() {
  if (modal_) --modalWindows_;
}

// ---- Dispatch ----

intptr_t MessageWindow::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  ++sendDepth_;
  intptr_t result = handler_ ? handler_->WindowProc(this, message, wParam, lParam)
                             : DefaultProc(message, wParam, lParam);
  --sendDepth_;
  if (sendDepth_ == 0) {
    // The message that started a modal loop is done: so is the loop.
    if (modal_) LeaveModalLoop();
    if (deliverAfterSend_) {
      deliverAfterSend_ = false;
      DeliverPosted();
    }
  }
  return result;
}

intptr_t MessageWindow::Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (modal_) {
    switch (ModalRuleFor(message)) {
      case ModalRule::Drop:
        return 0;
      case ModalRule::Hold:
        // Paints wait in the invalid area and sizes in ClientSizeChanged; the rest in the queue.
        if (message == kMsgPaint) return 0;
        if (message == kMsgSize) {
          sizePending_ = true;
          return 0;
        }
        posted_.push_back(Posted{message, wParam, lParam});
        return 0;
      case ModalRule::Deliver:
        break;
    }
  }
  return Send(message, wParam, lParam);
}

void MessageWindow::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  posted_.push_back(Posted{message, wParam, lParam});
  if (sendDepth_ == 0 && !modal_) {
    DeliverPosted();
  } else {
    RequestDelivery();
  }
}

void MessageWindow::DeliverPosted() {
  if (modal_) return;  // LeaveModalLoop asks again
  std::vector<Posted> due;
  due.swap(posted_);
  for (const Posted& p : due) Send(p.message, p.wParam, p.lParam);
}

intptr_t MessageWindow::DefaultProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  (void)wParam;
  if (message == kMsgSetCursor && LowWord(static_cast<uintptr_t>(lParam)) == kHitClient) {
    SetCursor(CursorShape::Arrow);
    return 1;
  }
  return 0;
}

// ---- The modal loop ----

PointerState MessageWindow::PollPointer() {
  // Only a loop inside a message can end with it; a poll outside any message is a lone read.
  if (!modal_ && sendDepth_ > 0) EnterModalLoop();
  if (onPoll) onPoll();
  WaitForInput();
  return PointerState{pointer_, primaryDown_};
}

void MessageWindow::EnterModalLoop() {
  modal_ = true;
  ++modalWindows_;
  ModalLoopChanged(true);
}

void MessageWindow::LeaveModalLoop() {
  modal_ = false;
  --modalWindows_;
  ModalLoopChanged(false);
  if (sizePending_) {
    sizePending_ = false;
    (void)ClientSizeChanged();  // a size without pixels leaves the old ones: nothing to tell
  }
  if (!RectIsUnset(invalid_)) RequestPaint(invalid_, false);
  if (!posted_.empty()) RequestDelivery();
}

// ---- The system's events ----

void MessageWindow::PointerEvent(uint32_t message, const SPoint& p) {
  pointer_ = p;
  if (message == kMsgLButtonDown || message == kMsgLButtonDoubleClick) primaryDown_ = true;
  if (message == kMsgLButtonUp) primaryDown_ = false;
  if (modal_) return;  // captured: the loop polls the state itself
  Send(kMsgSetCursor, Id(), kHitClient);  // window systems ask for the cursor first
  Send(message, 0, PackPoint(p.x, p.y));
}

bool MessageWindow::TimerFired(uint32_t id) {
  if (!timers_.count(id)) return false;
  Deliver(kMsgTimer, id, 0);
  return true;
}

void MessageWindow::PaintPending() {
  if (!RectIsUnset(invalid_)) Deliver(kMsgPaint);
}

bool MessageWindow::ClientSizeChanged() {
  if (modal_) {
    sizePending_ = true;
    return true;
  }
  if (!ResizePixels()) return false;
  SRect client = ClientRect();
  Send(kMsgSize, 0, PackPoint(client.xmax, client.ymax));
  invalid_ = UnsetRect();
  Invalidate(client);
  return true;
}

// ---- Painting ----

void MessageWindow::Invalidate(const SRect& rect) {
  SRect area;
  RectIntersect(rect, ClientRect(), &area);
  if (RectHasNoArea(area)) return;
  bool first = RectIsUnset(invalid_);
  RectUnion(invalid_, area, &invalid_);
  RequestPaint(area, first);
}

SRect MessageWindow::TakeInvalidArea() {
  SRect area = invalid_;
  invalid_ = UnsetRect();
  return area;
}

DeviceContext* MessageWindow::Open(const SRect& area, bool paint) {
  std::unique_ptr<DeviceContext> dc = MakeContext();
  if (!dc) return nullptr;
  dc->IntersectClip(area);
  contexts_.push_back(OpenContext{std::move(dc), area, paint});
  return contexts_.back().dc.get();
}

void MessageWindow::Close(DeviceContext* dc) {
  auto found = std::find_if(contexts_.begin(), contexts_.end(),
                            [dc](const OpenContext& c) { return c.dc.get() == dc; });
  if (found == contexts_.end()) return;
  OpenContext closing = std::move(*found);
  contexts_.erase(found);
  ContextClosed(*closing.dc, closing.area, closing.paint);
}

DeviceContext* MessageWindow::GetDC() { return Open(ClientRect(), false); }

void MessageWindow::ReleaseDC(DeviceContext* dc) { Close(dc); }

DeviceContext* MessageWindow::BeginPaint() {
  SRect area = TakeInvalidArea();
  if (RectHasNoArea(area)) return nullptr;
  return Open(area, true);
}

void MessageWindow::EndPaint(DeviceContext* dc) { Close(dc); }

// ---- Timers and cursor ----

void MessageWindow::SetTimer(uint32_t id, uint32_t intervalMs) {
  timers_[id] = intervalMs;
  StartTimer(id, intervalMs);
}

void MessageWindow::KillTimer(uint32_t id) {
  if (timers_.erase(id)) StopTimer(id);
}

void MessageWindow::SetCursor(CursorShape shape) {
  if (shape == cursor_) return;
  cursor_ = shape;
  ShowCursor(shape);
}

}  // namespace glim
