// The movie location, its download in pieces while it plays, the ready state and its events,
// and what a movie asks to open.
#include <gtest/gtest.h>

#include "control/control_fixture.h"
#include "support/player_fixture.h"

namespace glim::testing {
namespace {

const char kMovie[] = "https://pages.example/dir/movie.glm";

// Setting Movie before activation only records the location: no download starts and ReadyState
// stays 1 until Activate begins it, and only then do the 3 and 4 states fire as events.
TEST(Download, SetBeforeTheWindowStartsWhenTheWindowComes) {
  EmbeddedControl host;
  host.downloads.Serve(kMovie, ColourFramesMovie(3));
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8("movie.glm")), S_OK);  // relative to the page
  EXPECT_TRUE(host.downloads.begun.empty());
  EXPECT_EQ(host.GetLong("ReadyState"), 1);
  host.Activate();
  // The relative "movie.glm" has come out as kMovie, so it resolves against the same
  // pages.example/dir/ directory.
  EXPECT_EQ(host.downloads.begun, (std::vector<std::string>{kMovie}));
  EXPECT_EQ(host.GetLong("ReadyState"), 3);
  host.PumpUntilDone();
  EXPECT_EQ(host.GetLong("ReadyState"), 4);
  // State 1 is the starting state and is not announced, so only the moves to 3 and 4 appear.
  EXPECT_EQ(host.Fired("OnReadyStateChange"),
            (std::vector<std::string>{"OnReadyStateChange 3", "OnReadyStateChange 4"}));
}

// With the end reported apart from the last data, two signals could each complete the download,
// yet OnReadyStateChange 4 must fire exactly once.
TEST(Download, TheEndToldApartFromTheLastBytesCompletesTheReadyStateOnce) {
  EmbeddedControl host;
  host.downloads.Serve(kMovie, ColourFramesMovie(3));
  host.downloads.SetEndApart(true);
  host.Activate();
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  host.PumpUntilDone();
  EXPECT_EQ(host.GetLong("ReadyState"), 4);
  EXPECT_EQ(host.Fired("OnReadyStateChange"),
            (std::vector<std::string>{"OnReadyStateChange 3", "OnReadyStateChange 4"}));
}

TEST(Download, OneByteAtATimePlaysEarlyAndCompletesOnlyAtTheLastByte) {
  EmbeddedControl host;
  std::vector<uint8_t> movie = ColourFramesMovie(3);
  host.downloads.Serve(kMovie, movie);
  // A piece size of 1 makes each Pump deliver one byte, so a movie of N bytes needs exactly N
  // pumps.
  host.downloads.SetPieceSize(1);
  host.Activate();
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  size_t pumps = 0;
  // The bound of movie.size() pumps stops the loop if the first frame never becomes ready, and the
  // check below then fails.
  while (!host.object->View().FirstFrameReady() && pumps < movie.size()) {
    host.Pump();
    ++pumps;
  }
  EXPECT_LT(pumps, movie.size());
  EXPECT_EQ(host.GetLong("ReadyState"), 3);
  EXPECT_EQ(host.object->View().Stopped(), 0);  // playing before the data is all in
  // This leaves exactly one byte undelivered; for a 100-byte movie it stops after 99 pumps, so the
  // state must still be 3 until the 100th pump.
  while (pumps < movie.size() - 1) {
    host.Pump();
    ++pumps;
  }
  EXPECT_EQ(host.GetLong("ReadyState"), 3);
  host.Pump();
  EXPECT_EQ(host.GetLong("ReadyState"), 4);
  std::vector<std::string> progress = host.Fired("OnProgress");
  // One OnProgress per byte delivered, and the last one reports 100 percent.
  EXPECT_EQ(progress.size(), movie.size());
  EXPECT_EQ(progress.back(), "OnProgress 100");
}

TEST(Download, TheSameLocationDownloadsOnceAndAnEmptyOneKeepsTheMovie) {
  EmbeddedControl host;
  host.downloads.Serve(kMovie, ColourFramesMovie(2));
  host.Activate();
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  host.PumpUntilDone();
  // Putting the location already loaded starts no second download, so begun keeps one entry.
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  EXPECT_EQ(host.downloads.begun.size(), 1u);
  // An empty location clears the Movie text but does not unload the movie already shown.
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8("")), S_OK);
  Variant location;
  ASSERT_EQ(host.Get("Movie", &location), S_OK);
  EXPECT_EQ(StringLength(location.text), 0u);
  VariantClear(&location);
  EXPECT_EQ(host.GetLong("TotalFrames"), 2);  // still shown
}

