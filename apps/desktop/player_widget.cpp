#include "player_widget.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/window_messages.h"
#include "qt_resources.h"

namespace desktop {
namespace {

glim::SPoint ToSPoint(const QPoint& p) { return glim::SPoint{p.x(), p.y()}; }

// Input a modal loop discards when it is meant for anything but the player's pointer.
bool IsDiscardedInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

bool IsPointerEvent(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

}  // namespace

PlayerWidget::PlayerWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // every paint covers its whole area
  setMouseTracking(true);                 // hover over buttons without a pressed button
  setFocusPolicy(Qt::ClickFocus);
  pollTimer_.setSingleShot(true);
  pollTimer_.setTimerType(Qt::PreciseTimer);
  SetPointer(glim::SPoint{-1, -1});  // not over the window yet
  (void)ClientSizeChanged();         // the backing image; no modal loop runs yet
}

PlayerWidget::~PlayerWidget() {
  if (InModalLoop()) qApp->removeEventFilter(this);
}

// ---- Logical and device pixels ----

QSize PlayerWidget::DeviceSize() const {
  return QSize(std::max(0, static_cast<int>(std::lround(width() * ratio_))),
               std::max(0, static_cast<int>(std::lround(height() * ratio_))));
}

// The device pixel under a logical position (which may lie between logical pixels).
QPoint PlayerWidget::ToDevice(const QPointF& logical) const {
  return QPoint(static_cast<int>(std::floor(logical.x() * ratio_)),
                static_cast<int>(std::floor(logical.y() * ratio_)));
}

QRect PlayerWidget::ToLogical(const glim::SRect& device) const {
  if (glim::RectIsUnset(device)) return {};
  int left = static_cast<int>(std::floor(device.xmin / ratio_));
  int top = static_cast<int>(std::floor(device.ymin / ratio_));
  int right = static_cast<int>(std::ceil(device.xmax / ratio_));
  int bottom = static_cast<int>(std::ceil(device.ymax / ratio_));
  return QRect(left, top, right - left, bottom - top);
}

// ---- Pixels ----

bool PlayerWidget::ResizePixels() {
  ratio_ = devicePixelRatioF();
  QSize size = DeviceSize();
  backing_ = QImage(size.width(), size.height(), QImage::Format_RGB32);
  if (!backing_.isNull()) backing_.fill(Qt::white);
  return true;  // a null backing paints nothing, as a window of no size
}

void PlayerWidget::RequestPaint(const glim::SRect& area, bool) { update(ToLogical(area)); }

std::unique_ptr<glim::DeviceContext> PlayerWidget::MakeContext() {
  if (backing_.isNull()) return nullptr;
  return std::make_unique<QtDeviceContext>(&backing_);
}

void PlayerWidget::ContextClosed(glim::DeviceContext& dc, const glim::SRect&, bool paint) {
  if (paint) return;  // the paint event shows what a kMsgPaint context drew
  QRect changed = ToLogical(static_cast<QtDeviceContext&>(dc).Changed());
  if (!changed.isEmpty()) update(changed);  // drawn at once: shown at once
}

void PlayerWidget::paintEvent(QPaintEvent* event) {
  if (devicePixelRatioF() != ratio_) (void)ClientSizeChanged();  // moved to another screen
  // The player paints what is invalid into the backing image, unless a modal loop of its own is
  // running: then the image is shown as it is and the player paints after the loop.
  PaintPending();
  QPainter painter(this);
  QRectF area = event->rect();
  QRectF source(area.x() * ratio_, area.y() * ratio_, area.width() * ratio_, area.height() * ratio_);
  painter.drawImage(area, backing_, source);
}

void PlayerWidget::resizeEvent(QResizeEvent*) { (void)ClientSizeChanged(); }

// ---- Timers, cursor, menu ----

void PlayerWidget::StartTimer(uint32_t id, uint32_t intervalMs) {
  StopTimer(id);
  int qtId = startTimer(static_cast<int>(std::max<uint32_t>(intervalMs, 1)), Qt::PreciseTimer);
  if (qtId != 0) qtTimers_[id] = qtId;
}

void PlayerWidget::StopTimer(uint32_t id) {
  auto it = qtTimers_.find(id);
  if (it == qtTimers_.end()) return;
  killTimer(it->second);
  qtTimers_.erase(it);
}

void PlayerWidget::timerEvent(QTimerEvent* event) {
  auto it = std::find_if(qtTimers_.begin(), qtTimers_.end(),
                         [event](const auto& timer) { return timer.second == event->timerId(); });
  if (it == qtTimers_.end() || !TimerFired(it->first)) QWidget::timerEvent(event);
}

void PlayerWidget::ShowCursor(glim::CursorShape shape) {
  if (shape == glim::CursorShape::Arrow) {
    unsetCursor();
  } else {
    setCursor(CursorFor(shape));
  }
}

// Screen points are Qt's global logical points.
glim::SPoint PlayerWidget::ClientToScreen(const glim::SPoint& p) {
  return ToSPoint(mapToGlobal(QPointF(p.x / ratio_, p.y / ratio_)).toPoint());
}

glim::SPoint PlayerWidget::ScreenToClient(const glim::SPoint& p) {
  return ToSPoint(ToDevice(mapFromGlobal(QPointF(p.x, p.y))));
}

void PlayerWidget::TrackPopupMenu(const glim::PopupMenu& popup, const glim::SPoint& screen) {
  QMenu menu(this);
  FillMenu(popup, &menu);
  uint16_t chosen = 0;
  connect(&menu, &QMenu::triggered, &menu, [&chosen](QAction* action) { chosen = CommandOf(action); });
  connect(&menu, &QMenu::aboutToShow, &menu, [this, &menu] {
    if (onMenuShown) onMenuShown(&menu);
  });
  menu.exec(QPoint(screen.x, screen.y));
  // The command arrives later, as a message of its own, once the menu is gone.
  if (chosen != 0) Post(glim::kMsgCommand, chosen, 0);
}

void PlayerWidget::RequestDelivery() {
  QMetaObject::invokeMethod(this, [this] { DeliverPosted(); }, Qt::QueuedConnection);
}

// ---- Pointer ----

void PlayerWidget::mousePressEvent(QMouseEvent* event) {
  glim::SPoint at = ToSPoint(ToDevice(event->position()));
  if (event->button() == Qt::LeftButton) return PointerEvent(glim::kMsgLButtonDown, at);
  if (event->button() == Qt::RightButton) return PointerEvent(glim::kMsgRButtonDown, at);
  SetPointer(at);
}

void PlayerWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) PointerEvent(glim::kMsgLButtonUp, ToSPoint(ToDevice(event->position())));
}

void PlayerWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    PointerEvent(glim::kMsgLButtonDoubleClick, ToSPoint(ToDevice(event->position())));
  }
}

void PlayerWidget::mouseMoveEvent(QMouseEvent* event) {
  SetPrimaryDown((event->buttons() & Qt::LeftButton) != 0);
  PointerEvent(glim::kMsgMouseMove, ToSPoint(ToDevice(event->position())));
}

void PlayerWidget::leaveEvent(QEvent*) {
  if (!PrimaryDown()) SetPointer(glim::SPoint{-1, -1});  // outside: the hover timer lets go
}

// One slice of a modal loop: the application's events for up to kPollSliceMs.
void PlayerWidget::WaitForInput() {
  pollTimer_.start(kPollSliceMs);  // the wait below ends with the slice at the latest
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (!isVisible()) SetPrimaryDown(false);  // a closed window holds no button
}

void PlayerWidget::ModalLoopChanged(bool running) {
  if (running) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

bool PlayerWidget::eventFilter(QObject* watched, QEvent* event) {
  if (!InModalLoop()) return false;
  if (IsDiscardedInput(event->type())) return true;
  if (IsPointerEvent(event->type())) {
    QWidget* top = window();
    bool ours = watched == this || (top && watched == top->windowHandle());
    return !ours;
  }
  return false;
}

// ---- Palette ----

void PlayerWidget::focusInEvent(QFocusEvent* event) {
  Deliver(glim::kMsgQueryNewPalette);
  QWidget::focusInEvent(event);
}

void PlayerWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) Deliver(glim::kMsgPaletteChanged, 0);
  QWidget::changeEvent(event);
}

}  // namespace desktop
