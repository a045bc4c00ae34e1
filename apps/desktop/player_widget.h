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
// - Modal loops (the rules are MessageWindow's): a poll processes the application's events for
//   up to kPollSliceMs while an event filter discards keyboard, pointer, wheel and drop events
//   meant for other widgets; this widget's pointer events only update the pointer state, the
//   player's timer ticks are dropped and paint events show the backing image without asking
//   the player to paint. Invalid areas and a resize that arrive meanwhile are handed to the
//   player when the loop has returned. InModalLoop tells other parts (downloads) to hold their
//   callbacks.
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

#include "platform/message_window.h"
#include "qt_device_context.h"

namespace desktop {

class PlayerWidget : public QWidget, public glim::MessageWindow {
 public:
  explicit PlayerWidget(QWidget* parent = nullptr);
  ~PlayerWidget() override;

  // Everything invalid: the player paints the whole window at the next paint.
  void InvalidateAll() { Invalidate(ClientRect()); }

  // What the window shows, as its backing image.
  const QImage& Pixels() const { return backing_; }
  // The size the window asks its layout for (the movie's frame size).
  void SetPreferredSize(QSize size) { preferred_ = size; updateGeometry(); }
  QSize sizeHint() const override { return preferred_; }
  // Called after the popup menu has been filled, before it opens (hosts, tests).
  std::function<void(QMenu*)> onMenuShown;

  // ---- PlatformWindow ----
  glim::SRect ClientRect() override { return glim::SRect{0, DeviceSize().width(), 0, DeviceSize().height()}; }
  glim::SPoint ClientToScreen(const glim::SPoint& p) override;
  glim::SPoint ScreenToClient(const glim::SPoint& p) override;
  void TrackPopupMenu(const glim::PopupMenu& menu, const glim::SPoint& screen) override;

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

  // ---- MessageWindow ----
  std::unique_ptr<glim::DeviceContext> MakeContext() override;
  void ContextClosed(glim::DeviceContext& dc, const glim::SRect& area, bool paint) override;
  void WaitForInput() override;
  void RequestPaint(const glim::SRect& area, bool first) override;
  void RequestDelivery() override;
  bool ResizePixels() override;
  void StartTimer(uint32_t id, uint32_t intervalMs) override;
  void StopTimer(uint32_t id) override;
  void ShowCursor(glim::CursorShape shape) override;
  void ModalLoopChanged(bool running) override;

 private:
  // Logical and device pixels, at the ratio the backing was made for.
  QSize DeviceSize() const;
  QPoint ToDevice(const QPointF& logical) const;
  QRect ToLogical(const glim::SRect& device) const;  // the logical pixels that cover it

  QImage backing_;
  qreal ratio_ = 1;  // device pixels per logical pixel
  std::map<uint32_t, int> qtTimers_;  // the player's timer id -> Qt's
  QTimer pollTimer_;
  QSize preferred_{550, 400};
};

}  // namespace desktop
