// A fuzzed movie played by the player view in a small headless window, under a fuzzed script of
// what a person and a container could do: data arriving in pieces, time passing, pointer moves,
// presses held over time, the context menu and its commands, resizes, zoom and pan, seeks,
// quality and scale changes, container draws and palette messages. The script is drawn from the
// end of the input (FuzzedDataProvider), so a plain movie file is a valid input as it is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/headless/headless_window.h"
#include "platform/image_device_context.h"
#include "view/player_view.h"

namespace {

// Caps the scripted steps so one input ends in bounded time; Run also stops early once the
// provider has no bytes left to consume.
constexpr int kMaxSteps = 48;
// Largest window side in pixels. SomePoint reaches 10 pixels past it and below 0, so points from
// -10 to 90 can fall outside the window as well as inside it.
constexpr int32_t kMaxSide = 80;

// Host given to the view: GetURL does nothing and returns 0, so URL actions in a fuzzed movie open
// nothing during a run.
struct QuietHost : glim::PlayerHost {
  int32_t GetURL(const std::string&, const std::string&) override { return 0; }
};

// Consumes two values from the provider, x first, then y, each in -10 to 90.
glim::SPoint SomePoint(FuzzedDataProvider& ops) {
  return glim::SPoint{ops.ConsumeIntegralInRange<int32_t>(-10, kMaxSide + 10),
                      ops.ConsumeIntegralInRange<int32_t>(-10, kMaxSide + 10)};
}

// Plays one input. The movie bytes and the provider read the same buffer: the movie is delivered
// from its front while the script is consumed from its back. Members are declared in the order
// their constructors need them: clock_ and host_ before view_, which takes their addresses, and
// window_ last.
class Session {
 public:
  // The window's two sides are the first values the script consumes; SetPaintCost then takes the
  // third, 0 to 120.
  Session(const uint8_t* movie, size_t size, FuzzedDataProvider& ops)
      : movie_(movie), size_(size), ops_(ops),
        window_(&clock_, ops.ConsumeIntegralInRange<int32_t>(0, kMaxSide),
                ops.ConsumeIntegralInRange<int32_t>(0, kMaxSide)) {
    // Window and view are wired to each other before any step, so every later window call reaches
    // the view.
    window_.SetHandler(&view_);
    view_.AttachWindow(&window_);
    window_.SetPaintCost(ops.ConsumeIntegralInRange<int32_t>(0, 120));
  }
  // Members are destroyed in reverse order, window_ before view_; detaching first leaves the view
  // no pointer to a window that is already gone.
  ~Session() { view_.AttachWindow(nullptr); }

  void Run() {
    for (int step = 0; step < kMaxSteps && ops_.remaining_bytes() > 0; ++step) Step();
    Deliver(size_);  // whatever was left, then play on a little
    window_.Advance(300);
  }

 private:
  // Appends at most count of the bytes not yet delivered. With 1000 bytes, 900 delivered and count
  // 4096, n is 100; once all 1000 are in, n is 0 and nothing is appended, but the first-frame
  // check and the paint pump still run.
  void Deliver(size_t count) {
    size_t n = std::min(count, size_ - delivered_);
    if (n > 0) view_.stream.Append(movie_ + delivered_, static_cast<int32_t>(n));
    delivered_ += n;
    view_.CheckFirstFrame();
    window_.PumpPaint();
  }

  // Each held step consumes a delay of 0 to 400, a point and a flag, in that order; with zero
  // steps the press still happens, over an empty queue.
  void Press() {
    std::vector<glim::HeadlessWindow::HeldStep> held;
    int steps = ops_.ConsumeIntegralInRange<int>(0, 4);
    for (int k = 0; k < steps; ++k)
      held.push_back({ops_.ConsumeIntegralInRange<int32_t>(0, 400), SomePoint(ops_), ops_.ConsumeBool()});
    window_.QueueHeldInput(held);
    window_.Press(SomePoint(ops_));
    window_.FlushHeldInput();
  }

  // Right-clicks, then chooses one item of whatever menu opened; no menu, or one without items,
  // ends the step there.
  void ContextMenu() {
    window_.RightClick(SomePoint(ops_));
    const auto& menu = window_.OpenMenu();
    if (!menu || menu->items.empty()) return;
    // The empty check above keeps size() - 1 from wrapping around; with 5 items pick is 0 to 4.
    size_t pick = ops_.ConsumeIntegralInRange<size_t>(0, menu->items.size() - 1);
    window_.ChooseMenuItem(menu->items[pick].id);
  }

