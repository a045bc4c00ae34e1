/*
 * Embeds one control and carries it from attachment to teardown. Embed gets the control, either
 * the given object or a newly created one. It hands the control a HostSite and subscribes an event
 * sink whose bound handlers pass ready-state, progress and command events on to the client.
 * LoadParams, SetMovie, Activate and Invoke return E_UNEXPECTED when nothing is embedded, and
 * DrawFrame returns E_NOINTERFACE. Activate keeps the in-place object that WindowProc forwards
 * messages to, and Close unwinds all of this wiring.
 */
#include "control/control_container.h"

#include <algorithm>

#include "control/automation_table.h"
#include "control/glimmora_control.h"
#include "control/member_table.h"
#include "platform/component/persist.h"

namespace glim {

HResult ControlContainer::Embed(Unknown* object, const std::string& baseLocation, ContainerClient* client) {
  // Closing first means a second Embed releases the earlier control, site and event connection
  // before anything new is wired.
  Close();
  RefPtr<IGlimmora> control;
  HResult hr;
  if (object) {
    hr = Query(object, &control);
  } else {
    void* raw = nullptr;
    hr = CreateGlimmoraControl(nullptr, IGlimmora::kIid, &raw);
    control = RefPtr<IGlimmora>::Adopt(static_cast<IGlimmora*>(raw));
  }
  if (Failed(hr)) return hr;
  // A query can succeed and still yield null, which counts as no interface.
  if (!control) return E_NOINTERFACE;
  RefPtr<OleObject> ole;
  if (Failed(hr = Query(control.Get(), &ole))) return hr;
  if (Failed(hr = HostSite::Create(baseLocation, client, &site_))) return hr;
  if (Failed(hr = ole->SetClientSite(site_->ControllingUnknown()))) {
    // Once the site is refused, control_ and client_ are still unset, so Embedded() stays false.
    site_.Reset();  // a control that refuses its site is not embedded
    return hr;
  }
  // These fields are set only after the site is accepted, so a failure above leaves nothing
  // embedded.
  control_ = std::move(control);
  client_ = client;
  ListenToEvents();
  return S_OK;
}

// An event sink built from the events' table: each event calls the client.
void ControlContainer::ListenToEvents() {
  // If the sink cannot be built, or the control has no events' connection point, the control stays
  // embedded but silent, and Embed still returns S_OK.
  if (Failed(DispatchObject::Create(kDGlimmoraEventsInfo, &sink_)) || !sink_) return;
  DispatchTable& table = sink_->Table();
  // Each handler checks client_ when called, because Close sets it to nullptr.
  table.Bind(kDispIdOnReadyStateChange, MemberKind::Method, [this](const DispatchArgs& args, Variant*) {
    if (client_) client_->ReadyStateChanged(args.Long(0));
    return S_OK;
  });
  table.Bind(kDispIdOnProgress, MemberKind::Method, [this](const DispatchArgs& args, Variant*) {
    if (client_) client_->Progress(args.Long(0));
    return S_OK;
  });
  table.Bind(kDispIdGMCommand, MemberKind::Method, [this](const DispatchArgs& args, Variant*) {
    if (client_) client_->Command(StringToUtf8(args.String(0)), StringToUtf8(args.String(1)));
    return S_OK;
  });
  RefPtr<ConnectionPointContainer> points;
  ConnectionPoint* point = nullptr;
  if (Failed(Query(control_.Get(), &points)) ||
      Failed(points->FindConnectionPoint(kIidDGlimmoraEvents, &point)) || !point) {
    return;
  }
  eventPoint_ = RefPtr<ConnectionPoint>::Adopt(point);
  // After a failed Advise the point is dropped, so Close never unadvises a cookie that was never
  // issued.
  if (Failed(eventPoint_->Advise(sink_.Get(), &eventCookie_))) eventPoint_.Reset();
}

HResult ControlContainer::LoadParams(const std::vector<std::pair<std::string, std::string>>& params) {
  if (!control_) return E_UNEXPECTED;
  RefPtr<PersistPropertyBag> persist;
  RefPtr<MemoryPropertyBag> bag;
  HResult hr = Query(control_.Get(), &persist);
  if (Failed(hr)) return hr;
  if (Failed(hr = MemoryPropertyBag::Create(&bag))) return hr;
  for (const auto& [name, value] : params) {
    UniqueString wideName(Utf8ToString(name));
    if (!wideName.Get()) return E_OUTOFMEMORY;
    Variant text = VariantFromUtf8(value);
    // A variant that is not a string means the UTF-8 conversion failed, and that is reported as
    // out of memory.
    HResult written = text.type == VarType::String ? bag->Write(wideName.Get(), &text) : E_OUTOFMEMORY;
    VariantClear(&text);
    if (Failed(written)) return written;  // a parameter lost would load a page other than the one given
  }
  return persist->Load(bag.Get());
}

HResult ControlContainer::SetMovie(const std::string& location) {
  if (!control_) return E_UNEXPECTED;
  Variant text = VariantFromUtf8(location);
  if (text.type != VarType::String) return E_OUTOFMEMORY;
  HResult hr = PutProperty(control_.Get(), kDispIdMovie, text);
  VariantClear(&text);
  return hr;
}

HResult ControlContainer::Activate(PlatformWindow* window) {
  if (!control_) return E_UNEXPECTED;
  HResult hr = Query(control_.Get(), &inPlace_);
  if (Failed(hr)) return hr;
  hr = inPlace_->InPlaceActivate(window);
  active_ = Succeeded(hr);
  return hr;
}

HResult ControlContainer::Invoke(const std::string& name, uint16_t flags, std::vector<Variant> args,
                                 Variant* result) {
  HResult hr = E_UNEXPECTED;
  if (control_) {
    UniqueString wide(Utf8ToString(name));
    const char16_t* names[] = {wide.Get()};
    DispId id = kDispIdUnknown;
    // If the name could not be converted, the call reports out of memory without asking the
    // control.
    hr = wide.Get() ? control_->GetIDsOfNames(kNullGuid, names, 1, 0x409, &id) : E_OUTOFMEMORY;
    if (Succeeded(hr)) {
      // For example, the arguments {a, b, c} are passed as {c, b, a}.
      std::reverse(args.begin(), args.end());  // dispatch takes the last argument first
      DispId named = kDispIdPropertyPut;
      // A property put passes one named argument, kDispIdPropertyPut, to mark the value being set.
      bool put = flags == kDispatchPropertyPut;
      DispParams params{args.data(), put ? &named : nullptr, static_cast<uint32_t>(args.size()), put ? 1u : 0u};
      hr = control_->Invoke(id, kNullGuid, 0x409, flags, &params, result, nullptr);
    }
  }
  // This runs on every path, including when nothing is embedded or the name is unknown, so the
  // moved-in arguments are always cleared.
  for (Variant& arg : args) VariantClear(&arg);
  return hr;
}

HResult ControlContainer::Invoke(const std::string& name, uint16_t flags, const std::vector<std::string>& args,
                                 Variant* result) {
  std::vector<Variant> values;
  values.reserve(args.size());
  for (const std::string& arg : args) values.push_back(VariantFromUtf8(arg));
  return Invoke(name, flags, std::move(values), result);
}

HResult ControlContainer::DrawFrame(DeviceContext* dc, const SRect& bounds) {
  RefPtr<ViewObject> view;
  if (!control_ || Failed(Query(control_.Get(), &view))) return E_NOINTERFACE;
  // The same rectangle is passed as both the bounds and the window bounds, with no target device.
  return view->Draw(dc, bounds, &bounds, false);
}

void ControlContainer::Close() {
  // Each step of taking the control down goes ahead whatever the control answers: the
  // container lets go of it at the end.
  if (inPlace_ && active_) (void)inPlace_->InPlaceDeactivate();
  active_ = false;
  inPlace_.Reset();
  // The event connection is ended before the site is taken away, so no event arrives while
  // teardown is half done.
  if (eventPoint_) (void)eventPoint_->Unadvise(eventCookie_);
  eventPoint_.Reset();
  if (control_) {
    RefPtr<OleObject> ole;
    if (Succeeded(Query(control_.Get(), &ole))) (void)ole->SetClientSite(nullptr);
  }
  control_.Reset();
  sink_.Reset();
  // Detaching the site stops it reporting to the client, even if the control outlives this
  // container.
  if (site_) site_->Detach();  // a control kept alive elsewhere tells nobody any more
  site_.Reset();
  client_ = nullptr;
}

intptr_t ControlContainer::WindowProc(PlatformWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  intptr_t result = 0;
  // When there is no in-place object, or the control fails the message, the window's default
  // procedure answers instead.
  if (!inPlace_ || Failed(inPlace_->WindowMessage(message, wParam, lParam, &result))) {
    return window->DefaultProc(message, wParam, lParam);
  }
  return result;
}

}  // namespace glim
