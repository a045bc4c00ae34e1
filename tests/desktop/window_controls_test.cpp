// The window's own controls around the picture, used as a person uses them: the position bar's
// slider and play button, Movie > Loop and its key, File > Open Recent kept in the user's
// configuration folder, files and locations dropped on the window, Help > About GlimPlay and
// View > Best Quality; and the program's exit status for a movie it cannot open.
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "control/member_table.h"
#include "desktop/desktop_fixture.h"
#include "support/loopback_http_server.h"
#include "support/player_fixture.h"

namespace glim::testing {
namespace {

using WindowControls = DesktopTest;

const QPoint kCentre{275, 200};

QString WithoutMnemonics(QString text) { return text.remove(QLatin1Char('&')); }

// The menu of the menu bar named `title` ("Movie" for "&Movie").
QMenu* MenuBarMenu(QMainWindow* window, const QString& title) {
  for (QAction* action : window->menuBar()->actions()) {
    if (action->menu() && WithoutMnemonics(action->text()) == title) return action->menu();
  }
  ADD_FAILURE() << "no menu " << title.toStdString();
  return nullptr;
}

// The menu's items as a person sees them when it opens (its aboutToShow has run).
std::vector<MenuEntry> OpenMenu(QMenu* menu) {
  menu->popup(QPoint(0, 0));
  std::vector<MenuEntry> entries;
  for (const QAction* action : menu->actions()) {
    if (!action->isSeparator()) entries.push_back({WithoutMnemonics(action->text()), action->isChecked(), action->isEnabled()});
  }
  menu->close();
  return entries;
}

// Chooses the item whose text (without mnemonics) ends with `text` in an open menu.
void Choose(QMenu* menu, const QString& text) {
  menu->popup(QPoint(0, 0));
  QAction* chosen = nullptr;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator() && WithoutMnemonics(action->text()).endsWith(text)) chosen = action;
  }
  menu->close();
  ASSERT_NE(chosen, nullptr) << "no item " << text.toStdString();
  chosen->trigger();
}

// The centre of the slider's handle were the slider at `value`, in the slider's pixels.
QPoint HandleAt(QSlider* slider, int value) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = option.sliderValue = slider->value();
  option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  QStyle* style = slider->style();
  QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
  QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  int x = groove.x() + QStyle::sliderPositionFromValue(option.minimum, option.maximum, value,
                                                       groove.width() - handle.width());
  return {x + handle.width() / 2, handle.center().y()};
}

void SliderMouse(QSlider* slider, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), QPointF(slider->mapToGlobal(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(slider, &event);
}

// XDG_CONFIG_HOME for one test, and back as it was after it.
class ConfigFolder {
 public:
  explicit ConfigFolder(const std::string& path) : old_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(path));
  }
  ~ConfigFolder() { qputenv("XDG_CONFIG_HOME", old_); }

 private:
  QByteArray old_;
};

