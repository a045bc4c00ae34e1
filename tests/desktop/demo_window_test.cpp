// The bundled demo in the desktop window: it plays, its buttons highlight and click, the
// context menus show their variants, zoom and drag-to-pan move the view, and what the window
// shows is what `glimplay render` draws.
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include "author/movie_writer.h"
#include "control/member_table.h"
#include "desktop/desktop_fixture.h"
#include "support/player_fixture.h"

namespace glim::testing {
namespace {

const QPoint kPause{470, 364}, kPlay{520, 364};
// Inside the pause button's disc, off its bars: the disc's colour Up and Over.
const QPoint kPauseDisc{456, 364};
constexpr uint32_t kPauseUp = 0xB02838, kPauseOver = 0xE05868;

using DemoWindow = DesktopTest;

TEST_F(DemoWindow, PlaysAtItsFrameRate) {
  Open(Demo());
  EXPECT_EQ(window->windowTitle(), "demo.glm");
  EXPECT_EQ(Player()->size(), QSize(550, 400));  // the movie's frame size
  ASSERT_TRUE(WaitForFirstFrame());
  EXPECT_TRUE(Host().Playing());
  int32_t first = Host().FrameNum();
  QImage before = Shown(Player());
  ASSERT_TRUE(WaitFor([&] { return Host().FrameNum() != first; }, 2000)) << "frames do not advance";
  QTest::qWait(100);
  EXPECT_GT(DifferentPixels(before, Shown(Player())), 1000) << "the picture does not change";
}

TEST_F(DemoWindow, ButtonsHighlightAndClick) {
  Open(Demo());
  ASSERT_TRUE(WaitForFirstFrame());
  EXPECT_EQ(Rgb(Shown(Player()), kPauseDisc.x(), kPauseDisc.y()), kPauseUp);

  // The cursor is asked for before each pointer message, so it follows from the second move on.
  Move(kPause);
  Move(kPause + QPoint(1, 0));
  EXPECT_EQ(Player()->Cursor(), CursorShape::PointingHand);
  EXPECT_EQ(Rgb(Shown(Player()), kPauseDisc.x(), kPauseDisc.y()), kPauseOver);
  Move({10, 10});
  Move({11, 10});
  EXPECT_EQ(Player()->Cursor(), CursorShape::Arrow);
  EXPECT_EQ(Rgb(Shown(Player()), kPauseDisc.x(), kPauseDisc.y()), kPauseUp);

  Click(kPause);
  EXPECT_FALSE(Host().Playing());
  int32_t held = Host().FrameNum();
  QTest::qWait(300);
  EXPECT_EQ(Host().FrameNum(), held) << "the pause button did not stop the movie";

  Click(kPlay);
  EXPECT_TRUE(Host().Playing());
  EXPECT_TRUE(WaitFor([&] { return Host().FrameNum() != held; }, 2000)) << "the play button did not restart it";
}

std::vector<uint8_t> StillMovie() { return ColourFramesMovie(1); }

TEST_F(DemoWindow, ContextMenuVariantsAndCommands) {
  const MenuEntry about{"About Glimmora...", false, true};
  struct Case {
    const char* name;
    std::function<desktop::DesktopOptions(DesktopTest&)> options;
    std::vector<MenuEntry> expected;
  } cases[] = {
      {"no movie", [](DesktopTest&) { return desktop::DesktopOptions{}; },
       {{"Movie not loaded...", false, false}, about}},
      {"menu off", [](DesktopTest& t) { return t.Demo({{"Menu", "false"}}); }, {about}},
      {"still movie",
       [](DesktopTest& t) {
         desktop::DesktopOptions options;
         options.location = t.scratch.Write("still.glm", StillMovie());
         return options;
       },
       {{"Zoom In", false, true}, {"Zoom Out", false, false}, {"Show All", false, false},
        {"High Quality", true, true}, about}},
      {"playing movie", [](DesktopTest& t) { return t.Demo({{"Quality", "low"}}); },
       {{"Zoom In", false, true}, {"Zoom Out", false, false}, {"Show All", false, false},
        {"High Quality", false, true}, {"Play", true, true}, {"Loop", true, true},
        {"Rewind", false, true}, {"Forward", false, true}, {"Back", false, true}, about}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop::DesktopOptions options = c.options(*this);
    Open(options);
    if (!options.location.empty()) {
      ASSERT_TRUE(WaitForFirstFrame());
    }
    // Mid-movie, so that Rewind, Back and Forward are all enabled.
    if (c.expected.size() == 10) {
      EXPECT_EQ(PutProperty(Host().Control(), kDispIdFrameNum, VariantFromI4(5)), S_OK);  // which stops it
      EXPECT_EQ(CallMethod(Host().Control(), kDispIdPlay), S_OK);
    }
    EXPECT_EQ(ContextMenu({200, 150}), c.expected);
    window.reset();
  }

  // Commands come back from the menu: Loop off, then Play stops the movie.
  Open(Demo());
  ASSERT_TRUE(WaitForFirstFrame());
  ContextMenu({200, 150}, "Loop");
  std::vector<MenuEntry> after = ContextMenu({200, 150}, "Play");
  ASSERT_EQ(after.size(), 10u);
  EXPECT_EQ(after[5], (MenuEntry{"Loop", false, true}));
  EXPECT_FALSE(Host().Playing());
}

TEST_F(DemoWindow, ZoomAndDragPanChangeTheView) {
  Open(Demo());
  ASSERT_TRUE(WaitForFirstFrame());
  ASSERT_EQ(CallMethod(Host().Control(), kDispIdStop), S_OK);
  QImage whole = Shown(Player());

  ContextMenu({275, 200}, "Zoom In");
  QImage zoomed = Shown(Player());
  EXPECT_GT(DifferentPixels(whole, zoomed), 50000);
  Move({275, 200});
  Move({276, 200});
  EXPECT_EQ(Player()->Cursor(), CursorShape::OpenHand);

  // Dragged by (-100, -50): while the button is held the view stays and the feedback rectangle
  // (the window moved by the drag, 2 pixels in) shows inverted over it: its right edge at
  // x = 550 - 100 - 3 and its bottom edge at y = 400 - 50 - 3.
  QImage during;
  Press({275, 200}, {DragTo({225, 175}), DragTo({175, 150}), [&] { during = Shown(Player()); }, ReleaseAt({175, 150})});
  ASSERT_FALSE(during.isNull());
  for (QPoint p : {QPoint(447, 100), QPoint(447, 300), QPoint(100, 347), QPoint(400, 347)}) {
    EXPECT_EQ(Rgb(during, p.x(), p.y()), Rgb(zoomed, p.x(), p.y()) ^ 0xFFFFFFu) << p.x() << "," << p.y();
  }
  EXPECT_EQ(Rgb(during, 300, 200), Rgb(zoomed, 300, 200));

  QImage panned = Shown(Player());
  EXPECT_GT(DifferentPixels(zoomed, panned), 50000);
  ContextMenu({275, 200}, "Show All");
  EXPECT_EQ(DifferentPixels(whole, Shown(Player())), 0);
}

// The Movie and View menus' keys call the player's methods: Space pauses and plays, Right and
// Left step, Home rewinds, Ctrl+= zooms in about the centre and Ctrl+0 shows all again.
TEST_F(DemoWindow, KeysPlayStepRewindAndZoom) {
  Open(Demo());
  ASSERT_TRUE(WaitFor([&] { return Host().FrameNum() >= 2; }));
  window->activateWindow();  // shortcuts reach the active window
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window.get(), key, modifiers);
  };
  press(Qt::Key_Space);
  EXPECT_FALSE(Host().Playing());
  int32_t held = Host().FrameNum();
  press(Qt::Key_Right);
  EXPECT_EQ(Host().FrameNum(), held + 1);
  press(Qt::Key_Left);
  press(Qt::Key_Left);
  EXPECT_EQ(Host().FrameNum(), held - 1);
  press(Qt::Key_Home);
  EXPECT_EQ(Host().FrameNum(), 0);
  EXPECT_FALSE(Host().Playing());

