// QtDownloadService: movie downloads on Qt's network access, for http:, https: and file:
// locations (and plain paths), with the pull behaviour every download of the player has
// (platform/download.h).
//
// - What arrives is kept in the binding until the sink pulls it; Read answers data, pending
//   (more comes), end, or failed. Progress is the bytes received of the announced length.
// - Relative locations are resolved against the base given to Begin; schemes other than http,
//   https and file (and file: locations of other hosts) are refused at Begin.
// - http and https: redirects are followed (by the binding itself, each one checked) among http
//   and https only, up to kMaxRedirects; TLS
//   errors are never ignored, so a certificate that does not verify fails the download; a
//   response other than 2xx fails without any of its body reaching the sink; a body cut short of
//   its Content-Length fails after what arrived has been offered; a transfer that receives
//   nothing for kStallMs fails.
// - file: and paths: only regular files are read; anything else fails.
// - Callbacks: Qt delivers on the GUI thread; every sink callback runs from the event loop in a
//   delivery of its own, never inside Begin or Abort, never after Abort, and not while the
//   delivery gate is closed (the player's modal loops): it is then retried a little later.
//   Pump delivers nothing itself; it only tells whether transfers run.
//
// Usage: one service per process, made after the QApplication, installed with
// glim::PlatformServices before the controls that use it. GUI thread only. Bindings may
// outlive the service: they have then ended, silently.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/download.h"

class QNetworkAccessManager;

namespace desktop {

class QtDownloadService : public glim::DownloadService {
 public:
  static constexpr int kMaxRedirects = 8;
  static constexpr int kStallMs = 60000;
  static constexpr int kHeldRetryMs = 10;

  using Gate = std::function<bool()>;  // true: callbacks may run now

  QtDownloadService();
  ~QtDownloadService() override;
  QtDownloadService(const QtDownloadService&) = delete;
  QtDownloadService& operator=(const QtDownloadService&) = delete;

  void SetDeliveryGate(Gate gate) { shared_->gate = std::move(gate); }

  std::unique_ptr<glim::DownloadBinding> Begin(std::string_view location, std::string_view baseLocation,
                                               glim::DownloadSink* sink, std::string* error) override;
  // Delivers nothing (the event loop does); true while any transfer runs.
  bool Pump(uint32_t clockNowMs, int32_t realWaitMs) override;

  // What every transfer of the service reaches: the network, the gate, and the
  // object whose life bounds the queued deliveries.
  struct Shared {
    QObject context;
    QNetworkAccessManager* network = nullptr;  // owned by `context`
    Gate gate;
  };

 private:
  class Job;
  std::shared_ptr<Shared> shared_;
  std::vector<std::shared_ptr<Job>> jobs_;
};

}  // namespace desktop
