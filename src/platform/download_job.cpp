/*
 * Runs the callback rounds that every download job shares, and the buffer that network kinds fill.
 * DeliverRound sends progress, a data notification and the stop report in that order, and stops as
 * soon as a callback cancels the job.
 */
#include "platform/download_job.h"

#include <algorithm>
#include <cstring>

namespace glim {

PullResult DownloadJob::Read(uint8_t* buffer, uint32_t capacity, uint32_t* count) {
  *count = 0;
  PullResult result = Pull(buffer, capacity, count);
  // Once the sink has read the end, DeliverRound stops offering the final notification.
  if (result == PullResult::kEnd || result == PullResult::kFailed) endSeen_ = true;
  return result;
}

void DownloadJob::DeliverRound(uint64_t received, uint64_t total) {
  if (!sink_) return;
  if (received > reported_) {
    reported_ = received;
    uint32_t progress = 0;
    uint32_t progressMax = 0;
    ProgressFigures(received, total, &progress, &progressMax);
    sink_->OnProgress(progress, progressMax);
    if (!sink_) return;
  }
  std::string message;
  // The last notification lets the sink read the end; a failure without unread bytes has
  // nothing to show and goes straight to the stop report.
  bool endUnread = Ended() && !endSeen_ && !Failed(&message);
  if (HasUnread() || endUnread) {
    bool first = !notified_;
    notified_ = true;
    sink_->OnDataAvailable(*this, first);
    if (!sink_) return;
  }
  if (!Ended()) return;
  bool ok = !Failed(&message);
  // The sink is cleared before OnStop, so the job is no longer Running and nothing follows, even
  // if OnStop begins or aborts bindings.
  DownloadSink* sink = sink_;
  sink_ = nullptr;
  sink->OnStop(ok, ok ? std::string() : message);
}

void BufferedDownloadJob::Arrive(const uint8_t* data, size_t count) {
  // Read bytes are dropped only when they make up at least half the buffer: with 100 held and 60
  // read, the other 40 move to the front.
  if (readPos_ > 0 && readPos_ >= bytes_.size() / 2) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(readPos_));
    readPos_ = 0;
  }
  bytes_.insert(bytes_.end(), data, data + count);
}

void BufferedDownloadJob::EndFailed(std::string message) {
  done_ = true;
  failed_ = true;
  message_ = std::move(message);
}

PullResult BufferedDownloadJob::Pull(uint8_t* buffer, uint32_t capacity, uint32_t* count) {
  size_t n = std::min<size_t>(capacity, bytes_.size() - readPos_);
  if (n > 0) std::memcpy(buffer, bytes_.data() + readPos_, n);
  readPos_ += n;
  *count = static_cast<uint32_t>(n);
  if (readPos_ < bytes_.size()) return PullResult::kData;
  bytes_.clear();
  readPos_ = 0;
  if (!done_) return PullResult::kPending;
  // A last piece read before a failure is returned as kData. The next Read, with nothing left,
  // answers kFailed.
  if (failed_) return n > 0 ? PullResult::kData : PullResult::kFailed;
  return PullResult::kEnd;
}

bool BufferedDownloadJob::Failed(std::string* message) const {
  if (failed_) *message = message_;
  return failed_;
}

// Example: 6 GiB of 8 GiB shifts by 2, which gives 0x60000000 of 0x80000000, still three quarters.
void ProgressFigures(uint64_t received, uint64_t total, uint32_t* progress, uint32_t* progressMax) {
  uint64_t larger = std::max(received, total);
  int shift = 0;
  while ((larger >> shift) > UINT32_MAX) ++shift;
  *progress = static_cast<uint32_t>(received >> shift);
  *progressMax = static_cast<uint32_t>(total >> shift);
}

}  // namespace glim
