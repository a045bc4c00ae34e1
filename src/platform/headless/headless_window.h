// HeadlessWindow: a deterministic window without a screen, for tests, `glimplay drive` and
// `glimplay bench`.
//
// Its pixels are a 32-bit image that paints copy into; its clock (a HeadlessClock) moves only
// when told, and timers fire as Advance passes their due times, earliest first (equal times in
// the order the timers were set), each followed by the paint its changes call for. Pointer input
// is scripted: Press, Move and Release send the messages a window system would send (the cursor
// query first, then the pointer message); the steps given to QueueHeldInput are what a modal
// press or drag loop sees when it polls, a wait being sliced into 10 ms polls so that a loop
// that plays on while the button is held sees time pass. A loop that polls an empty queue sees
// the button released where the pointer is, so no script can hold a loop forever.
//
// Usage:
//   HeadlessClock clock; HeadlessWindow window(&clock, 550, 400);
//   window.SetHandler(&view); view.AttachWindow(&window);
//   window.Advance(1000);   // a second of timers and paints
//   window.Press({x, y}); ...; window.Pixels() to read what is shown.
// Dispatch, the pointer state, timers by id, the invalid area and the modal loop's rules are
// MessageWindow's. Single-threaded. The handler must outlive its use by the window.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/headless/headless_clock.h"
#include "platform/image_device_context.h"
#include "platform/message_window.h"

namespace glim {

class HeadlessWindow : public MessageWindow {
 public:
  // Timers fire at most this often, as on desktop window systems.
  static constexpr uint32_t kMinTimerInterval = 10;
  // A held wait is polled in steps of this many milliseconds.
  static constexpr int32_t kPollSlice = kPollSliceMs;
  // Where the client area's top-left lies on the simulated screen.
  static constexpr SPoint kScreenOrigin{100, 100};

  struct HeldStep {
    int32_t waitMs = 0;  // time that passes, button held, before the step takes effect
    SPoint position;
    bool primaryDown = true;
  };

  HeadlessWindow(HeadlessClock* clock, int32_t width, int32_t height);
  ~HeadlessWindow() override;

  // ---- Driving ----
  // Moves the clock forward, firing due timers in order, each followed by a pending paint.
  void Advance(uint32_t ms);
  // Sends a paint when part of the window is invalid.
  void PumpPaint() { PaintPending(); }
  // New client size: a fresh white image, kMsgSize, everything invalid.
  bool Resize(int32_t width, int32_t height);
  void Move(const SPoint& p) { PointerEvent(kMsgMouseMove, p); }
  void Press(const SPoint& p) { PointerEvent(kMsgLButtonDown, p); }
  void Release(const SPoint& p) { PointerEvent(kMsgLButtonUp, p); }
  void DoubleClick(const SPoint& p);
  void RightClick(const SPoint& p) { PointerEvent(kMsgRButtonDown, p); }
  // The pointer leaves the window: it moves there without a message, as window systems send
  // none once the pointer is outside.
  void LeaveWindow(const SPoint& outside) { SetPointer(outside); }
  void QueueHeldInput(const std::vector<HeldStep>& steps);
  // Delivers the held steps no loop consumed as ordinary time and pointer messages.
  void FlushHeldInput();
  // Makes each surface copy take this long on the clock (to test slow frames).
  void SetPaintCost(int32_t ms) { paintCost_ = ms; }

  // ---- What a user would see ----
  const RenderSurface& Pixels() const { return image_; }
  const std::optional<PopupMenu>& OpenMenu() const { return openMenu_; }
  // Chooses an item of the open menu: false when none is open or the item is absent, a
  // separator or grayed; otherwise the menu closes and the command is sent.
  bool ChooseMenuItem(uint16_t id);
  void CloseMenu() { openMenu_.reset(); }
  std::function<void(CursorShape)> onCursorChange;
  std::function<void(const PopupMenu&)> onMenuOpened;
  // Called before (done false) and after (done true) every copy of the player's surface into
  // the window's pixels: `glimplay bench` times the present with it.
  std::function<void(const SRect& area, bool done)> onSurfaceCopy;

  // ---- PlatformWindow ----
  SRect ClientRect() override { return SRect{0, width_, 0, height_}; }
  SPoint ClientToScreen(const SPoint& p) override;
  SPoint ScreenToClient(const SPoint& p) override;
  void TrackPopupMenu(const PopupMenu& menu, const SPoint& screen) override;

 protected:
  // ---- MessageWindow ----
  std::unique_ptr<DeviceContext> MakeContext() override;
  void WaitForInput() override;
  bool ResizePixels() override;
  void StartTimer(uint32_t id, uint32_t intervalMs) override;
  void StopTimer(uint32_t id) override { schedule_.erase(id); }
  void ShowCursor(CursorShape shape) override;

 private:
  struct Timer {
    uint32_t interval = 0;
    uint32_t due = 0;
    uint64_t order = 0;  // when set, for equal due times
  };
  bool NextDueTimer(uint32_t limit, uint32_t* id);
  static void OnCopy(void* self, const SRect& area, bool done);

  HeadlessClock* clock_;
  int32_t width_, height_;
  RenderSurface image_;
  std::map<uint32_t, Timer> schedule_;  // when each of the player's timers fires next
  uint64_t timerOrder_ = 0;
  std::vector<HeldStep> held_;
  size_t heldNext_ = 0;
  int32_t heldWaitUsed_ = 0;
  std::optional<PopupMenu> openMenu_;
  int32_t paintCost_ = 0;
};

}  // namespace glim
