// The frame clock: playing, looping, stopping, seeking, waiting for data, dropping late ticks
// and switching the quality by measured frame times.
#include <gtest/gtest.h>

#include "support/player_fixture.h"

namespace glim::testing {
namespace {

TEST(PlaybackClock, StillMovieDoesNotPlayAndTurnsOnAntiAliasing) {
  Player player(ColourFramesMovie(1));
  EXPECT_TRUE(player.view.FirstFrameReady());
  EXPECT_EQ(player.view.Stopped(), 1);
  EXPECT_FALSE(player.window.HasTimer(PlayerView::kFrameTimer));
  EXPECT_EQ(player.view.HighQuality(), 1);
  EXPECT_EQ(player.PixelAt(10, 10), FrameColour(0));
}

TEST(PlaybackClock, PlaysAtTheFrameRateAndLoops) {
  Player player(ColourFramesMovie(3));
  EXPECT_EQ(player.view.Stopped(), 0);
  std::vector<uint32_t> shown;
  for (int i = 0; i < 4; ++i) {
    player.window.Advance(kFrameMs);
    shown.push_back(player.PixelAt(275, 200));
  }
  EXPECT_EQ(shown, (std::vector<uint32_t>{FrameColour(1), FrameColour(2), FrameColour(0), FrameColour(1)}));
  EXPECT_EQ(player.host.frames, (std::vector<int32_t>{0, 1, 2, 0, 1}));
}

TEST(PlaybackClock, WithoutLoopStopsOnTheLastFrameAndStartPlayRestarts) {
  Player player(ColourFramesMovie(3));
  player.view.SetLoop(false);
  player.window.Advance(10 * kFrameMs);
  EXPECT_EQ(player.view.CurrentFrame(), 2);
  EXPECT_EQ(player.view.Stopped(), 1);
  EXPECT_EQ(player.PixelAt(1, 1), FrameColour(2));

  player.view.StartPlay();  // on the last frame without loop: from the first frame again
  EXPECT_EQ(player.view.CurrentFrame(), 0);
  EXPECT_EQ(player.view.Stopped(), 0);
  player.view.SetLoop(true);
  player.view.GotoFrame(2);
  player.view.StartPlay();  // with loop: continues, the next tick wraps
  EXPECT_EQ(player.view.CurrentFrame(), 2);
  player.window.Advance(kFrameMs);
  EXPECT_EQ(player.view.CurrentFrame(), 0);
}

TEST(PlaybackClock, EndReachedOnFrameZeroStopsEvenWhenLooping) {
  // The header promises three frames but only one is there before the End tag.
  MovieWriter movie;
  movie.SetFrameRect(SRect{0, kStageWidth * 20, 0, kStageHeight * 20});
  movie.SetFrameRate(0x0A00);
  movie.SetFrameCount(3);
  movie.ShowFrame();
  movie.End();
  Player player(movie.Finish());
  EXPECT_EQ(player.view.Stopped(), 0);
  player.window.Advance(kFrameMs);
  EXPECT_EQ(player.view.Stopped(), 1);
  EXPECT_EQ(player.view.CurrentFrame(), 0);
}

TEST(PlaybackClock, GotoFrameClampsStopsAndStaysWithinTheData) {
  std::vector<uint8_t> bytes = ColourFramesMovie(6);
  Player player(bytes);
  player.view.GotoFrame(3);
  EXPECT_EQ(player.view.Stopped(), 1);
  EXPECT_EQ(player.view.CurrentFrame(), 3);
  player.view.GotoFrame(-5);
  EXPECT_EQ(player.view.CurrentFrame(), 0);
  player.view.StartPlay();
  player.view.GotoFrame(0);  // the current frame: only stops
  EXPECT_EQ(player.view.Stopped(), 1);
  EXPECT_FALSE(player.window.HasTimer(PlayerView::kFrameTimer));
  player.view.GotoFrame(100);
  EXPECT_EQ(player.view.CurrentFrame(), 5);
  player.window.PumpPaint();
  EXPECT_EQ(player.PixelAt(100, 100), FrameColour(5));
}

TEST(PlaybackClock, StallsWhileDataIsMissingAndResumesAsItArrives) {
  std::vector<uint8_t> bytes = ColourFramesMovie(5);
  Player player(bytes, bytes.size() / 2);
  ASSERT_TRUE(player.view.FirstFrameReady());
  player.window.Advance(20 * kFrameMs);
  int32_t reached = player.view.CurrentFrame();
  EXPECT_GT(reached, 0);
  EXPECT_LT(reached, 4);
  EXPECT_EQ(player.view.Stopped(), 0);  // waiting, not stopped
  EXPECT_EQ(player.PixelAt(5, 5), FrameColour(reached));

  player.Deliver(bytes, bytes.size() / 2, bytes.size());
  player.window.Advance(kFrameMs);
  EXPECT_EQ(player.view.CurrentFrame(), reached + 1);
}

TEST(PlaybackClock, FirstFrameWaitsForItsBytesOneAtATime) {
  std::vector<uint8_t> bytes = ColourFramesMovie(2);
  Player player(bytes, 0);
  size_t at = 0;
  while (!player.view.FirstFrameReady() && at < bytes.size()) {
    player.Deliver(bytes, at, at + 1);
    ++at;
  }
  EXPECT_TRUE(player.view.FirstFrameReady());
  EXPECT_LT(at, bytes.size());  // frame 0 is complete before the last byte
  EXPECT_EQ(player.view.Stopped(), 0);
  EXPECT_EQ(player.PixelAt(1, 1), FrameColour(0));
}

TEST(PlaybackClock, TwoLateTicksInARowDropTheNext) {
  Player player(ColourFramesMovie(8));
  player.view.SetQuality(player.view.HighQuality(), false);
  player.window.SetPaintCost(150);  // every frame takes longer than its 100 ms
  player.host.frames.clear();
  int32_t dropped = 0;
  for (int i = 0; i < 6; ++i) {
    int32_t before = player.view.CurrentFrame();
    int32_t overrunBefore = player.view.OverrunCount();
    player.view.Tick(false);
    if (overrunBefore > 1) {
      ++dropped;
      EXPECT_EQ(player.view.CurrentFrame(), before);
      EXPECT_EQ(player.view.OverrunCount(), 0);
    } else {
      EXPECT_EQ(player.view.CurrentFrame(), before + 1);
      EXPECT_EQ(player.view.OverrunCount(), overrunBefore + 1);
    }
  }
  EXPECT_EQ(dropped, 2);  // ticks 3 and 6

  player.view.Tick(false);  // one more late tick
  ASSERT_EQ(player.view.OverrunCount(), 1);
  player.window.SetPaintCost(0);
  player.view.Tick(false);
  EXPECT_EQ(player.view.OverrunCount(), 0);
  player.view.Tick(false);
  EXPECT_EQ(player.view.OverrunCount(), 0);  // never below 0
}

TEST(PlaybackClock, PolledTicksAdvanceOnlyWhenTheFrameIsDue) {
  Player player(ColourFramesMovie(5));
  player.view.StopPlay();
  player.view.StartPlay();  // the next frame is due at once: the first polled tick advances
  player.view.Tick(true);
  EXPECT_EQ(player.view.CurrentFrame(), 1);
  player.clock.Advance(kFrameMs - 1);
  player.view.Tick(true);
  EXPECT_EQ(player.view.CurrentFrame(), 1);
  player.clock.Advance(1);
  player.view.Tick(true);
  EXPECT_EQ(player.view.CurrentFrame(), 2);
}

TEST(PlaybackClock, AutomaticQualitySwitchesOnlyAfterFourTicksAndTenAfterASwitch) {
  Player player(ColourFramesMovie(10));
  ASSERT_EQ(player.view.HighQuality(), 0);
  std::vector<int32_t> switchedAt;
  int32_t quality = player.view.HighQuality();
  // Slow ticks overrun, so every third is dropped unmeasured: the loop runs long enough for
  // more than sixteen measured ones.
  for (int i = 0; i < 30; ++i) {
    if (player.view.MeasuredFrames() == 5) player.window.SetPaintCost(200);  // now every tick is slow
    player.view.Tick(false);
    if (player.view.HighQuality() != quality) {
      quality = player.view.HighQuality();
      switchedAt.push_back(player.view.MeasuredFrames());
    }
  }
  // On at the fifth measured tick (five fast ones), off at the sixteenth: the slow ticks are a
  // third of all by the eighth, but the switch waits ten ticks after the last.
  EXPECT_EQ(switchedAt, (std::vector<int32_t>{5, 16}));
  EXPECT_EQ(player.view.display.AntiAliased(), false);
}

TEST(PlaybackClock, WindowReplacedCarriesPlayingOver) {
  Player player(ColourFramesMovie(4));
  HeadlessWindow second(&player.clock, 200, 100);
  second.SetHandler(&player.view);
  player.view.AttachWindow(&second);
  EXPECT_EQ(player.view.Stopped(), 0);
  EXPECT_TRUE(second.HasTimer(PlayerView::kFrameTimer));
  EXPECT_FALSE(player.window.HasTimer(PlayerView::kFrameTimer));
  player.view.AttachWindow(nullptr);
  EXPECT_TRUE(player.view.ResumesOnAttach());
}

TEST(PlaybackClock, TimerResolutionIsHeldForTheViewsLife) {
  HeadlessClock clock;
  {
    PlayerView view(&clock, nullptr);
    EXPECT_EQ(view.TimerPeriod(), 10);
    EXPECT_EQ(clock.OpenTimerPeriods(), 1);
  }
  EXPECT_EQ(clock.OpenTimerPeriods(), 0);
}

}  // namespace
}  // namespace glim::testing
