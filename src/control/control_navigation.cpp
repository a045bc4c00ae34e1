// Locations a movie asks to open: commands for the page's script, or navigation of the
// container, checked first because the movie is untrusted.
#include <cstring>

#include "base/ascii.h"
#include "control/glimmora_control.h"
#include "platform/location.h"

namespace glim {
namespace {

constexpr char kCommandPrefix[] = "GMCommand:";
constexpr size_t kCommandPrefixLength = sizeof kCommandPrefix - 1;
constexpr HResult kNavigationRefused = ResultFromBits(0x80070005);  // access denied

bool HasCommandPrefix(const std::string& location) {
  return StartsWithIgnoringAsciiCase(location, kCommandPrefix);
}

// Code-page text to UTF-8, for the container and the location rules.
std::string CodePageToUtf8(const std::string& text) {
  UniqueString wide(CodePageToString(text));
  return StringToUtf8(wide.Get());
}

}  // namespace

int32_t GlimmoraControl::GetURL(const std::string& location, const std::string& target) {
  if (HasCommandPrefix(location)) {
    Variant args[2];
    args[0].type = args[1].type = VarType::String;
    args[0].text = CodePageToString(location.substr(kCommandPrefixLength));
    args[1].text = CodePageToString(target);
    FireEvent(kDispIdGMCommand, args, 2);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    return S_OK;
  }
  NavigationDecision decision = CheckNavigationLocation(CodePageToUtf8(location), movieLocation_);
  if (!decision.allowed) {
    if (RefPtr<HostObserver> observer = Observer()) observer->OnNavigationRefused(CodePageToUtf8(location), decision.reason);
    return kNavigationRefused;
  }
  RefPtr<HyperlinkFrame> frame;
  if (Failed(FindSiteService(Site(), &frame)) || !frame) return E_NOTIMPL;
  UniqueString where(Utf8ToString(decision.location));
  UniqueString frameName(CodePageToString(target));
  if (!where.Get()) return E_OUTOFMEMORY;
  return frame->Navigate(where.Get(), frameName.Get() ? frameName.Get() : u"");
}

}  // namespace glim
