/*
 * Picks the process's system font service. One installed with SetSystemFontService wins; otherwise
 * a fontconfig service is made on first use, or none when system fonts are compiled out.
 */
#include "platform/font_service.h"

#ifndef GLIMPLAY_NO_SYSTEM_FONTS
#include "platform/fontconfig_font_service.h"
#endif

namespace glim {
namespace {

FontService* gInstalledFonts = nullptr;

FontService* DefaultFontService() {
#ifndef GLIMPLAY_NO_SYSTEM_FONTS
  static FontconfigFontService service;
  return &service;
#else
  return nullptr;
#endif
}

}  // namespace

FontService* SystemFontService() { return gInstalledFonts ? gInstalledFonts : DefaultFontService(); }

void SetSystemFontService(FontService* service) { gInstalledFonts = service; }

}  // namespace glim
