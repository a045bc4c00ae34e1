#include "web_player.h"

#include <emscripten.h>

#include <algorithm>

#include "browser_fonts.h"
#include "control/automation_table.h"
#include "control/control_framework.h"
#include "control/glimmora_control.h"
#include "fetch_download.h"
#include "platform/clock.h"
#include "platform/component/persist.h"

EM_JS(void, glim_js_event, (int key, const char* name, int value), {
  Module.glimHost.event(key, UTF8ToString(name), value);
});
EM_JS(void, glim_js_command, (int key, const char* command, const char* args), {
  Module.glimHost.command(key, UTF8ToString(command), UTF8ToString(args));
});
EM_JS(int, glim_js_navigate, (int key, const char* url, const char* target), {
  return Module.glimHost.navigate(key, UTF8ToString(url), UTF8ToString(target));
});
EM_JS(void, glim_js_refused, (int key, const char* url, const char* reason), {
  Module.glimHost.refused(key, UTF8ToString(url), UTF8ToString(reason));
});
EM_JS(void, glim_js_download_end, (int key, int ok, const char* message), {
  Module.glimHost.downloadEnd(key, ok, UTF8ToString(message));
});

namespace web {
namespace {

// Milliseconds of the page's monotonic clock (performance.now()).
class BrowserClock : public glim::Clock {
 public:
  uint32_t Milliseconds() override { return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now())); }
};

std::string Utf8(const char16_t* text) {
  if (!text) return {};
  std::u16string_view view = glim::TerminatedView(text);
  return glim::StringToUtf8(view.data(), static_cast<uint32_t>(view.size()));
}

void ResultValue(const glim::Variant& value, WebPlayer::Result* result) {
  switch (value.type) {
    case glim::VarType::I2: result->type = 'i'; result->value = std::to_string(value.i2); break;
    case glim::VarType::I4: result->type = 'i'; result->value = std::to_string(value.i4); break;
    case glim::VarType::Bool: result->type = 'b'; result->value = value.boolValue ? "1" : "0"; break;
    case glim::VarType::String: result->type = 's'; result->value = glim::StringToUtf8(value.text); break;
    default: break;
  }
}

}  // namespace

FetchDownloadService& WebPlatform::Downloads() {
  static FetchDownloadService downloads;
  return downloads;
}

void WebPlatform::Install() {
  static BrowserClock clock;
  static BrowserFontService fonts;
  glim::SetCurrentClock(&clock);
  glim::SetDownloadService(&Downloads());
  glim::SetSystemFontService(&fonts);
}

WebPlayer::~WebPlayer() {
  if (inPlace_) inPlace_->InPlaceDeactivate();
  if (window_) window_->SetHandler(nullptr);
  if (eventPoint_) eventPoint_->Unadvise(eventCookie_);
  if (control_) {
    glim::RefPtr<glim::OleObject> ole;
    if (glim::Succeeded(glim::Query(control_.Get(), &ole))) ole->SetClientSite(nullptr);
  }
}

bool WebPlayer::Create(const std::string& pageLocation) {
  void* raw = nullptr;
  if (glim::Failed(glim::CreateGlimmoraControl(nullptr, glim::IGlimmora::kIid, &raw)) || !raw) return false;
  control_ = glim::RefPtr<glim::IGlimmora>::Adopt(static_cast<glim::IGlimmora*>(raw));
  glim::HostSite::Create(pageLocation, &site_);
  glim::RefPtr<glim::OleObject> ole;
  if (!site_ || glim::Failed(glim::Query(control_.Get(), &ole))) return false;
  // The control has checked the location: only http:, https:, mailto: and relative ones that
  // resolve to http: or https: arrive here.
  site_->SetNavigateHandler([this](const char16_t* location, const char16_t* target) {
    return glim_js_navigate(key_, Utf8(location).c_str(), Utf8(target).c_str()) ? glim::S_OK : glim::E_FAIL;
  });
  site_->SetRefusedHandler([this](const char16_t* location, const char16_t* reason) {
    glim_js_refused(key_, Utf8(location).c_str(), Utf8(reason).c_str());
  });
  site_->SetDownloadEndHandler([this](bool ok, const char16_t* message) {
    glim_js_download_end(key_, ok ? 1 : 0, Utf8(message).c_str());
  });
  ole->SetClientSite(site_->ControllingUnknown());
  BindEvents();
  return true;
}

