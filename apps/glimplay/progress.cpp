/*
 * Shows progress on standard error in two ways. ProgressBar is drawn only when its owner calls
 * Update, and it skips draws that come too soon. ProgressTicker starts its own thread, which
 * redraws an elapsed-seconds line about every quarter second until the destructor sets done_ under
 * the mutex, wakes the thread and joins it. Neither prints anything during the first second of
 * work.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace glimplay {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kQuietTime = std::chrono::seconds(1);   // work shorter than this shows nothing
constexpr auto kRedrawTime = std::chrono::milliseconds(100);
constexpr int kBarWidth = 40;

// Overwrites the current line with spaces and returns to its start.
void ClearLine(size_t length) { std::fprintf(stderr, "\r%*s\r", static_cast<int>(length), ""); }

}  // namespace

bool ProgressWanted(bool quiet) { return !quiet && ::isatty(STDERR_FILENO); }

ProgressBar::ProgressBar(bool wanted, int32_t total)
    : wanted_(wanted), total_(total), start_(Clock::now()) {}

void ProgressBar::Draw(int32_t done) {
  // A total of zero or less draws the bar full. The 64-bit product keeps done times 40 from
  // overflowing: 3 done of 12 fills 3*40/12 = 10 cells.
  int filled = total_ > 0 ? static_cast<int>(int64_t{done} * kBarWidth / total_) : kBarWidth;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(kBarWidth, ' ');
  std::fprintf(stderr, "\r[%s] %d/%d frames", bar.c_str(), done, total_);
  std::fflush(stderr);
  shown_ = true;
  lastDraw_ = Clock::now();
}

void ProgressBar::Update(int32_t done) {
  if (!wanted_) return;
  Clock::time_point now = Clock::now();
  // The first draw waits kQuietTime after construction; later draws come at most once per
  // kRedrawTime, so the Update calls in between draw nothing.
  if (now - start_ < kQuietTime || (shown_ && now - lastDraw_ < kRedrawTime)) return;
  Draw(done);
}

void ProgressBar::Interrupt() {
  if (shown_) std::fputc('\n', stderr);
  shown_ = false;
}

void ProgressBar::Finish() {
  // The last Update may have been skipped by the redraw limit, so the bar is drawn once more at
  // total_.
  if (shown_) Draw(total_);
  Interrupt();
}

ProgressTicker::ProgressTicker(bool wanted, std::string what) : what_(std::move(what)) {
  if (wanted) thread_ = std::thread(&ProgressTicker::Run, this);
}

ProgressTicker::~ProgressTicker() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void ProgressTicker::Run() {
  Clock::time_point start = Clock::now();
  size_t shown = 0;  // length of the line on screen
  std::unique_lock<std::mutex> lock(mutex_);
  // With the predicate, wait_for returns true only once done_ is set, which ends the loop; a
  // timeout returns false and leads to a redraw.
  while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return done_; })) {
    auto elapsed = Clock::now() - start;
    if (elapsed < kQuietTime) continue;
    long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    std::string line = "glimplay: " + what_ + " ... " + std::to_string(seconds) + " s";
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    shown = line.size();
  }
  // Erases only as many characters as the last line printed, and only if a line was shown.
  if (shown) ClearLine(shown);
}

}  // namespace glimplay
