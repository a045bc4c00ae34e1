#include "surface/font_service.h"

namespace glim {
namespace {

// Both are plain pointers, zero before any code runs, so a platform may set the default from
// its own static initialisation whatever the order of the library's initialisers.
FontService* gInstalledFonts = nullptr;
DefaultFontServiceFunction gDefaultFonts = nullptr;

}  // namespace

FontService* SystemFontService() {
  if (gInstalledFonts) return gInstalledFonts;
  return gDefaultFonts ? gDefaultFonts() : nullptr;
}

void SetSystemFontService(FontService* service) { gInstalledFonts = service; }

void SetDefaultFontService(DefaultFontServiceFunction function) { gDefaultFonts = function; }

}  // namespace glim
