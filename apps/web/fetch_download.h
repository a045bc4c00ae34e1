// FetchDownloadService: movie downloads in a web page, through the browser's fetch() with a
// streaming body, with the pull behaviour every download of the player has (download.h).
//
// - Locations are resolved against the base given to Begin (the page's location): http: and
//   https: are fetched; everything else (file: locations and paths too, which a page cannot
//   read) is refused at Begin. The browser follows redirects among http and https itself.
// - What arrives is kept in the binding until the sink pulls it (BufferedDownloadJob). Progress
//   is the bytes received of the Content-Length (0: unknown, and also when the body is
//   compressed in transit, whose length counts other bytes).
// - A response other than 2xx fails without its body reaching the sink; a body cut short fails
//   after what arrived has been offered.
// - Callbacks: the page calls Arrived and Ended from the tasks of its fetch, never inside Begin
//   or Abort, and holds them while the player's modal loop runs. Abort stops the fetch.
//
// Usage: one service per module, installed with glim::PlatformServices before the controls
// that use it. The page's thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/download.h"

namespace web {

class FetchDownloadService : public glim::DownloadService {
 public:
  FetchDownloadService() = default;
  ~FetchDownloadService() override;
  FetchDownloadService(const FetchDownloadService&) = delete;
  FetchDownloadService& operator=(const FetchDownloadService&) = delete;

  std::unique_ptr<glim::DownloadBinding> Begin(std::string_view location, std::string_view baseLocation,
                                               glim::DownloadSink* sink, std::string* error) override;
  // Delivers nothing (the page's fetch tasks do); true while any fetch runs.
  bool Pump(uint32_t clockNowMs, int32_t realWaitMs) override;

  // From the page: `count` more bytes of fetch `id` (of `total`, 0 when unknown).
  void Arrived(int32_t id, const uint8_t* bytes, uint32_t count, double total);
  // From the page: fetch `id` has ended, well or with `message`.
  void Ended(int32_t id, bool ok, const std::string& message);

 private:
  class Job;
  std::map<int32_t, std::shared_ptr<Job>> jobs_;
  int32_t nextId_ = 1;
};

}  // namespace web
