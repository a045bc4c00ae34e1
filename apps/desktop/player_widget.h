// PlayerWidget: the player's window on Qt: a widget that is a PlatformWindow, turning Qt's
// events into the player's window messages (window_messages.h) for its handler (the control).
//
// - Pixels: a backing image (Format_RGB32) of the widget's size in device pixels, white at first
//   and after every resize. Paint contexts (kMsgPaint) and immediate contexts (GetDC) draw into
//   it through QtDeviceContext; the widget shows it in its paint events. Invalidate marks an area
//   for the next kMsgPaint; what an immediate context drew is shown at once.
// - Device pixels: the player sees the window in the screen's device pixels (the client area,
//   pointer positions, invalid areas and the popup menu's point), so on a screen of 2 device
//   pixels per logical pixel a movie is rendered at twice the size and shown sharp. Qt's
//   geometry stays in logical pixels; the conversions below are the only place that knows both.
//   A move to a screen of another ratio resizes the backing at the next paint.
// - Input: every pointer message is preceded by the cursor query (kMsgSetCursor, client area),
//   as window systems send it. Left press, release and double click, right press and moves
//   (tracked without a button too) become kMsgLButtonDown/Up/DoubleClick, kMsgRButtonDown and
//   kMsgMouseMove; focus becomes kMsgQueryNewPalette and a palette change kMsgPaletteChanged.
// - Timers: Qt's precise timers, reported as kMsgTimer with the player's ids.
// - The popup menu runs as a QMenu at the given screen point; the chosen command comes back
//   later as kMsgCommand (queued after the menu has closed).
// - Modal loops: the player's press and drag loops run inside the handling of kMsgLButtonDown
//   and call PollPointer. A poll processes the application's events for up to kPollSliceMs:
//   this widget's pointer events only update the pointer state, keyboard, pointer, wheel and
//   drop events meant for other widgets are discarded, timer ticks of the player are dropped
//   (the loop ticks itself) and paint events show the backing image without asking the player
//   to paint. Invalid areas and a resize that arrive meanwhile are handed to the player when the
//   loop has returned. InModalLoop tells other parts (downloads) to hold their callbacks.
//
// Usage: PlayerWidget w; w.SetHandler(&handler); show it; activate the control with &w. The
// handler must outlive its use (SetHandler(nullptr) before it goes). GUI thread only.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/platform_window.h"
#include "qt_device_context.h"

namespace desktop {

class PlayerWidget : public QWidget, public glim::PlatformWindow {
 public:
  static constexpr int kPollSliceMs = 10;

  explicit PlayerWidget(QWidget* parent = nullptr);
  ~PlayerWidget() override;

  void SetHandler(glim::MessageHandler* handler) { handler_ = handler; }
  intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Everything invalid: the player paints the whole window at the next paint.
  void InvalidateAll() { Invalidate(ClientRect()); }

  // What the window shows, as its backing image.
  const QImage& Pixels() const { return backing_; }
  glim::CursorShape Cursor() const { return cursor_; }
  bool InModalLoop() const { return modal_; }
  // The size the window asks its layout for (the movie's frame size).
  void SetPreferredSize(QSize size) { preferred_ = size; updateGeometry(); }
  QSize sizeHint() const override { return preferred_; }
  // Called after the popup menu has been filled, before it opens (hosts, tests).
  std::function<void(QMenu*)> onMenuShown;
  // Called at every poll of a modal loop, before its events are processed (tests script a
  // press or drag through it, poll by poll).
  std::function<void()> onPoll;

  // ---- PlatformWindow ----
  glim::SRect ClientRect() override { return glim::SRect{0, DeviceSize().width(), 0, DeviceSize().height()}; }
  void Invalidate(const glim::SRect& rect) override;
  glim::DeviceContext* GetDC() override;
  void ReleaseDC(glim::DeviceContext* dc) override;
  glim::DeviceContext* BeginPaint() override;
  void EndPaint(glim::DeviceContext* dc) override;
  intptr_t DefaultProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  void SetTimer(uint32_t id, uint32_t intervalMs) override;
  void KillTimer(uint32_t id) override;
  void SetCursor(glim::CursorShape shape) override;
  glim::SPoint ClientToScreen(const glim::SPoint& p) override;
  glim::SPoint ScreenToClient(const glim::SPoint& p) override;
  void TrackPopupMenu(const glim::PopupMenu& menu, const glim::SPoint& screen) override;
  glim::PointerState PollPointer() override;
  glim::SPoint CursorPosition() override { return pointer_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Context {
    std::unique_ptr<QtDeviceContext> dc;
    bool paint = false;  // a kMsgPaint context: the paint event shows its pixels itself
  };
  void SendPointer(uint32_t message, const QPoint& position);
  // A left-button event: the pointer state, then the message unless a modal loop runs.
  void LeftButton(QMouseEvent* event, bool down, uint32_t message);
  void EnterModalLoop();
  void LeaveModalLoop();
  void ResizeBacking();
  // Logical and device pixels, at the ratio the backing was made for.
  QSize DeviceSize() const;
  QPoint ToDevice(const QPointF& logical) const;
  QRect ToLogical(const glim::SRect& device) const;  // the logical pixels that cover it

  glim::MessageHandler* handler_ = nullptr;
  QImage backing_;
  qreal ratio_ = 1;  // device pixels per logical pixel
  glim::SRect invalid_;
  std::vector<Context> contexts_;
  std::map<uint32_t, int> timers_;  // the player's timer id -> Qt's
  glim::CursorShape cursor_ = glim::CursorShape::Arrow;
  glim::SPoint pointer_{-1, -1};
  bool primaryDown_ = false;
  int sendDepth_ = 0;
  bool modal_ = false;
  bool resizedInLoop_ = false;
  QTimer pollTimer_;
  QSize preferred_{550, 400};
};

}  // namespace desktop
