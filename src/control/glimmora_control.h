// GlimmoraControl: the player as a control that containers embed (a web page, the desktop
// window, a script host). It owns the movie location and one PlayerView for its whole life.
//
// Through IGlimmora (by its functions or by name through dispatch) a container reads and sets
// the properties and calls the methods; it hears OnReadyStateChange, OnProgress and GMCommand
// through the event connection point, and property changes through the notification point; it
// saves and restores the settings in property bags and streams; it gives the control a window
// (InPlaceObject), after which the movie downloads and plays while it arrives.
//
// Sources: glimmora_control.cpp (construction, framework hooks, the view's host),
// control_automation.cpp (IGlimmora's members as rows of member_table.h), control_persistence.cpp (bags and streams),
// control_download.cpp (location, download, ready state), control_navigation.cpp (GetURL).
//
// Creation: through the class factory (DllGetClassObject with kClsidGlimmora), or
// CreateGlimmoraControl. The clock is the process's (platform/clock.h CurrentClock), the
// download service the framework's (CurrentDownloadService).
#pragma once

#include <optional>
#include <string>

#include "control/container_client.h"
#include "control/control_framework.h"
#include "control/host_site.h"
#include "view/player_view.h"

namespace glim {

// The tag the control gives its movie download (the Movie property's dispatch id).
constexpr int32_t kMovieDownloadTag = kDispIdMovie;
// Bytes pulled from the download per read.
constexpr uint32_t kDownloadReadSize = 1024;
// Ready states: constructed, downloading, complete.
constexpr int32_t kReadyStateUninitialized = 1;
constexpr int32_t kReadyStateInteractive = 3;
constexpr int32_t kReadyStateComplete = 4;

// The percentage of a download: 0 when the total is unknown; computed wide, so that files of
// any size report 0..100 (never more, never a wrapped product).
int32_t DownloadPercent(uint32_t progress, uint32_t progressMax);

class GlimmoraControl final : public ControlFramework<IGlimmora>, public ViewStatus, public PlayerHost {
 public:
  explicit GlimmoraControl(Unknown* outer);
  ~GlimmoraControl() override;

  // The Unknown of every interface, ViewStatus's included, is the controlling one.
  HResult QueryInterface(const Guid& iid, void** out) override { return ControllingUnknown()->QueryInterface(iid, out); }
  uint32_t AddRef() override { return ControllingUnknown()->AddRef(); }
  uint32_t Release() override { return ControllingUnknown()->Release(); }

  // ---- ViewStatus ----
  HResult GetZoomed(bool* zoomed) override;

  // ---- Automation (control_automation.cpp; the members are the rows of member_table.h) ----
  // Play and Stop as the methods do them: the view, then the change told and the control dirty.
  HResult Play();
  HResult Stop();
  // After a put through the interface: property-change sinks hear `id`, the control needs saving.
  void PropertyChanged(DispId id);
  bool HasWindow() const { return Window() != nullptr; }

  // ---- Download and ready state (control_download.cpp) ----
  // Records a new location (null or empty forgets it, keeping what is shown) and downloads it
  // once the control has a window. S_OK, or E_OUTOFMEMORY.
  HResult SetMovie(const char* location);
  HResult StartDownload();
  void SetReadyState(int32_t state);
  // Tells the host's observer once per movie that it cannot be shown, or not whole.
  void TellMovieProblem(MovieProblemKind kind, const std::string& message);

  // ---- Navigation (control_navigation.cpp) ----
  // "GMCommand:" locations (any case) fire GMCommand(rest, target); http:, https:, mailto: and
  // relative locations go to the container's hyperlink frame; anything else is refused and
  // reported to the host's observer.
  int32_t GetURL(const std::string& location, const std::string& target) override;

  // PlayerHost
  void EnableModeless(bool enable) override;
  void FrameChanged(int32_t frame) override;
  void PlayStateChanged(bool playing) override;

  // For hosts and tests that hold the object itself.
  PlayerView& View() { return view_; }
  const PlayerView& View() const { return view_; }
  const std::optional<std::string>& MovieLocation() const { return movieUrl_; }
  int32_t ReadyState() const { return readyState_; }

 protected:
  HResult OnDraw(DeviceContext* dc, const SRect& bounds, const SRect* windowBounds,
                 bool targetDevice) override;
  intptr_t OnWindowMessage(PlatformWindow* window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override;
  bool AfterWindowCreated() override;
  void OnWindowDestroyed() override;
  HResult LoadTextState(PropertyBag* bag) override;
  HResult SaveTextState(PropertyBag* bag) override;
  HResult LoadBinaryState(Stream* stream) override;
  HResult SaveBinaryState(Stream* stream) override;
  void OnDownloadData(int32_t tag, bool firstNotification, DownloadStream& stream) override;
  void OnDownloadProgress(int32_t tag, uint32_t progress, uint32_t progressMax) override;
  // Tells the host's observer how the download ended, and what that leaves of the movie.
  void OnDownloadStopped(bool ok, const std::string& message) override;
  void* FindInterface(const Guid& iid) override;

 private:
  RefPtr<HostObserver> Observer();

  std::optional<std::string> movieUrl_;
  std::string movieLocation_;  // movieUrl_ resolved against the container's document
  PlayerView view_;
  int32_t readyState_ = kReadyStateUninitialized;
  int64_t bytesArrived_ = 0;   // of the current download, file header included
  bool problemTold_ = false;   // a MovieProblem of the current download was told
};

// A new control, queried for `iid` (aggregated when `outer` is given).
HResult CreateGlimmoraControl(Unknown* outer, const Guid& iid, void** out);

}  // namespace glim
