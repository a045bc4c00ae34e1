/*
 * Holds the installed screen pointer; CurrentScreen returns it, or a default device built on first
 * use while none is installed.
 */
#include "surface/screen_device.h"

namespace glim {
namespace {

ScreenDevice& HeadlessScreen() {
  static ScreenDevice headless;
  return headless;
}

ScreenDevice* installedScreen = nullptr;

}  // namespace

ScreenDevice& CurrentScreen() {
  return installedScreen != nullptr ? *installedScreen : HeadlessScreen();
}

void SetScreenDevice(ScreenDevice* device) { installedScreen = device; }

}  // namespace glim
