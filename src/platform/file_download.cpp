/*
 * Serves local files as downloads whose bytes are released on the player's clock. Begin resolves a
 * location, and BeginPath creates a Job that opens and checks the file at once but only reports an
 * error at the next Pump. Each Pump advances every running job's elapsed time, widens its window
 * of available bytes and runs one round of callbacks. The sink then reads through Pull straight
 * from the descriptor, never past that window. Jobs are shared between the service's list and
 * their bindings, and leave the list once they stop running.
 */
#include "platform/file_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/download_job.h"
#include "platform/location.h"

namespace glim {
namespace {

std::string SystemError(int error) { return std::generic_category().message(error); }

// The signed distance from `from` to `to` on the 31-bit millisecond clock.
int32_t ClockDelta(uint32_t to, uint32_t from) {
  // The difference is taken modulo 2^32, then its top bit is dropped and bit 30 is sign-extended,
  // so wraps at 2^31 count as small forward steps. Example: from 2^31-2 to 5 gives 7, and from 20
  // to 10 gives -10.
  return static_cast<int32_t>((to - from) << 1) >> 1;
}

}  // namespace

// The download of one file. State flows from Open into size_, from Deliver into available_ and
// from Pull into position_; once failed_ is set it stays set.
class FileDownloadService::Job : public DownloadJob {
 public:
  Job(DownloadSink* sink, const std::string& path, FileDownloadOptions options)
      : DownloadJob(sink), path_(path), options_(options) {
    // Failures here are only recorded, so Begin still returns a binding and the failure is
    // reported through Failed and Ended once callbacks run.
    Open();
  }
  ~Job() override {
    if (fd_ >= 0) close(fd_);
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Makes the pieces whose time has come available, then runs a round of callbacks.
  void Deliver(uint32_t clockNowMs) {
    // After a failure the window is frozen, so the last round reports the progress reached before
    // the error.
    if (!failed_) AdvanceClock(clockNowMs);
    DeliverRound(available_, size_);
  }

 private:
  void Open() {
    // c_str() would stop at the zero byte and open a different, shorter path.
    if (path_.find('\0') != std::string::npos) return Fail("a path with a zero byte");
    // Non-blocking, so that opening a FIFO without a writer cannot hang the player.
    fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return Fail("cannot open " + path_ + ": " + SystemError(errno));
    struct stat status {};
    if (fstat(fd_, &status) != 0) return Fail("cannot read " + path_ + ": " + SystemError(errno));
    // Directories, FIFOs and devices are refused, so later reads only ever meet a fixed-size file.
    if (!S_ISREG(status.st_mode)) return Fail(path_ + " is not a regular file");
    // The size is fixed here, and reads never go past it even when the file grows.
    size_ = static_cast<uint64_t>(status.st_size);
  }

  void Fail(std::string message) {
    failed_ = true;
    message_ = std::move(message);
  }

  // The first call only sets the reference point, so the first piece is released at the first Pump
  // whatever clock value it brings. Backward or zero steps leave lastClock_ as it was, so a clock
  // that jumps back does not repeat time.
  void AdvanceClock(uint32_t now) {
    if (!started_) {
      started_ = true;
      lastClock_ = now;
    } else if (int32_t delta = ClockDelta(now, lastClock_); delta > 0) {
      elapsedMs_ += static_cast<uint64_t>(delta);
      lastClock_ = now;
    }
    available_ = AvailableAfter(elapsedMs_);
  }

  // Example: size 1000, piece 300, interval 100. After 0 ms that is 1 piece and 300 bytes, after
  // 250 ms 3 pieces and 900 bytes, and after 300 ms 4 pieces, more than 1000/300, so all 1000
  // bytes. Comparing against size/chunk first keeps pieces*chunk from overflowing, and an empty
  // file gets size 0 at once.
  uint64_t AvailableAfter(uint64_t elapsedMs) const {
    uint64_t chunk = options_.chunkBytes;
    if (chunk == 0 || options_.intervalMs == 0) return size_;
    uint64_t pieces = 1 + elapsedMs / options_.intervalMs;
    return pieces > size_ / chunk ? size_ : std::min(size_, pieces * chunk);
  }

  PullResult Pull(uint8_t* buffer, uint32_t capacity, uint32_t* count) override {
    // Reads stop at the window, so bytes whose time has not come are never handed out.
    uint64_t want = std::min<uint64_t>(capacity, available_ - position_);
    uint64_t got = 0;
    // Short reads are repeated until the request is met, and EINTR is retried without counting as
    // a failure.
    while (!failed_ && got < want) {
      ssize_t n = read(fd_, buffer + got, want - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        Fail("cannot read " + path_ + ": " + SystemError(errno));
      } else if (n == 0) {
        // End of file before the size taken at Begin means the file shrank.
        Fail(path_ + " ended after " + std::to_string(position_ + got) + " of " +
             std::to_string(size_) + " bytes");
      } else {
        got += static_cast<uint64_t>(n);
      }
    }
    position_ += got;
    *count = static_cast<uint32_t>(got);
    // Bytes read before a failure are still delivered as data; the next Pull then reads nothing
    // and reports the failure.
    if (failed_) return got > 0 ? PullResult::kData : PullResult::kFailed;
    if (position_ == size_) return PullResult::kEnd;
    // Catching up with the window while the file goes on reports kPending, not an end.
    return position_ == available_ ? PullResult::kPending : PullResult::kData;
  }

  bool HasUnread() const override { return !failed_ && position_ < available_; }
  // started_ keeps an empty file from counting as ended before its first Pump, where available_
  // and size_ would already both be 0.
  bool Ended() const override { return failed_ || (started_ && available_ == size_); }
  bool Failed(std::string* message) const override {
    if (failed_) *message = message_;
    return failed_;
  }

  std::string path_;
  FileDownloadOptions options_;
  int fd_ = -1;
  uint64_t size_ = 0;       // at Begin
  uint64_t available_ = 0;  // bytes whose time has come
  uint64_t position_ = 0;   // bytes read by the sink
  bool started_ = false;    // the first Pump has come
  // The clock value of the first Pump or of the last forward step, which the next delta is
  // measured from.
  uint32_t lastClock_ = 0;
  uint64_t elapsedMs_ = 0;  // forward clock steps since the first Pump
  bool failed_ = false;
  std::string message_;
};

FileDownloadService::FileDownloadService(FileDownloadOptions options) : options_(options) {}

// Bindings hold the same shared jobs, so jobs can outlive the service; each is cancelled first.
FileDownloadService::~FileDownloadService() {
  for (auto& job : jobs_) job->Cancel();
}

std::unique_ptr<DownloadBinding> FileDownloadService::Begin(std::string_view location,
                                                            std::string_view baseLocation,
                                                            DownloadSink* sink, std::string* error) {
  DownloadTarget target = ResolveDownloadTarget(location, baseLocation);
  // Only file targets are served; refused locations pass on the resolver's own error text.
  if (target.kind == DownloadTarget::kFile) return BeginPath(target.where, sink);
  *error = target.kind == DownloadTarget::kRefused ? target.error
                                                   : LocationForMessages(target.where) + ": not a local file";
  return nullptr;
}

std::unique_ptr<DownloadBinding> FileDownloadService::BeginPath(const std::string& path,
                                                                DownloadSink* sink) {
  auto job = std::make_shared<Job>(sink, path, options_);
  jobs_.push_back(job);
  return std::make_unique<JobBinding>(job);
}

bool FileDownloadService::Pump(uint32_t clockNowMs, int32_t /*realWaitMs*/) {
  // Callbacks may begin new bindings (served from the next Pump) or abort any binding.
  std::vector<std::shared_ptr<Job>> round = jobs_;
  for (auto& job : round) {
    if (job->Running()) job->Deliver(clockNowMs);
  }
  // Jobs are dropped only after the whole round, and a binding may still hold its job.
  std::erase_if(jobs_, [](const std::shared_ptr<Job>& job) { return !job->Running(); });
  // True while any job is still running, so the caller knows to keep pumping.
  return !jobs_.empty();
}

}  // namespace glim
