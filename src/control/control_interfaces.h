// The control's interfaces: its dual automation interface IGlimmora, and what a container uses
// to embed it (site, window, drawing), in the component model of platform/component.
//
// IGlimmora is reached through Dispatch: by dispatch id (Invoke, or the helpers of
// member_table.h) or by name (GetIDsOfNames). Its members are the rows of the member table.
//
// The embedding interfaces are ours, shaped by what our hosts need:
//   OleObject       the container gives the control its client site
//   InPlaceObject   the container gives the control a window, and forwards its messages
//   ViewObject      the container asks the control to draw itself into a device context
//   ViewStatus      what a host may show of the view beyond the automation members
// A host's site may also offer HostObserver (control/host_site.h).
#pragma once

#include <cstdint>

#include "control/automation_table.h"
#include "platform/component/dispatch.h"
#include "platform/component/site.h"
#include "platform/component/variant.h"
#include "platform/platform_window.h"

namespace glim {

class IGlimmora : public Dispatch {
 public:
  static constexpr Guid kIid = kIidIGlimmora;
  using ParentInterface = Dispatch;

  // The members have no functions of their own here: callers reach them by dispatch id
  // (member_table.h: GetProperty, PutProperty, CallMethod and the typed reads) or by name.
};

class OleObject : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{00000112-0000-0000-C000-000000000046}");
  // The control keeps a reference to the site until it is given another (or nullptr).
  virtual HResult SetClientSite(Unknown* site) = 0;
  virtual HResult GetClientSite(Unknown** site) = 0;
};

class InPlaceObject : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{00000113-0000-0000-C000-000000000046}");
  // The control's window from now on (it must outlive its use: deactivate before it goes).
  // The container forwards the window's messages to WindowMessage.
  virtual HResult InPlaceActivate(PlatformWindow* window) = 0;
  virtual HResult InPlaceDeactivate() = 0;
  virtual HResult WindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) = 0;
};

class ViewObject : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{0000010D-0000-0000-C000-000000000046}");
  // `windowBounds` null and no target device: drawing on screen; otherwise into a metafile or
  // printer (the whole frame afresh).
  virtual HResult Draw(DeviceContext* dc, const SRect& bounds, const SRect* windowBounds,
                       bool targetDevice) = 0;
};

class ViewStatus : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{3F7E2B90-5C1D-4A8E-B6F3-91D04C7A2E15}");
  // Whether the view shows a zoomed part of the movie rather than its whole frame.
  virtual HResult GetZoomed(bool* zoomed) = 0;
};

}  // namespace glim
