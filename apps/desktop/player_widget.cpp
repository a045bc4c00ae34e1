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

PlayerWidget::PlayerWidget(QWidget* parent) : QWidget(parent), invalid_(glim::UnsetRect()) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // every paint covers its whole area
  setMouseTracking(true);                 // hover over buttons without a pressed button
  setFocusPolicy(Qt::ClickFocus);
  pollTimer_.setSingleShot(true);
  pollTimer_.setTimerType(Qt::PreciseTimer);
  ResizeBacking();
}

PlayerWidget::~PlayerWidget() {
  if (modal_) qApp->removeEventFilter(this);
}

intptr_t PlayerWidget::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  ++sendDepth_;
  intptr_t result = handler_ ? handler_->WindowProc(this, message, wParam, lParam)
                             : DefaultProc(message, wParam, lParam);
  --sendDepth_;
  if (sendDepth_ == 0 && modal_) LeaveModalLoop();
  return result;
}

void PlayerWidget::SendPointer(uint32_t message, const QPoint& position) {
  pointer_ = ToSPoint(position);
  Send(glim::kMsgSetCursor, Id(), glim::kHitClient);
  Send(message, 0, glim::PackPoint(position.x(), position.y()));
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

void PlayerWidget::ResizeBacking() {
  ratio_ = devicePixelRatioF();
  QSize size = DeviceSize();
  backing_ = QImage(size.width(), size.height(), QImage::Format_RGB32);
  if (!backing_.isNull()) backing_.fill(Qt::white);
  invalid_ = glim::UnsetRect();
  Send(glim::kMsgSize, 0, glim::PackPoint(size.width(), size.height()));
  InvalidateAll();
}

void PlayerWidget::Invalidate(const glim::SRect& rect) {
  glim::SRect area;
  glim::RectIntersect(rect, ClientRect(), &area);
  if (glim::RectIsUnset(area)) return;
  glim::RectUnion(invalid_, area, &invalid_);
  update(ToLogical(area));
}

glim::DeviceContext* PlayerWidget::GetDC() {
  if (backing_.isNull()) return nullptr;
  contexts_.push_back(Context{std::make_unique<QtDeviceContext>(&backing_), false});
  return contexts_.back().dc.get();
}

void PlayerWidget::ReleaseDC(glim::DeviceContext* dc) {
  auto it = std::find_if(contexts_.begin(), contexts_.end(), [dc](const Context& c) { return c.dc.get() == dc; });
  if (it == contexts_.end()) return;
  if (!it->paint) {
    QRect changed = ToLogical(it->dc->Changed());
    if (!changed.isEmpty()) update(changed);  // drawn at once: shown at once
  }
  contexts_.erase(it);
}

glim::DeviceContext* PlayerWidget::BeginPaint() {
  glim::SRect area = invalid_;
  invalid_ = glim::UnsetRect();
  if (backing_.isNull() || glim::RectIsUnset(area)) return nullptr;
  contexts_.push_back(Context{std::make_unique<QtDeviceContext>(&backing_), true});
  contexts_.back().dc->IntersectClip(area);
  return contexts_.back().dc.get();
}

void PlayerWidget::EndPaint(glim::DeviceContext* dc) {
  if (dc) ReleaseDC(dc);
}

void PlayerWidget::paintEvent(QPaintEvent* event) {
  if (!modal_ && devicePixelRatioF() != ratio_) ResizeBacking();  // moved to another screen
  // The player paints what is invalid into the backing image, unless a modal loop of its own is
  // running: then the image is shown as it is and the player paints after the loop.
  if (!modal_ && !glim::RectIsUnset(invalid_)) Send(glim::kMsgPaint);
  QPainter painter(this);
  QRectF area = event->rect();
  QRectF source(area.x() * ratio_, area.y() * ratio_, area.width() * ratio_, area.height() * ratio_);
  painter.drawImage(area, backing_, source);
}

void PlayerWidget::resizeEvent(QResizeEvent*) {
  if (modal_) {
    resizedInLoop_ = true;
    return;
  }
  ResizeBacking();
}

// ---- Messages the window answers itself ----

intptr_t PlayerWidget::DefaultProc(uint32_t message, uintptr_t, intptr_t lParam) {
  if (message == glim::kMsgSetCursor && glim::LowWord(static_cast<uintptr_t>(lParam)) == glim::kHitClient) {
    SetCursor(glim::CursorShape::Arrow);
    return 1;
  }
  return 0;
}

void PlayerWidget::SetTimer(uint32_t id, uint32_t intervalMs) {
  KillTimer(id);
  int qtId = startTimer(static_cast<int>(std::max<uint32_t>(intervalMs, 1)), Qt::PreciseTimer);
  if (qtId != 0) timers_[id] = qtId;
}

void PlayerWidget::KillTimer(uint32_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  killTimer(it->second);
  timers_.erase(it);
}

void PlayerWidget::timerEvent(QTimerEvent* event) {
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [event](const auto& timer) { return timer.second == event->timerId(); });
  if (it == timers_.end()) return QWidget::timerEvent(event);
  if (modal_) return;  // the loop ticks the player itself; a late timer fires once
  Send(glim::kMsgTimer, it->first, 0);
}

