#include "played_frames.h"

#include <algorithm>
#include <cmath>

namespace glimplay {

PlayedFrames::PlayedFrames() = default;

PlayedFrames::~PlayedFrames() {
  view_.AttachWindow(nullptr);
  delete window_;
}

bool PlayedFrames::Open(const MovieFile& file, const ViewOptions& options, double seconds,
                        std::string* error) {
  glim::MovieStream probe;
  if (!OpenMovie(file, &probe, error)) return false;
  const glim::SRect& frame = probe.FrameRect();
  auto side = [](int64_t twips) { return static_cast<int32_t>(std::clamp<int64_t>(twips / 20, 1, kMaxRenderSide)); };
  int32_t width = options.width > 0 ? options.width : side(int64_t{frame.xmax} - frame.xmin);
  int32_t height = options.height > 0 ? options.height : side(int64_t{frame.ymax} - frame.ymin);
  window_ = new glim::HeadlessWindow(&clock_, width, height);
  if (!glim::SurfaceHasBitmap(window_->Pixels())) {
    *error = file.path + ": cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " window";
    return false;
  }
  window_->SetHandler(&view_);
  view_.autoQuality = 0;
  view_.highQuality = options.quality != Quality::Low;
  view_.bestQuality = options.quality == Quality::Best;
  view_.scaleAlign = options.scaleAlign;
  if (options.background)
    view_.display.SetBackground(*options.background, glim::kBackgroundPriorityControl);
  view_.AttachWindow(window_);
  view_.stream.Append(file.bytes.data(), static_cast<int32_t>(file.bytes.size()));
  view_.CheckFirstFrame();
  openEnded_ = seconds <= 0;
  double rate = static_cast<double>(view_.stream.FrameRate()) / 65536.0;
  if (rate <= 0) rate = 1000.0 / std::max(1, view_.stream.FrameInterval());
  picturesLeft_ = openEnded_ ? kMaxOpenEndedFrames
                             : static_cast<int32_t>(std::min(1e7, std::ceil(seconds * rate)));
  return true;
}

int32_t PlayedFrames::FramesPerSecondTimes256() const {
  return static_cast<int32_t>(static_cast<uint32_t>(view_.stream.FrameRate()) >> 8);
}
int32_t PlayedFrames::Width() const { return window_->Pixels().width; }
int32_t PlayedFrames::Height() const { return window_->Pixels().height; }

// One pass of a looping movie is over when playback wraps from its end back to the start.
bool PlayedFrames::PassComplete() {
  if (view_.stream.EndReached()) sawEnd_ = true;
  bool wrapped = sawEnd_ && view_.CurrentFrame() < previousFrame_;
  previousFrame_ = view_.CurrentFrame();
  return wrapped;
}

const glim::RenderSurface* PlayedFrames::Next() {
  if (picturesLeft_ <= 0) return nullptr;
  if (started_) {
    if (openEnded_ && view_.stopped) return nullptr;  // the movie stopped itself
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
