// Our renderer against cairo's image backend, drawing the same scenes (scenes.h; cairo_scene.h
// says how cairo draws them) at 550 x 400 and 1920 x 1080, the whole frame each time:
//   ours/<scene>/<size>/high    against  cairo/<scene>/<size>/aa     (CAIRO_ANTIALIAS_DEFAULT)
//   ours/<scene>/<size>/low     against  cairo/<scene>/<size>/none   (CAIRO_ANTIALIAS_NONE)
//   memset/<size>               the solid scene's frame buffer cleared with memset: the floor of
//                               any frame
//   fill32/<size>               the same buffer filled word by word with the solid scene's
//                               colour (plain vector stores; glibc's memset switches to
//                               non-temporal stores for large buffers, which can be slower when
//                               the frame would fit the cache)
// Every case runs 5 repetitions unless --benchmark_repetitions says otherwise; after the run a
// table per scene gives the median times, ours / cairo, and for the solid fill ours / memset and
// ours / fill32.
//
// --threads=N renders ours with N render threads (default 1; 0: one per core).
// --movies=DIR writes every scene as a one-frame movie, DIR/<scene>-<size>.glm, for measuring the
// same frames through the player (glimplay bench --full).
// --png=DIR draws every case once with both renderers into DIR/<renderer>-<scene>-<size>-
// <quality>.png instead of measuring, and prints how far the two pictures are apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cairo_scene.h"
#include "frame_counters.h"
#include "render/worker_pool.h"
#include "scenes.h"

namespace glim::bench {
namespace {

struct Size {
  int32_t width, height;
  std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
  int32_t Stride() const { return cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width); }
};
constexpr Size kSizes[] = {{550, 400}, {1920, 1080}};

std::string CaseName(const char* who, SceneKind kind, Size size, bool aa) {
  bool ours = who[0] == 'o';
  return std::string(who) + "/" + SceneName(kind) + "/" + size.Name() + "/" +
         (ours ? (aa ? "high" : "low") : (aa ? "aa" : "none"));
}

void Ours(benchmark::State& state, SceneKind kind, Size size, bool aa) {
  MeasureFullRedraw(state, kind, size.width, size.height, aa);
}

void Cairo(benchmark::State& state, SceneKind kind, Size size, bool aa) {
  std::vector<uint8_t> pixels(static_cast<size_t>(size.Stride()) * size.height);
  CairoScene scene(BuildScene(kind, size.width, size.height), aa, pixels.data(), size.Stride());
  if (scene.OpenFillEdges() != 0) {
    state.SkipWithError("fill edges that do not close");
    return;
  }
  for (auto _ : state) {
    scene.Draw();
    benchmark::ClobberMemory();
  }
  SetFrameCounters(state, int64_t{size.width} * size.height);
}

// The floors clear the frame buffer of the solid scene's renderer, made as the solid case makes
// it: the same size and row layout, allocated the same way. (A buffer of the same size from
// elsewhere can sit on memory that is up to 60% faster or slower to write, which the ratio would
// take for the renderer's cost.)
template <typename Clear>
void MeasureFloor(benchmark::State& state, Size size, Clear clear) {
  SceneRenderer renderer;
  if (!renderer.Open(WriteSceneMovie(BuildScene(SceneKind::Solid, size.width, size.height)),
                     size.width, size.height, false)) {
    state.SkipWithError("the scene did not load");
    return;
  }
  const RenderSurface& surface = renderer.Surface();
  for (auto _ : state) {
    clear(surface.pixels, static_cast<size_t>(surface.rowBytes) * surface.height);
    benchmark::ClobberMemory();
  }
  SetFrameCounters(state, int64_t{size.width} * size.height);
}

void Memset(benchmark::State& state, Size size) {
  MeasureFloor(state, size, [](uint8_t* pixels, size_t bytes) { std::memset(pixels, 0xFF, bytes); });
}

void Fill32(benchmark::State& state, Size size) {
  MeasureFloor(state, size, [](uint8_t* pixels, size_t bytes) {
    // Distinct bytes: not turned into a memset.
    std::fill_n(reinterpret_cast<uint32_t*>(pixels), bytes / 4, 0x003C78C8u);
  });
}

// The console output, and the median time of every case for the tables.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = run.GetAdjustedCPUTime();
      } else {
        singles_[name].push_back(run.GetAdjustedCPUTime());
      }
    }
  }

  // Microseconds; NAN when the case did not run.
  double Median(const std::string& name) const {
    if (auto m = medians_.find(name); m != medians_.end()) return m->second;
    auto s = singles_.find(name);
    if (s == singles_.end() || s->second.empty()) return NAN;
    std::vector<double> v = s->second;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }

  void PrintTables() const {
    std::printf("\nMedian CPU time per frame in microseconds; ratios below 1 favour ours.\n");
    for (SceneKind kind : kAllScenes) {
      bool solid = kind == SceneKind::Solid;
      std::printf("\n%s\n  %-10s %-12s %12s %12s %11s%s\n", SceneName(kind), "size", "quality",
                  "ours", "cairo", "ours/cairo", solid ? "  ours/memset  ours/fill32" : "");
      for (Size size : kSizes) {
        for (bool aa : {false, true}) {
          double ours = Median(CaseName("ours", kind, size, aa));
          double cairo = Median(CaseName("cairo", kind, size, aa));
          std::printf("  %-10s %-12s %12.1f %12.1f %11.2f", size.Name().c_str(),
                      aa ? "high / aa" : "low / none", ours, cairo, ours / cairo);
          if (solid)
            std::printf("  %11.2f  %11.2f", ours / Median("memset/" + size.Name()),
                        ours / Median("fill32/" + size.Name()));
          std::printf("\n");
        }
      }
    }
    std::printf("\n");
    for (Size size : kSizes)
      std::printf("memset %s: %.1f us, fill32: %.1f us\n", size.Name().c_str(),
                  Median("memset/" + size.Name()), Median("fill32/" + size.Name()));
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::vector<double>> singles_;
};

