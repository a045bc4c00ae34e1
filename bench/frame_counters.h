// Counters of the rendering benchmarks: the time of one frame and of one pixel of the frame.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace glim::bench {

// An inverted iteration-invariant rate reports time / (iterations * value) in seconds, which the
// console prints with its unit (per_frame=21.8us, per_pixel=99.1ps).
inline void SetFrameCounters(benchmark::State& state, int64_t pixels) {
  using benchmark::Counter;
  const Counter::Flags kPerUnit = Counter::kIsIterationInvariantRate | Counter::kInvert;
  state.counters["per_frame"] = Counter(1, kPerUnit);
  state.counters["per_pixel"] = Counter(static_cast<double>(pixels), kPerUnit);
}

}  // namespace glim::bench