  // Draws the view into a separate 40 x 30 image, as a container drawing the player into its own
  // device context would.
  void ContainerDraw() {
    glim::RenderSurface image;
    if (!glim::CreateWindowImage(&image, 40, 30)) return;
    glim::ImageDeviceContext dc(&image);
    // The ranges of the first and second values, and of the third and fourth, overlap, so a pair
    // can come out in either order (say 40 and -20) and reversed rectangles reach DrawForContainer
    // too.
    glim::SRect bounds{ops_.ConsumeIntegralInRange<int32_t>(-50, 50), ops_.ConsumeIntegralInRange<int32_t>(-50, 2000),
                       ops_.ConsumeIntegralInRange<int32_t>(-50, 50), ops_.ConsumeIntegralInRange<int32_t>(-50, 2000)};
    // When printing, the bounds are also passed as the second rectangle; otherwise that argument
    // is null.
    bool print = ops_.ConsumeBool();
    view_.DrawForContainer(&dc, bounds, print ? &bounds : nullptr, print);
  }

  // Consumes a choice of 0 to 15; 15 falls to the default case.
  void Step() {
    switch (ops_.ConsumeIntegralInRange<int>(0, 15)) {
      case 0: Deliver(ops_.ConsumeIntegralInRange<size_t>(1, 4096)); break;
      case 1: window_.Advance(ops_.ConsumeIntegralInRange<uint32_t>(0, 600)); break;
      case 2: window_.Move(SomePoint(ops_)); break;
      case 3: Press(); break;
      case 4: ContextMenu(); break;
      case 5:
        window_.Resize(ops_.ConsumeIntegralInRange<int32_t>(0, kMaxSide),
                       ops_.ConsumeIntegralInRange<int32_t>(0, kMaxSide));
        break;
      case 6: {
        glim::SPoint p = SomePoint(ops_);
        // The point is passed only when a second flag is set, so zooms both about a point and
        // without one are tried.
        view_.ZoomBy(ops_.ConsumeBool() ? 0x8000 : 0x20000, ops_.ConsumeBool() ? &p : nullptr);
        break;
      }
      case 7:
        // Full int32 ranges for both distances, so extreme pans are tried along with small ones.
        view_.PanBy(ops_.ConsumeIntegral<int32_t>(), ops_.ConsumeIntegral<int32_t>(),
                    ops_.ConsumeIntegralInRange<int32_t>(0, 2));
        break;
      // Frames -3 to 70000, so negative numbers and numbers past a movie's last frame are both
      // tried.
      case 8: view_.GotoFrame(ops_.ConsumeIntegralInRange<int32_t>(-3, 70000)); break;
      case 9:
        view_.SetZoomRect(ops_.ConsumeIntegral<int32_t>(), ops_.ConsumeIntegral<int32_t>(),
                          ops_.ConsumeIntegral<int32_t>(), ops_.ConsumeIntegral<int32_t>());
        break;
      case 10:
        view_.SetQuality(ops_.ConsumeBool(), ops_.ConsumeBool());
        view_.SetBestQuality(ops_.ConsumeBool());
        view_.UpdateView(glim::ViewRefresh::Invalidate);
        break;
      case 11:
        // Every uint32 value can be chosen; UpdateView then gets a refresh kind cast from 0, 1 or
        // 2.
        view_.SetScaleAlign(ops_.ConsumeIntegral<uint32_t>());
        view_.UpdateView(static_cast<glim::ViewRefresh>(ops_.ConsumeIntegralInRange<int>(0, 2)));
        break;
      case 12: ContainerDraw(); break;
      case 13:
        if (ops_.ConsumeBool()) {
          view_.StartPlay();
        } else {
          view_.StopPlay();
        }
        view_.SetLoop(ops_.ConsumeBool());
        break;
      case 14:
        // (-5, -5) lies outside the window, whose coordinates start at 0; the clock then moves on
        // by 260.
        window_.LeaveWindow(glim::SPoint{-5, -5});
        window_.Advance(260);
        break;
      default:
        // One of the two palette messages, then a set-cursor message with the client-area hit
        // code.
        window_.Send(ops_.ConsumeBool() ? glim::kMsgQueryNewPalette : glim::kMsgPaletteChanged, 0, 0);
        window_.Send(glim::kMsgSetCursor, 0, glim::kHitClient);
        break;
    }
  }

  const uint8_t* movie_;
  size_t size_;
  // Bytes of movie_ appended so far, from 0 up to size_.
  size_t delivered_ = 0;
  // The provider belongs to the caller and outlives the session.
  FuzzedDataProvider& ops_;
  glim::HeadlessClock clock_;
  QuietHost host_;
  glim::PlayerView view_{&clock_, &host_};
  glim::HeadlessWindow window_;
};

}  // namespace

// The provider and the session read the same data; both live on this stack frame for the whole
// run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider ops(data, size);
  Session session(data, size, ops);
  session.Run();
  return 0;
}
