// DriveHost: a headless container for the player control, as `glimplay drive` uses it.
//
// It embeds the control through the container every host shares (control/control_container.h),
// exactly as a page or a desktop window does, and is the container's client: the document's base
// location (relative locations resolve against it), everything the control reports (events,
// navigation, refused locations, frames, the end of the download, a movie that cannot be shown),
// settings loaded through a property bag before the window exists, then a headless window
// (HeadlessWindow) whose messages go to the control. It reads the control through its interfaces
// only, so an object made by its registered name is driven the same way. Time is the headless clock; downloads (files in pieces on that clock, or http: and
// https: for real) are pumped between the window's timer steps. Everything the control and the
// window report is printed as one JSON object a line, stamped with the clock's time.
//
// Usage: DriveHost host(options); host.LoadParams(...); host.Open(location); host.Activate(w, h);
//        host.Wait(ms) / host.Window() / host.SetProperty(...) ...
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "control/control_container.h"
#include "platform/headless/headless_window.h"
#include "platform/platform_services.h"
#include "platform/standard_download.h"

namespace glimplay {

using Json = nlohmann::ordered_json;

struct DriveHostOptions {
  std::string baseLocation;        // the document's location; default: the current directory
  uint32_t downloadChunk = 0;      // bytes per piece of a local file; 0: all at once
  uint32_t downloadInterval = 0;   // clock milliseconds between two pieces
};

class DriveHost final : private glim::ContainerClient {
 public:
  explicit DriveHost(const DriveHostOptions& options);
  ~DriveHost() override;

  // Makes the control: a given object (activation by name), or a new one linked in.
  bool Create(glim::Unknown* object, std::string* error);
  // Page parameters (NAME=VALUE) through the control's property bag; before the window.
  bool LoadParams(const std::vector<std::pair<std::string, std::string>>& params, std::string* error);
  glim::HResult Open(const std::string& location);
  // The window, and what arrives of the movie until its header is there (real time, bounded).
  void Activate(int32_t width, int32_t height);
  bool HeaderKnown();
  // The bytes that arrived are no movie (the control's frame count fails rather than waits).
  bool NotAMovie();
  // The download's failure before the movie's header arrived, if any.
  const std::string& DownloadError() const { return downloadError_; }
  // Whether the control told that its movie cannot be shown, or not whole.
  bool MovieProblemTold() const { return problemTold_; }

  // Time passes: timers fire, downloads are pumped.
  void Wait(uint32_t ms);
  void PumpDownloads();

  // Late-bound calls. Values are given as text and converted by the control's dispatch.
  glim::HResult Set(const std::string& name, const std::string& value);
  glim::HResult Get(const std::string& name, Json* value);
  glim::HResult Call(const std::string& name, const std::vector<std::string>& args);
  // What a member takes, from the control's own type information (so any object's members are
  // described): "Quality takes a whole number", "SetZoomRect takes 4 arguments: left (a whole
  // number), ...". Empty when the control describes no such member.
  std::string DescribeMember(const std::string& name, glim::MemberKind kind);
  Json SaveBag();
  glim::HResult SaveBinary(const std::string& path);
  glim::HResult LoadBinary(const std::string& path);
  Json State();

  glim::HeadlessWindow& Window() { return *window_; }
  void Print(Json line);

 private:
  // ContainerClient: each becomes a JSON line.
  void ReadyStateChanged(int32_t state) override;
  void Progress(int32_t percent) override;
  void Command(const std::string& command, const std::string& args) override;
  void FrameChanged(int32_t frame) override;
  glim::HResult OpenLocation(const std::string& location, const std::string& target) override;
  void LocationRefused(const std::string& location, const std::string& reason) override;
  void DownloadEnded(const std::string& location, bool ok, const std::string& message) override;
  void MovieProblemFound(const glim::MovieProblem& problem) override;

  glim::HResult Invoke(const std::string& name, uint16_t flags, const std::vector<std::string>& args,
                       glim::Variant* result);

  std::string baseLocation_;
  glim::HeadlessClock clock_;
  std::unique_ptr<glim::StandardDownloadService> downloads_;
  glim::PlatformServices services_;
  glim::ControlContainer container_;
  std::unique_ptr<glim::HeadlessWindow> window_;
  std::string downloadError_;
  bool downloading_ = false;
  bool problemTold_ = false;
};

}  // namespace glimplay