TEST_F(WindowControls, SliderSeeksAndShowsEachFrameWhileDragged) {
  desktop::DesktopOptions options;
  options.location = scratch.Write("colours.glm", ColourFramesMovie(24));
  Open(options);
  ASSERT_TRUE(WaitFor([&] { return Host().ReadyState() == 4 && Host().FrameNum() >= 1; }));
  QSlider* slider = window->Position()->Slider();
  EXPECT_EQ(slider->maximum(), 23);

  window->Position()->PlayButton()->click();  // pause
  EXPECT_FALSE(Host().Playing());
  int32_t held = Host().FrameNum();
  EXPECT_EQ(slider->value(), held);

  // The thumb taken from where it is and moved along: each step shows its frame at once.
  SliderMouse(slider, QEvent::MouseButtonPress, HandleAt(slider, held), Qt::LeftButton);
  for (int frame : {6, 12, 20, 15}) {
    SliderMouse(slider, QEvent::MouseMove, HandleAt(slider, frame), Qt::LeftButton);
    EXPECT_EQ(slider->value(), frame);
    EXPECT_EQ(Host().FrameNum(), frame);
    EXPECT_EQ(Rgb(Shown(Player()), kCentre.x(), kCentre.y()), FrameColour(frame)) << "frame " << frame;
  }
  SliderMouse(slider, QEvent::MouseButtonRelease, HandleAt(slider, 15), Qt::NoButton);
  EXPECT_FALSE(Host().Playing()) << "a paused movie stays paused";
  // 10 frames a second: frame 15 (the 16th) begins at 1.5 s of 2.4.
  EXPECT_EQ(window->PositionStatusText(), "Paused · Frame 16 of 24 · 0:01.5 / 0:02.4");

  // A playing movie is held while the thumb moves and plays on from where it was let go.
  window->Position()->PlayButton()->click();
  EXPECT_TRUE(Host().Playing());
  EXPECT_TRUE(window->PositionStatusText().startsWith("Playing · Frame ")) << window->PositionStatusText().toStdString();
  SliderMouse(slider, QEvent::MouseButtonPress, HandleAt(slider, slider->value()), Qt::LeftButton);
  EXPECT_FALSE(Host().Playing());
  SliderMouse(slider, QEvent::MouseMove, HandleAt(slider, 3), Qt::LeftButton);
  EXPECT_EQ(Host().FrameNum(), 3);
  SliderMouse(slider, QEvent::MouseButtonRelease, HandleAt(slider, 3), Qt::NoButton);
  EXPECT_TRUE(Host().Playing());
  ASSERT_TRUE(WaitFor([&] { return Host().FrameNum() > 3; }, 2000));
  EXPECT_TRUE(WaitFor([&] { return slider->value() == Host().FrameNum(); }, 2000)) << "the thumb follows the movie";
}

TEST_F(WindowControls, LoopIsAMovieMenuItemAndAKey) {
  Open(Demo());
  ASSERT_TRUE(WaitForFirstFrame());
  auto loop = [&] {
    bool on = false;
    EXPECT_EQ(GetBool(Host().Control(), kDispIdLoop, &on), S_OK);
    return on;
  };
  auto loopItem = [&] {
    for (const MenuEntry& entry : OpenMenu(MenuBarMenu(window.get(), "Movie")))
      if (entry.text == "Loop") return entry;
    return MenuEntry{};
  };
  EXPECT_EQ(loopItem(), (MenuEntry{"Loop", true, true}));
  Choose(MenuBarMenu(window.get(), "Movie"), "Loop");
  EXPECT_FALSE(loop());
  EXPECT_EQ(loopItem(), (MenuEntry{"Loop", false, true}));

  window->activateWindow();  // shortcuts reach the active window
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_L);
  EXPECT_TRUE(loop());
  // Changed elsewhere (the context menu), the item shows it the next time it opens.
  ContextMenu({200, 150}, "Loop");
  EXPECT_FALSE(loop());
  EXPECT_EQ(loopItem(), (MenuEntry{"Loop", false, true}));
}

