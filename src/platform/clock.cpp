/*
 * Provides the machine's monotonic clock and a process-wide override that CurrentClock prefers
 * when one is installed.
 */
#include "platform/clock.h"

#include <time.h>

namespace glim {

uint32_t SystemClock::Milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The sum is taken in 64 bits and then cut to 32, so it wraps.
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

namespace {
SystemClock gSystemClock;
Clock* gCurrentClock = nullptr;
}  // namespace

Clock& CurrentClock() { return gCurrentClock ? *gCurrentClock : gSystemClock; }
void SetCurrentClock(Clock* clock) { gCurrentClock = clock; }

}  // namespace glim
