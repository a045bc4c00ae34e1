// The player on screens other than true colour: a palette screen, where the screen palette is
// selected and realized around every copy, and a 16-bit screen, where the window surface takes
// the format and row order its measurement found fastest.
#include <gtest/gtest.h>

#include "platform/headless/headless_screen.h"
#include "render/pixel_output.h"
#include "surface/palette.h"
#include "support/player_fixture.h"

namespace glim::testing {
namespace {

// Installs a screen for one test and forgets everything the process learned about it after.
class ScreenScope {
 public:
  explicit ScreenScope(HeadlessScreen* screen) {
    ResetSurfaceFormatCache();
    ReleaseScreenPalette();
    SetScreenDevice(screen);
  }
  ~ScreenScope() {
    ReleaseScreenPalette();
    ResetSurfaceFormatCache();
    SetScreenDevice(nullptr);
  }
};

void ExpectWindowShowsSurface(const Player& player) {
  const RenderSurface& surface = player.view.surface;
  ASSERT_TRUE(SurfaceHasBitmap(surface));
  for (int32_t y = 0; y < surface.height; y += 7)
    for (int32_t x = 0; x < surface.width; x += 5)
      ASSERT_EQ(ReadSurfacePixel(surface, x, y), ReadSurfacePixel(player.window.Pixels(), x, y)) << x << "," << y;
}

TEST(PaletteScreen, CopiesThroughTheRealizedScreenPalette) {
  HeadlessScreen screen(8, true);
  ScreenScope scope(&screen);
  Player player(ColourFramesMovie(2));
  EXPECT_EQ(player.view.surface.formatIndex, 3);
  ExpectWindowShowsSurface(player);

  // Getting the focus pushes the standard palette, then realizes the screen's; the standard
  // palette is deleted again.
  int32_t palettes = screen.LivePalettes();
  EXPECT_EQ(player.window.Send(kMsgQueryNewPalette), 1);
  EXPECT_EQ(screen.LivePalettes(), palettes);
  EXPECT_EQ(player.window.Send(kMsgPaletteChanged, player.window.Id()), 0);  // our own change
  player.window.Advance(kFrameMs);
  ExpectWindowShowsSurface(player);
}

TEST(PaletteScreen, TrueColourScreensAnswerNoPalette) {
  HeadlessScreen screen(32, false);
  ScreenScope scope(&screen);
  Player player(ColourFramesMovie(2));
  EXPECT_EQ(player.window.Send(kMsgQueryNewPalette), 0);
  EXPECT_EQ(player.view.surface.formatIndex, 7);
  EXPECT_EQ(screen.LivePalettes(), 0);
}

TEST(SixteenBitScreen, TheMeasuredFastestFormatIsUsed) {
  HeadlessScreen screen(16, false);
  // Trials in order: 5-5-5 twice bottom-up, 5-5-5 top-down, 5-6-5 bottom-up, 5-6-5 top-down,
  // then (24 bits is not tried when the best is fast enough) 5-6-5 top-down once more.
  screen.SetTrialTimes({900, 900, 800, 700, 500, 600});
  ScreenScope scope(&screen);
  Player player(ColourFramesMovie(2));
  EXPECT_EQ(screen.TrialsRun(), 6);
  EXPECT_EQ(player.view.surface.formatIndex, 5);
  EXPECT_FALSE(player.view.surface.bottomUp);
  ExpectWindowShowsSurface(player);

  player.window.Resize(300, 200);  // a new surface: no new measurement on the same depth
  player.window.PumpPaint();
  EXPECT_EQ(screen.TrialsRun(), 6);
  ExpectWindowShowsSurface(player);
}

}  // namespace
}  // namespace glim::testing
