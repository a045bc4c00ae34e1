#include "platform/curl_download.h"

#include <curl/curl.h>

#include <algorithm>

#include "platform/download_job.h"
#include "platform/location.h"

namespace glim {
namespace {

// libcurl's global state is made once per process and kept (it is not torn down at exit, as
// other libraries of the process may use it too).
bool CurlStarted() {
  static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return started;
}

bool IsSuccessStatus(long status) { return status >= 200 && status <= 299; }

// One transfer: its easy handle while it runs, and the bytes that arrived and wait for the sink.
class CurlJob : public BufferedDownloadJob {
 public:
  CurlJob(DownloadSink* sink, const std::string& url, CURLM* multi)
      : BufferedDownloadJob(sink), url_(url), multi_(multi) {}
  ~CurlJob() override { ReleaseTransfer(); }
  CurlJob(const CurlJob&) = delete;
  CurlJob& operator=(const CurlJob&) = delete;

  // Makes the transfer and hands it to the multi handle.
  bool Start(std::string* error) {
    easy_ = curl_easy_init();
    if (!easy_) {
      *error = Named("libcurl could not make a transfer");
      return false;
    }
    std::string request = EscapeLocationBytes(url_, LocationEscape::kAllButPrintableAscii);
    bool set = curl_easy_setopt(easy_, CURLOPT_URL, request.c_str()) == CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, CurlDownloadService::kMaxRedirects) ==
                   CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                                CurlDownloadService::kConnectTimeoutMs) == CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, CurlDownloadService::kStallSeconds) ==
                   CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_USERAGENT, "GlimPlay") == CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_) == CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlJob::OnWrite) == CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this) == CURLE_OK &&
               curl_easy_setopt(easy_, CURLOPT_PRIVATE, this) == CURLE_OK;
    if (!set || curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
      *error = Named("libcurl refused the transfer's settings");
      ReleaseTransfer();
      return false;
    }
    return true;
  }

  void Cancel() override {
    DownloadJob::Cancel();
    ReleaseTransfer();
  }

  // The transfer has ended with `code`: the outcome is kept for the stop report.
  void Finish(CURLcode code) {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0) total_ = static_cast<uint64_t>(length);
    news_ = true;
    if (refusedStatus_ != 0) {
      EndFailed(Named("HTTP status " + std::to_string(refusedStatus_)));
    } else if (code == CURLE_PARTIAL_FILE || (code == CURLE_OK && total_ > 0 && received_ != total_)) {
      EndFailed(Named("the connection ended after " + std::to_string(received_) + " of " +
                      std::to_string(total_) + " bytes"));
    } else if (code != CURLE_OK) {
      EndFailed(Named(errorText_[0] ? errorText_ : curl_easy_strerror(code)));
    } else if (!IsSuccessStatus(status)) {
      EndFailed(Named("HTTP status " + std::to_string(status)));
    } else {
      EndWell();
    }
    ReleaseTransfer();
  }

  // Something arrived or ended since the last round.
  bool HasNews() const { return news_; }

  void Deliver() {
    news_ = false;
    DeliverRound(received_, total_);
  }

 private:
  static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    return static_cast<CurlJob*>(user)->Append(reinterpret_cast<const uint8_t*>(data), size * count);
  }

  // Takes the bytes of the response body; answering less than `bytes` ends the transfer.
  size_t Append(const uint8_t* data, size_t bytes) {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (!IsSuccessStatus(status)) {
      // An error page (or a redirect that is not followed) is not the movie.
      refusedStatus_ = status;
      return 0;
    }
    if (received_ == 0) {
      curl_off_t length = -1;
      curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      total_ = length > 0 ? static_cast<uint64_t>(length) : 0;
    }
    Arrive(data, bytes);
    received_ += bytes;
    news_ = true;
    return bytes;
  }

  std::string Named(const std::string& what) const { return LocationForMessages(url_) + ": " + what; }

  void ReleaseTransfer() {
    if (!easy_) return;
    curl_multi_remove_handle(multi_, easy_);
    curl_easy_cleanup(easy_);
    easy_ = nullptr;
  }

  std::string url_;
  CURLM* multi_;
  CURL* easy_ = nullptr;  // while the transfer runs
  uint64_t received_ = 0;  // body bytes that arrived
  uint64_t total_ = 0;     // Content-Length, 0 when unknown
  long refusedStatus_ = 0;  // a non-2xx response whose body was refused
  bool news_ = false;
  char errorText_[CURL_ERROR_SIZE] = {};
};

}  // namespace

struct CurlDownloadService::State {
  CURLM* multi = nullptr;
  std::vector<std::shared_ptr<CurlJob>> jobs;

  // Lets libcurl move the sockets, then takes the outcome of every transfer that has ended.
  void Perform() {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      // The message does not survive the handle's removal in Finish.
      CURL* easy = message->easy_handle;
      CURLcode result = message->data.result;
      CurlJob* job = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &job);
      if (job) job->Finish(result);
    }
  }

  // Forgets the jobs that have stopped or were aborted (their transfers are already released).
  void DropStopped() {
    std::erase_if(jobs, [](const std::shared_ptr<CurlJob>& job) { return !job->Running(); });
  }

  bool AnyNews() const {
    return std::any_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->HasNews(); });
  }
};

CurlDownloadService::CurlDownloadService() : state_(std::make_unique<State>()) {
  if (CurlStarted()) state_->multi = curl_multi_init();
}

CurlDownloadService::~CurlDownloadService() {
  // Bindings may outlive the service: their jobs are silenced and lose their transfers here.
  for (auto& job : state_->jobs) job->Cancel();
  if (state_->multi) curl_multi_cleanup(state_->multi);
}

bool CurlDownloadService::Ready() const { return state_->multi != nullptr; }

std::unique_ptr<DownloadBinding> CurlDownloadService::Begin(std::string_view location,
                                                            std::string_view baseLocation,
                                                            DownloadSink* sink, std::string* error) {
  DownloadTarget target = ResolveDownloadTarget(location, baseLocation);
  if (target.kind == DownloadTarget::kNetwork) return BeginUrl(target.where, sink, error);
  *error = target.kind == DownloadTarget::kRefused ? target.error
                                                   : target.where + ": not an http: or https: location";
  return nullptr;
}

std::unique_ptr<DownloadBinding> CurlDownloadService::BeginUrl(const std::string& url,
                                                               DownloadSink* sink,
                                                               std::string* error) {
  if (!Ready()) {
    *error = LocationForMessages(url) + ": network downloads are unavailable (libcurl did not start)";
    return nullptr;
  }
  auto job = std::make_shared<CurlJob>(sink, url, state_->multi);
  if (!job->Start(error)) return nullptr;
  state_->jobs.push_back(job);
  return std::make_unique<JobBinding>(job);
}

bool CurlDownloadService::Pump(uint32_t /*clockNowMs*/, int32_t realWaitMs) {
  state_->DropStopped();
  if (state_->jobs.empty()) return false;
  state_->Perform();
  if (realWaitMs > 0 && !state_->AnyNews()) {
    curl_multi_poll(state_->multi, nullptr, 0, realWaitMs, nullptr);
    state_->Perform();
  }
  // Callbacks may begin new bindings (served from the next Pump) or abort any binding.
  std::vector<std::shared_ptr<CurlJob>> round = state_->jobs;
  for (auto& job : round) {
    if (job->Running()) job->Deliver();
  }
  state_->DropStopped();
  return !state_->jobs.empty();
}

}  // namespace glim
