// GlimmoraControl: construction, the framework's hooks, and the player view's host.
#include "control/glimmora_control.h"

#include "control/member_table.h"
#include "platform/component/class_factory.h"
#include "platform/standard_download.h"

namespace glim {
namespace {

// Registers kClsidGlimmora with the class factory, so DllGetClassObject can build a control
// through CreateGlimmoraControl, aggregated or not.
ClassRegistration gGlimmoraRegistration{kClsidGlimmora, &CreateGlimmoraControl, Aggregation::Supported};

}  // namespace

HResult CreateGlimmoraControl(Unknown* outer, const Guid& iid, void** out) {
  return CreateComponent<GlimmoraControl>(outer, iid, out);
}

// The view gets the process clock and this control as its PlayerHost, so its frame, play-state and
// modeless calls come back to the methods below; BindMembers then ties each member-table row to a
// dispatch id.
GlimmoraControl::GlimmoraControl(Unknown* outer)
    : ControlFramework(outer, kIGlimmoraInfo, kIidDGlimmoraEvents), view_(&CurrentClock(), this) {
  BindMembers(*this, Table());
}

// Any download is ended first, and then the view lets go of the window.
GlimmoraControl::~GlimmoraControl() {
  AbortBinding();
  view_.AttachWindow(nullptr);
}

HResult GlimmoraControl::OnDraw(DeviceContext* dc, const SRect& bounds, const SRect* windowBounds,
                                bool targetDevice) {
  return static_cast<HResult>(view_.DrawForContainer(dc, bounds, windowBounds, targetDevice));  // always S_OK
}

intptr_t GlimmoraControl::OnWindowMessage(PlatformWindow* window, uint32_t message, uintptr_t wParam,
                                          intptr_t lParam) {
  return view_.WindowProc(window, message, wParam, lParam);
}

// The window is attached before the download starts, because SetMovie downloads only once the
// control has a window; creation continues whatever the download does.
bool GlimmoraControl::AfterWindowCreated() {
  view_.AttachWindow(Window());
  (void)StartDownload();  // as SetMovie: a download that cannot begin leaves the ready state at 3
  return true;
}

void GlimmoraControl::OnWindowDestroyed() { view_.AttachWindow(nullptr); }

// Null when the site offers no HostObserver, so callers test the result before calling it.
RefPtr<HostObserver> GlimmoraControl::Observer() {
  RefPtr<HostObserver> observer;
  if (Failed(FindSiteService(Site(), &observer))) return nullptr;  // a site without one
  return observer;
}

void GlimmoraControl::EnableModeless(bool enable) {
  RefPtr<InPlaceFrame> frame;
  // The frame's answer changes nothing for the menu, which shows either way.
  if (Succeeded(FindSiteService(Site(), &frame)) && frame) (void)frame->EnableModeless(enable);
}

void GlimmoraControl::FrameChanged(int32_t frame) {
  if (RefPtr<HostObserver> observer = Observer()) observer->OnFrameChanged(frame);
}

void GlimmoraControl::PlayStateChanged(bool playing) {
  if (RefPtr<HostObserver> observer = Observer()) observer->OnPlayStateChanged(playing);
}

// ViewStatus is answered here; every other interface is left to the framework.
void* GlimmoraControl::FindInterface(const Guid& iid) {
  if (iid == ViewStatus::kIid) return static_cast<ViewStatus*>(this);
  return ControlFramework::FindInterface(iid);
}

// Zoomed means the view's zoom rectangle is set; a null out-pointer is refused before anything is
// read.
HResult GlimmoraControl::GetZoomed(bool* zoomed) {
  if (!zoomed) return E_POINTER;
  *zoomed = !RectIsUnset(view_.ZoomRect());
  return S_OK;
}

}  // namespace glim
