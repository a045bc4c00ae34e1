// The plumbing every player window shares: what reaches the player while one of its modal
// loops runs and after it has returned, posted messages, the pointer state and the invalid area.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/message_window.h"
#include "platform/window_messages.h"

namespace glim {
namespace {

// A window with no pixels that records what the base asks of it. Its input arrives through
// onPoll, as a platform's events arrive while a poll waits.
class TestWindow : public MessageWindow {
 public:
  SRect ClientRect() override { return SRect{0, width, 0, height}; }
  SPoint ClientToScreen(const SPoint& p) override { return p; }
  SPoint ScreenToClient(const SPoint& p) override { return p; }
  void TrackPopupMenu(const PopupMenu&, const SPoint&) override {}

  int32_t width = 100, height = 80;
  std::vector<bool> modalChanges;
  std::vector<SRect> paintRequests;
  int32_t resizes = 0;

 protected:
  std::unique_ptr<DeviceContext> MakeContext() override { return nullptr; }
  void WaitForInput() override {}
  void RequestPaint(const SRect& area, bool) override { paintRequests.push_back(area); }
  bool ResizePixels() override {
    ++resizes;
    return true;
  }
  void StartTimer(uint32_t, uint32_t) override {}
  void StopTimer(uint32_t) override {}
  void ShowCursor(CursorShape) override {}
  void ModalLoopChanged(bool running) override { modalChanges.push_back(running); }
};

// The player's side: a left press runs a loop that polls until the button comes up, as the
// press and drag loops do; everything else is recorded.
struct LoopingHandler : MessageHandler {
  struct Seen {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
  };
  std::vector<Seen> seen;
  size_t loopEnd = 0;  // how many messages had been seen when the loop returned
  std::vector<SPoint> polled;

