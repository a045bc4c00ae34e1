// CurlDownloadService: http: and https: downloads through libcurl's multi interface.
//
// Transfers run without threads of their own: every Pump lets libcurl move whatever the sockets
// have (waiting up to the given real time for activity when nothing is due), buffers what
// arrived in the binding, and runs the callbacks; the sink pulls the buffer through the stream
// (kPending while it is empty and the transfer goes on). Host names are looked up by libcurl's
// resolver, which may use a helper thread of its own; callbacks still come only from Pump.
//
// Rules of a transfer:
// - only http and https, for the first request and for redirects, which are followed up to
//   kMaxRedirects times;
// - TLS peers and host names are always verified against the system's certificate authorities;
//   a certificate that does not verify fails the download;
// - connecting may take kConnectTimeoutMs; a transfer that receives nothing for kStallSeconds
//   fails;
// - progress is the bytes received of the Content-Length (progressMax 0 when none is sent);
// - a response other than 2xx ends with OnStop(false, "... HTTP status N"), and none of its
//   body reaches the sink;
// - a connection cut short, or a body shorter than its Content-Length, ends with OnStop(false)
//   after the bytes that did arrive have been offered. HTTP frames a body by its
//   Content-Length, so bytes a server sends beyond it are not part of the body: they are never
//   delivered, and the download ends as complete with the announced bytes.
// Bytes of the location that may not stand raw in a request (spaces, controls, bytes above
// 0x7F) are percent-encoded before the request is made.
//
// Threads and lifetimes: as every DownloadService (download.h).
#pragma once

#include <memory>
#include <string>

#include "platform/download.h"

namespace glim {

class CurlDownloadService : public DownloadService {
 public:
  static constexpr long kMaxRedirects = 8;
  static constexpr long kConnectTimeoutMs = 30000;
  static constexpr long kStallSeconds = 60;

  CurlDownloadService();
  ~CurlDownloadService() override;
  CurlDownloadService(const CurlDownloadService&) = delete;
  CurlDownloadService& operator=(const CurlDownloadService&) = delete;

  // False when libcurl could not be started: every Begin then fails.
  bool Ready() const;

  // http: and https: locations; other schemes are refused.
  std::unique_ptr<DownloadBinding> Begin(std::string_view location, std::string_view baseLocation,
                                         DownloadSink* sink, std::string* error) override;
  // The absolute http: or https: location `url`.
  std::unique_ptr<DownloadBinding> BeginUrl(const std::string& url, DownloadSink* sink,
                                            std::string* error);
  bool Pump(uint32_t clockNowMs, int32_t realWaitMs) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace glim
