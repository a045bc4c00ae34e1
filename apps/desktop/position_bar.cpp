#include "position_bar.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "mpris_service.h"

namespace desktop {

QString ClockText(int64_t microseconds) {
  int64_t tenths = std::max<int64_t>(microseconds, 0) / 100000;
  int64_t seconds = tenths / 10, minutes = seconds / 60, hours = minutes / 60;
  QString text = hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutes % 60, 2, 10, QLatin1Char('0'))
                           : QString::number(minutes);
  return text + QStringLiteral(":%1.%2").arg(seconds % 60, 2, 10, QLatin1Char('0')).arg(tenths % 10);
}

QString PositionText(const MoviePosition& position) {
  if (position.frames <= 0) return {};
  if (position.frame < 0) {
    return position.frames == 1 ? QStringLiteral("Loading · 1 frame")
                                : QStringLiteral("Loading · %1 frames").arg(position.frames);
  }
  QString text = QStringLiteral("%1 · Frame %2 of %3")
                     .arg(position.playing ? QStringLiteral("Playing") : QStringLiteral("Paused"))
                     .arg(position.frame + 1)
                     .arg(position.frames);
  if (position.rate <= 0) return text;
  return text + QStringLiteral(" · %1 / %2")
                    .arg(ClockText(FrameStartMicroseconds(position.frame, position.rate)),
                         ClockText(FrameStartMicroseconds(position.frames, position.rate)));
}

PositionBar::PositionBar(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
  playButton_ = new QToolButton(this);
  playButton_->setAutoRaise(true);
  playButton_->setFocusPolicy(Qt::NoFocus);  // Space stays the window's play / pause key
  playIcon_ = style()->standardIcon(QStyle::SP_MediaPlay);
  pauseIcon_ = style()->standardIcon(QStyle::SP_MediaPause);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setTracking(true);  // a drag seeks at every step, not only where it ends
  slider_->setPageStep(10);
  slider_->setFocusPolicy(Qt::ClickFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 8, 2);
  layout->addWidget(playButton_);
  layout->addWidget(slider_, 1);

  connect(playButton_, &QToolButton::clicked, this, [this] {
    if (actions_.playPause) actions_.playPause();
  });
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (!showing_ && actions_.seek) actions_.seek(value);
  });
  connect(slider_, &QSlider::sliderPressed, this, [this] {
    if (actions_.dragStarted) actions_.dragStarted();
  });
  connect(slider_, &QSlider::sliderReleased, this, [this] {
    if (actions_.dragEnded) actions_.dragEnded();
  });
  Show({});
}

void PositionBar::Show(const MoviePosition& position) {
  showing_ = true;
  slider_->setEnabled(position.frames > 1);
  slider_->setRange(0, std::max(position.frames - 1, 0));
  // The person's hand stays where it is: a frame the clock shows meanwhile does not pull it away.
  if (!slider_->isSliderDown()) slider_->setValue(std::max(position.frame, 0));
  showing_ = false;
  playButton_->setEnabled(position.frames > 1);
  ShowPlaying(position.playing);
}

// Show() runs at every frame: the icon changes only with the play state, and both icons are made
// once, since a style's icon made anew each time fills the pixmap cache with copies.
void PositionBar::ShowPlaying(bool playing) {
  if (shownPlaying_ == static_cast<int>(playing)) return;
  shownPlaying_ = playing;
  playButton_->setIcon(playing ? pauseIcon_ : playIcon_);
  playButton_->setToolTip(playing ? tr("Pause") : tr("Play"));
}

bool PositionBar::Dragging() const { return slider_->isSliderDown(); }

}  // namespace desktop
