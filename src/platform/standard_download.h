// StandardDownloadService: the downloads a player offers: local paths and file: locations through
// a FileDownloadService, http: and https: through a CurlDownloadService; every other scheme is
// refused at Begin with a message. Pump serves the files first, then the network (which alone
// may wait for real time). Builds without libcurl (GLIMPLAY_NO_HTTP: WebAssembly, whose host
// installs a download service of its own) refuse http: and https: at Begin.
//
// Threads and lifetimes: as every DownloadService (download.h).
#pragma once

#ifndef GLIMPLAY_NO_HTTP
#include "platform/curl_download.h"
#endif
#include "platform/file_download.h"

namespace glim {

class StandardDownloadService : public DownloadService {
 public:
  explicit StandardDownloadService(FileDownloadOptions fileOptions = {});

  std::unique_ptr<DownloadBinding> Begin(std::string_view location, std::string_view baseLocation,
                                         DownloadSink* sink, std::string* error) override;
  bool Pump(uint32_t clockNowMs, int32_t realWaitMs) override;

 private:
  FileDownloadService files_;
#ifndef GLIMPLAY_NO_HTTP
  CurlDownloadService network_;
#endif
};

}  // namespace glim
