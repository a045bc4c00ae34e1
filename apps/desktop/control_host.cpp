#include "control_host.h"

#include "control/control_framework.h"
#include "control/glimmora_control.h"
#include "control/member_table.h"
#include "platform/component/result.h"

namespace desktop {

ControlHost::~ControlHost() {
  container_.Close();
  if (window_) window_->SetHandler(nullptr);
}

bool ControlHost::Create(const std::string& baseLocation, glim::ContainerClient* client, std::string* error) {
  glim::HResult hr = container_.Embed(nullptr, baseLocation, client);
  if (glim::Failed(hr)) {
    *error = "the player control could not be embedded (" + glim::ResultText(hr) + ")";
    return false;
  }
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
  (void)glim::GetLong(Control(), glim::kDispIdFrameNum, &frame);  // -1 when it cannot be read
  return frame;
}

int32_t ControlHost::ReadyState() {
  int32_t state = 0;
  (void)glim::GetLong(Control(), glim::kDispIdReadyState, &state);  // 0 when it cannot be read
  return state;
}

glim::HResult ControlHost::TotalFrames(int32_t* frames) {
  return glim::GetLong(Control(), glim::kDispIdTotalFrames, frames);
}

bool ControlHost::Playing() {
  bool playing = false;
  (void)glim::GetBool(Control(), glim::kDispIdPlaying, &playing);  // false when it cannot be read
  return playing;
}

std::string ControlHost::Movie() {
  std::string location;
  (void)glim::GetUtf8(Control(), glim::kDispIdMovie, &location);  // empty when it cannot be read
  return location;
}

// The container made the control of this library (Embed without an object), so its view is
// reached directly; without a control there is nothing to read or set.
glim::Fixed ControlHost::FrameRate() {
  int32_t frames = 0;
  if (!Control() || TotalFrames(&frames) != glim::S_OK) return 0;
  return static_cast<glim::GlimmoraControl*>(Control())->View().stream.FrameRate();
}

bool ControlHost::BestQuality() {
  return Control() && static_cast<glim::GlimmoraControl*>(Control())->View().BestQuality();
}

void ControlHost::SetBestQuality(bool best) {
  if (Control()) static_cast<glim::GlimmoraControl*>(Control())->View().SetBestQuality(best);
}

glim::HResult ControlHost::DrawFrame(glim::DeviceContext* dc, const glim::SRect& bounds) {
  return container_.DrawFrame(dc, bounds);
}

}  // namespace desktop
