/*
 * Runs movie downloads on the page's fetch. Begin resolves the location, stores a Job under a
 * fresh id in jobs_ and asks the page to start. The page then reports bytes through Arrived and
 * the end through Ended, which find the job by id and feed it. Jobs that stopped running are
 * pruned from jobs_ at Begin and Pump, and a Job ignores reports once it has ended or stopped
 * running.
 */
#include "fetch_download.h"

#include <emscripten.h>

#include "platform/download_job.h"
#include "platform/location.h"

EM_JS(void, glim_js_fetch_begin, (int id, const char* url), { Module.glimHost.fetchBegin(id, UTF8ToString(url)); });
EM_JS(void, glim_js_fetch_abort, (int id), { Module.glimHost.fetchAbort(id); });

namespace web {

class FetchDownloadService::Job : public glim::BufferedDownloadJob {
 public:
  Job(int32_t id, glim::DownloadSink* sink, std::string shown)
      : BufferedDownloadJob(sink), id_(id), shown_(std::move(shown)) {}

  void Cancel() override {
    // The page is told to abort only while the fetch may still be live; after its end there is
    // nothing to stop.
    if (Running() && !ended_) glim_js_fetch_abort(id_);
    ended_ = true;
    BufferedDownloadJob::Cancel();
  }

  void Take(const uint8_t* bytes, uint32_t count, double total) {
    if (!Running() || ended_) return;
    // A total is taken only when positive and within uint64_t range; otherwise the last known
    // total stays.
    if (total > 0 && total < 1.8e19) total_ = static_cast<uint64_t>(total);
    Arrive(bytes, count);
    received_ += count;
    DeliverRound(received_, total_);
  }

  void Finish(bool ok, const std::string& message) {
    if (!Running() || ended_) return;
    ended_ = true;
    // A body whose size differs from the announced total fails: 500 of 1000 bytes gives "the
    // connection ended after 500 of 1000 bytes". An unknown total of 0 skips this check.
    if (ok && total_ > 0 && received_ != total_) {
      EndFailed(shown_ + ": the connection ended after " + std::to_string(received_) + " of " +
                std::to_string(total_) + " bytes");
    } else if (ok) {
      EndWell();
    } else {
      EndFailed(shown_ + ": " + message);
    }
    // Delivered after the end as well, so the sink sees the final progress and result.
    DeliverRound(received_, total_);
  }

 private:
  int32_t id_;
  std::string shown_;  // the location as messages show it
  uint64_t received_ = 0;
  uint64_t total_ = 0;
  bool ended_ = false;  // the page has reported the end, or the fetch was aborted
};

FetchDownloadService::~FetchDownloadService() {
  for (auto& [id, job] : jobs_) job->Cancel();
}

std::unique_ptr<glim::DownloadBinding> FetchDownloadService::Begin(std::string_view location,
                                                                   std::string_view baseLocation,
                                                                   glim::DownloadSink* sink,
                                                                   std::string* error) {
  // Jobs no longer running are dropped before a new one joins.
  std::erase_if(jobs_, [](const auto& entry) { return !entry.second->Running(); });
  glim::DownloadTarget target = glim::ResolveDownloadTarget(location, baseLocation);
  if (target.kind != glim::DownloadTarget::kNetwork) {
    *error = target.kind == glim::DownloadTarget::kFile ? "a web page reads no local files" : target.error;
    return nullptr;
  }
  int32_t id = nextId_++;
  auto job = std::make_shared<Job>(id, sink, glim::LocationForMessages(target.where));
  // The map and the returned binding share the job, so it lives while either holds it.
  jobs_[id] = job;
  glim_js_fetch_begin(id, target.where.c_str());
  return std::make_unique<glim::JobBinding>(job);
}

bool FetchDownloadService::Pump(uint32_t, int32_t) {
  std::erase_if(jobs_, [](const auto& entry) { return !entry.second->Running(); });
  // True while any job still runs.
  return !jobs_.empty();
}

void FetchDownloadService::Arrived(int32_t id, const uint8_t* bytes, uint32_t count, double total) {
  auto found = jobs_.find(id);
  // An id no longer in jobs_, because it was pruned or has ended, is ignored.
  if (found == jobs_.end()) return;
  std::shared_ptr<Job> job = found->second;  // kept while its callbacks run
  job->Take(bytes, count, total);
}

void FetchDownloadService::Ended(int32_t id, bool ok, const std::string& message) {
  auto found = jobs_.find(id);
  if (found == jobs_.end()) return;
  std::shared_ptr<Job> job = found->second;
  // Removed before Finish, so any later report for this id finds nothing.
  jobs_.erase(found);
  job->Finish(ok, message);
}

}  // namespace web
