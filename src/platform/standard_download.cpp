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
      return network_.BeginUrl(target.where, sink, error);
    case DownloadTarget::kRefused:
      break;
  }
  *error = target.error;
  return nullptr;
}

bool StandardDownloadService::Pump(uint32_t clockNowMs, int32_t realWaitMs) {
  bool filesRunning = files_.Pump(clockNowMs, 0);
  bool networkRunning = network_.Pump(clockNowMs, realWaitMs);
  return filesRunning || networkRunning;
}

}  // namespace glim