  intptr_t WindowProc(PlatformWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    if (message == kMsgSetCursor) return 0;
    seen.push_back(Seen{message, wParam, lParam});
    if (message == kMsgPaint) window->EndPaint(window->BeginPaint());
    if (message == kMsgLButtonDown) {
      for (PointerState state = window->PollPointer();; state = window->PollPointer()) {
        polled.push_back(state.position);
        if (!state.primaryDown) break;
      }
      loopEnd = seen.size();
    }
    return 0;
  }
  std::vector<uint32_t> Messages(size_t from, size_t to) const {
    std::vector<uint32_t> messages;
    for (size_t i = from; i < to && i < seen.size(); ++i) messages.push_back(seen[i].message);
    return messages;
  }
};

struct Fixture {
  TestWindow window;
  LoopingHandler handler;
  Fixture() {
    window.SetHandler(&handler);
    window.SetTimer(1, 100);
  }
  // A press at (10, 10) whose loop polls once per input given, then once more, when the
  // button comes up where the pointer is.
  void PressWith(std::vector<std::function<void()>> inputs) {
    size_t next = 0;
    window.onPoll = [&] {
      if (next < inputs.size()) {
        inputs[next++]();
      } else {
        window.PointerEvent(kMsgLButtonUp, window.CursorPosition());
      }
    };
    window.PointerEvent(kMsgLButtonDown, SPoint{10, 10});
    window.onPoll = nullptr;
  }
};

TEST(MessageWindowModalLoop, SystemInputIsDroppedOrHeldUntilTheLoopReturns) {
  struct Case {
    std::string name;
    std::function<void(TestWindow&)> input;  // the system's input at the loop's first poll
    std::vector<uint32_t> inLoop;            // what the player hears meanwhile
    std::vector<uint32_t> afterLoop;         // and once the press has returned, paints pumped
  };
  const Case cases[] = {
      {"a timer tick is dropped", [](TestWindow& w) { (void)w.TimerFired(1); }, {}, {}},
      {"a paint waits in the invalid area",
       [](TestWindow& w) {
         w.Invalidate(SRect{0, 10, 0, 10});
         w.PaintPending();
       },
       {},
       {kMsgPaint}},
      {"a new size waits, and only the newest is told",
       [](TestWindow& w) {
         w.width = 60;
         (void)w.ClientSizeChanged();
         w.width = 50;
         (void)w.ClientSizeChanged();
       },
       {},
       {kMsgSize, kMsgPaint}},
      {"a posted command arrives after the loop",
       [](TestWindow& w) { w.Post(kMsgCommand, 20042, 0); },
       {},
       {kMsgCommand}},
      {"pointer events only move the polled pointer",
       [](TestWindow& w) {
         w.PointerEvent(kMsgMouseMove, SPoint{30, 40});
         w.PointerEvent(kMsgRButtonDown, SPoint{30, 40});
       },
       {},
       {}},
      {"palette messages are dropped", [](TestWindow& w) { w.Deliver(kMsgQueryNewPalette); }, {}, {}},
      {"the player's own messages go through", [](TestWindow& w) { w.Deliver(kMsgMenuSelect, 1, 0); },
       {kMsgMenuSelect}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.window.PaintPending();  // the first paint of the window's creation, out of the way
    f.handler.seen.clear();
    f.PressWith({[&] { c.input(f.window); }});
    ASSERT_GE(f.handler.seen.size(), 1u);
    EXPECT_EQ(f.handler.seen[0].message, kMsgLButtonDown);
    EXPECT_EQ(f.handler.Messages(1, f.handler.loopEnd), c.inLoop);
    EXPECT_FALSE(f.window.InModalLoop());
    f.window.PaintPending();  // the platform's paint, which the end of the loop asked for
    EXPECT_EQ(f.handler.Messages(f.handler.loopEnd, f.handler.seen.size()), c.afterLoop);
  }
}

TEST(MessageWindowModalLoop, ThePointerIsCapturedAndTheNewestSizeIsTold) {
  Fixture f;
  f.handler.seen.clear();
  f.PressWith({[&] { f.window.PointerEvent(kMsgMouseMove, SPoint{30, 40}); },
               [&] {
                 f.window.width = 60;
                 (void)f.window.ClientSizeChanged();
                 f.window.width = 50;
                 (void)f.window.ClientSizeChanged();
               },
               [&] { f.window.PointerEvent(kMsgLButtonUp, SPoint{31, 41}); }});
  // Each poll sees where the events left the pointer; the release ends the loop.
  EXPECT_EQ(f.handler.polled, (std::vector<SPoint>{{30, 40}, {30, 40}, {31, 41}}));
  EXPECT_FALSE(f.window.PrimaryDown());
  EXPECT_EQ(f.window.resizes, 1);
  ASSERT_EQ(f.handler.Messages(0, 9), (std::vector<uint32_t>{kMsgLButtonDown, kMsgSize}));
  EXPECT_EQ(UnpackPoint(f.handler.seen.back().lParam), (SPoint{50, 80}));
  // The whole new client area is invalid, and the platform was asked to paint it.
  EXPECT_EQ(f.window.InvalidRect(), (SRect{0, 50, 0, 80}));
  ASSERT_FALSE(f.window.paintRequests.empty());
  EXPECT_EQ(f.window.paintRequests.back(), (SRect{0, 50, 0, 80}));
}

TEST(MessageWindowModalLoop, TheLoopEndsWithTheOutermostMessage) {
  Fixture f;
  std::vector<bool> modalWhileNested;
  f.PressWith({[&] {
    EXPECT_TRUE(f.window.InModalLoop());
    EXPECT_TRUE(MessageWindow::AnyInModalLoop());
    f.window.Send(kMsgEraseBackground);  // a message of the player's own, inside the loop
    modalWhileNested.push_back(f.window.InModalLoop());
  }});
  EXPECT_EQ(modalWhileNested, std::vector<bool>{true});
  EXPECT_EQ(f.window.modalChanges, (std::vector<bool>{true, false}));
  EXPECT_FALSE(MessageWindow::AnyInModalLoop());

  // A poll outside any message is a lone read of the pointer, not a loop.
  f.window.PointerEvent(kMsgMouseMove, SPoint{7, 8});
  PointerState state = f.window.PollPointer();
  EXPECT_EQ(state.position, (SPoint{7, 8}));
  EXPECT_FALSE(f.window.InModalLoop());
  EXPECT_EQ(f.window.modalChanges.size(), 2u);
}

TEST(MessageWindow, PostedMessagesWaitForTheMessageBeingHandled) {
  Fixture f;
  f.handler.seen.clear();
  f.window.Post(kMsgCommand, 1, 0);  // no message runs: at once
  EXPECT_EQ(f.handler.Messages(0, 9), std::vector<uint32_t>{kMsgCommand});

  // Posted from inside a message (a menu closing during kMsgRButtonDown): after it.
  struct PostingHandler : MessageHandler {
    std::vector<uint32_t> seen;
    intptr_t WindowProc(PlatformWindow* w, uint32_t message, uintptr_t, intptr_t) override {
      seen.push_back(message);
      if (message == kMsgRButtonDown) {
        static_cast<MessageWindow*>(w)->Post(kMsgCommand, 2, 0);
        seen.push_back(0);  // the handler is still running here
      }
      return 0;
    }
  } posting;
  f.window.SetHandler(&posting);
  f.window.PointerEvent(kMsgRButtonDown, SPoint{1, 1});
  EXPECT_EQ(posting.seen, (std::vector<uint32_t>{kMsgSetCursor, kMsgRButtonDown, 0, kMsgCommand}));
  f.window.SetHandler(nullptr);
}

TEST(MessageWindow, InvalidAreasAreClippedToTheClientAndAskForOnePaint) {
  Fixture f;
  f.window.PaintPending();
  f.window.paintRequests.clear();
  f.handler.seen.clear();
  f.window.Invalidate(SRect{90, 200, 70, 200});  // partly outside
  f.window.Invalidate(SRect{200, 300, 0, 10});   // wholly outside: nothing
  f.window.Invalidate(SRect{5, 5, 0, 10});       // no area: nothing
  EXPECT_EQ(f.window.InvalidRect(), (SRect{90, 100, 70, 80}));
  EXPECT_EQ(f.window.paintRequests.size(), 1u);
  f.window.PaintPending();
  f.window.PaintPending();  // valid again: no second paint
  EXPECT_EQ(f.handler.Messages(0, 9), std::vector<uint32_t>{kMsgPaint});
  EXPECT_FALSE(f.window.TimerFired(99));  // not the player's timer
}

}  // namespace
}  // namespace glim
