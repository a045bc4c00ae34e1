// Exporting a movie's frames to a video file (video_writer.h), as `glimplay export -o x.mp4` and
// the Python module's Movie.export do: a frame range rendered as playback does (each frame one
// forward seek from the one before), or what the player shows over time (played_frames.h).
//
// A codec that needs even sides gets them: an odd side grows by one pixel and the movie is
// rendered into that size (its scale mode decides how), with one warning.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frame_renderer.h"
#include "movie_file.h"
#include "video_writer.h"

namespace glimplay {

struct VideoExportJob {
  const MovieFile* file = nullptr;
  ViewOptions view;  // its surface format is not used: videos take true colour
  std::string output;  // a file whose extension names the container
  int32_t from = 0;
  int32_t to = -1;  // -1: the last frame
  bool asPlayed = false;
  double seconds = 0;  // with asPlayed: how long; 0: until the movie stops, or one pass
  VideoSettings settings;
  bool progress = false;  // a progress bar on standard error (ProgressWanted decides)
  // Warnings (an odd size made even, a movie that ends early), one sentence each that does not
  // name the file; nullptr: none.
  std::function<void(const std::string&)> warn;
};

enum class VideoExportStatus { Done, BadRequest, Failed };

// Writes the video. BadRequest: the job asks for something that cannot be (settings, range),
// checked before any work; Failed: the movie or the file failed. The message names the file.
[[nodiscard]] VideoExportStatus ExportVideo(const VideoExportJob& job, std::string* error);

}  // namespace glimplay
