// render_frame: renders one frame of a movie into an RGBA buffer with the engine alone (no window,
// no control), then writes it as a PAM image and prints its size and one pixel.
//
//   render_frame MOVIE.glm FRAME OUT.pam
//
// The steps: read the file, give its bytes to a MovieStream that feeds a DisplayList, make a
// 32-bit RenderSurface of the movie's size, set the view, seek to the frame, render, and read the
// surface's rows back as RGB.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/display_list.h"
#include "display/view_transform.h"
#include "movie/movie_stream.h"
#include "render/pixel_output.h"
#include "surface/render_surface.h"
#include "surface/surface_format.h"

namespace {

constexpr int32_t kTwipsPerPixel = 20;

// A PAM file (netpbm's format with alpha), which image tools read: a text header, then the bytes.
bool WritePam(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
  std::ofstream out(path, std::ios::binary);
  out << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  out.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: render_frame MOVIE.glm FRAME OUT.pam\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const int32_t frame = std::stoi(argv[2]);

  // Destroyed in reverse order: the stream clears its display, and the display draws into the
  // surface, so the surface comes first and the stream last.
  glim::RenderSurface surface;
  glim::DisplayList display;
  glim::MovieStream stream;
  stream.AttachDisplay(&display);
  stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  if (!stream.EnsureHeader()) {
    std::fprintf(stderr, "%s: not a Glimmora movie\n", argv[1]);
    return 1;
  }

  // The movie's frame rectangle is in twips; one pixel a twentieth of it.
  const glim::SRect& stage = stream.FrameRect();
  const int32_t width = (stage.xmax - stage.xmin) / kTwipsPerPixel;
  const int32_t height = (stage.ymax - stage.ymin) / kTwipsPerPixel;
  if (!glim::CreateFormatSurface(&surface, glim::kSurfaceFormat32Bit, nullptr, width, height, false)) return 1;
  display.SetAntiAliased(true);
  // The view maps twips to raster units (quarter pixels while anti-aliased): the whole stage
  // into the surface, its aspect kept (ShowAll), centred.
  display.SetViewMatrix(glim::ComputeViewMatrix(stage, {0, width, 0, height}, true, glim::kScaleShowAll));
  display.RetransformAll();
  display.SetSurface(&surface);

  // Seeking plays the tags up to the frame (replaying from the start to go back); a frame past
  // the movie's end stops at its last.
  stream.Seek(frame);
  display.Render();

  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3);
  for (int32_t y = 0; y < height; ++y) {
    if (!glim::SurfaceRowToRgb(surface, y, rgb.data())) return 1;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* pixel = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      const uint8_t* from = &rgb[static_cast<size_t>(x) * 3];
      pixel[0] = from[0], pixel[1] = from[1], pixel[2] = from[2], pixel[3] = 255;  // frames are opaque
    }
  }
  if (!WritePam(argv[3], rgba, width, height)) {
    std::fprintf(stderr, "%s: cannot write\n", argv[3]);
    return 1;
  }
  const uint8_t* probe = &rgba[(5 * static_cast<size_t>(width) + 5) * 4];
  std::printf("frame %d of %d, %d x %d pixels, pixel (5, 5) %02X%02X%02X\n", stream.CurrentFrame(),
              stream.FrameCount(), width, height, probe[0], probe[1], probe[2]);
  return 0;
}