void RegisterAll() {
  for (SceneKind kind : kAllScenes) {
    for (Size size : kSizes) {
      for (bool aa : {false, true}) {
        benchmark::RegisterBenchmark(CaseName("ours", kind, size, aa).c_str(), Ours, kind, size, aa)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(CaseName("cairo", kind, size, aa).c_str(), Cairo, kind, size, aa)
            ->Unit(benchmark::kMicrosecond);
      }
      if (kind != SceneKind::Solid) continue;
      // The floors right after the solid fill they are compared with.
      benchmark::RegisterBenchmark(("memset/" + size.Name()).c_str(), Memset, size)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("fill32/" + size.Name()).c_str(), Fill32, size)
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

// Mean absolute difference per channel (0..255) of two 0x00RRGGBB buffers, and the share of
// pixels where some channel differs by more than 48.
void Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, double* mean,
             double* far) {
  uint64_t total = 0, farPixels = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    int worst = 0;
    for (size_t c = 0; c < 3; ++c) {
      int d = std::abs(int{a[i + c]} - int{b[i + c]});
      total += static_cast<uint64_t>(d);
      worst = std::max(worst, d);
    }
    farPixels += worst > 48;
  }
  *mean = static_cast<double>(total) / (3.0 * static_cast<double>(a.size() / 4));
  *far = static_cast<double>(farPixels) / static_cast<double>(a.size() / 4);
}

bool WritePng(std::vector<uint8_t>& pixels, Size size, const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_RGB24,
                                                           size.width, size.height, size.Stride());
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  if (!ok) std::fprintf(stderr, "%s: cannot write\n", path.c_str());
  return ok;
}

