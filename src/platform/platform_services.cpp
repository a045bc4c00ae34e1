#include "platform/platform_services.h"

#include "platform/clock.h"
#include "platform/download.h"
#include "surface/font_service.h"
#include "surface/screen_device.h"

namespace glim {

PlatformServices::PlatformServices(const PlatformServiceSet& services) : installed_(services) {
  if (installed_.clock) SetCurrentClock(installed_.clock);
  if (installed_.screen) SetScreenDevice(installed_.screen);
  if (installed_.downloads) SetDownloadService(installed_.downloads);
  if (installed_.fonts) SetSystemFontService(installed_.fonts);
}

// In the reverse order: what the later services may use goes last.
PlatformServices::~PlatformServices() {
  if (installed_.fonts) SetSystemFontService(nullptr);
  if (installed_.downloads) SetDownloadService(nullptr);
  if (installed_.screen) SetScreenDevice(nullptr);
  if (installed_.clock) SetCurrentClock(nullptr);
}

}  // namespace glim
