#include "drive_host.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <iostream>

#include "platform/component/persist.h"

namespace glimplay {
namespace {

constexpr uint32_t kWaitSlice = 10;           // ms of clock between two download pumps
constexpr int32_t kHeaderWaitMs = 30000;      // real time allowed for a movie's header to arrive

std::u16string Wide(const std::string& utf8) {
  glim::UniqueString text(glim::Utf8ToString(utf8));
  return text.Get() ? std::u16string(text.Get(), text.Length()) : std::u16string();
}

std::string Utf8(const char16_t* text) {
  return text ? glim::StringToUtf8(glim::TerminatedView(text).data(),
                                   static_cast<uint32_t>(glim::TerminatedView(text).size()))
              : std::string();
}

Json VariantJson(const glim::Variant& v) {
  switch (v.type) {
    case glim::VarType::I2: return v.i2;
    case glim::VarType::I4: return v.i4;
    case glim::VarType::Bool: return v.boolValue != 0;
    case glim::VarType::String: return glim::StringToUtf8(v.text);
    default: return nullptr;
  }
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) + "/" : std::string("./");
}

}  // namespace

class DriveHost::Forwarder : public glim::MessageHandler {
 public:
  explicit Forwarder(glim::InPlaceObject* control) : control_(control) {}
  intptr_t WindowProc(glim::PlatformWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    intptr_t result = 0;
    if (glim::Failed(control_->WindowMessage(message, wParam, lParam, &result)))
      return window->DefaultProc(message, wParam, lParam);
    return result;
  }

 private:
  glim::InPlaceObject* control_;
};

DriveHost::DriveHost(const DriveHostOptions& options)
    : downloads_(std::make_unique<glim::StandardDownloadService>(
          glim::FileDownloadOptions{options.downloadChunk, options.downloadInterval})) {
  glim::SetCurrentClock(&clock_);
  glim::SetDownloadService(downloads_.get());
  glim::HostSite::Create(options.baseLocation.empty() ? CurrentDirectory() : options.baseLocation, &site_);
  site_->SetNavigateHandler([this](const char16_t* location, const char16_t* target) {
    Print({{"event", "navigate"}, {"url", Utf8(location)}, {"target", Utf8(target)}});
    return glim::S_OK;
  });
  site_->SetRefusedHandler([this](const char16_t* location, const char16_t* reason) {
    Print({{"event", "navigationRefused"}, {"url", Utf8(location)}, {"reason", Utf8(reason)}});
  });
  site_->SetFrameHandler([this](int32_t frame) { Print({{"event", "frame"}, {"frame", frame}}); });
  site_->SetDownloadEndHandler([this](bool ok, const char16_t* message) {
    downloading_ = false;
    if (ok) return;
    if (!HeaderKnown()) downloadError_ = Utf8(message);
    Print({{"event", "downloadFailed"}, {"message", Utf8(message)}});
  });
}

DriveHost::~DriveHost() {
  if (window_ && control_) {
    glim::RefPtr<glim::InPlaceObject> inPlace;
    glim::Query(control_.Get(), &inPlace);
    if (inPlace) inPlace->InPlaceDeactivate();
  }
  control_.Reset();
  glim::SetDownloadService(nullptr);
  glim::SetCurrentClock(nullptr);
}

void DriveHost::Print(Json line) {
  Json stamped{{"event", line["event"]}, {"time", clock_.Milliseconds()}};
  for (auto& [key, value] : line.items())
    if (key != "event") stamped[key] = value;
  std::cout << stamped.dump() << "\n";
}

bool DriveHost::Create(glim::Unknown* object, std::string* error) {
  glim::HResult hr;
  if (object) {
    hr = glim::Query(object, &control_);
  } else {
    void* raw = nullptr;
    hr = glim::CreateGlimmoraControl(nullptr, glim::IGlimmora::kIid, &raw);
    control_ = glim::RefPtr<glim::IGlimmora>::Adopt(static_cast<glim::IGlimmora*>(raw));
  }
  if (glim::Failed(hr) || !control_) {
    *error = "cannot create the player control (" + glim::ResultText(hr) + ")";
    return false;
  }
  glim::RefPtr<glim::OleObject> ole;
  glim::Query(control_.Get(), &ole);
  if (ole) ole->SetClientSite(site_->ControllingUnknown());
  AdviseEvents();
  return true;
}

