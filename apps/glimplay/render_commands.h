// `glimplay render` (one frame to PNG) and `glimplay export` (a frame range to PNG files or a
// YUV4MPEG2 stream).
#pragma once

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

#include "frame_renderer.h"

namespace glimplay {

// The view options as typed. The checks of AddViewOptions leave names in lower case and the
// align letters in upper case.
struct ViewArguments {
  int32_t width = 0;   // 0: not given
  int32_t height = 0;  // 0: not given
  std::string quality = "high";
  std::string scale = "showall";
  std::string align;
  std::string surfaceFormat = "32";
  std::string background;
};

void AddViewOptions(CLI::App* command, ViewArguments* arguments);
ViewOptions ToViewOptions(const ViewArguments& arguments);

struct RenderArguments {
  std::string movie;   // "-": standard input
  std::string output;  // "-": standard output
  int32_t frame = 0;
  bool quiet = false;
  ViewArguments view;
};

struct ExportArguments {
  std::string movie;
  std::string output;  // pattern such as frame%04d.png, a .y4m, .mp4, .webm or .gif file, "-", or empty with y4m
  std::string format = "png";
  int32_t from = 0;
  int32_t to = -1;  // -1: the last frame
  bool quiet = false;
  bool asPlayed = false;  // what the player shows over time, instead of every frame in order
  double seconds = 0;     // with asPlayed: how long; 0: until the movie stops, or one pass
  int crf = -1;           // video: constant quality; -1: the codec's default
  std::string bitrate;    // video: such as "2M"; empty: not given
  ViewArguments view;
};

// Each returns the process exit status (0 done, 1 failed, 2 bad usage).
int RunRender(const RenderArguments& arguments);
int RunExport(const ExportArguments& arguments);

}  // namespace glimplay
