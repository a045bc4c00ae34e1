#include "bench_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "frame_renderer.h"
#include "movie_file.h"
#include "platform/headless/headless_window.h"
#include "view/player_view.h"

namespace glimplay {
namespace {


struct FrameTimes {
  double framesPerSecond = 0;
  int64_t medianUs = 0, p95Us = 0, maxUs = 0;
};

FrameTimes Summarize(std::vector<int64_t> ns) {
  FrameTimes t;
  if (ns.empty()) return t;
  int64_t total = 0;
  for (int64_t v : ns) total += v;
  std::sort(ns.begin(), ns.end());
  t.framesPerSecond = total > 0 ? static_cast<double>(ns.size()) * 1e9 / static_cast<double>(total) : 0;
  t.medianUs = ns[ns.size() / 2] / 1000;
  t.p95Us = ns[std::min(ns.size() - 1, ns.size() * 95 / 100)] / 1000;
  t.maxUs = ns.back() / 1000;
  return t;
}

// Quiet host: a benchmark opens no locations.
struct SilentHost : glim::PlayerHost {
  int32_t GetURL(const std::string&, const std::string&) override { return 0; }
};

}  // namespace

int RunBench(const BenchArguments& arguments) {
  if (arguments.quality != "low" && arguments.quality != "high" && arguments.quality != "best") {
    std::cerr << "glimplay: --quality must be low, high or best\n";
    return 2;
  }
  MovieFile file;
  std::string error;
  glim::MovieStream probe;
  if (!ReadMovieFile(arguments.movie, &file, &error) || !OpenMovie(file, &probe, &error)) {
    std::cerr << "glimplay: " << error << "\n";
    return 1;
  }
  int32_t width = 0, height = 0;  // the movie's frame size, in pixels
  ChooseSurfaceSize(probe.FrameRect(), 0, 0, &width, &height, &error);
  if (arguments.width > 0) width = arguments.width;
  if (arguments.height > 0) height = arguments.height;
  int32_t frames = arguments.frames > 0 ? arguments.frames : std::max<int32_t>(1, probe.FrameCount());

  // Set-up, outside the timed part: the movie read, the first frame shown.
  glim::HeadlessClock clock;
  SilentHost host;
  glim::PlayerView view(&clock, &host);
  glim::HeadlessWindow window(&clock, width, height);
  window.SetHandler(&view);
  view.AttachWindow(&window);
  view.SetPlayOnLoad(false);
  view.SetQuality(arguments.quality != "low", false);
  view.SetBestQuality(arguments.quality == "best");
  view.stream.Append(file.bytes.data(), static_cast<int32_t>(file.bytes.size()));
  view.CheckFirstFrame();
  if (view.CurrentFrame() < 0) {
    view.AttachWindow(nullptr);
    std::cerr << "glimplay: " << arguments.movie << ": the movie has no complete frame, so there is nothing to play\n";
    return 1;
  }
  window.PumpPaint();
  view.SetLoop(true);
  view.StartPlay();  // the window's timer never fires here: the ticks below drive the frames

  std::vector<int64_t> times;
  times.reserve(static_cast<size_t>(frames));
  for (int32_t k = 0; k < frames; ++k) {
    if (arguments.full) view.display.InvalidateAll();
    clock.Advance(static_cast<uint32_t>(std::max(1, view.stream.FrameInterval())));
    auto start = std::chrono::steady_clock::now();
    view.Tick(false);
    auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
    if (view.Stopped()) view.StartPlay();  // a movie that stops itself keeps being measured on its frame
  }
  view.AttachWindow(nullptr);

  FrameTimes t = Summarize(times);
  if (arguments.json) {
    nlohmann::ordered_json out{{"movie", arguments.movie}, {"width", width}, {"height", height},
                               {"quality", arguments.quality}, {"full", arguments.full},
                               {"frames", frames}, {"framesPerSecond", t.framesPerSecond},
                               {"medianUs", t.medianUs}, {"p95Us", t.p95Us}, {"maxUs", t.maxUs}};
    std::cout << out.dump() << "\n";
  } else {
    std::printf("%s: %d x %d, %s quality%s, %d frames\n", arguments.movie.c_str(), width, height,
                arguments.quality.c_str(), arguments.full ? ", full redraws" : "", frames);
    std::printf("%.1f frames per second; per frame: median %lld us, 95th percentile %lld us, "
                "maximum %lld us\n", t.framesPerSecond, static_cast<long long>(t.medianUs),
                static_cast<long long>(t.p95Us), static_cast<long long>(t.maxUs));
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}

}  // namespace glimplay
