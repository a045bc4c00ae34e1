// Built against the installed library: reads a movie, plays it to its last frame and renders
// that frame, then prints what it found ("3 frames, 40 x 30 pixels, centre pixel C04030").
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "display/display_list.h"
#include "display/view_transform.h"
#include "movie/movie_stream.h"
#include "render/pixel_output.h"
#include "surface/render_surface.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  glim::RenderSurface surface;  // outlives the display, which outlives the stream
  glim::DisplayList display;
  glim::MovieStream stream;
  stream.AttachDisplay(&display);
  stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  if (!stream.EnsureHeader()) return 1;
  const glim::SRect& frame = stream.FrameRect();
  int32_t width = (frame.xmax - frame.xmin) / 20, height = (frame.ymax - frame.ymin) / 20;
  if (!glim::CreateFormatSurface(&surface, 7, nullptr, width, height, false)) return 1;
  display.SetAntiAliased(true);
  display.SetViewMatrix(glim::ComputeViewMatrix(frame, {0, width, 0, height}, true, 0));
  display.SetSurface(&surface);
  stream.Seek(stream.FrameCount() - 1);
  display.Render();
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  glim::SurfaceRowToRgb(surface, 5, row.data());
  std::printf("%d frames, %d x %d pixels, pixel (5, 5) %02X%02X%02X\n", stream.CurrentFrame() + 1,
              width, height, row[15], row[16], row[17]);
  return 0;
}
