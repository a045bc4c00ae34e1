// ControlContainer: the container's side of one embedded player control, the one way every host
// (`glimplay drive`, the desktop window, the web element) embeds it. It uses only the control's
// interfaces, as any container would.
//
// Everything the control reports reaches the host through one ContainerClient
// (container_client.h), in UTF-8: its events, what its site hears (navigation, refused
// locations, the modeless switch, frame and play-state changes, the end of a download, a movie
// that cannot be shown). The container owns the wiring: the site (HostSite, host_site.h), the
// event sink and its connection, and their teardown.
//
// Usage order:
//   ControlContainer container;
//   container.Embed(object, baseLocation, &client);   // the control (a given object, or a new one
//                                                     // linked in), its client site, its events
//   container.LoadParams({{"Loop", "false"}});        // a page's parameters, before the window
//   window.SetHandler(&container); container.Activate(&window);  // messages go to the control
//   container.Invoke("FrameNum", kDispatchPropertyGet, {}, &value) ...  // by name, as a script
//   container.Close();                                // or the destructor: deactivate, stop
//                                                     // listening, take the site back
// The host clears its window's handler after Close and before the window goes. One thread:
// the one the control runs on; the client's calls run on it, from the control's calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "control/container_client.h"
#include "control/control_interfaces.h"
#include "control/host_site.h"
#include "platform/component/connection_point.h"
#include "platform/component/dispatch.h"
#include "platform/platform_window.h"

namespace glim {

class ControlContainer : public MessageHandler {
 public:
  ControlContainer() = default;
  ~ControlContainer() override { Close(); }
  ControlContainer(const ControlContainer&) = delete;
  ControlContainer& operator=(const ControlContainer&) = delete;

  // Embeds `object` (a control made elsewhere, such as by its registered name) or, when it is
  // nullptr, a new control of this library, with a client site whose relative locations resolve
  // against `baseLocation`. Everything it reports reaches `client` (not owned; may be nullptr to
  // hear nothing) until Close. A failure leaves nothing embedded.
  HResult Embed(Unknown* object, const std::string& baseLocation, ContainerClient* client);
  bool Embedded() const { return control_.Get() != nullptr; }
  IGlimmora* Control() const { return control_.Get(); }

  // A page's parameters (NAME=VALUE texts) through the control's property bag.
  HResult LoadParams(const std::vector<std::pair<std::string, std::string>>& params);
  HResult SetMovie(const std::string& location);
  // Activates the control in place in `window`, whose messages must come to this container.
  HResult Activate(PlatformWindow* window);

  // A late-bound call of the member `name` (kDispatchMethod, kDispatchPropertyGet or
  // kDispatchPropertyPut) with `args` in their order, converted by the control's dispatch.
  // The arguments are cleared; `result` (may be nullptr) receives a get's value.
  HResult Invoke(const std::string& name, uint16_t flags, std::vector<Variant> args, Variant* result);
  // Texts as arguments.
  HResult Invoke(const std::string& name, uint16_t flags, const std::vector<std::string>& args, Variant* result);

  // The control's draw for a container: the whole current frame into `dc` over `bounds`.
  HResult DrawFrame(DeviceContext* dc, const SRect& bounds);

  void Close();

  // MessageHandler: the window's messages, forwarded to the control's in-place object.
  intptr_t WindowProc(PlatformWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;

 private:
  void ListenToEvents();

  ContainerClient* client_ = nullptr;
  RefPtr<IGlimmora> control_;
  RefPtr<HostSite> site_;
  RefPtr<DispatchObject> sink_;
  RefPtr<ConnectionPoint> eventPoint_;
  uint32_t eventCookie_ = 0;
  RefPtr<InPlaceObject> inPlace_;
  bool active_ = false;
};

}  // namespace glim
