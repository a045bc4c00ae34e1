// Counters of the rendering benchmarks: nanoseconds per frame and per pixel.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace glim::bench {

// An inverted iteration-invariant rate reports time / (iterations * value) in seconds; a value
// of 1e-9 per frame (or per pixel of the frame) turns that into nanoseconds.
inline void SetFrameCounters(benchmark::State& state, int64_t pixels) {
  using benchmark::Counter;
  const Counter::Flags kPerUnit = Counter::kIsIterationInvariantRate | Counter::kInvert;
  state.counters["ns/frame"] = Counter(1e-9, kPerUnit);
  state.counters["ns/px"] = Counter(1e-9 * static_cast<double>(pixels), kPerUnit);
}

}  // namespace glim::bench
