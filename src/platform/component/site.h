// The container's side of an embedded object: its client site and the services found through
// it, the bind host (relative locations against the container's document), the hyperlink frame
// (navigation) and the in-place frame (modeless dialogs on or off).
//
// An object finds a service of its site with FindSiteService<I>(site): first through the site's
// ServiceProvider (the service id is the interface id), then by querying the site itself. Hosts
// (the command line's driver, the desktop, tests) use HostSite, which offers all three.
#pragma once

#include <functional>
#include <string>
#include <string_view>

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

// Offered by a host's site for hosts that show or log what the player does beyond its events:
// the frame shown changed, and a location the movie asked to open was refused (with the reason).
class HostObserver : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{6A1C0F52-3B8E-4D0A-9C47-2F5E8B1D7A30}");

  virtual void OnFrameChanged(int32_t frame) = 0;
  virtual void OnNavigationRefused(const char16_t* location, const char16_t* reason) = 0;
  // A download of the object ended: ok when every byte arrived, else why not.
  virtual void OnDownloadEnded(bool ok, const char16_t* message) = 0;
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


// A container's site for one object, with a base location, a navigation handler and a modeless
// switch. Usage: Create with the document's location (UTF-8; may be empty), set the handlers,
// give it to the object as its site. Navigate without a handler is E_NOTIMPL.
class HostSite final
    : public Component<ClientSite, ServiceProvider, BindHost, HyperlinkFrame, InPlaceFrame, HostObserver> {
 public:
  using NavigateHandler = std::function<HResult(const char16_t* location, const char16_t* target)>;
  using ModelessHandler = std::function<void(bool enable)>;
  using FrameHandler = std::function<void(int32_t frame)>;
  using RefusedHandler = std::function<void(const char16_t* location, const char16_t* reason)>;
  using DownloadEndHandler = std::function<void(bool ok, const char16_t* message)>;

  static HResult Create(std::string baseLocation, RefPtr<HostSite>* out);

  HostSite(Unknown* outer, std::string baseLocation)
      : Component(outer), baseLocation_(std::move(baseLocation)) {}

  const std::string& BaseLocation() const { return baseLocation_; }
  void SetNavigateHandler(NavigateHandler handler) { navigate_ = std::move(handler); }
  void SetModelessHandler(ModelessHandler handler) { modeless_ = std::move(handler); }
  void SetFrameHandler(FrameHandler handler) { frame_ = std::move(handler); }
  void SetRefusedHandler(RefusedHandler handler) { refused_ = std::move(handler); }
  void SetDownloadEndHandler(DownloadEndHandler handler) { downloadEnd_ = std::move(handler); }
  // The last EnableModeless value (true at first).
  bool ModelessEnabled() const { return modelessEnabled_; }

  HResult QueryService(const Guid& service, const Guid& iid, void** out) override;
  HResult ResolveLocation(const char16_t* location, Bstr* resolved) override;
  HResult Navigate(const char16_t* location, const char16_t* target) override;
  HResult EnableModeless(bool enable) override;
  void OnFrameChanged(int32_t frame) override {
    if (frame_) frame_(frame);
  }
  void OnNavigationRefused(const char16_t* location, const char16_t* reason) override {
    if (refused_) refused_(location, reason);
  }
  void OnDownloadEnded(bool ok, const char16_t* message) override {
    if (downloadEnd_) downloadEnd_(ok, message);
  }

 private:
  std::string baseLocation_;
  NavigateHandler navigate_;
  ModelessHandler modeless_;
  FrameHandler frame_;
  RefusedHandler refused_;
  DownloadEndHandler downloadEnd_;
  bool modelessEnabled_ = true;
};

}  // namespace glim
