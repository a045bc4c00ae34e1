// A control embedded as the hosts embed it (ControlContainer), for the control's tests: a
// headless window and clock, a base location, a container client that records what the control
// reports, and downloads served from memory in pieces of a chosen size, one piece per pump.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/control_container.h"
#include "control/glimmora_control.h"
#include "platform/headless/headless_window.h"
#include "platform/platform_services.h"

namespace glim::testing {

// Serves registered locations from memory: every Pump delivers one piece to each running
// download; a location not registered ends with a failure.
class MemoryDownloadService : public DownloadService {
 public:
  void Serve(const std::string& location, std::vector<uint8_t> bytes) { files_[location] = std::move(bytes); }
  // Delivers `bytes`, then fails with `message` instead of ending well (a connection that broke).
  void ServeThenFail(const std::string& location, std::vector<uint8_t> bytes, std::string message) {
    files_[location] = std::move(bytes);
    failures_[location] = std::move(message);
  }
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
  std::map<std::string, std::string> failures_;
  std::vector<std::shared_ptr<Transfer>> transfers_;
  size_t pieceSize_ = 1 << 20;
  bool endApart_ = false;
};

struct EmbeddedControl : ContainerClient {
  HeadlessClock clock;
  MemoryDownloadService downloads;
  PlatformServices services{{.clock = &clock, .downloads = &downloads}};
  ControlContainer container;
  RefPtr<IGlimmora> control;
  GlimmoraControl* object = nullptr;  // the same object, for tests that reach into the view
  // A dispatch object of the events' table that is not a control, for tests that need one.
  RefPtr<DispatchObject> events;
  std::vector<std::string> fired;     // "OnReadyStateChange 3", "OnProgress 50", "GMCommand quit|now"
  std::vector<std::string> observed;  // "navigate URL|target", "refused URL|reason"
  std::vector<std::string> ended;     // "ok LOCATION", "failed LOCATION|message"
  std::vector<MovieProblem> problems;
  std::vector<bool> playStates;
  bool modelessEnabled = true;
  std::unique_ptr<HeadlessWindow> window;

  explicit EmbeddedControl(const std::string& baseLocation = "https://pages.example/dir/page.html");
  // Embeds the control `create` makes once the fixture's clock is current (through activation
  // by name, say); it must be a GlimmoraControl of this module.
  explicit EmbeddedControl(const std::function<RefPtr<IGlimmora>()>& create,
                           const std::string& baseLocation = "https://pages.example/dir/page.html");
  ~EmbeddedControl() override;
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

  // ContainerClient: each call is recorded.
  void ReadyStateChanged(int32_t state) override { fired.push_back("OnReadyStateChange " + std::to_string(state)); }
  void Progress(int32_t percent) override { fired.push_back("OnProgress " + std::to_string(percent)); }
  void Command(const std::string& command, const std::string& args) override {
    fired.push_back("GMCommand " + command + "|" + args);
  }
  HResult OpenLocation(const std::string& location, const std::string& target) override {
    observed.push_back("navigate " + location + "|" + target);
    return S_OK;
  }
  void LocationRefused(const std::string& location, const std::string& reason) override {
    observed.push_back("refused " + location + "|" + reason);
  }
  void DownloadEnded(const std::string& location, bool ok, const std::string& message) override {
    ended.push_back(ok ? "ok " + location : "failed " + location + "|" + message);
  }
  void PlayStateChanged(bool playing) override { playStates.push_back(playing); }
  void ModelessChanged(bool enable) override { modelessEnabled = enable; }
  void MovieProblemFound(const MovieProblem& problem) override { problems.push_back(problem); }
};

}  // namespace glim::testing
