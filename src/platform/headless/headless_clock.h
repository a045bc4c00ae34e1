// HeadlessClock: a millisecond clock that moves only when told, for tests and scripted play.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace glim {

class HeadlessClock : public Clock {
 public:
  uint32_t Milliseconds() override { return now_; }
  uint32_t MinimumTimerPeriod() override { return 1; }
  void BeginTimerPeriod(uint32_t periodMs) override { (void)periodMs; ++periodsBegun_; }
  void EndTimerPeriod(uint32_t periodMs) override { (void)periodMs; --periodsBegun_; }

  void Advance(uint32_t ms) { now_ += ms; }
  void Set(uint32_t ms) { now_ = ms; }
  // Timer periods begun and not yet ended.
  int32_t OpenTimerPeriods() const { return periodsBegun_; }

 private:
  uint32_t now_ = 0;
  int32_t periodsBegun_ = 0;
};

}  // namespace glim
