// A download sink for tests: reads every notification to its end the way the control does and
// keeps a log of the callbacks, the bytes in order, and the progress figures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/download.h"

namespace glim::testing {

struct ProgressFigure {
  uint32_t progress = 0;
  uint32_t progressMax = 0;
};

class RecordingSink : public DownloadSink {
 public:
  // Runs at the end of every data notification (to abort bindings, for instance).
  std::function<void()> afterData;
  uint32_t readBytes = 1024;

  void OnDataAvailable(DownloadStream& stream, bool firstNotification) override {
    Note(firstNotification ? "data first" : "data");
    std::vector<uint8_t> buffer(readBytes);
    PullResult result;
    do {
      uint32_t count = 0;
      result = stream.Read(buffer.data(), readBytes, &count);
      if (result == PullResult::kFailed && count != 0) failedWithBytes = true;
      if (result != PullResult::kFailed) bytes.append(reinterpret_cast<char*>(buffer.data()), count);
    } while (result == PullResult::kData);
    lastResult = result;
    if (afterData) afterData();
  }

  void OnProgress(uint32_t progress, uint32_t progressMax) override {
    Note("progress " + std::to_string(progress) + "/" + std::to_string(progressMax));
    figures.push_back({progress, progressMax});
  }

  void OnStop(bool success, const std::string& text) override {
    Note(success ? "stop ok" : "stop failed");
    ++stops;
    ok = success;
    message = text;
  }

  // The log of the callbacks so far, ", " between them; TakeRound empties it.
  std::string TakeRound() { return std::exchange(round, std::string()); }

  std::string log;    // every callback since construction
  std::string round;  // callbacks since the last TakeRound
  std::string bytes;
  std::vector<ProgressFigure> figures;
  PullResult lastResult = PullResult::kPending;
  bool failedWithBytes = false;  // a kFailed read that claimed bytes
  int callbacksAfterStop = 0;
  int stops = 0;
  bool ok = false;
  std::string message;

 private:
  void Note(const std::string& what) {
    if (stops > 0) ++callbacksAfterStop;
    log += (log.empty() ? "" : ", ") + what;
    round += (round.empty() ? "" : ", ") + what;
  }
};

}  // namespace glim::testing
