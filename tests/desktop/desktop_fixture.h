// The desktop player in-process, for its tests: a window per test on the platform's Qt
// implementation, with its reports captured, and pointer input sent as Qt events.
//
// A press runs the player's modal loop inside the call that sends it; the steps given to Press
// are taken one per poll of that loop (a move, a look at the window, the release), so a drag
// is scripted poll by poll. A press whose steps run out is released where the pointer is.
#pragma once

#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "player_window.h"
#include "platform/component/dispatch.h"
#include "support/command.h"

namespace glim::testing {

// Processes events until `done` (true) or `timeoutMs` has passed (false).
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000);

// The window's pixels as shown (0xFFRRGGBB), through a paint of the widget.
QImage Shown(QWidget* widget);
inline uint32_t Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }
// Pixels that differ between two images of the same size.
int64_t DifferentPixels(const QImage& a, const QImage& b);

// `glimplay render` of a frame as an image (null when it failed).
QImage RenderedFrame(const std::string& movie, int frame, int width, int height, const std::string& quality);

struct MenuEntry {
  QString text;
  bool checked = false;
  bool enabled = true;
  friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};
void PrintTo(const MenuEntry& entry, std::ostream* os);

// Records the control's events as a page script would: "OnReadyStateChange 3", "OnProgress 40".
class EventRecorder {
 public:
  explicit EventRecorder(IGlimmora* control);
  ~EventRecorder();
  std::vector<std::string> lines;

 private:
  RefPtr<DispatchObject> sink_;
  RefPtr<ConnectionPoint> point_;
  uint32_t cookie_ = 0;
};

class DesktopTest : public ::testing::Test {
 public:
  void TearDown() override { window.reset(); }

  // A shown window for these options, with its output captured.
  void Open(const desktop::DesktopOptions& options);
  desktop::DesktopOptions Demo(std::vector<std::pair<std::string, std::string>> params = {}) const;
  desktop::PlayerWidget* Player() const { return window->Player(); }
  desktop::ControlHost& Host() const { return window->Host(); }
  bool WaitForFirstFrame() { return WaitFor([this] { return Host().FrameNum() >= 0; }); }

  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held);
  void Move(QPoint at) { Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
  // A left press at `at`; each step runs at one poll of the loop the press starts.
  void Press(QPoint at, std::vector<std::function<void()>> steps);
  void Click(QPoint at);
  std::function<void()> DragTo(QPoint at);
  std::function<void()> ReleaseAt(QPoint at);
  // Right-clicks at `at` and reads the context menu; chooses the item `choose` (if given) and
  // lets its command arrive.
  std::vector<MenuEntry> ContextMenu(QPoint at, const QString& choose = {});

  desktop::DesktopPlatform platform;
  std::ostringstream out, err;
  std::vector<QUrl> opened;  // locations given to the desktop's handler
  std::unique_ptr<desktop::PlayerWindow> window;
  ScratchDir scratch{"glimplay-desktop-test"};
};

}  // namespace glim::testing
