/*
 * HostSite answers an embedded object's service requests by querying itself. It resolves relative
 * locations against the base location given at creation, and passes navigation and modeless
 * changes on to optional callbacks.
 */
#include "platform/component/site.h"

#include "platform/location.h"

namespace glim {

// ---- HostSite ----

HResult HostSite::Create(std::string baseLocation, RefPtr<HostSite>* out) {
  void* raw = nullptr;
  // raw points at the ClientSite base, so it is cast back through ClientSite; a direct cast from
  // void* to HostSite would skip the base-class adjustment. On failure raw stays null, and so does
  // *out.
  HResult hr = CreateComponent<HostSite>(nullptr, ClientSite::kIid, &raw, std::move(baseLocation));
  *out = RefPtr<HostSite>::Adopt(static_cast<HostSite*>(static_cast<ClientSite*>(raw)));
  return hr;
}

HResult HostSite::QueryService(const Guid& service, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (service != BindHost::kIid && service != HyperlinkFrame::kIid && service != InPlaceFrame::kIid &&
      service != HostObserver::kIid) {
    // Any other service id is refused here, before QueryInterface, even when the object implements
    // that interface.
    return E_NOINTERFACE;
  }
  return QueryInterface(iid, out);
}

HResult HostSite::ResolveLocation(const char16_t* location, Bstr* resolved) {
  if (!resolved) return E_POINTER;
  std::u16string_view text = TerminatedView(location);
  std::string reference = StringToUtf8(text.data(), static_cast<uint32_t>(text.size()));
  std::string absolute;
  // Without a base, or when the reference cannot be resolved, the location stays as given.
  if (baseLocation_.empty() || !glim::ResolveLocation(baseLocation_, reference, &absolute)) absolute = reference;
  *resolved = Utf8ToString(absolute);
  return *resolved ? S_OK : E_OUTOFMEMORY;
}

HResult HostSite::Navigate(const char16_t* location, const char16_t* target) {
  return navigate_ ? navigate_(location, target) : E_NOTIMPL;
}

HResult HostSite::EnableModeless(bool enable) {
  modelessEnabled_ = enable;
  if (modeless_) modeless_(enable);
  return S_OK;
}

}  // namespace glim