TEST_F(WindowControls, RecentFilesAreKeptInTheConfigurationFolderAndReopen) {
  ConfigFolder config(scratch.Path("config/not-made-yet"));
  std::string first = scratch.Write("first.glm", ColourFramesMovie(3));
  std::string second = scratch.Write("second.glm", ColourFramesMovie(4));
  Open(desktop::DesktopOptions{});
  // File > Open Recent as the File menu shows it.
  auto recent = [&] {
    QMenu* file = MenuBarMenu(window.get(), "File");
    OpenMenu(file);
    for (QAction* action : file->actions())
      if (action->menu() && WithoutMnemonics(action->text()) == "Open Recent") return action->menu();
    ADD_FAILURE() << "no Open Recent";
    return new QMenu(window.get());
  };
  EXPECT_FALSE(recent()->isEnabled()) << "nothing opened yet";

  window->Open(first);
  ASSERT_TRUE(WaitFor([&] { return window->LoadStateText() == "3 frames"; }));
  window->Open(second);
  ASSERT_TRUE(WaitFor([&] { return window->LoadStateText() == "4 frames"; }));
  window->Open(scratch.Path("missing.glm"));  // not shown, so not offered again
  ASSERT_TRUE(WaitFor([&] { return !window->ErrorText().isEmpty(); }));
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch.Path("config/not-made-yet/glimplay/desktop.conf")));

  // Another window, as after a restart, offers them newest first and reopens one.
  window.reset();
  Open(desktop::DesktopOptions{});
  const std::vector<MenuEntry> expected{{"1 second.glm", false, true}, {"2 first.glm", false, true}, {"Clear Recent", false, true}};
  EXPECT_EQ(OpenMenu(recent()), expected);
  Choose(recent(), "first.glm");
  EXPECT_EQ(window->windowTitle(), "first.glm");
  ASSERT_TRUE(WaitFor([&] { return window->LoadStateText() == "3 frames"; }));
  EXPECT_EQ(OpenMenu(recent()).front(), (MenuEntry{"1 first.glm", false, true}));

  Choose(recent(), "Clear Recent");
  EXPECT_FALSE(recent()->isEnabled());
  window.reset();

  // A configuration folder that cannot be made (a file is in its way): the movie plays, nothing
  // is said, nothing is kept.
  err.str("");
  std::string blocked = scratch.Write("blocked", {'x'});
  ConfigFolder unusable(blocked + "/config");
  desktop::DesktopOptions options;
  options.location = first;
  Open(options);
  ASSERT_TRUE(WaitFor([&] { return window->LoadStateText() == "3 frames"; }));
  EXPECT_TRUE(err.str().empty()) << err.str();
  EXPECT_FALSE(recent()->isEnabled());
}

TEST_F(WindowControls, DroppedFilesAndLocationsOpen) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Listening());
  std::vector<uint8_t> movie = ColourFramesMovie(5);
  server.Route("/dropped.glm", BodyResponse(std::string(movie.begin(), movie.end())));
  std::string file = scratch.Write("file.glm", movie);
  auto urls = [](QUrl url) {
    auto* mime = new QMimeData;
    mime->setUrls({url});
    return mime;
  };
  auto text = [](QString location) {
    auto* mime = new QMimeData;
    mime->setText(location);
    return mime;
  };
  const QString http = QString::fromStdString(server.Url("/dropped.glm"));
  struct Case {
    const char* what;
    QMimeData* mime;
    QString title;  // "": refused
  } cases[] = {
      {"a movie file", urls(QUrl::fromLocalFile(QString::fromStdString(file))), "file.glm"},
      {"a link", urls(QUrl(http)), "dropped.glm"},
      {"a location as text", text(http), "dropped.glm"},
      {"a file of another kind", urls(QUrl::fromLocalFile(QString::fromStdString(scratch.Write("notes.txt", {'x'})))), ""},
      {"a location of another scheme", urls(QUrl("ftp://example.com/movie.glm")), ""},
      {"a script", text("javascript:alert(1)"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<QMimeData> mime(c.mime);
    Open(desktop::DesktopOptions{});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_EQ(enter.isAccepted(), !c.title.isEmpty());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    if (c.title.isEmpty()) {
      EXPECT_EQ(window->windowTitle(), "GlimPlay");
      EXPECT_TRUE(Host().Movie().empty()) << Host().Movie();
    } else {
      EXPECT_EQ(window->windowTitle(), c.title);
      EXPECT_TRUE(WaitFor([&] { return Host().FrameNum() >= 0; }));
      EXPECT_EQ(Rgb(Shown(Player()), kCentre.x(), kCentre.y()), FrameColour(Host().FrameNum()));
    }
    window.reset();
  }
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(WindowControls, AboutShowsTheVersionAndTheLibraries) {
  Open(desktop::DesktopOptions{});
  Choose(MenuBarMenu(window.get(), "Help"), "About GlimPlay");
  auto* about = window->findChild<desktop::AboutDialog*>();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  EXPECT_TRUE(about->isModal());
  // The version the command line gives: "glimplay 1.2.3".
  CommandRun version = RunCommand(GLIMPLAY_CLI, "--version", false);
  ASSERT_EQ(version.status, 0);
  QString number = QString::fromStdString(version.out).trimmed().section(' ', 1);
  ASSERT_FALSE(number.isEmpty());
  QString text = about->Text();
  EXPECT_TRUE(text.startsWith("GlimPlay " + number + "\n")) << text.toStdString();
  for (QString library : {QStringLiteral("Qt ") + qVersion(), QStringLiteral("libjpeg-turbo "),
                          QStringLiteral("libpng "), QStringLiteral("FreeType "), QStringLiteral("libcurl ")})
    EXPECT_TRUE(text.contains(library)) << library.toStdString() << " in " << text.toStdString();
  // Chosen again, the one dialog comes forward.
  Choose(MenuBarMenu(window.get(), "Help"), "About GlimPlay");
  EXPECT_EQ(window->findChildren<desktop::AboutDialog*>().size(), 1);
  // The movie's own About item still opens the player's page.
  about->close();
  ContextMenu({200, 150}, "About Glimmora...");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].scheme(), "https");
}

