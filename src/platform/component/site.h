// The container's side of an embedded object: its client site and the services found through
// it, the bind host (relative locations against the container's document), the hyperlink frame
// (navigation) and the in-place frame (modeless dialogs on or off).
//
// An object finds a service of its site with FindSiteService<I>(site): first through the site's
// ServiceProvider (the service id is the interface id), then by querying the site itself. The
// player's hosts give it control/host_site.h's HostSite, which offers all three.
#pragma once


#include "platform/component/unknown.h"
#include "platform/component/wide_string.h"

namespace glim {

// The container's site for one embedded object; the object reaches the container's services
// through it.
class ClientSite : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{00000118-0000-0000-C000-000000000046}");
};

class ServiceProvider : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{6D5140C1-7436-11CE-8034-00AA006009FA}");

  // The service `service` queried for `iid`; E_NOINTERFACE when it is not offered.
  virtual HResult QueryService(const Guid& service, const Guid& iid, void** out) = 0;
};

// Resolves the locations an object is given against the container's document.
class BindHost : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{FC4801A1-2BA9-11CF-A229-00AA003D7352}");

  // The absolute location for `location` (a new string for the caller to free).
  virtual HResult ResolveLocation(const char16_t* location, Bstr* resolved) = 0;
};

// Opens a location in the container: the frame named `target` ("" for the object's own frame,
// "_top" for the whole window, or a frame's name).
class HyperlinkFrame : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{79EAC9C5-BAF9-11CE-8C82-00AA004BA90B}");

  virtual HResult Navigate(const char16_t* location, const char16_t* target) = 0;
};

// The frame window of an in-place active object's container.
class InPlaceFrame : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{00000116-0000-0000-C000-000000000046}");

  // false while the object shows something modal (a menu, a tracking loop): the container
  // holds back its own modeless dialogs; true afterwards.
  virtual HResult EnableModeless(bool enable) = 0;
};

// Finds service I of an object's site (see above); E_NOINTERFACE when the site offers none.
template <class I>
HResult FindSiteService(Unknown* site, RefPtr<I>* out) {
  *out = nullptr;
  if (!site) return E_NOINTERFACE;
  RefPtr<ServiceProvider> provider;
  if (Succeeded(Query(site, &provider))) {
    void* raw = nullptr;
    if (Succeeded(provider->QueryService(I::kIid, I::kIid, &raw)) && raw) {
      *out = RefPtr<I>::Adopt(static_cast<I*>(raw));
      return S_OK;
    }
  }
  return Query(site, out);
}


}  // namespace glim
