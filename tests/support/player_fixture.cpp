/*
 * Builds small test movies with MovieWriter and drives a Player that shows them in a window.
 * ColourFramesMovie fills the stage with a different solid colour each frame, so one pixel read
 * through PixelAt tells which frame is showing. Other helpers place objects at pixel positions,
 * define three-state coloured buttons and attach frame actions. Player links its window and view;
 * Deliver then appends bytes, lets the view check for its first frame and paints, so a test can
 * feed a movie piece by piece.
 */
#include "support/player_fixture.h"

#include <algorithm>

#include "author/shape_writer.h"
#include "display/display_fixture.h"
#include "render/pixel_output.h"

namespace glim::testing {
namespace {

// Splits 0x00RRGGBB into its channels: 0x202080 gives red 0x20, green 0x20 and blue 0x80.
Rgba ToRgba(uint32_t rgb) { return MakeRgba(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// A rectangle filled with a colour given as 0x00RRGGBB.
void DefineColourRect(MovieWriter& movie, uint32_t id, const SRect& twips, uint32_t rgb) {
  DefineRect(movie, static_cast<uint16_t>(id), twips, ToRgba(rgb));
}

}  // namespace

uint32_t FrameColour(int32_t frame) {
  static const uint32_t kColours[] = {0x101010, 0x202080, 0x208020, 0x802020, 0x808020,
                                      0x208080, 0x802080, 0x606060, 0xA0A0A0, 0xC08040};
  // The colours repeat every ten frames, so frames 3 and 13 look the same.
  return kColours[frame % 10];
}

std::vector<uint8_t> ColourFramesMovie(int32_t frames, const FrameHook& hook, bool withEnd) {
  MovieWriter movie;
  // Movie coordinates are in twips, 20 to the pixel; the rectangle is given as xmin, xmax, ymin,
  // ymax.
  movie.SetFrameRect(SRect{0, kStageWidth * 20, 0, kStageHeight * 20});
  movie.SetFrameRate(0x0A00);  // 10 frames per second
  for (int32_t k = 0; k < frames; ++k) {
    // Each frame defines its own character, numbered from 1000 up, and replaces the previous
    // frame's character at depth 1.
    uint32_t id = 1000 + static_cast<uint32_t>(k);
    DefineColourRect(movie, id, SRect{0, kStageWidth * 20, 0, kStageHeight * 20}, FrameColour(k));
    if (k > 0) movie.RemoveObject(id - 1, 1);
    movie.PlaceObject(id, 1, Matrix2D{});
    // The hook adds its tags after the frame's rectangle is placed and before ShowFrame closes the
    // frame.
    if (hook) hook(movie, k);
    movie.ShowFrame();
  }
  if (withEnd) movie.End();
  return movie.Finish();
}

Matrix2D AtPixel(int32_t x, int32_t y) {
  Matrix2D m;
  m.tx = x * 20;
  m.ty = y * 20;
  return m;
}

void DefineColourButton(MovieWriter& movie, uint32_t buttonId, const SRect& area,
                        const ActionListWriter& actions) {
  // `area` is in pixels. The state shapes take ids buttonId+1 to buttonId+3, so those ids must be
  // free in the movie.
  SRect twips{area.xmin * 20, area.xmax * 20, area.ymin * 20, area.ymax * 20};
  DefineColourRect(movie, buttonId + 1, twips, kButtonUpColour);
  DefineColourRect(movie, buttonId + 2, twips, kButtonOverColour);
  DefineColourRect(movie, buttonId + 3, twips, kButtonDownColour);
  // Only the up-state record also serves as the hit area; it covers the same rectangle as the
  // other states.
  ButtonRecord records[] = {
      {kButtonUp | kButtonHitTest, static_cast<uint16_t>(buttonId + 1), 1, Matrix2D{}},
      {kButtonOver, static_cast<uint16_t>(buttonId + 2), 1, Matrix2D{}},
      {kButtonDown, static_cast<uint16_t>(buttonId + 3), 1, Matrix2D{}},
  };
  DefineButton(movie, buttonId, records, actions);
}

void FrameActions(MovieWriter& movie, const std::function<void(ActionListWriter&)>& write) {
  ActionListWriter actions;
  write(actions);
  // The list is ended before it is written as the frame's DoAction tag.
  actions.End();
  DoAction(movie, actions);
}

Player::Player(const std::vector<uint8_t>& movie, size_t bytes) {
  // Window and view are linked both ways before the first delivery paints.
  window.SetHandler(&view);
  view.AttachWindow(&window);
  // `bytes` is clamped to the movie's size, so any larger value delivers the whole movie.
  Deliver(movie, 0, std::min(bytes, movie.size()));
}

void Player::Deliver(const std::vector<uint8_t>& movie, size_t from, size_t to) {
  if (to > from) view.stream.Append(movie.data() + from, static_cast<int32_t>(to - from));
  view.CheckFirstFrame();
  window.PumpPaint();
}

uint32_t Player::PixelAt(int32_t x, int32_t y) const {
  RgbColour c = ReadSurfacePixel(window.Pixels(), x, y);
  // Packs the surface pixel back into 0x00RRGGBB so that it compares directly with FrameColour and
  // the button colours.
  return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
}

void Player::Click(int32_t x, int32_t y) {
  // A held input event at the click point is queued before the press; FlushHeldInput then delivers
  // them, and PumpPaint draws the result.
  window.QueueHeldInput({{0, SPoint{x, y}, false}});
  window.Press(SPoint{x, y});
  window.FlushHeldInput();
  window.PumpPaint();
}

}  // namespace glim::testing
