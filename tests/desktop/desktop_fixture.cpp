/*
 * Helpers for the desktop window tests: polling waits, capturing and pixel-diffing what a widget
 * shows, rendering the same frame with the command-line tool, recording the control's events, and
 * simulated mouse input. Mouse events go straight to the player widget through sendEvent, so the
 * call returns only when the player has handled the event, including any loop it runs while a
 * button is held. Press and ContextMenu pass their later steps through the player's onPoll and
 * onMenuShown hooks. Each hook is set just before the event and cleared right after it. Open
 * creates and shows the window that the input helpers act on.
 */
#include "desktop/desktop_fixture.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include "control/automation_table.h"
#include "platform/component/connection_point.h"

namespace glim::testing {

// Polls every 5 ms while processing events, so timers and paints keep running. done is checked
// before the clock, so a condition that becomes true on the last poll still counts.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QTest::qWait(5);
  }
  return true;
}

// Converted to RGB32 so that Rgb reads the grabbed pixels in the same format as the other images.
QImage Shown(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

int64_t DifferentPixels(const QImage& a, const QImage& b) {
  // A size mismatch counts every pixel of a, plus one, so it exceeds any count two equal-sized
  // images could give. For example, 550x400 against any other size gives 220001.
  if (a.size() != b.size()) return int64_t{a.width()} * a.height() + 1;
  int64_t different = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) different += Rgb(a, x, y) != Rgb(b, x, y);
  return different;
}

// Runs the command-line render in a fresh scratch directory and loads the PNG it writes. A failed
// run records a non-fatal failure with the tool's output and returns a null image, which callers
// check with isNull.
QImage RenderedFrame(const std::string& movie, int frame, int width, int height, const std::string& quality) {
  ScratchDir dir("glimplay-desktop-render");
  std::string png = dir.Path("frame.png");
  CommandRun run = RunCommand(GLIMPLAY_CLI, "render '" + movie + "' --frame " + std::to_string(frame) + " --width " +
                                                std::to_string(width) + " --height " + std::to_string(height) +
                                                " --quality " + quality + " -o '" + png + "'",
                              true);
  if (run.status != 0) {
    ADD_FAILURE() << run.out;
    return {};
  }
  return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
}

// gtest uses this to print MenuEntry values in failure messages, marking checked and disabled
// entries.
void PrintTo(const MenuEntry& entry, std::ostream* os) {
  *os << '"' << entry.text.toStdString() << '"' << (entry.checked ? " checked" : "")
      << (entry.enabled ? "" : " grayed");
}

// ---- Events ----

EventRecorder::EventRecorder(IGlimmora* control) {
  // The sink is a dispatch object built from the events' type information. Without it there is
  // nothing to bind to, so the recorder stays deaf.
  if (DispatchObject::Create(kDGlimmoraEventsInfo, &sink_) != S_OK) {
    ADD_FAILURE() << "no dispatch object for the events";
    return;
  }
  for (const MemberInfo& member : kDGlimmoraEventsInfo.members) {
    std::string name = member.name;
    // Each event member is bound to a handler that records its name and arguments. Exactly two
    // arguments are read as strings and joined by |; any other count is read as longs. One
    // argument 7 gives "name 7".
    sink_->Table().Bind(member.dispid, MemberKind::Method, [this, name](const DispatchArgs& args, Variant*) {
      std::string line = name;
      for (uint32_t i = 0; i < args.Count(); ++i) {
        line += i == 0 ? " " : "|";
        line += args.Count() == 2 ? StringToUtf8(args.String(i)) : std::to_string(args.Long(i));
      }
      lines.push_back(line);
      return S_OK;
    });
  }
  // Recorded only once advised: a failed step is reported and leaves the recorder deaf.
  RefPtr<ConnectionPointContainer> container;
  ConnectionPoint* point = nullptr;
  HResult hr = Query(control, &container);
  if (Succeeded(hr)) hr = container->FindConnectionPoint(kIidDGlimmoraEvents, &point);
  // Adopt takes over the reference that FindConnectionPoint returned, so it is released even if
  // Advise fails. While point is still null, it holds nothing.
  RefPtr<ConnectionPoint> found = RefPtr<ConnectionPoint>::Adopt(point);
  if (Succeeded(hr)) hr = found->Advise(sink_.Get(), &cookie_);
  if (Failed(hr)) {
    ADD_FAILURE() << "the control's events cannot be heard: " << ResultText(hr);
    return;
  }
  // point_ is set only after Advise succeeds, and the destructor checks it before calling
  // Unadvise.
  point_ = std::move(found);
}

EventRecorder::~EventRecorder() {
  if (point_) {
    EXPECT_EQ(point_->Unadvise(cookie_), S_OK);
  }
}

// ---- The window ----

void DesktopTest::Open(const desktop::DesktopOptions& options) {
  desktop::WindowOutput output;
  output.out = &out;
  output.err = &err;
  // URL opens are recorded in opened and reported as successful, instead of being carried out.
  output.openUrl = [this](const QUrl& url) {
    opened.push_back(url);
    return true;
  };
  window = std::make_unique<desktop::PlayerWindow>(&platform, options, output);
  window->show();
  // As Open returns void, ASSERT only leaves Open on failure. The calling test keeps running and
  // should not rely on the window.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

desktop::DesktopOptions DesktopTest::Demo(std::vector<std::pair<std::string, std::string>> params) const {
  desktop::DesktopOptions options;
  options.location = GLIMPLAY_DEMO_MOVIE;
  options.params = std::move(params);
  return options;
}

void DesktopTest::Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), QPointF(Player()->mapToGlobal(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(Player(), &event);
}

void DesktopTest::Press(QPoint at, std::vector<std::function<void()>> steps) {
  steps.push_back(ReleaseAt(at));  // a press whose steps run out comes up
  size_t next = 0;
  // onPoll runs once each time the player polls while the button is held, and each call performs
  // the next step. It captures locals by reference, so it must be cleared before Press returns.
  Player()->onPoll = [&] {
    if (next < steps.size()) steps[next++]();
  };
  Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Player()->onPoll = nullptr;
  if (next == 0) steps.back()();  // no loop ran: the button comes up at once
}

std::function<void()> DesktopTest::DragTo(QPoint at) {
  return [this, at] { Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); };
}

std::function<void()> DesktopTest::ReleaseAt(QPoint at) {
  return [this, at] { Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); };
}

void DesktopTest::Click(QPoint at) { Press(at, {ReleaseAt(at)}); }

std::vector<MenuEntry> DesktopTest::ContextMenu(QPoint at, const QString& choose) {
  std::vector<MenuEntry> entries;
  // Collects the shown menu's entries, skipping separators. The choice is triggered from a
  // zero-delay timer, so it runs inside the menu's own loop after the menu opens; the menu is then
  // closed.
  Player()->onMenuShown = [&entries, choose](QMenu* menu) {
    for (const QAction* action : menu->actions()) {
      if (!action->isSeparator()) entries.push_back({action->text(), action->isChecked(), action->isEnabled()});
    }
    QTimer::singleShot(0, menu, [menu, choose] {
      for (QAction* action : menu->actions()) {
        if (!choose.isEmpty() && action->text() == choose) action->trigger();
      }
      menu->close();
    });
  };
  Mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  // The hook captures the local entries by reference, so it is cleared before they go out of
  // scope.
  Player()->onMenuShown = nullptr;
  QCoreApplication::processEvents();  // the chosen command arrives as a message of its own
  return entries;
}

}  // namespace glim::testing
