// `glimplay bench`: how fast a movie plays here. Plays the movie through the player view in a
// headless window as fast as it can (each frame one timer tick, which renders what changed and
// copies it to the window) and reports frames per second and the time per frame, split into the
// render and the present (the copies of the surface into the window's pixels), with the render
// thread count and, for scale, the time of a memcpy of one whole frame of 32-bit pixels.
#pragma once

#include <cstdint>
#include <string>

namespace glimplay {

struct BenchArguments {
  std::string movie;
  int32_t width = 0;  // 0: the movie's frame size
  int32_t height = 0;
  std::string quality = "high";  // low, high or best; never switched automatically
  int32_t frames = 0;            // 0: one pass through the movie
  bool full = false;             // repaint the whole window every frame
  bool json = false;
};

int RunBench(const BenchArguments& arguments);

}  // namespace glimplay
