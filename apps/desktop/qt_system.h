// What the player asks of the system, answered by Qt: the screen (its depth and the timed trial
// copies that choose the window surface's pixel format) and the millisecond clock.
//
// Usage: make both once, before the first control, and install them with PlatformServices
// (platform/platform_services.h), which removes them before they go. GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QImage>

#include "platform/clock.h"
#include "surface/screen_device.h"

namespace desktop {

// Qt shows every picture through true-colour images, so the screen has no hardware palette.
// Its depth is the primary screen's, taken as 16, 24 or 32 bits: the depths whose surface formats
// a copy to the window handles directly (deeper screens count as 32, shallower ones too, since
// no palette can be realized on them through Qt).
class QtScreenDevice : public glim::ScreenDevice {
 public:
  // Trial times are in ticks of this many nanoseconds, as a performance counter counts.
  static constexpr int64_t kTickNanoseconds = 100;

  int32_t Depth() override;
  // Builds a surface from the trial bitmap, then times its copy into a 200 x 200 image of the
  // window's pixel layout: the work a frame's copy to the window does, in that format.
  int64_t TimeTrialBlit(const uint8_t* header, const uint8_t* bits) override;
  void EndTrialBlits() override { target_ = QImage(); }

 private:
  QImage target_;  // the screen-compatible test image, kept across the trials of a measurement
};

// Milliseconds of a monotonic clock since the clock was made.
class QtClock : public glim::Clock {
 public:
  QtClock() { timer_.start(); }
  uint32_t Milliseconds() override { return static_cast<uint32_t>(timer_.elapsed()); }

 private:
  QElapsedTimer timer_;
};

}  // namespace desktop
