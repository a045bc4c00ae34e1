/*
 * Implements the site a container gives the control. QueryService answers the four offered
 * services from this object's own interfaces. ResolveLocation turns relative locations into
 * absolute ones against the base. Navigation, the modeless switch and every observer call are
 * converted to UTF-8 and passed to the client. Each forwarding method checks client_ first, so
 * after Detach they reach nobody.
 */
#include "control/host_site.h"

#include "platform/location.h"

namespace glim {

// Any value outside the four cases falls through to "unknown".
const char* MovieProblemName(MovieProblemKind kind) {
  switch (kind) {
    case MovieProblemKind::kNotAMovie: return "notAMovie";
    case MovieProblemKind::kCutShort: return "cutShort";
    case MovieProblemKind::kTooLarge: return "tooLarge";
    case MovieProblemKind::kDownloadFailed: return "downloadFailed";
  }
  return "unknown";
}

// The component is created for ClientSite's interface, so the raw pointer is cast through
// ClientSite* back to HostSite; Adopt takes over that reference without adding one. The creation
// result is returned as is.
HResult HostSite::Create(std::string baseLocation, ContainerClient* client, RefPtr<HostSite>* out) {
  void* raw = nullptr;
  HResult hr = CreateComponent<HostSite>(nullptr, ClientSite::kIid, &raw, std::move(baseLocation), client);
  *out = RefPtr<HostSite>::Adopt(static_cast<HostSite*>(static_cast<ClientSite*>(raw)));
  return hr;
}

// *out is cleared first, so a refused service leaves it null; an offered service is then an
// ordinary QueryInterface on this site for `iid`.
HResult HostSite::QueryService(const Guid& service, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (service != BindHost::kIid && service != HyperlinkFrame::kIid && service != InPlaceFrame::kIid &&
      service != HostObserver::kIid) {
    return E_NOINTERFACE;
  }
  return QueryInterface(iid, out);
}

// The resolved text is converted back to UTF-16, and a failed conversion is reported as
// E_OUTOFMEMORY.
HResult HostSite::ResolveLocation(const char16_t* location, Bstr* resolved) {
  if (!resolved) return E_POINTER;
  std::string reference = TerminatedToUtf8(location);
  std::string absolute;
  // Without a base, or when the reference cannot be resolved, the location stays as given.
  if (baseLocation_.empty() || !glim::ResolveLocation(baseLocation_, reference, &absolute)) absolute = reference;
  *resolved = Utf8ToString(absolute);
  return *resolved ? S_OK : E_OUTOFMEMORY;
}

HResult HostSite::Navigate(const char16_t* location, const char16_t* target) {
  return client_ ? client_->OpenLocation(TerminatedToUtf8(location), TerminatedToUtf8(target)) : E_NOTIMPL;
}

// The value is kept even without a client, so ModelessEnabled reflects the last call, and the
// result is always S_OK.
HResult HostSite::EnableModeless(bool enable) {
  modelessEnabled_ = enable;
  if (client_) client_->ModelessChanged(enable);
  return S_OK;
}

void HostSite::OnFrameChanged(int32_t frame) {
  if (client_) client_->FrameChanged(frame);
}

void HostSite::OnPlayStateChanged(bool playing) {
  if (client_) client_->PlayStateChanged(playing);
}

void HostSite::OnNavigationRefused(const std::string& location, const std::string& reason) {
  if (client_) client_->LocationRefused(location, reason);
}

void HostSite::OnDownloadEnded(const std::string& location, bool ok, const std::string& message) {
  if (client_) client_->DownloadEnded(location, ok, message);
}

void HostSite::OnMovieProblem(const MovieProblem& problem) {
  if (client_) client_->MovieProblemFound(problem);
}

}  // namespace glim
