// What a frame costs our renderer, scene by scene (see scenes.h), at 550 x 400 and 1920 x 1080,
// low quality (not anti-aliased) and high quality (anti-aliased):
//   full/<scene>/<size>/<quality>    the whole frame repainted (InvalidateAll, Render) from the
//                                    cached edges, as after a new background
//   moving/1920x1080/<quality>/...   the mixed scene with one small disc moving each frame:
//     incremental                    seek one frame forward and repaint what changed
//     full                           the same frame step with the whole frame repainted
// Counters: the time of one frame and of one pixel of the frame (per_frame, per_pixel).
#include <benchmark/benchmark.h>

#include <string>

#include "frame_counters.h"
#include "scenes.h"

namespace glim::bench {
namespace {

constexpr int32_t kMovingFrames = 600;

struct Size {
  int32_t width, height;
};
constexpr Size kSizes[] = {{550, 400}, {1920, 1080}};

void FullRedraw(benchmark::State& state, SceneKind kind, Size size, bool antiAliased) {
  MeasureFullRedraw(state, kind, size.width, size.height, antiAliased);
}

void MovingDisc(benchmark::State& state, bool antiAliased, bool repaintAll) {
  const Size size{1920, 1080};
  SceneRenderer renderer;
  if (!renderer.Open(WriteMovingMovie(BuildScene(SceneKind::Mixed, size.width, size.height),
                                      kMovingFrames),
                     size.width, size.height, antiAliased)) {
    state.SkipWithError("the movie did not load");
    return;
  }
  for (auto _ : state) {
    if (!renderer.NextFrame(repaintAll)) {
      // The loop back to frame 0 replays the movie and rebuilds every cache: not a frame step.
      state.PauseTiming();
      renderer.Rewind();
      state.ResumeTiming();
      renderer.NextFrame(repaintAll);
    }
  }
  SetFrameCounters(state, int64_t{size.width} * size.height);
}

std::string SizeName(Size size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

void RegisterAll() {
  for (SceneKind kind : kAllScenes)
    for (Size size : kSizes)
      for (bool aa : {false, true})
        benchmark::RegisterBenchmark(
            ("full/" + std::string(SceneName(kind)) + "/" + SizeName(size) + (aa ? "/high" : "/low")).c_str(),
            FullRedraw, kind, size, aa)
            ->Unit(benchmark::kMicrosecond);
  for (bool aa : {false, true})
    for (bool repaintAll : {false, true})
      benchmark::RegisterBenchmark(
          (std::string("moving/1920x1080/") + (aa ? "high" : "low") + (repaintAll ? "/full" : "/incremental")).c_str(),
          MovingDisc, aa, repaintAll)
          ->Unit(benchmark::kMicrosecond);
}

}  // namespace
}  // namespace glim::bench

int main(int argc, char** argv) {
  glim::bench::RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
