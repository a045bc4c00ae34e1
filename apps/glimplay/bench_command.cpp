/*
 * Measures how fast a movie plays. It reads and opens the movie, then builds a player view
 * attached to a headless window that runs on a headless clock, and shows the first frame before
 * any timing starts. For each measured frame it advances the clock by one frame interval and times
 * a single Tick. A surface-copy callback on the window adds up the time spent copying into the
 * window's pixels during that tick. That copy time is reported as the present, and the rest of the
 * tick as the render. Summarize reduces each list of nanosecond times to a rate and percentiles,
 * and a memcpy of one full 32-bit frame is timed for scale before the report is printed as text or
 * as one JSON line.
 */
#include "bench_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "frame_renderer.h"
#include "movie_file.h"
#include "platform/headless/headless_window.h"
#include "render/worker_pool.h"
#include "view/player_view.h"

namespace glimplay {
namespace {


using Clock = std::chrono::steady_clock;

int64_t Nanoseconds(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

// The median time of copying `bytes` bytes with memcpy (after a first copy that faults the
// pages in): the floor of any present of a frame that size.
int64_t MemcpyNanoseconds(size_t bytes) {
  std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
  std::vector<int64_t> ns;
  // Twenty-one copies are timed. The first one faults the pages in, so it is left out of the sort
  // and the median. With 21 samples the result index is 1 + 20/2 = 11, the upper middle of the 20
  // sorted values.
  for (int k = 0; k < 21; ++k) {
    auto start = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    ns.push_back(Nanoseconds(Clock::now() - start));
    from[k % bytes] = to[(k * 7919) % bytes];  // keeps the copies from being left out
  }
  std::sort(ns.begin() + 1, ns.end());
  return ns[1 + (ns.size() - 1) / 2];
}

struct FrameTimes {
  double framesPerSecond = 0;
  int64_t medianUs = 0, p95Us = 0, maxUs = 0;
};

// Takes the list by value so it can sort its own copy. The rate is the count over the summed time:
// 4 frames totalling 20,000,000 ns give 4 * 1e9 / 2e7 = 200 frames per second. Empty input returns
// all zeros. The median index is size/2, which is the upper of the two middle values when the
// count is even.
FrameTimes Summarize(std::vector<int64_t> ns) {
  FrameTimes t;
  if (ns.empty()) return t;
  int64_t total = 0;
  for (int64_t v : ns) total += v;
  std::sort(ns.begin(), ns.end());
  t.framesPerSecond = total > 0 ? static_cast<double>(ns.size()) * 1e9 / static_cast<double>(total) : 0;
  t.medianUs = ns[ns.size() / 2] / 1000;
  // For 10 frames the index is min(9, 950/100 = 9) = 9, the maximum; for 100 frames it is 95.
  // Integer division truncates each result to whole microseconds.
  t.p95Us = ns[std::min(ns.size() - 1, ns.size() * 95 / 100)] / 1000;
  t.maxUs = ns.back() / 1000;
  return t;
}

// Quiet host: a benchmark opens no locations.
struct SilentHost : glim::PlayerHost {
  // Every request to open a location is answered with 0 and does nothing else.
  int32_t GetURL(const std::string&, const std::string&) override { return 0; }
};

}  // namespace

int RunBench(const BenchArguments& arguments) {
  // An unknown quality is an argument mistake and exits with 2, while a movie that cannot be read
  // or opened exits with 1.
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
  // Each dimension given on the command line overrides the movie's size on its own, so it is
  // possible to change only one of them.
  if (arguments.width > 0) width = arguments.width;
  if (arguments.height > 0) height = arguments.height;
  // With no frame count there is one tick per frame of the movie, and at least one tick even when
  // the movie reports 0 frames.
  int32_t frames = arguments.frames > 0 ? arguments.frames : std::max<int32_t>(1, probe.FrameCount());

  // Set-up, outside the timed part: the movie read, the first frame shown.
  glim::HeadlessClock clock;
  SilentHost host;
  glim::PlayerView view(&clock, &host);
  glim::HeadlessWindow window(&clock, width, height);
  window.SetHandler(&view);
  view.AttachWindow(&window);
  view.SetPlayOnLoad(false);
  // Low turns high quality off, high and best turn it on, and best also sets best quality.
  view.SetQuality(arguments.quality != "low", false);
  view.SetBestQuality(arguments.quality == "best");
  // All of the movie's bytes are appended at once, so CheckFirstFrame can find a complete first
  // frame without waiting for a download.
  view.stream.Append(file.bytes.data(), static_cast<int32_t>(file.bytes.size()));
  view.CheckFirstFrame();
  // A negative current frame means nothing could be shown. The view is detached from the window
  // before returning, just as it is after the timed loop.
  if (view.CurrentFrame() < 0) {
    view.AttachWindow(nullptr);
    std::cerr << "glimplay: " << arguments.movie << ": the movie has no complete frame, so there is nothing to play\n";
    return 1;
  }
  window.PumpPaint();
  view.SetLoop(true);
  view.StartPlay();  // the window's timer never fires here: the ticks below drive the frames

  // The present: every copy of the surface into the window's pixels during a tick.
  int64_t presentNs = 0;
  Clock::time_point copyStart;
  // The callback fires twice per copy, with done false before and true after. Each difference is
  // added to presentNs, which the loop resets before every tick, so several copies in one tick add
  // up.
  window.onSurfaceCopy = [&](const glim::SRect&, bool done) {
    if (!done) copyStart = Clock::now();
    else presentNs += Nanoseconds(Clock::now() - copyStart);
  };
  std::vector<int64_t> times, renderTimes, presentTimes;
  times.reserve(static_cast<size_t>(frames));
  for (int32_t k = 0; k < frames; ++k) {
    if (arguments.full) view.display.InvalidateAll();
    // Moves the headless clock on by one frame interval, at least 1 ms, so that every Tick sees a
    // frame's worth of time pass.
    clock.Advance(static_cast<uint32_t>(std::max(1, view.stream.FrameInterval())));
    presentNs = 0;
    auto start = Clock::now();
    view.Tick(false);
    int64_t total = Nanoseconds(Clock::now() - start);
    times.push_back(total);
    presentTimes.push_back(presentNs);
    // The render time is what remains of the tick after the copies. A tick that made no copy
    // records 0 for present.
    renderTimes.push_back(total - presentNs);
    if (view.Stopped()) view.StartPlay();  // a movie that stops itself keeps being measured on its frame
  }
  // The callback captures locals by reference, so it is cleared before they go out of scope.
  window.onSurfaceCopy = nullptr;
  view.AttachWindow(nullptr);

  FrameTimes t = Summarize(times);
  FrameTimes render = Summarize(renderTimes);
  FrameTimes present = Summarize(presentTimes);
  const int32_t threads = glim::RenderThreadCount();
  // Four bytes per pixel, so a 550 x 400 frame copies 880,000 bytes.
  const int64_t memcpyUs = MemcpyNanoseconds(size_t(width) * size_t(height) * 4) / 1000;
  if (arguments.json) {
    nlohmann::ordered_json out{{"movie", arguments.movie}, {"width", width}, {"height", height},
                               {"quality", arguments.quality}, {"full", arguments.full},
                               {"threads", threads},
                               {"frames", frames}, {"framesPerSecond", t.framesPerSecond},
                               {"medianUs", t.medianUs}, {"p95Us", t.p95Us}, {"maxUs", t.maxUs},
                               {"render", {{"medianUs", render.medianUs}, {"p95Us", render.p95Us},
                                           {"maxUs", render.maxUs}}},
                               {"present", {{"medianUs", present.medianUs}, {"p95Us", present.p95Us},
                                            {"maxUs", present.maxUs}}},
                               {"frameMemcpyUs", memcpyUs}};
    std::cout << out.dump() << "\n";
  } else {
    std::printf("%s: %d x %d, %s quality%s, %d frames, %d render thread%s\n",
                arguments.movie.c_str(), width, height, arguments.quality.c_str(),
                arguments.full ? ", full redraws" : "", frames, threads, threads == 1 ? "" : "s");
    std::printf("%.1f frames per second; per frame: median %lld us, 95th percentile %lld us, "
                "maximum %lld us\n", t.framesPerSecond, static_cast<long long>(t.medianUs),
                static_cast<long long>(t.p95Us), static_cast<long long>(t.maxUs));
    auto line = [](const char* what, const FrameTimes& f) {
      std::printf("  %-8s median %lld us, 95th percentile %lld us, maximum %lld us\n", what,
                  static_cast<long long>(f.medianUs), static_cast<long long>(f.p95Us),
                  static_cast<long long>(f.maxUs));
    };
    line("render", render);
    line("present", present);
    std::printf("  memcpy of one frame's %d x %d x 4 bytes: %lld us\n", width, height,
                static_cast<long long>(memcpyUs));
  }
  std::cout.flush();
  // Returns 1 if writing the report to standard output failed, which shows up after the flush.
  return std::cout ? 0 : 1;
}

}  // namespace glimplay
