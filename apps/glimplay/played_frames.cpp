/*
 * Drives a PlayerView inside a headless window on a headless clock to record what playback shows,
 * one picture per frame interval. Open checks the movie on a throwaway stream, sizes and creates
 * the window, applies the view options, then feeds the whole file and fixes how many pictures to
 * take. Each call to Next then advances the clock and repaints. The destructor detaches the window
 * from the view before deleting it.
 */
#include "played_frames.h"

#include "limit_warnings.h"

#include <algorithm>
#include <cmath>

namespace glimplay {

glim::LimitReport PlayedFrames::Limits() const { return MovieLimits(view_.stream, view_.display); }

PlayedFrames::PlayedFrames() = default;

PlayedFrames::~PlayedFrames() {
  view_.AttachWindow(nullptr);
  delete window_;
}

bool PlayedFrames::Open(const MovieFile& file, const ViewOptions& options, double seconds,
                        std::string* error) {
  glim::MovieStream probe;
  if (!OpenMovie(file, &probe, error)) return false;
  int32_t width = 0, height = 0;
  if (!ChooseSurfaceSize(probe.FrameRect(), options.width, options.height, &width, &height, error)) {
    *error = file.path + ": " + *error;
    return false;
  }
  window_ = new glim::HeadlessWindow(&clock_, width, height);
  if (!glim::SurfaceHasBitmap(window_->Pixels())) {
    *error = file.path + ": cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " window";
    return false;
  }
  window_->SetHandler(&view_);
  view_.SetQuality(options.quality != Quality::Low, false);
  view_.SetBestQuality(options.quality == Quality::Best);
  view_.SetScaleAlign(options.scaleAlign);
  if (options.background)
    view_.display.SetBackground(*options.background, glim::kBackgroundPriorityControl);
  view_.AttachWindow(window_);
  view_.stream.Append(file.bytes.data(), static_cast<int32_t>(file.bytes.size()));
  view_.CheckFirstFrame();
  openEnded_ = seconds <= 0;
  // A zero frame rate falls back to the frame interval: 40 ms gives 25 per second, so 2 seconds
  // take ceil(2 * 25) = 50 pictures, clamped to 1 through 10 million.
  double rate = static_cast<double>(view_.stream.FrameRate()) / 65536.0;
  if (rate <= 0) rate = 1000.0 / std::max(1, view_.stream.FrameInterval());
  picturesLeft_ = openEnded_ ? kMaxOpenEndedFrames
                             : static_cast<int32_t>(std::max(1.0, std::min(1e7, std::ceil(seconds * rate))));
  pictureCount_ = picturesLeft_;
  return true;
}

int32_t PlayedFrames::FramesPerSecondTimes256() const {
  // Shifting the 16.16 rate right by 8 leaves 8 fractional bits, so 24 fps gives 6144.
  return static_cast<int32_t>(static_cast<uint32_t>(view_.stream.FrameRate()) >> 8);
}
int32_t PlayedFrames::Width() const { return window_->Pixels().width; }
int32_t PlayedFrames::Height() const { return window_->Pixels().height; }

// One pass of a looping movie is over when playback goes back: the loop from its end to its
// start, or a frame action that jumps back.
bool PlayedFrames::PassComplete() {
  bool wentBack = view_.CurrentFrame() < previousFrame_;
  previousFrame_ = view_.CurrentFrame();
  return wentBack;
}

const glim::RenderSurface* PlayedFrames::Next() {
  if (picturesLeft_ <= 0) return nullptr;
  // The first call only paints the opening frame and records it as the starting point. Later calls
  // first advance the clock by one interval, at least 1 ms.
  if (started_) {
    if (openEnded_ && view_.Stopped()) return nullptr;  // the movie stopped itself
    window_->Advance(static_cast<uint32_t>(std::max(1, view_.stream.FrameInterval())));
    if (openEnded_ && PassComplete()) return nullptr;
  } else {
    started_ = true;
    window_->PumpPaint();
    previousFrame_ = view_.CurrentFrame();
  }
  window_->PumpPaint();
  --picturesLeft_;
  return &window_->Pixels();
}

}  // namespace glimplay