TEST(Download, AnAbandonedDownloadsLateDataNeverReachesTheNewMovie) {
  EmbeddedControl host;
  const char kOther[] = "https://pages.example/other.glm";
  host.downloads.Serve(kMovie, ColourFramesMovie(9));
  host.downloads.Serve(kOther, ColourFramesMovie(2));
  // With 40-byte pieces, one Pump delivers only the start of the nine-frame movie before the
  // location changes.
  host.downloads.SetPieceSize(40);
  host.Activate();
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  host.Pump();
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kOther)), S_OK);
  host.PumpUntilDone();
  EXPECT_EQ(host.GetLong("TotalFrames"), 2);
  // Received equal to Expected shows that only the other movie's bytes were counted, none of the
  // abandoned one's.
  EXPECT_EQ(host.object->View().stream.Received(), host.object->View().stream.Expected());
  EXPECT_EQ(host.GetLong("ReadyState"), 4);
}

TEST(Download, AFailedDownloadKeepsWhatArrivedAndTheReadyStateAtThree) {
  EmbeddedControl host;
  host.Activate();
  // Nothing is served at this location, so the download fails; the state reaches 3 and never 4.
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8("https://pages.example/missing.glm")), S_OK);
  host.PumpUntilDone();
  EXPECT_EQ(host.GetLong("ReadyState"), 3);
  EXPECT_EQ(host.Fired("OnReadyStateChange"), (std::vector<std::string>{"OnReadyStateChange 3"}));
}

// The "GMCommand:" prefix is matched in any letter case. The event joins the text after the colon
// and the target with "|", keeping an empty side empty. No command reaches the container, so
// observed stays empty.
TEST(Navigation, CommandsBecomeEventsInAnyCase) {
  EmbeddedControl host;
  struct Case {
    const char* location;
    const char* target;
    const char* fired;
  };
  const Case cases[] = {
      {"GMCommand:quit", "now", "GMCommand quit|now"},
      {"gmcommand:Play", "", "GMCommand Play|"},
      {"gMcOmMaNd:", "x", "GMCommand |x"},
  };
  for (const Case& c : cases) {
    // Cleared each round so each case's event is compared alone.
    host.fired.clear();
    EXPECT_EQ(host.object->GetURL(c.location, c.target), S_OK);
    EXPECT_EQ(host.fired, (std::vector<std::string>{c.fired}));
  }
  EXPECT_TRUE(host.observed.empty());
}

TEST(Navigation, OnlyWebAndMailLocationsReachTheContainer) {
  EmbeddedControl host;
  host.downloads.Serve(kMovie, ColourFramesMovie(1));
  host.Activate();
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  host.PumpUntilDone();
  host.object->GetURL("https://example.com/", "_blank");
  host.object->GetURL("mailto:someone@example.com", "");
  // The relative location resolves into kMovie's directory before the container sees it.
  host.object->GetURL("next.html", "_self");
  // Without the colon this is not a command and is treated as a relative location.
  host.object->GetURL("GMCommand", "");  // shorter than the command prefix: a relative location
  EXPECT_EQ(host.observed, (std::vector<std::string>{"navigate https://example.com/|_blank",
                                                      "navigate mailto:someone@example.com|",
                                                      "navigate https://pages.example/dir/next.html|_self",
                                                      "navigate https://pages.example/dir/GMCommand|"}));
  host.observed.clear();
  // Each refused scheme returns a failure and leaves a "refused " line instead of a navigate line;
  // "JavaScript:" shows the scheme check ignores case.
  for (const char* refused : {"javascript:alert(1)", "JavaScript:alert(1)", "file:///etc/passwd",
                              "data:text/html,hi"}) {
    EXPECT_NE(host.object->GetURL(refused, ""), S_OK) << refused;
  }
  ASSERT_EQ(host.observed.size(), 4u);
  // rfind with position 0 succeeds only when the line starts with "refused ".
  for (const std::string& line : host.observed) EXPECT_EQ(line.rfind("refused ", 0), 0u) << line;
}

TEST(Navigation, TheAboutItemOpensTheProjectPageInTheWholeWindow) {
  EmbeddedControl host;
  host.downloads.Serve(kMovie, ColourFramesMovie(2));
  host.Activate();
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  host.PumpUntilDone();
  host.object->View().SetAboutLocation("https://glimplay.example/");
  // The right click opens the context menu, and modeless dialogs must be enabled again once it
  // closes.
  host.window->RightClick(SPoint{10, 10});
  EXPECT_TRUE(host.modelessEnabled);  // switched back on after the menu
  ASSERT_TRUE(host.window->ChooseMenuItem(kCmdAbout));
  // The About item navigates with the "_top" target, so the location opens in the whole window.
  EXPECT_EQ(host.observed, (std::vector<std::string>{"navigate https://glimplay.example/|_top"}));
}

}  // namespace
}  // namespace glim::testing
