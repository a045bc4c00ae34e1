// A control embedded as a container embeds it, for the control's tests: a headless window and
// clock, a site with a base location, an event sink that records what fires, and downloads
// served from memory in pieces of a chosen size, one piece per pump.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/glimmora_control.h"
#include "platform/component/site.h"
#include "platform/headless/headless_window.h"

namespace glim::testing {

// Serves registered locations from memory: every Pump delivers one piece to each running
// download; a location not registered ends with a failure.
class MemoryDownloadService : public DownloadService {
 public:
  void Serve(const std::string& location, std::vector<uint8_t> bytes) { files_[location] = std::move(bytes); }
  void SetPieceSize(size_t bytes) { pieceSize_ = bytes; }
  // The end is told in a round of its own after the last bytes, as network transfers tell it.
  void SetEndApart(bool apart) { endApart_ = apart; }
  std::unique_ptr<DownloadBinding> Begin(std::string_view location, std::string_view baseLocation,
                                         DownloadSink* sink, std::string* error) override;
  bool Pump(uint32_t clockNowMs, int32_t realWaitMs) override;
  std::vector<std::string> begun;  // locations asked for, in order

 private:
  struct Transfer;
  class Binding;
  std::map<std::string, std::vector<uint8_t>> files_;
  std::vector<std::shared_ptr<Transfer>> transfers_;
  size_t pieceSize_ = 1 << 20;
  bool endApart_ = false;
};

struct EmbeddedControl {
  HeadlessClock clock;
  MemoryDownloadService downloads;
  RefPtr<IGlimmora> control;
  GlimmoraControl* object = nullptr;
  RefPtr<HostSite> site;
  RefPtr<DispatchObject> events;
  uint32_t eventsCookie = 0;
  std::vector<std::string> fired;    // "OnReadyStateChange 3", "GMCommand quit|now" ...
  std::vector<std::string> observed; // "navigate URL|target", "refused URL|reason"
  std::unique_ptr<HeadlessWindow> window;

  explicit EmbeddedControl(const std::string& baseLocation = "https://pages.example/dir/page.html");
  // Embeds the control `create` makes once the fixture's clock is current (through activation
  // by name, say); it must be a GlimmoraControl of this module.
  explicit EmbeddedControl(const std::function<RefPtr<IGlimmora>()>& create,
                           const std::string& baseLocation = "https://pages.example/dir/page.html");
  ~EmbeddedControl();
  // Gives the control a window (550 x 400); the download of a location set before starts now.
  void Activate();
  // Serves `movie` at `location`, sets it as the Movie, activates and downloads it whole.
  void PlayMovie(const std::string& location, std::vector<uint8_t> movie);
  // One round of downloads, then any paint.
  void Pump();
  void PumpUntilDone(int rounds = 100000);

  // Late-bound calls, as a script would make them.
  HResult Get(const char* name, Variant* value);
  int32_t GetLong(const char* name);
  HResult Put(const char* name, const Variant& value);
  // A value made for the call (VariantFromUtf8(...)) is freed after it.
  HResult Put(const char* name, Variant&& value);
  HResult Call(const char* name, std::vector<Variant> args);
  std::vector<std::string> Fired(const std::string& prefix) const;
};

}  // namespace glim::testing