void DriveHost::AdviseEvents() {
  glim::DispatchObject::Create(glim::kDGlimmoraEventsInfo, &events_);
  glim::DispatchTable& table = events_->Table();
  table.Bind(glim::kDispIdOnReadyStateChange, glim::MemberKind::Method,
             [this](const glim::DispatchArgs& a, glim::Variant*) {
               Print({{"event", "OnReadyStateChange"}, {"state", a.Long(0)}});
               return glim::S_OK;
             });
  table.Bind(glim::kDispIdOnProgress, glim::MemberKind::Method, [this](const glim::DispatchArgs& a, glim::Variant*) {
    Print({{"event", "OnProgress"}, {"percent", a.Long(0)}});
    return glim::S_OK;
  });
  table.Bind(glim::kDispIdGMCommand, glim::MemberKind::Method, [this](const glim::DispatchArgs& a, glim::Variant*) {
    Print({{"event", "GMCommand"}, {"command", Utf8(a.String(0))}, {"args", Utf8(a.String(1))}});
    return glim::S_OK;
  });
  glim::RefPtr<glim::ConnectionPointContainer> container;
  glim::Query(control_.Get(), &container);
  glim::ConnectionPoint* point = nullptr;
  if (!container || glim::Failed(container->FindConnectionPoint(glim::kIidDGlimmoraEvents, &point))) return;
  uint32_t cookie = 0;
  point->Advise(events_.Get(), &cookie);
  point->Release();
}

bool DriveHost::LoadParams(const std::vector<std::pair<std::string, std::string>>& params, std::string* error) {
  if (params.empty()) return true;
  glim::RefPtr<glim::MemoryPropertyBag> bag;
  glim::MemoryPropertyBag::Create(&bag);
  for (const auto& [name, value] : params) {
    glim::Variant text = glim::VariantFromUtf8(value);
    bag->Write(Wide(name).c_str(), &text);
    glim::VariantClear(&text);
  }
  glim::RefPtr<glim::PersistPropertyBag> persist;
  glim::Query(control_.Get(), &persist);
  glim::HResult hr = persist ? persist->Load(bag.Get()) : glim::E_NOINTERFACE;
  if (glim::Failed(hr)) *error = "the control did not take the parameters (" + glim::ResultText(hr) + ")";
  return glim::Succeeded(hr);
}

glim::HResult DriveHost::Open(const std::string& location) { return Set("Movie", location); }

void DriveHost::Activate(int32_t width, int32_t height) {
  window_ = std::make_unique<glim::HeadlessWindow>(&clock_, width, height);
  glim::RefPtr<glim::InPlaceObject> inPlace;
  glim::Query(control_.Get(), &inPlace);
  forwarder_ = std::make_unique<Forwarder>(inPlace.Get());
  window_->SetHandler(forwarder_.get());
  window_->onCursorChange = [this](glim::CursorShape shape) {
    Print({{"event", "cursor"}, {"cursor", glim::CursorName(shape)}});
  };
  window_->onMenuOpened = [this](const glim::PopupMenu& menu) {
    Json items = Json::array();
    for (const glim::MenuItem& item : menu.items) {
      if (item.IsSeparator()) continue;
      items.push_back({{"id", item.id}, {"text", item.text}, {"checked", item.checked}, {"grayed", item.grayed}});
    }
    Print({{"event", "menu"}, {"menu", menu.resourceId}, {"items", items}});
  };
  downloading_ = true;
  inPlace->InPlaceActivate(window_.get());
  // The movie's first bytes: at once for a local file, within real time for the network.
  auto start = std::chrono::steady_clock::now();
  PumpDownloads();
  while (downloading_ && !HeaderKnown() &&
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kHeaderWaitMs)) {
    if (!downloads_->Pump(static_cast<uint32_t>(clock_.Now31()), 20)) break;
  }
  window_->PumpPaint();
}

bool DriveHost::HeaderKnown() {
  int32_t frames = 0;
  return control_ && glim::Succeeded(control_->GetTotalFrames(&frames));
}

bool DriveHost::NotAMovie() {
  int32_t frames = 0;
  return control_ && control_->GetTotalFrames(&frames) == glim::E_FAIL;
}

void DriveHost::PumpDownloads() {
  downloads_->Pump(static_cast<uint32_t>(clock_.Now31()), 0);
  if (window_) window_->PumpPaint();
}

void DriveHost::Wait(uint32_t ms) {
  while (ms > 0) {
    uint32_t slice = std::min(ms, kWaitSlice);
    window_->Advance(slice);
    // Network data is waited for in real time, slice by slice; files follow the clock.
    downloads_->Pump(static_cast<uint32_t>(clock_.Now31()), downloading_ ? static_cast<int32_t>(slice) : 0);
    window_->PumpPaint();
    ms -= slice;
  }
}

