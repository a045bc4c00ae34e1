// ControlHost: one Glimmora control embedded in the desktop window, through the container that
// every host shares (control/control_container.h).
//
// The host's part: the site's base location (relative locations), the container's client (the
// window: what the control reports, in UTF-8), the PlayerWidget whose messages go to the
// control, and typed reads of the control's state for the window.
//
// DesktopPlatform installs what the player asks of the system on Qt (clock, screen, downloads);
// it must exist before the first control is made and outlive every control.
//
// Usage: DesktopPlatform platform;  ControlHost host;  host.Create(base, &client, &error);
// host.LoadParams(...); host.SetMovie(...); host.Activate(&widget); ... destroy the host before
// the widget. GUI thread only; callbacks run on it, from the control's calls.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "control/control_container.h"
#include "platform/platform_services.h"
#include "player_widget.h"
#include "qt_download.h"
#include "qt_system.h"

namespace desktop {

struct DesktopPlatform {
  QtClock clock;
  QtScreenDevice screen;
  QtDownloadService downloads;
  glim::PlatformServices services{{.clock = &clock, .screen = &screen, .downloads = &downloads}};
};

class ControlHost {
 public:
  ControlHost() = default;
  ~ControlHost();
  ControlHost(const ControlHost&) = delete;
  ControlHost& operator=(const ControlHost&) = delete;

  // Makes the control with its site (`baseLocation`: the document its relative locations are
  // taken from); what it reports reaches `client` until the host goes. False with `error` when
  // it cannot be made.
  bool Create(const std::string& baseLocation, glim::ContainerClient* client, std::string* error);
  // The settings a page would give as parameters; the control's result.
  glim::HResult LoadParams(const std::vector<std::pair<std::string, std::string>>& params);
  glim::HResult SetMovie(const std::string& location);
  // Gives the control its window: from now on the window's messages go to the control.
  bool Activate(PlayerWidget* window);

  int32_t FrameNum();
  int32_t ReadyState();
  // S_OK with the count, E_PENDING before the header, E_FAIL when the data is not a movie.
  glim::HResult TotalFrames(int32_t* frames);
  bool Playing();
  // The control's movie location (UTF-8), "" when it has none.
  std::string Movie();
  // What the automation interface does not tell, read from the control this host made of the
  // library (Create embeds no other): the movie's frame rate (16.16 frames per second, 0 before
  // the header), and the view's best quality (bitmaps smoothed while the movie plays).
  glim::Fixed FrameRate();
  bool BestQuality();
  void SetBestQuality(bool best);
  // The control's draw for a container: the whole current frame into `dc` over `bounds`.
  glim::HResult DrawFrame(glim::DeviceContext* dc, const glim::SRect& bounds);
  glim::IGlimmora* Control() const { return container_.Control(); }

 private:
  glim::ControlContainer container_;
  PlayerWidget* window_ = nullptr;
};

}  // namespace desktop
