/*
 * Turns a VideoExportJob into a video. ExportVideo checks the container, settings and frame range
 * before anything is opened, fixes the picture size, then picks one of two picture sources.
 * ExportFrameRange renders frames from..to with a FrameRenderer, and ExportAsPlayed pulls pictures
 * from PlayedFrames. Each wraps its source in a PictureSource whose next callback captures local
 * state by reference. WriteVideo feeds those pictures to a VideoWriter and a progress bar until
 * the count is reached or next returns nullptr.
 */
#include "video_export.h"

#include <algorithm>
#include <utility>

#include "played_frames.h"
#include "progress.h"

namespace glimplay {
namespace {

std::string NoCompleteFrame(const MovieFile& file) {
  return file.path + ": the movie has no complete frame, so there is nothing to export";
}

// The picture size of the video: the view's, with odd sides made even when the codec needs it.
bool ChooseVideoSize(const VideoExportJob& job, const VideoContainer& container, ViewOptions* view,
                     std::string* error) {
  // The movie is opened here only to learn its frame rectangle; the renderers open it again later
  // with the chosen view.
  glim::MovieStream header;
  if (!OpenMovie(*job.file, &header, error)) return false;
  int32_t width = 0, height = 0;
  if (!ChooseSurfaceSize(header.FrameRect(), view->width, view->height, &width, &height, error)) {
    *error = job.file->path + ": " + *error;
    return false;
  }
  // The user's surface format is overridden because the writer is always given true-colour
  // surfaces.
  view->surfaceFormat = 7;  // 32 bits: true colour
  if (!container.evenSize || (width % 2 == 0 && height % 2 == 0)) return true;
  // Adding side % 2 rounds an odd side up, so 641 x 480 becomes 642 x 480; an even side stays as
  // it is.
  int32_t evenWidth = width + width % 2, evenHeight = height + height % 2;
  if (job.warn)
    job.warn(std::string(container.what) + " needs an even size: the video is " +
             std::to_string(evenWidth) + " x " + std::to_string(evenHeight) + " pixels instead of " +
             std::to_string(width) + " x " + std::to_string(height));
  view->width = evenWidth;
  view->height = evenHeight;
  return true;
}

// The pictures of the video one after the other; nullptr ends them.
struct PictureSource {
  int32_t width = 0, height = 0, count = 0;
  // Frames per second times 256, so 12.5 frames per second is 3200.
  uint32_t rate = 0;  // 8.8
  std::function<const glim::RenderSurface*()> next;
  std::string endedEarly;  // why `next` ended before `count` pictures, for a warning
};

VideoExportStatus WriteVideo(const VideoExportJob& job, const VideoContainer& container, PictureSource& pictures,
                             std::string* error) {
  VideoWriter video;
  if (!video.Open(job.output, container, pictures.width, pictures.height, pictures.rate, job.settings, error))
    return VideoExportStatus::Failed;
  // The bar shows only when the job asks and ProgressWanted agrees. Its total is the planned
  // count, which for an open-ended as-played export is only a cap.
  ProgressBar progress(job.progress && ProgressWanted(false), pictures.count);
  for (int32_t k = 0; k < pictures.count; ++k) {
    const glim::RenderSurface* picture = pictures.next();
    // A source that stops early is not a failure: the warning goes out, the loop stops, and the
    // pictures written so far are still finished into a video.
    if (!picture) {
      progress.Interrupt();
      if (job.warn && !pictures.endedEarly.empty()) job.warn(pictures.endedEarly);
      break;
    }
    if (!video.WriteFrame(*picture, error)) {
      progress.Interrupt();
      return VideoExportStatus::Failed;
    }
    progress.Update(k + 1);
  }
  progress.Finish();
  return video.Finish(error) ? VideoExportStatus::Done : VideoExportStatus::Failed;
}

VideoExportStatus ExportFrameRange(const VideoExportJob& job, const VideoContainer& container,
                                   const ViewOptions& view, std::string* error) {
  FrameRenderer renderer;
  if (!renderer.Open(*job.file, view, error)) return VideoExportStatus::Failed;
  // Without an end, the last frame is the renderer's last, but never before from. A from past the
  // end is then caught below instead of giving a negative count.
  int32_t last = job.to >= 0 ? job.to : std::max(job.from, renderer.FrameCount() - 1);
  // Nothing is written unless the first frame exists.
  int32_t reached = renderer.RenderFrame(job.from);
  // The frame reached is negative when not even the first frame is complete, and below the asked
  // frame when the movie ends first.
  if (reached < 0) return *error = NoCompleteFrame(*job.file), VideoExportStatus::Failed;
  if (reached < job.from) {
    *error = job.file->path + ": frame " + std::to_string(job.from) + " lies past the movie's last frame (" +
             std::to_string(reached) + ")";
    return VideoExportStatus::Failed;
  }
  int32_t frame = job.from;
  PictureSource pictures{renderer.Surface().width, renderer.Surface().height, last - job.from + 1,
                         static_cast<uint32_t>(renderer.Stream().FrameRate()) >> 8, nullptr, {}};
  pictures.next = [&]() -> const glim::RenderSurface* {
    // The first call returns the frame already rendered above; each later call renders the next
    // frame and accepts it only if the renderer reached it. Example: from 0, last 99, and a movie
    // ending at 59. After 60 pictures frame is 60, RenderFrame(60) gives 59, and the warning says
    // the movie ends at frame 59 and frames 60 to 99 are not exported.
    if (frame == job.from || renderer.RenderFrame(frame) >= frame) return ++frame, &renderer.Surface();
    pictures.endedEarly = "the movie ends at frame " + std::to_string(frame - 1) + "; frames " +
                          std::to_string(frame) + " to " + std::to_string(last) + " are not exported";
    return nullptr;
  };
  return WriteVideo(job, container, pictures, error);
}

VideoExportStatus ExportAsPlayed(const VideoExportJob& job, const VideoContainer& container,
                                 const ViewOptions& view, std::string* error) {
  PlayedFrames played;
  if (!played.Open(*job.file, view, job.seconds, error)) return VideoExportStatus::Failed;
  const glim::RenderSurface* first = played.Next();
  // No picture, or no frame shown yet, both mean the movie has nothing complete to show.
  if (!first || played.ShownFrame() < 0) return *error = NoCompleteFrame(*job.file), VideoExportStatus::Failed;
  // Without a duration the count is only a cap. The source ends the video itself by returning
  // nullptr, and endedEarly stays empty, so no warning is given.
  int32_t count = job.seconds > 0 ? played.PictureCount() : PlayedFrames::kMaxOpenEndedFrames;
  PictureSource pictures{played.Width(), played.Height(), count,
                         static_cast<uint32_t>(played.FramesPerSecondTimes256()), nullptr, {}};
  pictures.next = [&]() -> const glim::RenderSurface* {
    // The picture taken above to test the movie is handed out once, first; std::exchange clears it
    // so that later calls go to played.Next().
    if (first) return std::exchange(first, nullptr);
    return played.Next();
  };
  return WriteVideo(job, container, pictures, error);
}

}  // namespace

// Every check that can give BadRequest runs before the movie is opened or the output touched.
VideoExportStatus ExportVideo(const VideoExportJob& job, std::string* error) {
  const VideoContainer* container = VideoContainerFor(job.output);
  if (!container) {
    *error = job.output + ": a video file ends in " + VideoExtensions();
    return VideoExportStatus::BadRequest;
  }
  if (!CheckVideoSettings(*container, job.settings, error)) return VideoExportStatus::BadRequest;
  // With asPlayed, only from 0 and to -1 count as no range.
  if (job.asPlayed && (job.from != 0 || job.to >= 0)) {
    *error = "a frame range does not apply to what the player shows over time (give a duration)";
    return VideoExportStatus::BadRequest;
  }
  // A to of -1 means the end, so only a given end before from is refused: from 5 with to 3 fails
  // here.
  if (job.to >= 0 && job.to < job.from) {
    *error = "the last frame " + std::to_string(job.to) + " lies before the first " + std::to_string(job.from);
    return VideoExportStatus::BadRequest;
  }
  ViewOptions view = job.view;
  // A size that cannot be chosen depends on the movie, so it counts as Failed rather than as bad
  // usage.
  if (!ChooseVideoSize(job, *container, &view, error)) return VideoExportStatus::Failed;
  return job.asPlayed ? ExportAsPlayed(job, *container, view, error) : ExportFrameRange(job, *container, view, error);
}

}  // namespace glimplay
