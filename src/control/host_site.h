// The player's side of a container's site: HostObserver, what the control tells its host beyond
// its events, and HostSite, the site ControlContainer gives the control, which passes every call
// on to the host's ContainerClient in UTF-8.
//
// The control finds the observer as a service of its site (FindSiteService, site.h); a site that
// does not offer it simply hears nothing of this. Threads: the control's one thread. Lifetime:
// the component model's; the site holds its client by pointer and is told to forget it (Detach)
// when the container takes the site back, so a call that comes later reaches nobody.
#pragma once

#include <string>

#include "control/container_client.h"
#include "platform/component/site.h"

namespace glim {

// Offered by a host's site for hosts that show or log what the player does beyond its events.
// Texts are UTF-8.
class HostObserver : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{6A1C0F52-3B8E-4D0A-9C47-2F5E8B1D7A30}");

  virtual void OnFrameChanged(int32_t frame) = 0;
  virtual void OnPlayStateChanged(bool playing) = 0;
  virtual void OnNavigationRefused(const std::string& location, const std::string& reason) = 0;
  // A download of the object ended (or could not start): ok when every byte arrived, else why not.
  virtual void OnDownloadEnded(const std::string& location, bool ok, const std::string& message) = 0;
  virtual void OnMovieProblem(const MovieProblem& problem) = 0;
};

// A container's site for one object: relative locations resolve against `baseLocation` (UTF-8;
// may be empty), and navigation, the modeless switch and the observer's calls go to the client.
// Without a client (or after Detach) Navigate is E_NOTIMPL and the rest does nothing.
class HostSite final
    : public Component<ClientSite, ServiceProvider, BindHost, HyperlinkFrame, InPlaceFrame, HostObserver> {
 public:
  static HResult Create(std::string baseLocation, ContainerClient* client, RefPtr<HostSite>* out);

  HostSite(Unknown* outer, std::string baseLocation, ContainerClient* client)
      : Component(outer), baseLocation_(std::move(baseLocation)), client_(client) {}

  const std::string& BaseLocation() const { return baseLocation_; }
  // The last EnableModeless value (true at first).
  bool ModelessEnabled() const { return modelessEnabled_; }
  void Detach() { client_ = nullptr; }

  HResult QueryService(const Guid& service, const Guid& iid, void** out) override;
  HResult ResolveLocation(const char16_t* location, Bstr* resolved) override;
  HResult Navigate(const char16_t* location, const char16_t* target) override;
  HResult EnableModeless(bool enable) override;
  void OnFrameChanged(int32_t frame) override;
  void OnPlayStateChanged(bool playing) override;
  void OnNavigationRefused(const std::string& location, const std::string& reason) override;
  void OnDownloadEnded(const std::string& location, bool ok, const std::string& message) override;
  void OnMovieProblem(const MovieProblem& problem) override;

 private:
  std::string baseLocation_;
  ContainerClient* client_;
  bool modelessEnabled_ = true;
};

}  // namespace glim
