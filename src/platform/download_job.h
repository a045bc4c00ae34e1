// DownloadJob: one running download as its service keeps it, with the delivery rules that every
// kind of binding shares (download.h): progress when bytes arrive, a data notification while
// bytes wait and once more at the end, one stop report, and silence after an abort.
//
// Usage (by a service): make the job with std::make_shared, hand the caller a JobBinding over it,
// and in every Pump let the job's source advance and call DeliverRound once; forget the job once
// it is no longer Running. The sink reads through the job itself (it is the DownloadStream).
// A kind of download implements the source: Pull, HasUnread, Ended and Failed.
//
// Threads: the player's thread only, like the services.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/download.h"

namespace glim {

class DownloadJob : public DownloadStream {
 public:
  PullResult Read(uint8_t* buffer, uint32_t capacity, uint32_t* count) final;

  // True until the stop report has been sent or the job was cancelled.
  bool Running() const { return sink_ != nullptr; }
  // No callback reaches the sink from now on. Kinds that hold a transfer release it too.
  virtual void Cancel() { sink_ = nullptr; }

 protected:
  explicit DownloadJob(DownloadSink* sink) : sink_(sink) {}

  // One round of callbacks, now that `received` bytes of `total` (0: unknown) have arrived.
  // Each callback may cancel the job (or begin others); the round stops as soon as it is.
  void DeliverRound(uint64_t received, uint64_t total);

  // Reads what has arrived, as DownloadStream::Read describes.
  virtual PullResult Pull(uint8_t* buffer, uint32_t capacity, uint32_t* count) = 0;
  // Bytes have arrived that the sink has not read yet.
  virtual bool HasUnread() const = 0;
  // Nothing more will arrive: the source is complete or has failed.
  virtual bool Ended() const = 0;
  // The source has failed; `message` says how.
  virtual bool Failed(std::string* message) const = 0;

 private:
  DownloadSink* sink_;
  uint64_t reported_ = 0;  // bytes announced to the sink by OnProgress
  bool notified_ = false;  // a data notification has been sent
  bool endSeen_ = false;   // a Read has answered kEnd or kFailed
};

// The binding handed to the caller of Begin: aborting or dropping it cancels the job. The job
// stays alive as long as either the binding or the service holds it.
class JobBinding : public DownloadBinding {
 public:
  explicit JobBinding(std::shared_ptr<DownloadJob> job) : job_(std::move(job)) {}
  ~JobBinding() override { job_->Cancel(); }
  JobBinding(const JobBinding&) = delete;
  JobBinding& operator=(const JobBinding&) = delete;
  void Abort() override { job_->Cancel(); }

 private:
  std::shared_ptr<DownloadJob> job_;
};

// A job whose bytes arrive into a buffer of its own (network transfers): the source half of
// DownloadJob for every such kind. The kind appends what arrives and ends the job once, well or
// with a message; bytes the sink has read are dropped before the buffer grows.
class BufferedDownloadJob : public DownloadJob {
 protected:
  using DownloadJob::DownloadJob;

  void Arrive(const uint8_t* data, size_t count);
  void EndWell() { done_ = true; }
  void EndFailed(std::string message);

  // kData while bytes remain, then kPending, kEnd or kFailed (kData for a last piece read before
  // a failure, so that its bytes count).
  PullResult Pull(uint8_t* buffer, uint32_t capacity, uint32_t* count) override;
  bool HasUnread() const override { return readPos_ < bytes_.size(); }
  bool Ended() const override { return done_; }
  bool Failed(std::string* message) const override;

 private:
  std::vector<uint8_t> bytes_;
  size_t readPos_ = 0;  // bytes of bytes_ the sink has read
  bool done_ = false;
  bool failed_ = false;
  std::string message_;
};

// Byte counts as the 32-bit progress figures of OnProgress: both shifted right together until
// the larger one fits, so their ratio stays true for downloads above 4 GiB.
void ProgressFigures(uint64_t received, uint64_t total, uint32_t* progress, uint32_t* progressMax);

}  // namespace glim
