// Renders a movie's frames into a surface exactly as playback does: the movie stream feeds the
// display list, frames are reached by seeking, and each render repaints only the dirty area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "display/display_list.h"
#include "movie/movie_stream.h"
#include "surface/render_surface.h"

#include "movie_file.h"

namespace glimplay {

// The Quality setting: low is not anti-aliased; high is, and smooths bitmaps only where playback
// would (a movie of one frame); best is, and always smooths bitmaps.
enum class Quality { Low, High, Best };

struct ViewOptions {
  int32_t width = 0;   // pixels; 0: see ChooseSurfaceSize
  int32_t height = 0;
  Quality quality = Quality::High;
  uint32_t scaleAlign = 0;  // ShowAll, centred
  int32_t surfaceFormat = 7;  // format index 0..7
  std::optional<glim::Rgba> background;
};

// The largest side of a picture, in pixels.
constexpr int32_t kMaxRenderSide = 16384;

// The picture size for a requested width and height (0: not given). Neither given: the movie's
// frame size in pixels (each side 1 to kMaxRenderSide). One given: the other follows the frame's
// aspect ratio. False with a message when that makes a side larger than kMaxRenderSide.
bool ChooseSurfaceSize(const glim::SRect& frame, int32_t width, int32_t height, int32_t* outWidth,
                       int32_t* outHeight, std::string* error);

class FrameRenderer {
 public:
  FrameRenderer() { stream_.AttachDisplay(&display_); }
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // Loads the movie, makes the surface and sets the view. False with a message naming the file.
  bool Open(const MovieFile& file, const ViewOptions& options, std::string* error);

  // Brings the movie to `frame` by seeking forwards (or by replay when it lies behind) and
  // repaints what changed. Returns the frame reached: less than asked when the movie ends (or its
  // data stops) before it.
  int32_t RenderFrame(int32_t frame);

  const glim::RenderSurface& Surface() const { return surface_; }
  const glim::MovieStream& Stream() const { return stream_; }
  glim::DisplayList& Display() { return display_; }
  // What the movie and its frames rendered so far dropped at the engine's limits.
  glim::LimitReport Limits() const;
  // Frames the movie says it has, at least 1.
  int32_t FrameCount() const;

 private:
  bool CreateSurface(int32_t formatIndex, int32_t width, int32_t height);

  // The display outlives the stream: the stream clears its display when it is destroyed.
  glim::DisplayList display_;
  glim::MovieStream stream_;
  glim::RenderSurface surface_;
};

// "1", "2", "4", "8", "555", "565", "24", "32" to a format index; -1 for anything else.
int32_t SurfaceFormatFromName(const std::string& name);
// Scale mode names "showall", "noborder", "exactfit"; -1 for anything else.
int32_t ScaleModeFromName(const std::string& name);
// Letters L, R, T, B (any case, any order) to align bits; false on another letter.
bool AlignFromLetters(const std::string& letters, uint32_t* bits);
// "RRGGBB" (an optional leading '#') to a colour.
bool ColourFromHex(const std::string& text, glim::Rgba* colour);

}  // namespace glimplay