  QTest::qWait(50);
  QImage whole = Shown(Player());
  press(Qt::Key_Equal, Qt::ControlModifier);
  QTest::qWait(50);
  EXPECT_GT(DifferentPixels(whole, Shown(Player())), 50000) << "Ctrl+= did not zoom";
  press(Qt::Key_0, Qt::ControlModifier);
  QTest::qWait(50);
  EXPECT_EQ(DifferentPixels(whole, Shown(Player())), 0) << "Ctrl+0 did not show all";

  press(Qt::Key_Space);
  EXPECT_TRUE(Host().Playing());
  EXPECT_TRUE(WaitFor([&] { return Host().FrameNum() > 0; }, 2000)) << "Space did not play";
}

TEST_F(DemoWindow, ShowsWhatRenderDraws) {
  Open(Demo({{"Quality", "high"}}));
  ASSERT_TRUE(WaitFor([&] { return Host().FrameNum() >= 2; }));
  Click(kPause);
  Move({10, 10});  // the pause button back to Up
  int32_t frame = Host().FrameNum();
  QImage shown = Shown(Player());
  QImage rendered = RenderedFrame(GLIMPLAY_DEMO_MOVIE, frame, 550, 400, "high");
  ASSERT_FALSE(rendered.isNull());
  EXPECT_EQ(DifferentPixels(shown, rendered), 0) << "frame " << frame;
}

TEST_F(DemoWindow, DroppedMovieOpensAndExportsItsFrame) {
  Open(desktop::DesktopOptions{});
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(GLIMPLAY_DEMO_MOVIE)});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  EXPECT_EQ(window->windowTitle(), "demo.glm");
  ASSERT_TRUE(WaitFor([&] { return Host().FrameNum() >= 1; }));

  ASSERT_EQ(CallMethod(Host().Control(), kDispIdStop), S_OK);
  int32_t frame = Host().FrameNum();
  std::string png = scratch.Path("frame.png");
  std::string error;
  ASSERT_TRUE(window->ExportFrame(QString::fromStdString(png), &error)) << error;
  // The container's draw renders the whole frame afresh, anti-aliased and with smoothed bitmaps.
  QImage exported = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  QImage rendered = RenderedFrame(GLIMPLAY_DEMO_MOVIE, frame, Player()->width(), Player()->height(), "best");
  EXPECT_EQ(DifferentPixels(exported, rendered), 0) << "frame " << frame;
}

TEST(ExportPath, ANameWithoutExtensionGetsPng) {
  const std::pair<const char*, const char*> cases[] = {
      {"/tmp/exported-badge", "/tmp/exported-badge.png"},
      {"/tmp/frame.png", "/tmp/frame.png"},
      {"/tmp/FRAME.PNG", "/tmp/FRAME.PNG"},
      {"/tmp/frame.v2", "/tmp/frame.v2"},  // an extension of the user's own is kept
      {"/tmp/movies.d/frame", "/tmp/movies.d/frame.png"},
      {"/tmp/.hidden", "/tmp/.hidden"},
  };
  for (const auto& [typed, written] : cases)
    EXPECT_EQ(desktop::PlayerWindow::ExportPathFor(QString::fromUtf8(typed)), QString::fromUtf8(written))
        << typed;
}

}  // namespace
}  // namespace glim::testing
