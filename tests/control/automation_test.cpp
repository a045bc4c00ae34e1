// The control's properties and methods, reached by name as a script reaches them.
#include <gtest/gtest.h>

#include "control/control_fixture.h"
#include "support/player_fixture.h"

namespace glim::testing {
namespace {

// Served tests register this location and put the same full text as the Movie property.
const char kMovie[] = "https://pages.example/dir/movie.glm";

// Wraps a 32-bit integer as an I4 variant, the form every put and method argument below uses.
Variant Long(int32_t v) { return VariantFromI4(v); }

TEST(Automation, PropertiesRoundTripAndTakeOddValuesAsGiven) {
  EmbeddedControl host;
  struct Case {
    const char* name;
    int32_t put;
    const char* readName;
    int32_t read;
  };
  // The cases run in order on one control, so later reads see earlier puts: after ScaleMode 17,
  // scale mode reads 1 (17 & 15) and the align flags read 1.
  const Case cases[] = {
      {"Quality", 3, "Quality", 3},
      {"Quality", 0, "Quality", 0},
      {"ScaleMode", 2, "ScaleMode", 2},
      {"ScaleMode", 17, "AlignMode", 1},  // above 15: the extra bit lands in the align flags
      {"AlignMode", 5, "AlignMode", 5},
      {"AlignMode", 5, "ScaleMode", 1},   // the scale mode stays
      {"BackgroundColor", 0x00FF8000, "BackgroundColor", 0x00FF8000},
      {"BackgroundColor", -1, "BackgroundColor", -1},
      {"Loop", 0, "Loop", 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(host.Put(c.name, Long(c.put)), S_OK) << c.name;
    EXPECT_EQ(host.GetLong(c.readName), c.read) << c.name << " = " << c.put;
  }
  // After every put, the last being BackgroundColor -1, the display holds no background priority.
  EXPECT_EQ(host.object->View().display.BackgroundPriority(), 0);
}

TEST(Automation, BackgroundNoneKeepsTheMoviesOwnColour) {
  EmbeddedControl host;
  // A colour set with movie priority is not the host's colour, so BackgroundColor still reads -1.
  host.object->View().display.SetBackground(MakeRgba(1, 2, 3), kBackgroundPriorityMovie);
  ASSERT_EQ(host.GetLong("BackgroundColor"), -1);
  ASSERT_EQ(host.Put("BackgroundColor", Long(-1)), S_OK);
  EXPECT_EQ(host.object->View().display.BackgroundColour(), MakeRgba(1, 2, 3));
  EXPECT_EQ(host.GetLong("BackgroundColor"), -1);
}

TEST(Automation, TotalFramesIsPendingUntilTheHeaderThenKnown) {
  EmbeddedControl host;
  std::vector<uint8_t> movie = ColourFramesMovie(4);
  host.downloads.Serve(kMovie, movie);
  // Pieces of 10 bytes, so the first pump delivers too little to read a header.
  host.downloads.SetPieceSize(10);
  Variant value;
  // Before any Movie is set, the count is pending as well, not a failure.
  EXPECT_EQ(host.Get("TotalFrames", &value), E_PENDING);
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  host.Activate();
  host.Pump();
  EXPECT_EQ(host.Get("TotalFrames", &value), E_PENDING);  // 10 bytes: no movie header yet
  host.PumpUntilDone();
  EXPECT_EQ(host.GetLong("TotalFrames"), 4);
}

TEST(Automation, TotalFramesFailsForANonMovie) {
  EmbeddedControl host;
  // 64 bytes of 'x', which no movie header accepts.
  host.downloads.Serve(kMovie, std::vector<uint8_t>(64, 'x'));
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  host.Activate();
  host.PumpUntilDone();
  Variant value;
  EXPECT_EQ(host.Get("TotalFrames", &value), E_FAIL);
  // Loading is over once every byte arrived, so a page waiting for the ready state is not left
  // at 3; what arrived still is no movie.
  EXPECT_EQ(host.GetLong("ReadyState"), 4);
}

TEST(Automation, PlaybackMethodsAndFrameNumber) {
  EmbeddedControl host;
  host.downloads.Serve(kMovie, ColourFramesMovie(5));
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  host.Activate();
  host.PumpUntilDone();
  // Playing reads as a Bool, and converted to I4, true becomes -1.
  EXPECT_EQ(host.GetLong("Playing"), -1);
  ASSERT_EQ(host.Put("FrameNum", Long(-3)), S_OK);  // shows frame 0, stopped
  EXPECT_EQ(host.GetLong("FrameNum"), 0);
  EXPECT_EQ(host.GetLong("Playing"), 0);
  // From frame 0, two Forwards reach frame 2 and one Back returns to frame 1.
  ASSERT_EQ(host.Call("Forward", {}), S_OK);
  ASSERT_EQ(host.Call("Forward", {}), S_OK);
  ASSERT_EQ(host.Call("Back", {}), S_OK);
  EXPECT_EQ(host.GetLong("FrameNum"), 1);
  ASSERT_EQ(host.Call("Rewind", {}), S_OK);
  EXPECT_EQ(host.GetLong("FrameNum"), 0);
  ASSERT_EQ(host.Call("Play", {}), S_OK);
  // 250 ms on the headless clock after Play moves playback two frames on from frame 0.
  host.window->Advance(250);
  EXPECT_EQ(host.GetLong("FrameNum"), 2);

  ASSERT_EQ(host.Put("Playing", VariantFromBool(false)), S_OK);  // stops, and the next movie will not play by itself
  EXPECT_EQ(host.object->View().Stopped(), 1);
  EXPECT_EQ(host.object->View().PlayOnLoad(), 0);
}

TEST(Automation, PlayingWithoutAWindowIsWhetherTheMoviePlaysOnLoad) {
  EmbeddedControl host;
  // With no window and no movie, Playing reports the play-on-load flag, which starts true.
  EXPECT_EQ(host.GetLong("Playing"), -1);
  ASSERT_EQ(host.Put("Playing", VariantFromBool(false)), S_OK);
  EXPECT_EQ(host.GetLong("Playing"), 0);
}

TEST(Automation, QualityThreeStartsAntiAliasedAndMayFallToTwo) {
  EmbeddedControl host;
  host.downloads.Serve(kMovie, ColourFramesMovie(8));
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  host.Activate();
  host.PumpUntilDone();
  ASSERT_EQ(host.Put("Quality", Long(3)), S_OK);
  EXPECT_TRUE(host.object->View().display.AntiAliased());
  host.window->SetPaintCost(300);  // every frame far too slow
  // At most 40 steps of 100 ms; the loop ends as soon as Quality leaves 3, so the check below sees
  // the first fallback.
  for (int i = 0; i < 40 && host.GetLong("Quality") == 3; ++i) host.window->Advance(100);
  EXPECT_EQ(host.GetLong("Quality"), 2);
}

TEST(Automation, ZoomAndPanMethods) {
  EmbeddedControl host;
  host.downloads.Serve(kMovie, ColourFramesMovie(1));
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  host.Activate();
  host.PumpUntilDone();
  PlayerView& view = host.object->View();
  ASSERT_EQ(host.Call("Zoom", {Long(50)}), S_OK);
  // After Zoom 50 the shown width is 5500 units, within 2 for rounding.
  EXPECT_NEAR(view.ZoomRect().xmax - view.ZoomRect().xmin, 5500, 2);
  ASSERT_EQ(host.Call("Pan", {Long(10), Long(0), Long(1)}), S_OK);
  // Expected xmin: the zoomed xmin of 2750 plus 550, which is 10 percent of the 5500 width.
  EXPECT_NEAR(view.ZoomRect().xmin, 2750 + 550, 2);
  ASSERT_EQ(host.Call("Zoom", {Long(0)}), S_OK);
  EXPECT_TRUE(RectIsUnset(view.ZoomRect()));
  // Arguments go left, top, right, bottom, while SRect lists xmin, xmax, ymin, ymax, hence the
  // reordered expectation.
  ASSERT_EQ(host.Call("SetZoomRect", {Long(100), Long(200), Long(5600), Long(4200)}), S_OK);
  EXPECT_EQ(view.ZoomRect(), (SRect{100, 5600, 200, 4200}));
  // Right 50 lies left of left 100, so the zoom is cleared.
  ASSERT_EQ(host.Call("SetZoomRect", {Long(100), Long(200), Long(50), Long(4200)}), S_OK);  // inverted
  EXPECT_TRUE(RectIsUnset(view.ZoomRect()));
}

TEST(Automation, UnknownNamesAndWrongArgumentsAreRefused) {
  EmbeddedControl host;
  Variant value;
  EXPECT_EQ(host.Get("Volume", &value), DISP_E_UNKNOWNNAME);
  // Zoom requires one argument.
  EXPECT_EQ(host.Call("Zoom", {}), DISP_E_BADPARAMCOUNT);
  // ReadyState can be read but not put.
  EXPECT_EQ(host.Put("ReadyState", Long(4)), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(host.GetLong("readystate"), 1);  // names are matched without case
}

TEST(Automation, DownloadPercentStaysWithinItsRangeForLargeFiles) {
  // A zero total gives 0 rather than dividing by zero.
  EXPECT_EQ(DownloadPercent(0, 0), 0);
  EXPECT_EQ(DownloadPercent(512, 1024), 50);
  EXPECT_EQ(DownloadPercent(30000000u, 40000000u), 75);  // the product needs more than 32 bits
  // 4e9 times 100 is 4e11, far past 2^32, yet the result must still be exactly 100.
  EXPECT_EQ(DownloadPercent(4000000000u, 4000000000u), 100);
  EXPECT_EQ(DownloadPercent(500, 100), 100);  // more than announced
}

}  // namespace
}  // namespace glim::testing
