// FileDownloadService: downloads of local files (paths and file: locations), delivered in pieces
// on the player's clock so that a movie can be watched starting while it "arrives".
//
// With a piece size of 0 the whole file is available at the first Pump after Begin. Otherwise the
// first piece is available at that Pump, and one more piece each time the clock given to Pump has
// advanced by the interval (all pieces whose time has come arrive together; an interval of 0
// makes every piece available at once). The clock is the player's 31-bit millisecond clock: only
// forward steps count, across its wrap too. Progress is the bytes available of the file's size.
//
// The file is opened at Begin and read only as the sink pulls, straight into the sink's buffer:
// nothing is held in memory and no size is refused here (the movie stream has its own limit).
// Only regular files are read; a missing or unreadable file, a directory, a FIFO or a device ends
// the binding with OnStop(false, message naming the file) at the next Pump. The size is the one
// at Begin: a file that shrinks meanwhile ends with a failure, bytes appended later are not read.
//
// Threads and lifetimes: as every DownloadService (download.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/download.h"

namespace glim {

struct FileDownloadOptions {
  uint32_t chunkBytes = 0;  // bytes per piece; 0: the whole file at once
  uint32_t intervalMs = 0;  // clock time between two pieces
};

class FileDownloadService : public DownloadService {
 public:
  explicit FileDownloadService(FileDownloadOptions options = {});
  ~FileDownloadService() override;
  FileDownloadService(const FileDownloadService&) = delete;
  FileDownloadService& operator=(const FileDownloadService&) = delete;

  // Paths and file: locations; other schemes are refused.
  std::unique_ptr<DownloadBinding> Begin(std::string_view location, std::string_view baseLocation,
                                         DownloadSink* sink, std::string* error) override;
  // The file at `path`, taken as it is.
  std::unique_ptr<DownloadBinding> BeginPath(const std::string& path, DownloadSink* sink);
  // Never waits: files need no real time.
  bool Pump(uint32_t clockNowMs, int32_t realWaitMs) override;

 private:
  class Job;
  FileDownloadOptions options_;
  std::vector<std::shared_ptr<Job>> jobs_;
};

}  // namespace glim
