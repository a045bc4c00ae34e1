#include "control_host.h"

#include "control/control_framework.h"
#include "platform/component/result.h"

namespace desktop {

DesktopPlatform::DesktopPlatform() {
  glim::SetCurrentClock(&clock);
  glim::SetScreenDevice(&screen);
  glim::SetDownloadService(&downloads);
}

DesktopPlatform::~DesktopPlatform() {
  glim::SetDownloadService(nullptr);
  glim::SetScreenDevice(nullptr);
  glim::SetCurrentClock(nullptr);
}

ControlHost::~ControlHost() {
  container_.Close();
  if (window_) window_->SetHandler(nullptr);
}

bool ControlHost::Create(const std::string& baseLocation, Callbacks callbacks, std::string* error) {
  callbacks_ = std::move(callbacks);
  glim::ControlEvents events;
  events.readyStateChange = [this](int32_t state) {
    if (callbacks_.readyState) callbacks_.readyState(state);
  };
  events.progress = [this](int32_t percent) {
    if (callbacks_.progress) callbacks_.progress(percent);
  };
  events.command = [this](const std::string& command, const std::string& args) {
    if (callbacks_.command) callbacks_.command(command, args);
  };
  glim::HResult hr = container_.Embed(nullptr, baseLocation, std::move(events));
  if (glim::Failed(hr)) {
    *error = "the player control could not be embedded (" + glim::ResultText(hr) + ")";
    return false;
  }
  glim::HostSite& site = container_.Site();
  site.SetNavigateHandler([this](const char16_t* location, const char16_t* target) {
    return callbacks_.navigate ? callbacks_.navigate(glim::TerminatedToUtf8(location), glim::TerminatedToUtf8(target))
                               : glim::E_NOTIMPL;
  });
  site.SetRefusedHandler([this](const char16_t* location, const char16_t* reason) {
    if (callbacks_.refused) callbacks_.refused(glim::TerminatedToUtf8(location), glim::TerminatedToUtf8(reason));
  });
  site.SetModelessHandler([this](bool enable) {
    if (callbacks_.modeless) callbacks_.modeless(enable);
  });
  site.SetFrameHandler([this](int32_t frame) {
    if (callbacks_.frameChanged) callbacks_.frameChanged(frame);
  });
  return true;
}

glim::HResult ControlHost::LoadParams(const std::vector<std::pair<std::string, std::string>>& params) {
  return container_.LoadParams(params);
}

glim::HResult ControlHost::SetMovie(const std::string& location) { return container_.SetMovie(location); }

bool ControlHost::Activate(PlayerWidget* window) {
  window_ = window;
  window->SetHandler(&container_);
  if (glim::Failed(container_.Activate(window))) return false;
  window->InvalidateAll();
  return true;
}

int32_t ControlHost::FrameNum() {
  int32_t frame = -1;
  Control()->GetFrameNum(&frame);
  return frame;
}

int32_t ControlHost::ReadyState() {
  int32_t state = 0;
  Control()->GetReadyState(&state);
  return state;
}

glim::HResult ControlHost::TotalFrames(int32_t* frames) { return Control()->GetTotalFrames(frames); }

bool ControlHost::Playing() {
  glim::VariantBool playing = glim::kVariantFalse;
  Control()->GetPlaying(&playing);
  return playing != glim::kVariantFalse;
}

std::string ControlHost::Movie() {
  glim::Bstr location = nullptr;
  Control()->GetMovie(&location);
  glim::UniqueString owned(location);
  return glim::StringToUtf8(owned.Get());
}

glim::HResult ControlHost::DrawFrame(glim::DeviceContext* dc, const glim::SRect& bounds) {
  return container_.DrawFrame(dc, bounds);
}

}  // namespace desktop