int WritePictures(const std::string& dir) {
  std::printf("%-34s %10s %12s\n", "case", "mean diff", "pixels > 48");
  for (SceneKind kind : kAllScenes) {
    for (Size size : kSizes) {
      for (bool aa : {false, true}) {
        Scene scene = BuildScene(kind, size.width, size.height);
        SceneRenderer renderer;
        if (!renderer.Open(WriteSceneMovie(scene), size.width, size.height, aa)) return 1;
        const RenderSurface& s = renderer.Surface();
        std::vector<uint8_t> ours(s.pixels, s.pixels + static_cast<size_t>(s.rowBytes) * s.height);
        std::vector<uint8_t> theirs(static_cast<size_t>(size.Stride()) * size.height);
        CairoScene cairo(scene, aa, theirs.data(), size.Stride());
        cairo.Draw();
        std::string suffix = std::string(SceneName(kind)) + "-" + size.Name() + (aa ? "-high" : "-low");
        if (!WritePng(ours, size, dir + "/ours-" + suffix + ".png") ||
            !WritePng(theirs, size, dir + "/cairo-" + suffix + ".png"))
          return 1;
        double mean, far;
        Compare(ours, theirs, &mean, &far);
        std::printf("%-34s %10.2f %11.2f%%%s\n", suffix.c_str(), mean, 100 * far,
                    cairo.OpenFillEdges() ? "  (open fill edges!)" : "");
      }
    }
  }
  return 0;
}

// Every scene at every size as a one-frame movie, DIR/<scene>-<size>.glm, so that the same
// frames can be measured through the player (`glimplay bench --full`).
int WriteMovies(const std::string& dir) {
  for (SceneKind kind : kAllScenes) {
    for (Size size : kSizes) {
      std::vector<uint8_t> movie = WriteSceneMovie(BuildScene(kind, size.width, size.height));
      std::string path = dir + "/" + SceneName(kind) + "-" + size.Name() + ".glm";
      std::FILE* file = std::fopen(path.c_str(), "wb");
      bool ok = file != nullptr && std::fwrite(movie.data(), 1, movie.size(), file) == movie.size();
      if (file != nullptr) ok = std::fclose(file) == 0 && ok;
      if (!ok) {
        std::fprintf(stderr, "%s: cannot write\n", path.c_str());
        return 1;
      }
      std::printf("%s\n", path.c_str());
    }
  }
  return 0;
}

// Keeps the processor busy for a moment before the first case: otherwise the cases that run
// first (the solid fill, against its floor) pay for the clock ramping up, and their medians come
// out up to 60% above what the same cases measure later in the run.
void WarmUp() {
  std::vector<uint8_t> buffer(size_t{8} << 20);
  const auto start = std::chrono::steady_clock::now();
  uint8_t value = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300)) {
    std::memset(buffer.data(), ++value, buffer.size());
    benchmark::DoNotOptimize(buffer.data());
  }
}

}  // namespace
}  // namespace glim::bench

int main(int argc, char** argv) {
  // Defaults first, so that the same flags given on the command line win.
  std::vector<char*> args = {argv[0]};
  char repetitions[] = "--benchmark_repetitions=5";
  char aggregates[] = "--benchmark_display_aggregates_only=true";
  args.push_back(repetitions);
  args.push_back(aggregates);
  std::string pngDir, movieDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--png=", 6) == 0)
      pngDir = argv[i] + 6;
    else if (std::strncmp(argv[i], "--movies=", 9) == 0)
      movieDir = argv[i] + 9;
    else if (std::strncmp(argv[i], "--threads=", 10) == 0)
      glim::SetRenderThreadCount(std::atoi(argv[i] + 10));
    else
      args.push_back(argv[i]);
  }
  if (!pngDir.empty()) return glim::bench::WritePictures(pngDir);
  if (!movieDir.empty()) return glim::bench::WriteMovies(movieDir);

  int count = static_cast<int>(args.size());
  glim::bench::RegisterAll();
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  glim::bench::TableReporter reporter;
  glim::bench::WarmUp();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTables();
  benchmark::Shutdown();
  return 0;
}
