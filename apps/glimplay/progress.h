// Progress of long work on standard error. It shows only when standard error is a terminal, only
// once the work has taken more than a second (quick work prints nothing), and never with --quiet.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace glimplay {

// True when progress may be shown: standard error is a terminal and --quiet was not given.
bool ProgressWanted(bool quiet);

// A bar of frames done out of a total, redrawn as the work advances.
// Usage: ProgressBar bar(ProgressWanted(quiet), total);  per frame: bar.Update(done);
//        before any message: bar.Interrupt();  at the end: bar.Finish().
class ProgressBar {
 public:
  ProgressBar(bool wanted, int32_t total);
  void Update(int32_t done);
  // Ends the bar's line, so that a message starts on a line of its own.
  void Interrupt();
  // Draws the bar full and ends its line, when it was shown.
  void Finish();

 private:
  void Draw(int32_t done);

  bool wanted_;
  int32_t total_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

// Seconds elapsed on one line, for work that reports no progress of its own (a single render):
// a thread redraws "glimplay: WHAT ... N s" until the ticker is destroyed, then clears the line.
class ProgressTicker {
 public:
  ProgressTicker(bool wanted, std::string what);
  ~ProgressTicker();
  ProgressTicker(const ProgressTicker&) = delete;
  ProgressTicker& operator=(const ProgressTicker&) = delete;

 private:
  void Run();

  std::string what_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace glimplay
