// MessageWindow: the plumbing every player window shares, whatever shows its pixels.
//
// A platform window (headless, desktop, web) turns its system's events into the player's
// messages (window_messages.h). What that takes is the same everywhere and is coded here once:
// the dispatch to the handler, the pointer state and the cursor query before each pointer
// message, the invalid area and the paint it asks for, client-size changes, timers by the
// player's ids, the cursor, messages posted for later, the device contexts handed out, and the
// rules of the player's modal loops. A derived window supplies only what is its own: its pixels
// and contexts, how it waits for input, how it schedules a paint or a delivery, its timers, its
// cursor and its popup menu (the hooks below).
//
// The modal loop. The player's press and drag loops run inside the handling of
// kMsgLButtonDown and poll the pointer (PollPointer) in slices. The first poll enters the loop;
// it ends when the outermost Send returns (the message that started it is done). Meanwhile the
// window keeps the system's input from reaching the player, by these rules (ModalRuleFor):
//
//   message                         during the loop
//   kMsgTimer                       dropped: the loop ticks the player itself, and a late timer
//                                   fires once afterwards, not once per period missed
//   kMsgPaint                       held: the area stays invalid and a paint is asked for when
//                                   the loop has returned
//   kMsgSize                        held: the newest size is applied when the loop has returned
//   kMsgCommand                     held: posted commands arrive when the loop has returned
//   pointer messages, kMsgSetCursor dropped: the pointer is captured, its events only update
//                                   the state the loop polls
//   palette messages                dropped
//   the rest                        delivered (the player's own calls, such as a menu's
//                                   kMsgMenuSelect, are not the system's input)
//
// Usage order for a derived window: construct; SetHandler; feed the system's events through
// PointerEvent, TimerFired, PaintPending, ClientSizeChanged, Post and Deliver; implement the
// hooks. Every call on the window's one thread. The handler must outlive its use (SetHandler(
// nullptr) before it goes); contexts still open when the window dies are freed with it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/platform_window.h"
#include "platform/window_messages.h"

namespace glim {

// What a window does with a message of the system while a modal loop of the player runs.
enum class ModalRule : uint8_t { Deliver, Drop, Hold };
ModalRule ModalRuleFor(uint32_t message);

class MessageWindow : public PlatformWindow {
 public:
  // A modal loop's wait for input, in milliseconds.
  static constexpr int32_t kPollSliceMs = 10;

