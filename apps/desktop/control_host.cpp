#include "control_host.h"

#include "control/control_framework.h"
#include "control/glimmora_control.h"
#include "platform/component/connection_point.h"
#include "platform/component/persist.h"

namespace desktop {
namespace {

std::string Narrow(const char16_t* text) {
  std::u16string_view view = glim::TerminatedView(text);
  return glim::StringToUtf8(view.data(), static_cast<uint32_t>(view.size()));
}

}  // namespace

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
  if (inPlace_) inPlace_->InPlaceDeactivate();
  if (window_) window_->SetHandler(nullptr);
  if (eventPoint_) eventPoint_->Unadvise(eventCookie_);
  if (control_) {
    glim::RefPtr<glim::OleObject> ole;
    if (glim::Succeeded(glim::Query(control_.Get(), &ole))) ole->SetClientSite(nullptr);
  }
}

bool ControlHost::Create(const std::string& baseLocation, Callbacks callbacks, std::string* error) {
  callbacks_ = std::move(callbacks);
  void* raw = nullptr;
  if (glim::Failed(glim::CreateGlimmoraControl(nullptr, glim::IGlimmora::kIid, &raw)) || !raw) {
    *error = "the player control could not be made";
    return false;
  }
  control_ = glim::RefPtr<glim::IGlimmora>::Adopt(static_cast<glim::IGlimmora*>(raw));

  glim::HostSite::Create(baseLocation, &site_);
  glim::RefPtr<glim::OleObject> ole;
  if (!site_ || glim::Failed(glim::Query(control_.Get(), &ole))) {
    *error = "the player control cannot be embedded";
    return false;
  }
  site_->SetNavigateHandler([this](const char16_t* location, const char16_t* target) {
    return callbacks_.navigate ? callbacks_.navigate(Narrow(location), Narrow(target)) : glim::E_NOTIMPL;
  });
  site_->SetRefusedHandler([this](const char16_t* location, const char16_t* reason) {
    if (callbacks_.refused) callbacks_.refused(Narrow(location), Narrow(reason));
  });
  site_->SetModelessHandler([this](bool enable) {
    if (callbacks_.modeless) callbacks_.modeless(enable);
  });
  ole->SetClientSite(site_->ControllingUnknown());
  BindEvents();
  return true;
}

void ControlHost::BindEvents() {
  glim::DispatchObject::Create(glim::kDGlimmoraEventsInfo, &events_);
  if (!events_) return;
  glim::DispatchTable& table = events_->Table();
  table.Bind(glim::kDispIdOnReadyStateChange, glim::MemberKind::Method,
             [this](const glim::DispatchArgs& args, glim::Variant*) {
               if (callbacks_.readyState) callbacks_.readyState(args.Long(0));
               return glim::S_OK;
             });
  table.Bind(glim::kDispIdOnProgress, glim::MemberKind::Method, [this](const glim::DispatchArgs& args, glim::Variant*) {
    if (callbacks_.progress) callbacks_.progress(args.Long(0));
    return glim::S_OK;
  });
  table.Bind(glim::kDispIdGMCommand, glim::MemberKind::Method, [this](const glim::DispatchArgs& args, glim::Variant*) {
    if (callbacks_.command) callbacks_.command(glim::StringToUtf8(args.String(0)), glim::StringToUtf8(args.String(1)));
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

glim::HResult ControlHost::LoadParams(const std::vector<std::pair<std::string, std::string>>& params) {
  glim::RefPtr<glim::PersistPropertyBag> persist;
  glim::RefPtr<glim::MemoryPropertyBag> bag;
  if (glim::Failed(glim::Query(control_.Get(), &persist)) || glim::Failed(glim::MemoryPropertyBag::Create(&bag))) {
    return glim::E_FAIL;
  }
  for (const auto& [name, value] : params) {
    glim::UniqueString wideName(glim::Utf8ToString(name));
    glim::Variant text = glim::VariantFromUtf8(value);
    bag->Write(wideName.Get(), &text);
    glim::VariantClear(&text);
  }
  return persist->Load(bag.Get());
}

glim::HResult ControlHost::SetMovie(const std::string& location) {
  glim::UniqueString wide(glim::Utf8ToString(location));
  if (!wide.Get()) return glim::E_OUTOFMEMORY;
  return control_->PutMovie(wide.Get());
}

bool ControlHost::Activate(PlayerWidget* window) {
  if (glim::Failed(glim::Query(control_.Get(), &inPlace_))) return false;
  window_ = window;
  window->SetHandler(this);
  if (glim::Failed(inPlace_->InPlaceActivate(window))) return false;
  window->InvalidateAll();
  return true;
}

int32_t ControlHost::FrameNum() {
  int32_t frame = -1;
  control_->GetFrameNum(&frame);
  return frame;
}

int32_t ControlHost::ReadyState() {
  int32_t state = 0;
  control_->GetReadyState(&state);
  return state;
}

glim::HResult ControlHost::TotalFrames(int32_t* frames) { return control_->GetTotalFrames(frames); }

bool ControlHost::Playing() {
  glim::VariantBool playing = glim::kVariantFalse;
  control_->GetPlaying(&playing);
  return playing != glim::kVariantFalse;
}

std::string ControlHost::Movie() {
  glim::Bstr location = nullptr;
  control_->GetMovie(&location);
  glim::UniqueString owned(location);
  return glim::StringToUtf8(owned.Get());
}

glim::HResult ControlHost::DrawFrame(glim::DeviceContext* dc, const glim::SRect& bounds) {
  glim::RefPtr<glim::ViewObject> view;
  if (glim::Failed(glim::Query(control_.Get(), &view))) return glim::E_NOINTERFACE;
  return view->Draw(dc, bounds, &bounds, false);
}

intptr_t ControlHost::WindowProc(glim::PlatformWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  intptr_t result = 0;
  if (!inPlace_ || glim::Failed(inPlace_->WindowMessage(message, wParam, lParam, &result))) {
    return window->DefaultProc(message, wParam, lParam);
  }
  return result;
}

}  // namespace desktop
