// ControlFramework: what every control of ours gets from its base, so that the control itself
// is only its behaviour, written as hooks.
//
// The base implements the component interfaces a container uses: the primary dual interface's
// dispatch (from the interface table: the control binds a handler to each member), the client
// site, in-place activation with a window whose messages it forwards, drawing, persistence to
// property bags and streams, connection points for events and property-change notifications,
// and the asynchronous download of data for the control. It calls the control back through
// these hooks:
//   OnDraw                     draw into a device context
//   OnWindowMessage            every message of the control's window
//   AfterWindowCreated         the control has a window now (returns whether all is well)
//   OnWindowDestroyed          the window is going
//   LoadTextState / SaveTextState       named values of a property bag
//   LoadBinaryState / SaveBinaryState   the control's record in a stream
//   OnDownloadData / OnDownloadProgress / OnDownloadStopped   a download's callbacks
// Persistence puts the base's own values first: "_ExtentX" and "_ExtentY" in a bag, and in a
// stream the record 0x12344321, 8, extent x, extent y (four little-endian 32-bit values).
//
// Usage: class MyControl : public ControlFramework<IMine> { MyControl(Unknown* outer) :
// ControlFramework(outer, kIMineInfo, kEventsInfo.iid) { Table().Bind(...); } ... }.
// Threads: one, the container's. Lifetime: the component model's; a running download holds a
// reference to the control while its callbacks run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "control/control_interfaces.h"
#include "platform/component/connection_point.h"
#include "platform/component/persist.h"
#include "platform/download.h"