glim::HResult DriveHost::Invoke(const std::string& name, uint16_t flags, std::vector<glim::Variant> args,
                                glim::Variant* result) {
  std::u16string wide = Wide(name);
  const char16_t* names[] = {wide.c_str()};
  glim::DispId id = glim::kDispIdUnknown;
  glim::HResult hr = control_->GetIDsOfNames(glim::kNullGuid, names, 1, 0x409, &id);
  if (glim::Succeeded(hr)) {
    std::reverse(args.begin(), args.end());  // the last argument first
    glim::DispId named = glim::kDispIdPropertyPut;
    bool put = flags == glim::kDispatchPropertyPut;
    glim::DispParams params{args.data(), put ? &named : nullptr, static_cast<uint32_t>(args.size()), put ? 1u : 0u};
    hr = control_->Invoke(id, glim::kNullGuid, 0x409, flags, &params, result, nullptr);
  }
  for (glim::Variant& arg : args) glim::VariantClear(&arg);
  PumpDownloads();
  return hr;
}

glim::HResult DriveHost::Set(const std::string& name, const std::string& value) {
  return Invoke(name, glim::kDispatchPropertyPut, {glim::VariantFromUtf8(value)}, nullptr);
}

glim::HResult DriveHost::Get(const std::string& name, Json* value) {
  glim::Variant result;
  glim::HResult hr = Invoke(name, glim::kDispatchPropertyGet, {}, &result);
  *value = VariantJson(result);
  glim::VariantClear(&result);
  return hr;
}

glim::HResult DriveHost::Call(const std::string& name, const std::vector<std::string>& args) {
  std::vector<glim::Variant> values;
  for (const std::string& arg : args) values.push_back(glim::VariantFromUtf8(arg));
  return Invoke(name, glim::kDispatchMethod, std::move(values), nullptr);
}

Json DriveHost::SaveBag() {
  glim::RefPtr<glim::MemoryPropertyBag> bag;
  glim::MemoryPropertyBag::Create(&bag);
  glim::RefPtr<glim::PersistPropertyBag> persist;
  glim::Query(control_.Get(), &persist);
  Json values = Json::object();
  if (persist && glim::Succeeded(persist->Save(bag.Get(), false, true))) {
    for (size_t i = 0; i < bag->Count(); ++i)
      values[glim::StringToUtf8(bag->NameAt(i).c_str(), static_cast<uint32_t>(bag->NameAt(i).size()))] =
          VariantJson(bag->ValueAt(i));
  }
  return values;
}

glim::HResult DriveHost::SaveBinary(const std::string& path) {
  glim::RefPtr<glim::FileStream> file;
  glim::HResult hr = glim::FileStream::Open(path, glim::FileMode::CreateWrite, &file);
  if (glim::Failed(hr)) return hr;
  glim::RefPtr<glim::PersistStreamInit> persist;
  glim::Query(control_.Get(), &persist);
  return persist ? persist->Save(file.Get(), false) : glim::E_NOINTERFACE;
}

glim::HResult DriveHost::LoadBinary(const std::string& path) {
  glim::RefPtr<glim::FileStream> file;
  glim::HResult hr = glim::FileStream::Open(path, glim::FileMode::Read, &file);
  if (glim::Failed(hr)) return hr;
  glim::RefPtr<glim::PersistStreamInit> persist;
  glim::Query(control_.Get(), &persist);
  hr = persist ? persist->Load(file.Get()) : glim::E_NOINTERFACE;
  PumpDownloads();
  return hr;
}

Json DriveHost::State() {
  int32_t frame = -1, quality = 0;
  glim::VariantBool playing = 0, loop = 0;
  control_->GetFrameNum(&frame);
  control_->GetPlaying(&playing);
  control_->GetLoop(&loop);
  control_->GetQuality(&quality);
  // The object is the player control (its class id says so): the zoom is read off its view.
  auto* player = static_cast<glim::GlimmoraControl*>(control_.Get());
  return {{"event", "state"},
          {"frame", frame},
          {"playing", playing != 0},
          {"loop", loop != 0},
          {"quality", (quality & 1) ? "high" : "low"},
          {"autoQuality", (quality & 2) != 0},
          {"zoomed", !glim::RectIsEmpty(player->View().zoomRect)},
          {"cursor", glim::CursorName(window_->Cursor())}};
}

}  // namespace glimplay