void WebPlayer::BindEvents() {
  glim::DispatchObject::Create(glim::kDGlimmoraEventsInfo, &events_);
  if (!events_) return;
  glim::DispatchTable& table = events_->Table();
  table.Bind(glim::kDispIdOnReadyStateChange, glim::MemberKind::Method,
             [this](const glim::DispatchArgs& args, glim::Variant*) {
               glim_js_event(key_, "readystatechange", args.Long(0));
               return glim::S_OK;
             });
  table.Bind(glim::kDispIdOnProgress, glim::MemberKind::Method, [this](const glim::DispatchArgs& args, glim::Variant*) {
    glim_js_event(key_, "progress", args.Long(0));
    return glim::S_OK;
  });
  table.Bind(glim::kDispIdGMCommand, glim::MemberKind::Method, [this](const glim::DispatchArgs& args, glim::Variant*) {
    glim_js_command(key_, glim::StringToUtf8(args.String(0)).c_str(), glim::StringToUtf8(args.String(1)).c_str());
    return glim::S_OK;
  });
  glim::RefPtr<glim::ConnectionPointContainer> container;
  glim::ConnectionPoint* point = nullptr;
  if (glim::Failed(glim::Query(control_.Get(), &container)) ||
      glim::Failed(container->FindConnectionPoint(glim::kIidDGlimmoraEvents, &point)) || !point) {
    return;
  }
  eventPoint_ = glim::RefPtr<glim::ConnectionPoint>::Adopt(point);
  if (glim::Failed(eventPoint_->Advise(events_.Get(), &eventCookie_))) eventPoint_.Reset();
}

glim::HResult WebPlayer::LoadParams() {
  glim::RefPtr<glim::PersistPropertyBag> persist;
  glim::RefPtr<glim::MemoryPropertyBag> bag;
  if (glim::Failed(glim::Query(control_.Get(), &persist)) || glim::Failed(glim::MemoryPropertyBag::Create(&bag))) {
    return glim::E_FAIL;
  }
  for (const auto& [name, value] : params_) {
    glim::UniqueString wideName(glim::Utf8ToString(name));
    glim::Variant text = glim::VariantFromUtf8(value);
    bag->Write(wideName.Get(), &text);
    glim::VariantClear(&text);
  }
  params_.clear();
  return persist->Load(bag.Get());
}

bool WebPlayer::Activate(int32_t width, int32_t height) {
  if (window_ || glim::Failed(glim::Query(control_.Get(), &inPlace_))) return false;
  window_ = std::make_unique<BrowserWindow>(key_, width, height);
  window_->SetHandler(this);
  return glim::Succeeded(inPlace_->InPlaceActivate(window_.get()));
}

WebPlayer::Result WebPlayer::Invoke(const std::string& name, uint16_t flags, const std::vector<std::string>& args) {
  Result result;
  glim::UniqueString wide(glim::Utf8ToString(name));
  const char16_t* names[] = {wide.Get()};
  glim::DispId id = glim::kDispIdUnknown;
  result.hr = control_->GetIDsOfNames(glim::kNullGuid, names, 1, 0x409, &id);
  if (glim::Failed(result.hr)) return result;
  std::vector<glim::Variant> values;
  for (auto arg = args.rbegin(); arg != args.rend(); ++arg) values.push_back(glim::VariantFromUtf8(*arg));
  glim::DispId named = glim::kDispIdPropertyPut;
  bool put = flags == glim::kDispatchPropertyPut;
  glim::DispParams params{values.data(), put ? &named : nullptr, static_cast<uint32_t>(values.size()), put ? 1u : 0u};
  glim::Variant value;
  result.hr = control_->Invoke(id, glim::kNullGuid, 0x409, flags, &params, &value, nullptr);
  if (glim::Succeeded(result.hr)) ResultValue(value, &result);
  glim::VariantClear(&value);
  for (glim::Variant& arg : values) glim::VariantClear(&arg);
  return result;
}

intptr_t WebPlayer::WindowProc(glim::PlatformWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  intptr_t result = 0;
  if (!inPlace_ || glim::Failed(inPlace_->WindowMessage(message, wParam, lParam, &result))) {
    return window->DefaultProc(message, wParam, lParam);
  }
  return result;
}

}  // namespace web
