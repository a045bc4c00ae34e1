// WebPlayer: one Glimmora control embedded in a <glim-player> element, as a container embeds
// it; WebPlatform: what the player asks of the system, answered by the browser.
//
// The player embeds the control through the container every host shares
// (control/control_container.h) and is its client: the page's location as the base of relative
// locations; the control's events, navigation, refused locations, download failures and movies
// that cannot be shown go to the page as the element's events; the element's attributes go
// through the control's property bag, then a BrowserWindow whose messages go to the control. Properties and
// methods reach the control by name through its late-bound dispatch, so the page offers exactly
// the members of the control's automation table. It uses only the control's interfaces.
//
// Usage: WebPlatform::Install() once;  WebPlayer p(key);  p.Create(pageLocation);
// p.AddParam(...)...; p.LoadParams(); p.Activate(w, h); p.Invoke(...) ... The page's thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browser_window.h"
#include "control/control_container.h"

namespace web {

class FetchDownloadService;

struct WebPlatform {
  // Installs the browser's clock, downloads and fonts for every player of the module (once).
  static void Install();
  static FetchDownloadService& Downloads();
};

class WebPlayer final : private glim::ContainerClient {
 public:
  explicit WebPlayer(int32_t key) : key_(key) {}
  ~WebPlayer() override;
  WebPlayer(const WebPlayer&) = delete;
  WebPlayer& operator=(const WebPlayer&) = delete;

  // Makes the control with its site and event sink; false when it cannot be made.
  bool Create(const std::string& pageLocation);
  // The element's attributes, given to the control through a property bag before its window.
  void AddParam(std::string name, std::string value) { params_.emplace_back(std::move(name), std::move(value)); }
  glim::HResult LoadParams();
  // Gives the control its window of width x height device pixels.
  bool Activate(int32_t width, int32_t height);
  BrowserWindow* Window() { return window_.get(); }

  // A late-bound call of the member `name`: kDispatchMethod, kDispatchPropertyGet or
  // kDispatchPropertyPut, arguments as texts converted by the control's dispatch. `result`
  // receives the value of a get, as text.
  struct Result {
    glim::HResult hr = glim::S_OK;
    char type = 'v';  // 'v' none, 'i' number, 'b' boolean, 's' text
    std::string value;
  };
  Result Invoke(const std::string& name, uint16_t flags, const std::vector<std::string>& args);

 private:
  // ContainerClient: each goes to the page.
  void ReadyStateChanged(int32_t state) override;
  void Progress(int32_t percent) override;
  void Command(const std::string& command, const std::string& args) override;
  glim::HResult OpenLocation(const std::string& location, const std::string& target) override;
  void LocationRefused(const std::string& location, const std::string& reason) override;
  void DownloadEnded(const std::string& location, bool ok, const std::string& message) override;
  void MovieProblemFound(const glim::MovieProblem& problem) override;

  int32_t key_;
  std::vector<std::pair<std::string, std::string>> params_;
  glim::ControlContainer container_;
  std::unique_ptr<BrowserWindow> window_;
};

}  // namespace web
