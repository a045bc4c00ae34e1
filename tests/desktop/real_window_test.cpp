// A real window on an X display (run under Xvfb): a screenshot of the screen where the window
// is shows exactly what `glimplay render` draws. The whole window's screenshot is kept where
// GLIMPLAY_SCREENSHOT names (the README shows it).
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "desktop/desktop_fixture.h"

namespace glim::testing {
namespace {

using RealWindow = DesktopTest;

TEST_F(RealWindow, ScreenshotShowsWhatRenderDraws) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display (xcb), not " << QGuiApplication::platformName().toStdString();
  desktop::DesktopOptions options = Demo({{"Quality", "high"}});
  Open(options);
  ASSERT_TRUE(WaitFor([&] { return Host().ReadyState() == 4 && Host().FrameNum() >= 3; }));
  Click({470, 364});  // pause
  Move({10, 10});
  QTest::qWait(300);  // the X server has the last paint

  QScreen* screen = QGuiApplication::primaryScreen();
  QPoint origin = Player()->mapToGlobal(QPoint(0, 0));
  QImage shown = screen->grabWindow(0, origin.x(), origin.y(), 550, 400).toImage().convertToFormat(QImage::Format_RGB32);
  QImage rendered = RenderedFrame(GLIMPLAY_DEMO_MOVIE, Host().FrameNum(), 550, 400, "high");
  ASSERT_FALSE(rendered.isNull());
  EXPECT_EQ(DifferentPixels(shown, rendered), 0) << "frame " << Host().FrameNum();

  if (const char* path = std::getenv("GLIMPLAY_SCREENSHOT")) {
    QRect frame = window->frameGeometry();
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(QString::fromUtf8(path), "PNG");
  }
}

}  // namespace
}  // namespace glim::testing