// The demo's photograph moves while the movie plays: smoothed only at best quality.
TEST_F(WindowControls, BestQualitySmoothsBitmapsWhilePlaying) {
  Open(Demo());
  ASSERT_TRUE(WaitFor([&] { return Host().FrameNum() >= 2; }));
  auto quality = [&] {
    int32_t value = -1;
    EXPECT_EQ(GetLong(Host().Control(), kDispIdQuality, &value), S_OK);
    return value;
  };
  auto bestItem = [&] {
    for (const MenuEntry& entry : OpenMenu(MenuBarMenu(window.get(), "View")))
      if (entry.text == "Best Quality") return entry;
    return MenuEntry{};
  };
  EXPECT_EQ(quality(), 2);
  EXPECT_EQ(bestItem(), (MenuEntry{"Best Quality", false, true}));

  Choose(MenuBarMenu(window.get(), "View"), "Best Quality");
  EXPECT_EQ(quality(), 1);
  EXPECT_EQ(bestItem(), (MenuEntry{"Best Quality", true, true}));
  EXPECT_TRUE(Host().Playing()) << "the movie plays on";
  window->Position()->PlayButton()->click();
  int32_t frame = Host().FrameNum();
  QImage shown = Shown(Player());
  EXPECT_EQ(DifferentPixels(shown, RenderedFrame(GLIMPLAY_DEMO_MOVIE, frame, 550, 400, "best")), 0) << "frame " << frame;
  EXPECT_GT(DifferentPixels(shown, RenderedFrame(GLIMPLAY_DEMO_MOVIE, frame, 550, 400, "high")), 100)
      << "the photograph looks as at high quality";

  Choose(MenuBarMenu(window.get(), "View"), "Best Quality");
  EXPECT_EQ(quality(), 2) << "the quality from before comes back";
  EXPECT_EQ(bestItem(), (MenuEntry{"Best Quality", false, true}));
  window.reset();

  // Best quality asked for on the command line: the item is checked.
  Open(Demo({{"Quality", "best"}}));
  ASSERT_TRUE(WaitForFirstFrame());
  EXPECT_EQ(bestItem(), (MenuEntry{"Best Quality", true, true}));
}

// `glimplay play` of a movie file that is not there fails at once, before any window opens.
TEST(DesktopProgram, AMovieFileThatCannotBeReadFailsTheJob) {
  ScratchDir scratch("glimplay-desktop-program");
  const std::pair<std::string, std::string> cases[] = {
      {"nosuch.glm", "glimplay play: cannot read 'nosuch.glm': it does not exist"},
      {"file:///nonexistent/movie.glm", "glimplay play: cannot read '/nonexistent/movie.glm': it does not exist"},
      {scratch.Path(""), "it is a directory"},
  };
  for (const auto& [location, said] : cases) {
    // Were a window to open instead, the time limit ends it (status 124).
    CommandRun run = RunShell("timeout 30 '" GLIMPLAY_CLI "' play --no-dbus '" + location + "' 2>&1");
    EXPECT_EQ(run.status, 1) << location << ": " << run.out;
    EXPECT_NE(run.out.find(said), std::string::npos) << location << ": " << run.out;
  }
}

}  // namespace
}  // namespace glim::testing
