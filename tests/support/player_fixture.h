// Small movies and a headless player for the view's tests.
//
// Movies are 550 x 400 pixels (11000 x 8000 twips) at 10 frames per second (100 ms a frame)
// unless said otherwise. Frame k of a "colour frames" movie fills the stage with FrameColour(k)
// at depth 1, so the window's pixels tell which frame is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "author/button_writer.h"
#include "author/movie_writer.h"
#include "platform/headless/headless_window.h"
#include "view/player_view.h"

namespace glim::testing {

constexpr int32_t kStageWidth = 550, kStageHeight = 400;
constexpr uint32_t kFrameMs = 100;

// 0x00RRGGBB, as the window's pixels hold it.
uint32_t FrameColour(int32_t frame);
constexpr uint32_t kButtonUpColour = 0x0000FF, kButtonOverColour = 0x00FF00, kButtonDownColour = 0xFF0000;

// Called for each frame before its ShowFrame, to add actions or buttons.
using FrameHook = std::function<void(MovieWriter&, int32_t frame)>;
std::vector<uint8_t> ColourFramesMovie(int32_t frames, const FrameHook& hook = {},
                                       bool withEnd = true);

// A button (id `buttonId`) covering `area` (pixels) that shows blue when Up, green when Over and
// red when Down; the shapes it uses are ids buttonId + 1 .. + 3.
void DefineColourButton(MovieWriter& movie, uint32_t buttonId, const SRect& area,
                        const ActionListWriter& actions);
// The translation matrix for pixels (x, y).
Matrix2D AtPixel(int32_t x, int32_t y);
void FrameActions(MovieWriter& movie, const std::function<void(ActionListWriter&)>& write);

// What the view asks of its host.
struct RecordingHost : PlayerHost {
  std::vector<std::pair<std::string, std::string>> locations;
  std::vector<int32_t> frames;
  std::vector<bool> modeless;
  std::function<void()> onGetUrl;
  int32_t GetURL(const std::string& location, const std::string& target) override {
    locations.emplace_back(location, target);
    if (onGetUrl) onGetUrl();
    return 0;
  }
  void EnableModeless(bool enable) override { modeless.push_back(enable); }
  void FrameChanged(int32_t frame) override { frames.push_back(frame); }
};

// A view in a headless window, its movie loaded whole (or in part) and its first frame shown.
struct Player {
  HeadlessClock clock;
  RecordingHost host;
  PlayerView view{&clock, &host};
  HeadlessWindow window{&clock, kStageWidth, kStageHeight};

  explicit Player(const std::vector<uint8_t>& movie, size_t bytes = SIZE_MAX);
  ~Player() { view.AttachWindow(nullptr); }
  // The rest of the movie from `from` on, then the first-frame check, as a download does.
  void Deliver(const std::vector<uint8_t>& movie, size_t from, size_t to);
  uint32_t PixelAt(int32_t x, int32_t y) const;
  void Click(int32_t x, int32_t y);
};

}  // namespace glim::testing
