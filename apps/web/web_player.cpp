#include "web_player.h"

#include <emscripten.h>

#include "browser_fonts.h"
#include "control/control_framework.h"
#include "fetch_download.h"
#include "platform/clock.h"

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
  container_.Close();
  if (window_) window_->SetHandler(nullptr);
}

bool WebPlayer::Create(const std::string& pageLocation) {
  glim::ControlEvents events;
  events.readyStateChange = [this](int32_t state) { glim_js_event(key_, "readystatechange", state); };
  events.progress = [this](int32_t percent) { glim_js_event(key_, "progress", percent); };
  events.command = [this](const std::string& command, const std::string& args) {
    glim_js_command(key_, command.c_str(), args.c_str());
  };
  if (glim::Failed(container_.Embed(nullptr, pageLocation, std::move(events)))) return false;
  glim::HostSite& site = container_.Site();
  // The control has checked the location: only http:, https:, mailto: and relative ones that
  // resolve to http: or https: arrive here.
  site.SetNavigateHandler([this](const char16_t* location, const char16_t* target) {
    bool opened = glim_js_navigate(key_, glim::TerminatedToUtf8(location).c_str(), glim::TerminatedToUtf8(target).c_str());
    return opened ? glim::S_OK : glim::E_FAIL;
  });
  site.SetRefusedHandler([this](const char16_t* location, const char16_t* reason) {
    glim_js_refused(key_, glim::TerminatedToUtf8(location).c_str(), glim::TerminatedToUtf8(reason).c_str());
  });
  site.SetDownloadEndHandler([this](bool ok, const char16_t* message) {
    glim_js_download_end(key_, ok ? 1 : 0, glim::TerminatedToUtf8(message).c_str());
  });
  return true;
}

glim::HResult WebPlayer::LoadParams() {
  glim::HResult hr = container_.LoadParams(params_);
  params_.clear();
  return hr;
}

bool WebPlayer::Activate(int32_t width, int32_t height) {
  if (window_ || !container_.Embedded()) return false;
  window_ = std::make_unique<BrowserWindow>(key_, width, height);
  window_->SetHandler(&container_);
  return glim::Succeeded(container_.Activate(window_.get()));
}

WebPlayer::Result WebPlayer::Invoke(const std::string& name, uint16_t flags, const std::vector<std::string>& args) {
  Result result;
  glim::Variant value;
  result.hr = container_.Invoke(name, flags, args, &value);
  if (glim::Succeeded(result.hr)) ResultValue(value, &result);
  glim::VariantClear(&value);
  return result;
}

}  // namespace web
