// The desktop window on a screen of 2 device pixels per logical pixel (the `desktop-hidpi` run
// sets QT_SCALE_FACTOR=2): the player renders at device pixels, so the window holds the movie
// rendered at twice its size, and pointer input in logical pixels still finds the buttons.
#include <QTest>

#include "control/member_table.h"
#include "desktop/desktop_fixture.h"

namespace glim::testing {
namespace {

// The demo's pause button and a place away from every button, in logical pixels.
const QPoint kPause{470, 364}, kAside{10, 10};

class HighDpiWindow : public DesktopTest {
 protected:
  void SetUp() override {
    if (qApp->devicePixelRatio() != 2) GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
  }
};

TEST_F(HighDpiWindow, RendersAtDevicePixelsAndTakesLogicalPointerInput) {
  Open(Demo({{"Quality", "high"}}));
  EXPECT_EQ(Player()->size(), QSize(550, 400));  // logical: the movie's frame size
  SRect client = Player()->ClientRect();
  EXPECT_EQ(client.xmax, 1100);
  EXPECT_EQ(client.ymax, 800);
  ASSERT_TRUE(WaitFor([&] { return Host().FrameNum() >= 2; }));

  Move(kPause);
  Move(kPause + QPoint(1, 0));
  EXPECT_EQ(Player()->Cursor(), CursorShape::PointingHand) << "the pointer misses the button";
  Click(kPause);
  EXPECT_FALSE(Host().Playing()) << "the click misses the button";
  Move(kAside);  // the pause button back to Up
  Move(kAside + QPoint(1, 0));
  EXPECT_EQ(Player()->Cursor(), CursorShape::Arrow);

  int32_t frame = Host().FrameNum();
  QImage shown = Shown(Player());
  EXPECT_EQ(shown.size(), QSize(1100, 800));
  QImage rendered = RenderedFrame(GLIMPLAY_DEMO_MOVIE, frame, 1100, 800, "high");
  ASSERT_FALSE(rendered.isNull());
  EXPECT_EQ(DifferentPixels(shown, rendered), 0) << "frame " << frame;
}

// A drag of the zoomed movie by (-100, -50) logical pixels moves the feedback rectangle by
// (-200, -100) device pixels: its right edge at x = 1100 - 200 - 3, its bottom at 800 - 100 - 3.
TEST_F(HighDpiWindow, ADragMovesTheViewInDevicePixels) {
  Open(Demo());
  ASSERT_TRUE(WaitForFirstFrame());
  ASSERT_EQ(CallMethod(Host().Control(), kDispIdStop), S_OK);
  ContextMenu({275, 200}, "Zoom In");
  QImage zoomed = Shown(Player());
  QImage during;
  Press({275, 200}, {DragTo({225, 175}), DragTo({175, 150}), [&] { during = Shown(Player()); }, ReleaseAt({175, 150})});
  ASSERT_FALSE(during.isNull());
  for (QPoint p : {QPoint(897, 200), QPoint(897, 600), QPoint(200, 697), QPoint(800, 697)})
    EXPECT_EQ(Rgb(during, p.x(), p.y()), Rgb(zoomed, p.x(), p.y()) ^ 0xFFFFFFu) << p.x() << "," << p.y();
  EXPECT_EQ(Rgb(during, 600, 400), Rgb(zoomed, 600, 400));
  EXPECT_GT(DifferentPixels(zoomed, Shown(Player())), 100000) << "the view did not pan";
}

}  // namespace
}  // namespace glim::testing