namespace glim {

// The framework's own record in front of a control's record in a stream.
constexpr uint32_t kFrameworkStreamSignature = 0x12344321;
// Reads / writes it; the extent is the control's size in HIMETRIC-like units of the container.
HResult ReadFrameworkRecord(Stream* stream, int32_t* extentX, int32_t* extentY);
HResult WriteFrameworkRecord(Stream* stream, int32_t extentX, int32_t extentY);

template <class Primary>
class ControlFramework
    : public Component<Primary, OleObject, InPlaceObject, ViewObject, PersistPropertyBag,
                       PersistStreamInit, ConnectionPointContainer>,
      public DownloadSink,
      public MessageHandler {
  using Base = Component<Primary, OleObject, InPlaceObject, ViewObject, PersistPropertyBag,
                         PersistStreamInit, ConnectionPointContainer>;

 public:
  // ---- Dispatch of the primary interface, from its table ----
  HResult GetTypeInfoCount(uint32_t* count) override { return TypeInfoCount(count); }
  HResult GetTypeInfo(uint32_t index, const InterfaceInfo** info) override {
    return TypeInfoAt(table_.Info(), index, info);
  }
  HResult GetIDsOfNames(const Guid& iid, const char16_t* const* names, uint32_t count,
                        uint32_t locale, DispId* ids) override {
    (void)locale;
    return table_.GetIDsOfNames(iid, names, count, ids);
  }
  HResult Invoke(DispId id, const Guid& iid, uint32_t locale, uint16_t flags, DispParams* params,
                 Variant* result, uint32_t* argumentError) override {
    (void)locale;
    return table_.Invoke(id, iid, flags, params, result, argumentError);
  }

  // ---- OleObject ----
  HResult SetClientSite(Unknown* site) override {
    site_ = RefPtr<Unknown>(site);
    return S_OK;
  }
  HResult GetClientSite(Unknown** site) override {
    if (!site) return E_POINTER;
    *site = site_.Get();
    if (*site) (*site)->AddRef();
    return S_OK;
  }

  // ---- InPlaceObject ----
  HResult InPlaceActivate(PlatformWindow* window) override {
    if (!window) return E_INVALIDARG;
    if (window_ == window) return S_OK;
    window_ = window;
    SRect client = window->ClientRect();
    extentX_ = client.xmax - client.xmin;
    extentY_ = client.ymax - client.ymin;
    return AfterWindowCreated() ? S_OK : E_FAIL;
  }
  HResult InPlaceDeactivate() override {
    if (!window_) return S_OK;
    OnWindowDestroyed();
    window_ = nullptr;
    return S_OK;
  }
  HResult WindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override {
    if (!window_) return E_UNEXPECTED;
    RefPtr<Unknown> keepAlive(this->ControllingUnknown());  // a message may release the control
    intptr_t answer = OnWindowMessage(window_, message, wParam, lParam);
    if (result) *result = answer;
    return S_OK;
  }
  // MessageHandler: a host may make the control its window's handler directly.
  intptr_t WindowProc(PlatformWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    if (window != window_) return window->DefaultProc(message, wParam, lParam);
    intptr_t result = 0;
    (void)WindowMessage(message, wParam, lParam, &result);  // fails only for another window: checked above
    return result;
  }

  // ---- ViewObject ----
  HResult Draw(DeviceContext* dc, const SRect& bounds, const SRect* windowBounds, bool targetDevice) override {
    if (!dc) return E_POINTER;
    return OnDraw(dc, bounds, windowBounds, targetDevice);
  }

  // ---- Persistence ----
  HResult InitNew() override { return S_OK; }
  HResult IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HResult Load(PropertyBag* bag) override {
    if (!bag) return E_POINTER;
    ReadExtent(bag, u"_ExtentX", &extentX_);
    ReadExtent(bag, u"_ExtentY", &extentY_);
    return LoadTextState(bag);
  }
  HResult Save(PropertyBag* bag, bool clearDirty, bool saveAllProperties) override {
    (void)saveAllProperties;
    if (!bag) return E_POINTER;
    Variant x = VariantFromI4(extentX_), y = VariantFromI4(extentY_);
    HResult hr = bag->Write(u"_ExtentX", &x);
    if (Succeeded(hr)) hr = bag->Write(u"_ExtentY", &y);
    if (Succeeded(hr)) hr = SaveTextState(bag);
    if (clearDirty && Succeeded(hr)) dirty_ = false;
    return hr;
  }
  HResult Load(Stream* stream) override {
    if (!stream) return E_POINTER;
    HResult hr = ReadFrameworkRecord(stream, &extentX_, &extentY_);
    if (Failed(hr)) return hr;
    return LoadBinaryState(stream);
  }
  HResult Save(Stream* stream, bool clearDirty) override {
    if (!stream) return E_POINTER;
    HResult hr = WriteFrameworkRecord(stream, extentX_, extentY_);
    if (Failed(hr)) return hr;
    hr = SaveBinaryState(stream);
    if (clearDirty && Succeeded(hr)) dirty_ = false;
    return hr;
  }

  // ---- Connection points ----
  HResult FindConnectionPoint(const Guid& iid, ConnectionPoint** point) override {
    ConnectionPoint* points[] = {&events_, &propertyNotify_};
    return FindConnectionPointIn(points, iid, point);
  }
  HResult EnumConnectionPoints(std::vector<RefPtr<ConnectionPoint>>* points) override {
    ConnectionPoint* all[] = {&events_, &propertyNotify_};
    return ListConnectionPoints(all, points);
  }

  // ---- DownloadSink: a running binding reports here ----
  void OnDataAvailable(DownloadStream& stream, bool firstNotification) override {
    RefPtr<Unknown> keepAlive(this->ControllingUnknown());
    OnDownloadData(downloadTag_, firstNotification, stream);
  }
  void OnProgress(uint32_t progress, uint32_t progressMax) override {
    RefPtr<Unknown> keepAlive(this->ControllingUnknown());
    OnDownloadProgress(downloadTag_, progress, progressMax);
  }
  void OnStop(bool ok, const std::string& message) override {
    RefPtr<Unknown> keepAlive(this->ControllingUnknown());
    OnDownloadStopped(ok, message);
  }

 protected:
  ControlFramework(Unknown* outer, const InterfaceInfo& primary, const Guid& eventsIid)
      : Base(outer),
        table_(primary),
        events_(this->ControllingUnknown(), this, eventsIid),
        propertyNotify_(this->ControllingUnknown(), this, PropertyNotifySink::kIid) {}
  ~ControlFramework() override { AbortBinding(); }

  // ---- Hooks ----
  virtual HResult OnDraw(DeviceContext* dc, const SRect& bounds, const SRect* windowBounds,
                         bool targetDevice) = 0;
  virtual intptr_t OnWindowMessage(PlatformWindow* window, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam) = 0;
  virtual bool AfterWindowCreated() = 0;
  virtual void OnWindowDestroyed() = 0;
  virtual HResult LoadTextState(PropertyBag* bag) = 0;
  virtual HResult SaveTextState(PropertyBag* bag) = 0;
  virtual HResult LoadBinaryState(Stream* stream) = 0;
  virtual HResult SaveBinaryState(Stream* stream) = 0;
  virtual void OnDownloadData(int32_t tag, bool firstNotification, DownloadStream& stream) = 0;
  virtual void OnDownloadProgress(int32_t tag, uint32_t progress, uint32_t progressMax) = 0;
  virtual void OnDownloadStopped(bool ok, const std::string& message) { (void)ok; (void)message; }

  // ---- Services for the control ----
  DispatchTable& Table() { return table_; }
  PlatformWindow* Window() const { return window_; }
  Unknown* Site() const { return site_.Get(); }
  void SetDirty() { dirty_ = true; }
  bool Dirty() const { return dirty_; }
  // Events carry at most kMaxParams arguments (the only failure), and sinks' answers are theirs.
  void FireEvent(DispId id, const Variant* args, uint32_t count) {
    (void)glim::FireEvent(&events_, id, args, count);
  }
  void NotifyChanged(DispId id) { NotifyPropertyChanged(&propertyNotify_, id); }

  // Starts downloading `location` (resolved against the container's document through the
  // site's bind host, when it has one) and reports to the download hooks with `tag`. An earlier
  // binding is aborted first: its late data never reaches the new one. Returns S_OK, or E_FAIL
  // with `error` when the location cannot be downloaded at all.
  HResult BeginBinding(const std::string& location, int32_t tag, std::string* resolved, std::string* error) {
    AbortBinding();
    *resolved = ResolveAgainstContainer(location);
    downloadTag_ = tag;
    binding_ = CurrentDownloadService().Begin(*resolved, "", this, error);
    return binding_ ? S_OK : E_FAIL;
  }
  void AbortBinding() {
    if (binding_) binding_->Abort();
    binding_.reset();
  }
  bool Downloading() const { return binding_ != nullptr; }

  // The location as the container's document sees it; unchanged without a bind host.
  std::string ResolveAgainstContainer(const std::string& location) {
    RefPtr<BindHost> bindHost;
    if (Failed(FindSiteService(site_.Get(), &bindHost)) || !bindHost) return location;
    UniqueString wide(Utf8ToString(location));
    Bstr resolvedText = nullptr;
    if (!wide.Get() || Failed(bindHost->ResolveLocation(wide.Get(), &resolvedText)) || !resolvedText) {
      FreeString(resolvedText);
      return location;
    }
    std::string resolvedLocation = StringToUtf8(resolvedText);
    FreeString(resolvedText);
    return resolvedLocation;
  }

 private:
  static void ReadExtent(PropertyBag* bag, const char16_t* name, int32_t* extent) {
    Variant value;
    value.type = VarType::I4;
    if (Succeeded(bag->Read(name, &value)) && value.type == VarType::I4) *extent = value.i4;
    VariantClear(&value);
  }

  DispatchTable table_;
  EventConnectionPoint events_;
  PropertyNotifyConnectionPoint propertyNotify_;
  RefPtr<Unknown> site_;
  PlatformWindow* window_ = nullptr;
  bool dirty_ = false;
  int32_t extentX_ = 0, extentY_ = 0;
  std::unique_ptr<DownloadBinding> binding_;
  int32_t downloadTag_ = 0;
};

}  // namespace glim
