// The frame clock: starting, stopping, seeking and the timed advance with automatic quality.
#include <algorithm>

#include "view/player_view.h"

namespace glim {

PlayerView::PlayerView(Clock* clock, PlayerHost* host) : clock_(clock), host_(host) {
  stream.AttachDisplay(&display);
  display.SetSurface(nullptr);
  timerPeriod_ = std::max<int32_t>(kMinTimerPeriod, static_cast<int32_t>(clock_->MinimumTimerPeriod()));
  clock_->BeginTimerPeriod(static_cast<uint32_t>(timerPeriod_));
  aboutLocation_ = DefaultAboutLocation();
}

PlayerView::~PlayerView() {
  StopPlay();
  if (window_) window_->KillTimer(kHoverTimer);
  display.SetSurface(nullptr);
  stream.Reset();
  clock_->EndTimerPeriod(static_cast<uint32_t>(timerPeriod_));
}

void PlayerView::AttachWindow(PlatformWindow* newWindow) {
  DropSurface();
  if (window_) {
    resumeOnAttach_ = !stopped_;
    StopPlay();
    window_->KillTimer(kHoverTimer);
  }
  window_ = newWindow;
  if (window_ && resumeOnAttach_) {
    resumeOnAttach_ = 0;
    StartPlay();
  }
}

void PlayerView::StartPlay() {
  if (!loop_ && CurrentFrame() >= stream.FrameCount() - 1) GotoFrame(0);
  stopped_ = 0;
  nextFrameDue_ = 0;
  if (window_) window_->SetTimer(kFrameTimer, static_cast<uint32_t>(stream.FrameInterval()));
  playOnLoad_ = 1;
  ReportPlayState();
}

void PlayerView::StopPlay() {
  stopped_ = 1;
  if (window_) window_->KillTimer(kFrameTimer);
  ReportPlayState();
}

void PlayerView::ReportFrame() {
  if (CurrentFrame() != reportedFrame_) {
    reportedFrame_ = CurrentFrame();
    if (host_) host_->FrameChanged(reportedFrame_);
  }
  ReportPlayState();  // a tick that reached the last frame has stopped playback
}

void PlayerView::ReportPlayState() {
  bool playing = stopped_ == 0;
  if (playing == reportedPlaying_) return;
  reportedPlaying_ = playing;
  if (host_) host_->PlayStateChanged(playing);
}

// Brings the stream to `frame` so that only that frame's own DoAction bodies are queued,
// whatever frames are passed on the way.
void PlayerView::SeekActionTarget(int32_t frame) {
  stream.Seek(frame - 1);
  stream.ActionQueue().Clear();
  stream.Seek(frame);
  ReportFrame();
}

void PlayerView::GotoFrame(int32_t frame) {
  if (frame < 0) frame = 0;
  StopPlay();
  if (frame == CurrentFrame()) return;
  SeekActionTarget(frame);
  if (stream.ActionQueue().count > 0) ExecuteFrameActions();
  InvalidateDirty();
}

void PlayerView::Tick(bool polled) {
  if (stopped_ || actionDepth_ != 0) return;
  if (overrunCount_ > 1) {  // two late ticks in a row: drop this one
    overrunCount_ = 0;
    return;
  }
  int32_t now = clock_->Now31();
  if (polled && nextFrameDue_ > now) return;

  int32_t result = stream.Seek(CurrentFrame() + 1);
  if (result == kStepNeedData) return;  // wait for the frame's data; retried next tick
  if (result < 0) {
    stopped_ = 1;
    return;
  }
  if (result == kStepEnd) {
    if (loop_ && CurrentFrame() != 0) {
      stream.Seek(0);
    } else {
      stopped_ = 1;
    }
  }
  ReportFrame();
  if (stream.ActionQueue().count > 0) ExecuteFrameActions();
  PaintNow();

  int32_t interval = stream.FrameInterval();
  nextFrameDue_ = ClockAdd(now, interval);
  if (autoQuality_) AdvanceQualityStatistics(now, interval);
  if (clock_->Now31() > nextFrameDue_) {
    ++overrunCount_;
    return;
  }
  if (--overrunCount_ < 0) overrunCount_ = 0;
}

// Anti-aliasing goes off when more than a third of all measured ticks overran the interval,
// and on when more than a third took under a quarter of it; never within the first four
// measured ticks nor within ten ticks of the last switch. The counters are totals since
// construction; a switch resets only framesSinceSwitch.
void PlayerView::AdvanceQualityStatistics(int32_t start, int32_t interval) {
  int32_t elapsed = ClockDiff(clock_->Now31(), start);
  if (elapsed > interval) {
    ++slowFrames_;
  } else if (elapsed < interval / 4) {
    ++fastFrames_;
  }
  ++measuredFrames_;
  if (measuredFrames_ > 4 && framesSinceSwitch_ > 10) {
    if (highQuality_ && 3 * slowFrames_ > measuredFrames_) {
      highQuality_ = 0;
      framesSinceSwitch_ = 0;
      UpdateView(ViewRefresh::Invalidate);
    } else if (!highQuality_ && 3 * fastFrames_ > measuredFrames_) {
      highQuality_ = 1;
      framesSinceSwitch_ = 0;
      UpdateView(ViewRefresh::Invalidate);
    }
  }
  ++framesSinceSwitch_;
}

void PlayerView::ToggleHighQuality() {
  autoQuality_ = 0;
  highQuality_ = !highQuality_;
  UpdateView(ViewRefresh::Invalidate);
}

void PlayerView::CheckFirstFrame() {
  if (firstFrameReady_) return;
  int32_t result = stream.Seek(0);
  if (result == kStepDone || stream.IsComplete()) {
    firstFrameReady_ = 1;
    ReportFrame();
    if (stream.FrameCount() > 1) {
      if (playOnLoad_) StartPlay();
    } else if (autoQuality_) {
      highQuality_ = 1;
    }
    ExecuteFrameActions();
  }
  UpdateView(ViewRefresh::Invalidate);
}

void PlayerView::ResetForNewMovie() {
  StopPlay();
  stream.Reset();
  RectSetUnset(&zoomRect_);
  firstFrameReady_ = 0;
  reportedFrame_ = -1;
  ++movieGeneration_;
  stream.ActionQueue().Clear();
  UpdateView(ViewRefresh::Invalidate);
}

}  // namespace glim
