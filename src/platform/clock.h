// Clock: the player's time source, and the system timer resolution it asks for.
//
// Times are milliseconds masked to 31 bits and compared as signed 32-bit values (Now31), so
// that a difference of two readings is meaningful across the mask; the clock wraps after about
// 24.8 days, which playback does not handle.
//
// Threads: read on the player's thread only.
#pragma once

#include <cstdint>

namespace glim {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since some start, any width; callers use Now31.
  virtual uint32_t Milliseconds() = 0;
  // The finest timer period the system offers, in milliseconds.
  virtual uint32_t MinimumTimerPeriod() { return 1; }
  // Raise / release the system timer resolution; calls pair up.
  virtual void BeginTimerPeriod(uint32_t periodMs) { (void)periodMs; }
  virtual void EndTimerPeriod(uint32_t periodMs) { (void)periodMs; }

  int32_t Now31() { return static_cast<int32_t>(Milliseconds() & 0x7FFFFFFF); }
};

// Wrapping 31-bit-clock arithmetic: the sum of a time and an interval as a signed value.
constexpr int32_t ClockAdd(int32_t time, int32_t interval) {
  return static_cast<int32_t>(static_cast<uint32_t>(time) + static_cast<uint32_t>(interval));
}
constexpr int32_t ClockDiff(int32_t later, int32_t earlier) {
  return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

// The machine's monotonic clock.
class SystemClock : public Clock {
 public:
  uint32_t Milliseconds() override;
};

// The clock players read unless given another: the installed one, or the machine's. Hosts that
// simulate time (the headless ones) install theirs before creating players.
Clock& CurrentClock();
void SetCurrentClock(Clock* clock);  // not owned; nullptr: the machine's clock again

}  // namespace glim
