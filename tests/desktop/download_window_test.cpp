// Movies that arrive over HTTP while they play, downloads that break, and locations that cannot
// be shown at all: the window says what went wrong and never crashes.
#include <QStatusBar>
#include <QTest>

#include "desktop/desktop_fixture.h"
#include "support/loopback_http_server.h"
#include "support/player_fixture.h"

namespace glim::testing {
namespace {

using DownloadWindow = DesktopTest;

// Copies the movie's bytes one per char, since the server's route takes its body as a string.
std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(DownloadWindow, PlaysWhileASlowServerStillSends) {
  std::vector<uint8_t> movie = ColourFramesMovie(40);
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("/slow.glm", BodyResponse(AsText(movie), 64, 15));  // about half a second in all
  Open(desktop::DesktopOptions{});
  EventRecorder events(Host().Control());
  window->Open(server.Url("/slow.glm"));
  EXPECT_EQ(window->windowTitle(), "slow.glm");

  ASSERT_TRUE(WaitForFirstFrame());
  // A ready state of 3 here, before the server has finished, shows that playing began while bytes
  // were still arriving.
  EXPECT_EQ(Host().ReadyState(), 3) << "the first frame came only with the last byte";
  EXPECT_TRUE(Host().Playing());
  // The pixel is compared against the colour of whichever frame the host reports now, so the shown
  // picture must match the current frame, not just any frame.
  EXPECT_EQ(Rgb(Shown(Player()), 275, 200), FrameColour(Host().FrameNum()));

  ASSERT_TRUE(WaitFor([&] { return Host().ReadyState() == 4; }));
  ASSERT_GE(events.lines.size(), 3u);
  EXPECT_EQ(events.lines.front(), "OnReadyStateChange 3");
  EXPECT_EQ(events.lines.back(), "OnReadyStateChange 4");
  int previous = -1;
  // The first and last lines were checked as ready-state changes; every line between them must be
  // a progress report whose percent never drops.
  for (size_t i = 1; i + 1 < events.lines.size(); ++i) {
    ASSERT_EQ(events.lines[i].rfind("OnProgress ", 0), 0u) << events.lines[i];
    // Offset 11 skips the prefix "OnProgress ", which is 11 characters long.
    int percent = std::stoi(events.lines[i].substr(11));
    EXPECT_GE(percent, previous);
    previous = percent;
  }
  // After the loop, `previous` holds the last progress report, which must reach 100.
  EXPECT_EQ(previous, 100);
  EXPECT_TRUE(WaitFor([&] { return window->LoadStateText() == "40 frames"; }));
  EXPECT_TRUE(err.str().empty()) << err.str();
}

TEST_F(DownloadWindow, ACutConnectionKeepsWhatWasShown) {
  std::vector<uint8_t> movie = ColourFramesMovie(40);
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Listening());
  // This route takes a fourth argument of half the movie's length, and the test expects the
  // download to fail partway.
  server.Route("/cut.glm", BodyResponse(AsText(movie), 200, 10, movie.size() / 2));
  desktop::DesktopOptions options;
  options.location = server.Url("/cut.glm");
  Open(options);

  // A broken download shows in the status text, not as an error: ErrorText stays empty and what
  // already played stays up.
  ASSERT_TRUE(WaitFor([&] { return window->StatusText().startsWith("Download failed"); }))
      << window->StatusText().toStdString();
  EXPECT_EQ(window->statusBar()->toolTip(), window->StatusText());  // the whole message, however narrow the bar
  EXPECT_TRUE(window->ErrorText().isEmpty());
  EXPECT_NE(err.str().find("cut.glm"), std::string::npos) << err.str();
  // The state stays at 3 and never reaches 4, since the whole movie never arrives.
  EXPECT_EQ(Host().ReadyState(), 3);
  int32_t frame = Host().FrameNum();
  ASSERT_GE(frame, 0);
  QTest::qWait(200);  // the clock waits for frames that never come; nothing breaks
  EXPECT_EQ(Rgb(Shown(Player()), 275, 200), FrameColour(Host().FrameNum()));
}

TEST_F(DownloadWindow, AFileCutShortPlaysWhatArrivedAndSaysHowMuch) {
  std::vector<uint8_t> movie = ColourFramesMovie(40);
  movie.resize(movie.size() - 3);  // the End tag and a byte of the last frame
  desktop::DesktopOptions options;
  options.location = scratch.Write("cut.glm", movie);
  Open(options);
  ASSERT_TRUE(WaitFor([&] { return window->StatusText().contains("39 of 40 frames arrived"); }))
      << window->StatusText().toStdString();
  EXPECT_EQ(window->statusBar()->toolTip(), window->StatusText());  // the whole message, however narrow the bar
  EXPECT_TRUE(window->ErrorText().isEmpty());
  EXPECT_NE(err.str().find("cut.glm"), std::string::npos) << err.str();
}

// Each case pairs a location with a phrase that must appear both in the window's error and in what
// it writes to err.
TEST_F(DownloadWindow, MoviesThatCannotBeShownSayWhy) {
  struct Case {
    std::string location;
    std::string says;
  } cases[] = {
      {"/nonexistent/dir/movie.glm", "No such file"},
      {scratch.Write("text.glm", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}), "not a Glimmora movie"},
      {scratch.Write("short.glm", {'G', 'M', 'V', 1, 200, 0, 0, 0, 0}), "ends before its header"},
      {"javascript:alert(1)", "javascript: cannot be downloaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    // Emptied for each case, so the check on err only sees this case's report.
    err.str("");
    desktop::DesktopOptions options;
    options.location = c.location;
    Open(options);
    ASSERT_TRUE(WaitFor([&] { return !window->ErrorText().isEmpty(); }));
    EXPECT_NE(window->ErrorText().toStdString().find(c.says), std::string::npos) << window->ErrorText().toStdString();
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    // Closed before the next case opens its own window.
    window.reset();
  }
}

}  // namespace
}  // namespace glim::testing
