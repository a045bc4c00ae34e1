// PlatformServices: what a host installs for the players of its process (the clock, the screen,
// the download service, the system fonts), put in place by one object for its lifetime.
//
// Usage: the host makes its services, then one PlatformServices over them before the first
// control is made; it removes them again (each back to the library's default) when it goes, after
// the last control. A service left nullptr is not touched. One at a time per process; the
// services are not owned and must outlive the object. The thread the players run on.
#pragma once

namespace glim {

class Clock;
class ScreenDevice;
class DownloadService;
class FontService;

struct PlatformServiceSet {
  Clock* clock = nullptr;
  ScreenDevice* screen = nullptr;
  DownloadService* downloads = nullptr;
  FontService* fonts = nullptr;
};

class PlatformServices {
 public:
  explicit PlatformServices(const PlatformServiceSet& services);
  ~PlatformServices();
  PlatformServices(const PlatformServices&) = delete;
  PlatformServices& operator=(const PlatformServices&) = delete;

 private:
  PlatformServiceSet installed_;
};

}  // namespace glim
