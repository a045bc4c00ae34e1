// Writes the bundled demo movie with the movie writer.
#include <cstdio>
#include <vector>

#include "author/movie_writer.h"

namespace {

std::vector<uint8_t> DemoMovie() {
  glim::MovieWriter movie;
  movie.SetFrameRect({0, 550 * 20, 0, 400 * 20});
  movie.SetFrameRate(0x0C00);  // 12 frames per second
  movie.SetBackgroundColor(glim::MakeRgba(0x20, 0x30, 0x50));
  for (int frame = 0; frame < 24; ++frame) movie.ShowFrame();
  movie.End();
  return movie.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-demo OUTPUT.glm\n");
    return 2;
  }
  std::vector<uint8_t> bytes = DemoMovie();
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fclose(file) == 0 && ok;
  return ok ? 0 : 1;
}
