// The movie location, its download while the movie already plays, and the ready state.
#include "control/glimmora_control.h"

namespace glim {

int32_t DownloadPercent(uint32_t progress, uint32_t progressMax) {
  if (progressMax == 0) return 0;
  uint64_t percent = uint64_t{progress} * 100 / progressMax;
  return static_cast<int32_t>(percent > 100 ? 100 : percent);
}

void GlimmoraControl::SetReadyState(int32_t state) {
  readyState_ = state;
  Variant argument = VariantFromI4(state);
  FireEvent(kDispIdOnReadyStateChange, &argument, 1);
  NotifyChanged(kDispIdReadyState);
}

HResult GlimmoraControl::SetMovie(const char* location) {
  if (location && movieUrl_ && *movieUrl_ == location) return S_OK;  // the same does not reload
  movieUrl_.reset();
  if (!location || !*location) return S_OK;  // forgotten; what is shown stays
  movieUrl_ = location;
  AbortBinding();  // the old movie's data must not reach the new one
  view_.ResetForNewMovie();
  // The location is the control's either way; a download that cannot begin leaves the ready
  // state at 3, as one that fails later does.
  (void)StartDownload();
  return S_OK;
}

HResult GlimmoraControl::StartDownload() {
  if (!Window() || !movieUrl_) return S_OK;
  if (view_.stream.IsComplete()) return S_OK;  // a new window does not download again
  AbortBinding();
  view_.ResetForNewMovie();
  SetReadyState(kReadyStateInteractive);
  // Locations are kept in the system code page; downloads and containers take UTF-8.
  UniqueString wide(CodePageToString(*movieUrl_));
  std::string error;
  return BeginBinding(StringToUtf8(wide.Get()), kMovieDownloadTag, &movieLocation_, &error);
}

void GlimmoraControl::OnDownloadData(int32_t tag, bool firstNotification, DownloadStream& stream) {
  (void)tag;
  (void)firstNotification;
  uint8_t buffer[kDownloadReadSize];
  for (;;) {
    uint32_t count = 0;
    PullResult result = stream.Read(buffer, kDownloadReadSize, &count);
    if (result == PullResult::kFailed) break;  // nothing usable in this read
    if (count > 0) view_.stream.Append(buffer, static_cast<int32_t>(count));
    if (result != PullResult::kData) break;  // pending, or the end of the data
  }
  if (!view_.firstFrameReady) view_.CheckFirstFrame();
  // Complete once: a transfer that tells its end apart from its last bytes notifies again.
  if (view_.stream.IsComplete() && readyState_ != kReadyStateComplete) SetReadyState(kReadyStateComplete);
}

void GlimmoraControl::OnDownloadProgress(int32_t tag, uint32_t progress, uint32_t progressMax) {
  (void)tag;
  Variant argument = VariantFromI4(DownloadPercent(progress, progressMax));
  FireEvent(kDispIdOnProgress, &argument, 1);
}

void GlimmoraControl::OnDownloadStopped(bool ok, const std::string& message) {
  RefPtr<HostObserver> observer = Observer();
  if (!observer) return;
  UniqueString text(Utf8ToString(message));
  observer->OnDownloadEnded(ok, text.Get() ? text.Get() : u"");
}

}  // namespace glim
