// PositionBar: where the movie is, and a way to go elsewhere in it, below the picture: a play /
// pause button and a slider over the movie's frames (0 to count - 1, the control's FrameNum).
// PositionText is the same position in words, for the status bar.
//
// The slider belongs to the person: only their moves (a drag, a click on the groove, the arrow
// and page keys while it has focus) reach `seek`. Show() moves the thumb to the frame the movie
// shows without calling back. While the thumb is dragged every step of it seeks, so the picture
// follows the thumb frame by frame; `dragStarted` and `dragEnded` bracket a drag so that the
// window can hold playback during it and resume afterwards.
//
// Usage: PositionBar bar({.seek = ..., .playPause = ...}, parent); bar.Show(position) whenever
// the frame, the count or the play state change. GUI thread only.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "base/geometry.h"

class QSlider;
class QToolButton;

namespace desktop {

// What the window knows of the movie's position.
struct MoviePosition {
  int32_t frame = -1;    // the frame shown, from 0; -1 before the first
  int32_t frames = 0;    // the movie's frame count; 0 while its header has not arrived
  glim::Fixed rate = 0;  // frames per second, 16.16; 0 while unknown
  bool playing = false;
};

// "Playing · Frame 10 of 24 · 0:00.7 / 0:02.0": frames counted from 1 as people count them, the
// time at which the frame begins and the movie's length (m:ss.t, tenths cut, not rounded, so the
// last frame's time stays below the length). "" before the header; without a frame shown yet
// "Loading · 24 frames".
QString PositionText(const MoviePosition& position);
// m:ss.t (or h:mm:ss.t from an hour on) of a time in microseconds (>= 0).
QString ClockText(int64_t microseconds);

class PositionBar : public QWidget {
 public:
  struct Actions {
    std::function<void(int32_t frame)> seek;
    std::function<void()> dragStarted, dragEnded;
    std::function<void()> playPause;
  };
  explicit PositionBar(Actions actions, QWidget* parent = nullptr);

  // The thumb at the shown frame (unless the person holds it), the range of the movie's frames
  // and the button's icon for the play state. Disabled while there is nothing to move through
  // (no header yet, or a single frame).
  void Show(const MoviePosition& position);
  bool Dragging() const;

  QSlider* Slider() const { return slider_; }
  QToolButton* PlayButton() const { return playButton_; }

 private:
  void ShowPlaying(bool playing);

  Actions actions_;
  QSlider* slider_ = nullptr;
  QToolButton* playButton_ = nullptr;
  QIcon playIcon_, pauseIcon_;
  int shownPlaying_ = -1;  // the play state the button shows: -1 none yet, else 0 or 1
  bool showing_ = false;  // Show() is moving the thumb: not the person's seek
};

}  // namespace desktop