  MessageWindow();
  ~MessageWindow() override;
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  void SetHandler(MessageHandler* handler) { handler_ = handler; }
  // Dispatches a message to the handler now (the default processing without one), whatever
  // runs: tests and the platform's own replies use it. Ends a modal loop when it returns as the
  // outermost message.
  intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // A message of the system: sent now, or dropped or held while a modal loop runs.
  intptr_t Deliver(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Queues a message for after the current one (and after a modal loop), as a menu's choice
  // arrives once the menu has gone; delivered at once when no message is being handled.
  void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

  // ---- The system's events, in client pixels ----
  // A pointer message at `p`: the left button's messages set the button state; then, outside a
  // modal loop, the cursor query and the message. Inside one only the state changes.
  void PointerEvent(uint32_t message, const SPoint& p);
  // A timer of the player's fired: kMsgTimer unless the id is unknown (false) or a loop runs.
  bool TimerFired(uint32_t id);
  // The system asks for a paint: kMsgPaint when an area is invalid (held during a loop).
  void PaintPending();
  // The client area changed size: the pixels are remade (ResizePixels), the player hears
  // kMsgSize and everything is invalid. During a loop this waits until the loop has returned.
  // False when the pixels could not be made (the player then hears nothing).
  bool ClientSizeChanged();

  // ---- State ----
  bool InModalLoop() const { return modal_; }
  // Whether any window of the process runs a modal loop (a page calls nothing in the module).
  static bool AnyInModalLoop() { return modalWindows_ > 0; }
  CursorShape Cursor() const { return cursor_; }
  bool HasTimer(uint32_t id) const { return timers_.count(id) != 0; }
  const SRect& InvalidRect() const { return invalid_; }
  bool PrimaryDown() const { return primaryDown_; }
  // Called at every poll of a modal loop, before it waits (tests script a loop through it).
  std::function<void()> onPoll;

  // ---- PlatformWindow ----
  void Invalidate(const SRect& rect) override;
  DeviceContext* GetDC() override;
  void ReleaseDC(DeviceContext* dc) override;
  DeviceContext* BeginPaint() override;
  void EndPaint(DeviceContext* dc) override;
  intptr_t DefaultProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  void SetTimer(uint32_t id, uint32_t intervalMs) override;
  void KillTimer(uint32_t id) override;
  void SetCursor(CursorShape shape) override;
  PointerState PollPointer() override;
  SPoint CursorPosition() override { return pointer_; }

 protected:
  // ---- What a derived window supplies ----
  // A context drawing into the window's pixels (clipped to them); nullptr when there are none.
  virtual std::unique_ptr<DeviceContext> MakeContext() = 0;
  // A context is handed back: `area` is what it was opened on, `paint` whether it was a
  // kMsgPaint context. The window shows what it may have changed.
  virtual void ContextClosed(DeviceContext& dc, const SRect& area, bool paint) { (void)dc, (void)area, (void)paint; }
  // One slice of a modal loop's wait: take the input that arrived (SetPointer, SetPrimaryDown).
  virtual void WaitForInput() = 0;
  // An area became invalid (`first`: nothing was before): ask the system for a paint.
  virtual void RequestPaint(const SRect& area, bool first) { (void)area, (void)first; }
  // Messages were posted inside a message: deliver them (DeliverPosted) once it has returned.
  // By default they go at the end of the outermost Send.
  virtual void RequestDelivery() { deliverAfterSend_ = true; }
  // Makes the pixels for the client size (ClientRect); false when they cannot be had.
  virtual bool ResizePixels() { return true; }
  virtual void StartTimer(uint32_t id, uint32_t intervalMs) = 0;
  virtual void StopTimer(uint32_t id) = 0;
  virtual void ShowCursor(CursorShape shape) = 0;
  // A modal loop begins (true) or has ended (false).
  virtual void ModalLoopChanged(bool running) { (void)running; }

  // Sends what Post queued, unless a modal loop runs (then after it).
  void DeliverPosted();
  // The invalid area, which becomes valid.
  SRect TakeInvalidArea();
  void SetPointer(const SPoint& p) { pointer_ = p; }
  void SetPrimaryDown(bool down) { primaryDown_ = down; }
  // The contexts open now and what they were opened on.
  struct OpenContext {
    std::unique_ptr<DeviceContext> dc;
    SRect area;
    bool paint = false;
  };
  const std::vector<OpenContext>& OpenContexts() const { return contexts_; }
  // The player's timers now: id -> interval (ms).
  const std::map<uint32_t, uint32_t>& Timers() const { return timers_; }

 private:
  struct Posted {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
  };
  void EnterModalLoop();
  void LeaveModalLoop();
  DeviceContext* Open(const SRect& area, bool paint);
  void Close(DeviceContext* dc);

  static int32_t modalWindows_;

  MessageHandler* handler_ = nullptr;
  int32_t sendDepth_ = 0;
  bool modal_ = false;
  bool sizePending_ = false;
  bool deliverAfterSend_ = false;
  std::vector<Posted> posted_;
  SRect invalid_ = UnsetRect();
  std::vector<OpenContext> contexts_;
  std::map<uint32_t, uint32_t> timers_;  // the player's timer id -> interval (ms)
  CursorShape cursor_ = CursorShape::Arrow;
  SPoint pointer_;
  bool primaryDown_ = false;
};

}  // namespace glim
