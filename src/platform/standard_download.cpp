/*
 * Routes each download by its resolved target: file targets go to the file service, network
 * targets to the curl service (or are refused in builds without HTTP), and refused targets return
 * null with the resolver's message in *error. Pump drives both services and reports whether either
 * still runs.
 */
#include "platform/standard_download.h"

namespace glim {

StandardDownloadService::StandardDownloadService(FileDownloadOptions fileOptions)
    : files_(fileOptions) {}

std::unique_ptr<DownloadBinding> StandardDownloadService::Begin(std::string_view location,
                                                                std::string_view baseLocation,
                                                                DownloadSink* sink,
                                                                std::string* error) {
  DownloadTarget target = ResolveDownloadTarget(location, baseLocation);
  switch (target.kind) {
    case DownloadTarget::kFile:
      return files_.BeginPath(target.where, sink);
    case DownloadTarget::kNetwork:
#ifndef GLIMPLAY_NO_HTTP
      return network_.BeginUrl(target.where, sink, error);
#else
      *error = "http and https downloads are not part of this build";
      return nullptr;
#endif
    case DownloadTarget::kRefused:
      // A refused target leaves the switch and falls through to report target.error.
      break;
  }
  *error = target.error;
  return nullptr;
}

bool StandardDownloadService::Pump(uint32_t clockNowMs, int32_t realWaitMs) {
  // Files get a wait of 0, so only the network pump may block for real time.
  bool filesRunning = files_.Pump(clockNowMs, 0);
#ifndef GLIMPLAY_NO_HTTP
  bool networkRunning = network_.Pump(clockNowMs, realWaitMs);
#else
  (void)realWaitMs;
  bool networkRunning = false;
#endif
  return filesRunning || networkRunning;
}

}  // namespace glim
