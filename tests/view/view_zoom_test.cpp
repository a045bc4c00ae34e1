// The view transform: scale and align, zoom in and out, Show All, panning and drag-to-pan.
#include <gtest/gtest.h>

#include "support/player_fixture.h"

namespace glim::testing {
namespace {

int32_t Width(const SRect& r) { return r.xmax - r.xmin; }
int32_t Height(const SRect& r) { return r.ymax - r.ymin; }

std::vector<uint8_t> StillMovie() {
  return ColourFramesMovie(1);
}

TEST(ViewTransform, ShowAllMatrixAndAlignment) {
  Player player(StillMovie());
  player.view.SetQuality(false, false);
  player.view.UpdateView(ViewRefresh::Recompute);
  Matrix2D view = player.view.display.ViewMatrix();
  EXPECT_EQ(view.a, 0x0CCD);
  EXPECT_EQ(view.d, 0x0CCD);
  EXPECT_EQ(view.tx, 0);
  EXPECT_EQ(view.ty, 0);

  player.window.Resize(600, 400);
  player.view.UpdateView(ViewRefresh::Recompute);
  EXPECT_EQ(player.view.display.ViewMatrix().tx, 25);  // a 25-pixel border on each side
  player.view.SetScaleAlign(0x10);                       // Left
  player.view.UpdateView(ViewRefresh::Recompute);
  EXPECT_EQ(player.view.display.ViewMatrix().tx, 0);
  player.view.SetScaleAlign(0x01);  // NoBorder: the width fills, top and bottom are cut
  player.view.UpdateView(ViewRefresh::Recompute);
  EXPECT_EQ(player.view.display.ViewMatrix().a, player.view.display.ViewMatrix().d);
  EXPECT_LT(player.view.display.ViewMatrix().ty, 0);

  player.view.SetQuality(true, player.view.AutoQuality());  // quarter pixels: four times the scale
  player.view.SetScaleAlign(0);
  player.window.Resize(550, 400);
  player.view.UpdateView(ViewRefresh::Invalidate);
  EXPECT_EQ(player.view.display.ViewMatrix().a, FixedDiv(2200, 11000));
}

TEST(ViewZoom, ZoomInStopsAtOnePixelPerTwip) {
  Player player(StillMovie());
  SPoint centre{275, 200};
  for (int i = 0; i < 20; ++i) player.view.ZoomBy(0x8000, &centre);
  EXPECT_EQ(Width(player.view.ZoomRect()), 550);
  EXPECT_EQ(Height(player.view.ZoomRect()), 400);
}

TEST(ViewZoom, ZoomInNearACornerSlidesInsideTheFrame) {
  Player player(StillMovie());
  SPoint corner{0, 0};
  player.view.ZoomBy(0x8000, &corner);
  EXPECT_EQ(player.view.ZoomRect().xmin, 0);
  EXPECT_EQ(player.view.ZoomRect().ymin, 0);
  EXPECT_NEAR(Width(player.view.ZoomRect()), 5500, 2);
  EXPECT_NEAR(Height(player.view.ZoomRect()), 4000, 2);
}

TEST(ViewZoom, ZoomingOutToTheWholeFrameShowsAll) {
  Player player(StillMovie());
  player.view.ZoomBy(0x8000, nullptr);
  ASSERT_FALSE(RectIsUnset(player.view.ZoomRect()));
  player.view.ZoomBy(0x20000, nullptr);
  EXPECT_TRUE(RectIsUnset(player.view.ZoomRect()));
  player.view.SetZoomRect(100, 100, 50, 400);  // inverted: show all
  EXPECT_TRUE(RectIsUnset(player.view.ZoomRect()));
  player.view.SetZoomRect(0, 0, 5500, 4000);
  EXPECT_EQ(player.view.ZoomRect(), (SRect{0, 5500, 0, 4000}));
}

TEST(ViewPan, PansByPercentWithinTheFrameEdges) {
  Player player(StillMovie());
  player.view.SetZoomRect(2750, 2000, 8250, 6000);  // twice as large, centred
  SRect before = player.view.ZoomRect();
  player.view.PanBy(10, 0, 1);  // 10% of 550 pixels = 55 pixels = 550 twips at this zoom
  EXPECT_NEAR(player.view.ZoomRect().xmin - before.xmin, 550, 2);
  EXPECT_NEAR(player.view.ZoomRect().ymin, before.ymin, 2);

  player.view.PanBy(100, -100, 1);  // clamped at the frame's right and top edges
  EXPECT_NEAR(player.view.ZoomRect().xmax, 11000, 2);
  EXPECT_NEAR(player.view.ZoomRect().ymin, 0, 2);

  player.view.ShowAll();
  player.view.PanBy(50, 50, 0);  // nothing to pan without zoom
  EXPECT_TRUE(RectIsUnset(player.view.ZoomRect()));
}

TEST(ViewPan, DraggingMovesTheViewAndLeavesNoFeedback) {
  Player player(StillMovie());
  player.view.SetZoomRect(2750, 2000, 8250, 6000);
  player.window.PumpPaint();
  SRect before = player.view.ZoomRect();
  player.window.QueueHeldInput({{20, SPoint{250, 200}, true}, {20, SPoint{200, 180}, true},
                                {0, SPoint{200, 180}, false}});
  player.window.Press(SPoint{300, 200});
  player.window.FlushHeldInput();
  player.window.PumpPaint();
  // The pointer moved 100 pixels left and 20 up: the movie follows, showing more to the right.
  EXPECT_NEAR(player.view.ZoomRect().xmin - before.xmin, 1000, 2);
  EXPECT_NEAR(player.view.ZoomRect().ymin - before.ymin, 200, 2);
  EXPECT_TRUE(RectIsUnset(player.view.PanFeedbackRect()));
  for (SPoint p : {SPoint{0, 0}, SPoint{549, 399}, SPoint{2, 2}, SPoint{547, 397}})
    EXPECT_EQ(player.PixelAt(p.x, p.y), FrameColour(0)) << p.x << "," << p.y;
}

TEST(ViewPan, ADragThatRestsRendersBeforeRelease) {
  Player player(StillMovie());
  player.view.SetZoomRect(2750, 2000, 8250, 6000);
  player.window.PumpPaint();
  int32_t renders = 0;
  SRect lastZoom = player.view.ZoomRect();
  player.window.onPoll = [&] {
    if (!(player.view.ZoomRect() == lastZoom)) ++renders;
    lastZoom = player.view.ZoomRect();
  };
  player.window.QueueHeldInput({{0, SPoint{250, 200}, true}, {300, SPoint{250, 200}, true},
                                {0, SPoint{250, 200}, false}});
  player.window.Press(SPoint{300, 200});
  EXPECT_EQ(renders, 1);  // the rest moved the view once, before the release

  renders = 0;
  player.window.QueueHeldInput({{50, SPoint{240, 200}, true}, {50, SPoint{230, 200}, true},
                                {0, SPoint{230, 200}, false}});
  player.window.Press(SPoint{250, 200});
  EXPECT_EQ(renders, 0);  // never rested for 100 ms: only the release moves the view
  player.window.onPoll = nullptr;
}

}  // namespace
}  // namespace glim::testing
