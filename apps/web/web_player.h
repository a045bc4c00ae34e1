// WebPlayer: one Glimmora control embedded in a <glim-player> element, as a container embeds
// it; WebPlatform: what the player asks of the system, answered by the browser.
//
// The player embeds the control through the container every host shares
// (control/control_container.h): a client site (the page's location as the base of relative
// locations; navigation, refused locations and download failures go to the page), the control's
// events (to the page as its events), the element's attributes through the control's property
// bag, then a BrowserWindow whose messages go to the control. Properties and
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

class WebPlayer {
 public:
  explicit WebPlayer(int32_t key) : key_(key) {}
  ~WebPlayer();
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
  int32_t key_;
  std::vector<std::pair<std::string, std::string>> params_;
  glim::ControlContainer container_;
  std::unique_ptr<BrowserWindow> window_;
};

}  // namespace web
