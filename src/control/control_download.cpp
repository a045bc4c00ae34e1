// The movie location, its download while the movie already plays, and the ready state.
#include "control/glimmora_control.h"

namespace glim {
namespace {

// Frames whose every byte arrived: the ShowFrame tags wholly inside the received body, up to
// the End tag. One pass over the tag headers, only when a problem is told.
int32_t FramesArrived(const MovieStream& stream) {
  if (!stream.HeaderParsed() || !stream.Body()) return 0;
  int32_t frames = 0;
  int32_t position = stream.RewindPosition();
  TagHeader tag;
  while (ReadTagHeader(stream.Body(), stream.Received(), position, &tag) && tag.end <= stream.Received()) {
    if (tag.code == kTagEnd) break;
    if (tag.code == kTagShowFrame) ++frames;
    position = static_cast<int32_t>(tag.end);  // tag.end > position: the walk always advances
  }
  return frames;
}

}  // namespace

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
  bytesArrived_ = 0;
  problemTold_ = false;
  SetReadyState(kReadyStateInteractive);
  // Locations are kept in the system code page; downloads and containers take UTF-8.
  UniqueString wide(CodePageToString(*movieUrl_));
  std::string error;
  HResult hr = BeginBinding(StringToUtf8(wide.Get()), kMovieDownloadTag, &movieLocation_, &error);
  // A location that cannot even be downloaded ends here; the host hears it like any other end.
  if (Failed(hr)) OnDownloadStopped(false, error.empty() ? "the download could not start" : error);
  return hr;
}

void GlimmoraControl::TellMovieProblem(MovieProblemKind kind, const std::string& message) {
  if (problemTold_) return;
  problemTold_ = true;
  RefPtr<HostObserver> observer = Observer();
  if (!observer) return;
  MovieProblem problem;
  problem.kind = kind;
  problem.location = movieLocation_;
  problem.message = message;
  problem.framesArrived = FramesArrived(view_.stream);
  problem.framesAnnounced = view_.stream.HeaderParsed() ? view_.stream.FrameCount() : 0;
  problem.byteOffset = bytesArrived_;
  observer->OnMovieProblem(problem);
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
    bytesArrived_ += count;
    if (result != PullResult::kData) break;  // pending, or the end of the data
  }
  // Known from the first bytes: the host hears it at once, not only when the transfer ends.
  if (view_.stream.Error() == kStepBadSignature) {
    TellMovieProblem(MovieProblemKind::kNotAMovie, "not a Glimmora movie");
  } else if (view_.stream.Error() == kStepOutOfMemory) {
    TellMovieProblem(MovieProblemKind::kTooLarge, "the movie is larger than the player holds");
  }
  if (!view_.FirstFrameReady()) view_.CheckFirstFrame();
  // Complete once: a transfer that tells its end apart from its last bytes notifies again.
  if (view_.stream.IsComplete() && readyState_ != kReadyStateComplete) SetReadyState(kReadyStateComplete);
}

void GlimmoraControl::OnDownloadProgress(int32_t tag, uint32_t progress, uint32_t progressMax) {
  (void)tag;
  Variant argument = VariantFromI4(DownloadPercent(progress, progressMax));
  FireEvent(kDispIdOnProgress, &argument, 1);
}

void GlimmoraControl::OnDownloadStopped(bool ok, const std::string& message) {
  if (RefPtr<HostObserver> observer = Observer()) observer->OnDownloadEnded(movieLocation_, ok, message);
  MovieStream& stream = view_.stream;
  if (stream.Error() != 0) {
    // Data that can never be shown has arrived whole: loading is over, so a page waiting for
    // the ready state is not left at 3 (the frame count still fails).
    if (ok && readyState_ != kReadyStateComplete) SetReadyState(kReadyStateComplete);
    return;
  }
  if (stream.IsComplete()) return;
  if (!ok) {
    TellMovieProblem(MovieProblemKind::kDownloadFailed, message);
  } else if (!stream.EnsureHeader()) {
    TellMovieProblem(MovieProblemKind::kCutShort, "the movie ends before its header is complete");
  } else {
    TellMovieProblem(MovieProblemKind::kCutShort, "the movie ends before its last frame");
  }
}

}  // namespace glim