void PlayerWidget::SetCursor(glim::CursorShape shape) {
  if (shape == cursor_) return;
  cursor_ = shape;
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
  if (chosen == 0) return;
  // The command arrives later, as a message of its own, once the menu is gone.
  QMetaObject::invokeMethod(this, [this, chosen] { Send(glim::kMsgCommand, chosen, 0); }, Qt::QueuedConnection);
}

// ---- Pointer ----

void PlayerWidget::LeftButton(QMouseEvent* event, bool down, uint32_t message) {
  QPoint at = ToDevice(event->position());
  pointer_ = ToSPoint(at);
  primaryDown_ = down;
  if (!modal_) SendPointer(message, at);  // in a modal loop the pointer state is all there is
}

void PlayerWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) return LeftButton(event, true, glim::kMsgLButtonDown);
  QPoint at = ToDevice(event->position());
  pointer_ = ToSPoint(at);
  if (event->button() == Qt::RightButton && !modal_) SendPointer(glim::kMsgRButtonDown, at);
}

void PlayerWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) LeftButton(event, false, glim::kMsgLButtonUp);
}

void PlayerWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) LeftButton(event, true, glim::kMsgLButtonDoubleClick);
}

void PlayerWidget::mouseMoveEvent(QMouseEvent* event) {
  QPoint at = ToDevice(event->position());
  pointer_ = ToSPoint(at);
  primaryDown_ = (event->buttons() & Qt::LeftButton) != 0;
  if (!modal_) SendPointer(glim::kMsgMouseMove, at);
}

void PlayerWidget::leaveEvent(QEvent*) {
  if (!primaryDown_) pointer_ = glim::SPoint{-1, -1};  // outside: the hover timer lets go
}

glim::PointerState PlayerWidget::PollPointer() {
  if (!modal_) EnterModalLoop();
  if (onPoll) onPoll();
  pollTimer_.start(kPollSliceMs);  // the wait below ends with the slice at the latest
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (!isVisible()) primaryDown_ = false;  // a closed window holds no button
  return glim::PointerState{pointer_, primaryDown_};
}

void PlayerWidget::EnterModalLoop() {
  modal_ = true;
  qApp->installEventFilter(this);
}

void PlayerWidget::LeaveModalLoop() {
  qApp->removeEventFilter(this);
  modal_ = false;
  if (resizedInLoop_) {
    resizedInLoop_ = false;
    ResizeBacking();
  }
  if (!glim::RectIsUnset(invalid_)) update(ToLogical(invalid_));
}

bool PlayerWidget::eventFilter(QObject* watched, QEvent* event) {
  if (!modal_) return false;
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
  if (!modal_) Send(glim::kMsgQueryNewPalette);
  QWidget::focusInEvent(event);
}

void PlayerWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange && !modal_) Send(glim::kMsgPaletteChanged, 0);
  QWidget::changeEvent(event);
}

}  // namespace desktop
