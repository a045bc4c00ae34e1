/*
 * Connects one embedded control to the page's JavaScript in both directions. Container callbacks
 * leave through the EM_JS bridges, which call methods of Module.glimHost with the player's key, so
 * one host object can serve many elements. Calls from the page arrive as Create, AddParam and
 * LoadParams, Activate and Invoke, in that order. WebPlatform keeps the browser clock, the
 * download service and the font service as function-local statics and hands them to a
 * PlatformServices object that lives as long as the module. Invoke turns the control's Variant
 * result into a type letter and a text the page can read.
 */
#include "web_player.h"

#include <emscripten.h>

#include "browser_fonts.h"
#include "fetch_download.h"
#include "platform/clock.h"
#include "platform/platform_services.h"

// The key goes first in every bridge so the host can route the call to its element. UTF8ToString
// makes a JavaScript string from each pointer, so the pointers need only live for the call.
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
EM_JS(void, glim_js_movie_problem, (int key, const char* kind, const char* message, int arrived, int announced,
                                    double offset), {
  Module.glimHost.movieProblem(key, UTF8ToString(kind), UTF8ToString(message), arrived, announced, offset);
});

namespace web {
namespace {

// Milliseconds of the page's monotonic clock (performance.now()).
class BrowserClock : public glim::Clock {
 public:
  // Truncated to whole milliseconds; the 32-bit result wraps after 2^32 ms, about 49.7 days.
  uint32_t Milliseconds() override { return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now())); }
};

// Only 16- and 32-bit integers, booleans and strings are converted: -7 becomes 'i' "-7" and true
// becomes 'b' "1". Any other type leaves the default 'v' and an empty value.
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

// These are function-local statics: the first call builds them and later calls change nothing.
void WebPlatform::Install() {
  static BrowserClock clock;
  static BrowserFontService fonts;
  // For the module's whole life: the page never unloads it while players run.
  static glim::PlatformServices services({.clock = &clock, .downloads = &Downloads(), .fonts = &fonts});
}

WebPlayer::~WebPlayer() {
  container_.Close();
  if (window_) window_->SetHandler(nullptr);
}

bool WebPlayer::Create(const std::string& pageLocation) {
  return glim::Succeeded(container_.Embed(nullptr, pageLocation, this));
}

void WebPlayer::ReadyStateChanged(int32_t state) { glim_js_event(key_, "readystatechange", state); }

void WebPlayer::Progress(int32_t percent) { glim_js_event(key_, "progress", percent); }

void WebPlayer::Command(const std::string& command, const std::string& args) {
  glim_js_command(key_, command.c_str(), args.c_str());
}

// The control has checked the location: only http:, https:, mailto: and relative ones that
// resolve to http: or https: arrive here.
glim::HResult WebPlayer::OpenLocation(const std::string& location, const std::string& target) {
  return glim_js_navigate(key_, location.c_str(), target.c_str()) ? glim::S_OK : glim::E_FAIL;
}

void WebPlayer::LocationRefused(const std::string& location, const std::string& reason) {
  glim_js_refused(key_, location.c_str(), reason.c_str());
}

void WebPlayer::DownloadEnded(const std::string&, bool ok, const std::string& message) {
  glim_js_download_end(key_, ok ? 1 : 0, message.c_str());
}

void WebPlayer::MovieProblemFound(const glim::MovieProblem& problem) {
  glim_js_movie_problem(key_, glim::MovieProblemName(problem.kind), problem.message.c_str(), problem.framesArrived,
                        problem.framesAnnounced, static_cast<double>(problem.byteOffset));
}

glim::HResult WebPlayer::LoadParams() {
  glim::HResult hr = container_.LoadParams(params_);
  params_.clear();
  return hr;
}

bool WebPlayer::Activate(int32_t width, int32_t height) {
  // Refuses a second window and any call before Create succeeded. The handler is set before
  // Activate so the window's messages can already reach the container.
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
