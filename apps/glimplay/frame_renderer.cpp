/*
 * Renders chosen frames of a movie file into an off-screen surface, and turns option text into
 * view settings. Open loads the stream and picks the surface size from the movie's frame rectangle
 * and the requested sides. It then creates the surface in the chosen format and configures the
 * display list: anti-aliasing, the animated flag, the view matrix, the surface and the background.
 * RenderFrame steps the stream to the wanted frame, then renders the display. The name parsers at
 * the end map option text to format indices, scale modes, align bits and colours.
 */
#include "frame_renderer.h"

#include <algorithm>
#include <cctype>

#include "display/view_transform.h"
#include "limit_warnings.h"
#include "surface/palette.h"

namespace glimplay {
namespace {

// Four greys for 2-bit surfaces and the sixteen classic colours for 4-bit ones: palettes that
// cover the colour space as evenly as these depths allow.
glim::PaletteObject* PaletteForFormat(int32_t formatIndex) {
  glim::ColourList list;
  // Index 1 is the "2" format and index 2 the "4" format. The four greys are evenly spaced from 0
  // to 255.
  if (formatIndex == 1) {
    for (uint32_t v : {0u, 85u, 170u, 255u}) list.colours[list.count++] = glim::ListColour(v, v, v);
  } else if (formatIndex == 2) {
    static const uint8_t kClassic[16][3] = {
        {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},  {0, 0, 128},  {128, 0, 128},
        {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
        {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (const auto& c : kClassic) list.colours[list.count++] = glim::ListColour(c[0], c[1], c[2]);
  } else {
    // Only the two paletted formats get a palette, and CreateSurface asks only for those.
    return nullptr;
  }
  return glim::GetSharedPalette(list);
}

}  // namespace

glim::LimitReport FrameRenderer::Limits() const { return MovieLimits(stream_, display_); }

int32_t FrameRenderer::FrameCount() const { return std::max<int32_t>(1, stream_.FrameCount()); }

// Indices 0 ("1") and 3 ("8") are made by bit depth without a palette. Indices 1 and 2 need the
// palettes built above. Every other index is passed through as a format index without a palette.
bool FrameRenderer::CreateSurface(int32_t formatIndex, int32_t width, int32_t height) {
  switch (formatIndex) {
    case 0: return glim::CreateDepthSurface(&surface_, 1, nullptr, width, height, false);
    case 3: return glim::CreateDepthSurface(&surface_, 8, nullptr, width, height, false);
    case 1:
    case 2: {
      glim::PaletteObject* palette = PaletteForFormat(formatIndex);
      bool ok = palette && glim::CreateFormatSurface(&surface_, formatIndex, palette, width, height, false);
      // The palette is released after the surface is made, whether or not creation succeeded.
      if (palette) glim::ReleasePalette(palette);
      return ok;
    }
    default: return glim::CreateFormatSurface(&surface_, formatIndex, nullptr, width, height, false);
  }
}

bool ChooseSurfaceSize(const glim::SRect& frame, int32_t width, int32_t height, int32_t* outWidth,
                       int32_t* outHeight, std::string* error) {
  // The widths are computed in 64 bits, so subtracting two int32 coordinates cannot overflow.
  int64_t frameWidth = int64_t{frame.xmax} - frame.xmin;  // twips
  int64_t frameHeight = int64_t{frame.ymax} - frame.ymin;
  auto moviePixels = [](int64_t twips) {
    // There are 20 twips to a pixel, clamped to 1..kMaxRenderSide. For example, 11000 twips gives
    // 550 pixels, and a frame narrower than 20 twips still gives 1.
    return static_cast<int32_t>(std::clamp<int64_t>(twips / 20, 1, kMaxRenderSide));
  };
  // The side not given follows the other through the frame's aspect ratio, rounded.
  auto follow = [](int32_t given, int64_t along, int64_t across) {
    // Rounds to the nearest pixel. For a frame of 11000 x 8000 twips with height 300, the width is
    // (300*11000 + 4000) / 8000 = 413.
    return (int64_t{given} * across + along / 2) / along;
  };
  // An empty or inverted frame has no usable ratio. In that case the missing side falls back to
  // the frame's own pixels.
  bool shaped = frameWidth > 0 && frameHeight > 0;
  int64_t w = width > 0 ? width
              : height > 0 && shaped ? follow(height, frameHeight, frameWidth)
                                     : moviePixels(frameWidth);
  int64_t h = height > 0 ? height
              : width > 0 && shaped ? follow(width, frameWidth, frameHeight)
                                    : moviePixels(frameHeight);
  // A side that follows the ratio can exceed the limit when the frame is very tall or wide. For
  // example, a frame of 20 x 20000 twips with width 1000 gives a height of 1,000,000.
  if (w > kMaxRenderSide || h > kMaxRenderSide) {
    *error = std::string("keeping the movie's aspect ratio, the picture would be ") +
             std::to_string(w) + " x " + std::to_string(h) + " pixels, more than the largest " +
             std::to_string(kMaxRenderSide) + "; give both --width and --height";
    return false;
  }
  *outWidth = static_cast<int32_t>(std::max<int64_t>(w, 1));
  *outHeight = static_cast<int32_t>(std::max<int64_t>(h, 1));
  return true;
}

bool FrameRenderer::Open(const MovieFile& file, const ViewOptions& options, std::string* error) {
  if (!OpenMovie(file, &stream_, error)) return false;
  const glim::SRect& frame = stream_.FrameRect();
  int32_t width = 0, height = 0;
  if (!ChooseSurfaceSize(frame, options.width, options.height, &width, &height, error)) {
    *error = file.path + ": " + *error;
    return false;
  }
  if (!CreateSurface(options.surfaceFormat, width, height)) {
    *error = file.path + ": cannot make a " + std::to_string(width) + " x " +
             std::to_string(height) + " surface";
    return false;
  }
  // Low turns anti-aliasing off. High and Best both turn it on, and only High on a movie of more
  // than one frame sets the animated flag.
  bool antiAliased = options.quality != Quality::Low;
  display_.SetAntiAliased(antiAliased);
  display_.SetAnimated(options.quality == Quality::High && stream_.FrameCount() > 1);
  // The view maps the movie's frame rectangle onto the whole surface, using the given scale mode
  // and alignment bits.
  display_.SetViewMatrix(glim::ComputeViewMatrix(frame, {0, width, 0, height}, antiAliased,
                                                 options.scaleAlign));
  display_.RetransformAll();
  display_.SetSurface(&surface_);
  if (options.background)
    display_.SetBackground(*options.background, glim::kBackgroundPriorityControl);
  return true;
}

int32_t FrameRenderer::RenderFrame(int32_t frame) {
  // Frame by frame, emptying the action queue after each frame as playback runs it: frame
  // actions are playback's business, not a renderer's, and a long seek must not count the
  // action lists of many frames against the queue of one.
  if (frame < stream_.CurrentFrame()) stream_.RewindStream();
  while (stream_.CurrentFrame() < frame) {
    int32_t before = stream_.CurrentFrame();
    stream_.Seek(before + 1);
    stream_.ActionQueue().Clear();
    // A seek that makes no progress ends the loop. The frame returned is then lower than the one
    // asked for.
    if (stream_.CurrentFrame() == before) break;  // the movie ends (or its data stops) here
  }
  display_.Render();
  return stream_.CurrentFrame();
}

int32_t SurfaceFormatFromName(const std::string& name) {
  // The position in this list is the format index, so the default index 7 is "32".
  static const char* const kNames[] = {"1", "2", "4", "8", "555", "565", "24", "32"};
  for (int32_t i = 0; i < 8; ++i)
    if (name == kNames[i]) return i;
  return -1;
}

int32_t ScaleModeFromName(const std::string& name) {
  if (name == "showall") return glim::kScaleShowAll;
  if (name == "noborder") return glim::kScaleNoBorder;
  if (name == "exactfit") return glim::kScaleExactFit;
  return -1;
}

bool AlignFromLetters(const std::string& letters, uint32_t* bits) {
  *bits = 0;
  for (char c : letters) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'L': *bits |= glim::kAlignLeft; break;
      case 'R': *bits |= glim::kAlignRight; break;
      case 'T': *bits |= glim::kAlignTop; break;
      case 'B': *bits |= glim::kAlignBottom; break;
      default: return false;
    }
  }
  return true;
}

bool ColourFromHex(const std::string& text, glim::Rgba* colour) {
  // The '#' is optional, and exactly six hex digits are required.
  std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return false;
  // std::stoul cannot fail here, because all six characters were checked to be hex digits.
  uint32_t value = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
  *colour = glim::MakeRgba(value >> 16, value >> 8, value);
  return true;
}

}  // namespace glimplay
