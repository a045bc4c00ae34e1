// Counters of the rendering benchmarks (the time of one frame and of one pixel of the frame) and
// the measured loop they share: a scene repainted whole, frame after frame.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "scenes.h"

namespace glim::bench {

// An inverted iteration-invariant rate reports time / (iterations * value) in seconds, which the
// console prints with its unit (per_frame=21.8us, per_pixel=99.1ps).
inline void SetFrameCounters(benchmark::State& state, int64_t pixels) {
  using benchmark::Counter;
  const Counter::Flags kPerUnit = Counter::kIsIterationInvariantRate | Counter::kInvert;
  state.counters["per_frame"] = Counter(1, kPerUnit);
  state.counters["per_pixel"] = Counter(static_cast<double>(pixels), kPerUnit);
}

// Renders `kind` at width x height, the whole frame each iteration.
inline void MeasureFullRedraw(benchmark::State& state, SceneKind kind, int32_t width,
                              int32_t height, bool antiAliased) {
  SceneRenderer renderer;
  if (!renderer.Open(WriteSceneMovie(BuildScene(kind, width, height)), width, height,
                     antiAliased)) {
    state.SkipWithError("the scene did not load");
    return;
  }
  for (auto _ : state) renderer.RenderFull();
  SetFrameCounters(state, int64_t{width} * height);
}

}  // namespace glim::bench
