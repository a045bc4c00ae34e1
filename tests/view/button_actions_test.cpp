// Buttons under the pointer (hover, press loop, hover timer) and the actions of buttons and
// frames.
#include <gtest/gtest.h>

#include "support/player_fixture.h"

namespace glim::testing {
namespace {

constexpr SRect kButtonArea{100, 200, 100, 200};
constexpr uint32_t kButtonId = 1;
// One point inside the button's 100 to 200 square and one outside it, both on the 550 x 400 stage.
constexpr SPoint kOnButton{150, 150}, kOffButton{400, 300};

// A `frames`-frame movie whose first frame places a colour button with `actions` at depth 10,
// and whose frame `stopFrame` (if any) stops playback.
std::vector<uint8_t> ButtonMovie(int32_t frames, const std::function<void(ActionListWriter&)>& actions,
                                 const FrameHook& more = {}) {
  // The action list is ended before DefineColourButton takes it, and the button is placed in frame
  // 0 only. The extra hook runs after it, so it also sees frame 0.
  return ColourFramesMovie(frames, [&](MovieWriter& movie, int32_t frame) {
    if (frame == 0) {
      ActionListWriter list;
      actions(list);
      list.End();
      DefineColourButton(movie, kButtonId, kButtonArea, list);
      movie.PlaceObject(kButtonId, 10, Matrix2D{});
    }
    if (more) more(movie, frame);
  });
}

// A stop in frame 0 keeps the first frame shown, so pixels stay the same while the pointer tests
// run.
void StopOnFrameZero(MovieWriter& movie, int32_t frame) {
  if (frame == 0) FrameActions(movie, [](ActionListWriter& a) { a.Stop(); });
}

TEST(ButtonPress, ReleasedOverTheButtonRunsItsActionsOnceInOrder) {
  Player player(ButtonMovie(2, [](ActionListWriter& a) {
    a.GetUrl("first", "");
    a.GetUrl("second", "_blank");
  }, StopOnFrameZero));
  EXPECT_EQ(player.PixelAt(kOnButton.x, kOnButton.y), kButtonUpColour);
  // The press loop started by Press takes this queued input: 300 ms held over the button, then a
  // release on it.
  player.window.QueueHeldInput({{300, kOnButton, true}, {0, kOnButton, false}});
  player.window.Press(kOnButton);
  player.window.FlushHeldInput();
  player.window.PumpPaint();
  using Location = std::pair<std::string, std::string>;
  // The button's actions run once, in list order, on release.
  EXPECT_EQ(player.host.locations, (std::vector<Location>{{"first", ""}, {"second", "_blank"}}));
  // After the release the pointer is still over the button, so the repaint shows Over.
  EXPECT_EQ(player.PixelAt(kOnButton.x, kOnButton.y), kButtonOverColour);
  player.window.Move(kOnButton);
  EXPECT_EQ(player.window.Cursor(), CursorShape::PointingHand);
}

TEST(ButtonPress, ShowsDownWhileHeldAndOverWhenThePointerLeavesIt) {
  Player player(ButtonMovie(2, [](ActionListWriter& a) { a.GetUrl("x", ""); }, StopOnFrameZero));
  std::vector<uint32_t> seen;  // the button's colour at each poll of the press loop
  player.window.onPoll = [&] { seen.push_back(player.PixelAt(kOnButton.x, kOnButton.y)); };
  player.window.QueueHeldInput({{0, kOnButton, true}, {0, kOffButton, true}, {0, kOffButton, false}});
  player.window.Press(kOnButton);
  player.window.onPoll = nullptr;
  // Down at the first two polls. Once the pointer is off the button while still held, the button
  // shows Over, not Up.
  EXPECT_EQ(seen, (std::vector<uint32_t>{kButtonDownColour, kButtonDownColour, kButtonOverColour}));
  player.window.FlushHeldInput();
  player.window.PumpPaint();
  EXPECT_TRUE(player.host.locations.empty());  // released off the button: no action
  EXPECT_EQ(player.PixelAt(kOnButton.x, kOnButton.y), kButtonUpColour);
  EXPECT_EQ(player.view.display.TrackedButton(), nullptr);
}

TEST(ButtonPress, KeepsPlayingWhileHeldAndSurvivesTheButtonsRemoval) {
  // Frame 2 removes the button while it is held down.
  Player player(ButtonMovie(4, [](ActionListWriter& a) { a.GetUrl("never", ""); },
                            [](MovieWriter& movie, int32_t frame) {
                              if (frame == 2) movie.RemoveObject(kButtonId, 10);
                            }));
  // No looping, so playing past the last frame cannot wrap back to frame 0.
  player.view.SetLoop(false);
  player.window.QueueHeldInput({{350, kOnButton, true}, {0, kOnButton, false}});
  player.window.Press(kOnButton);
  EXPECT_EQ(player.view.CurrentFrame(), 3);  // polled ticks advanced during the hold
  player.window.FlushHeldInput();
  // Frame 2 removed the button, so the release finds nothing: no action runs and nothing stays
  // tracked.
  EXPECT_TRUE(player.host.locations.empty());
  EXPECT_EQ(player.view.display.TrackedButton(), nullptr);
}

TEST(ButtonPress, FrameMovingActionsLeaveTheMovieStopped) {
  struct Case {
    const char* name;
    std::function<void(ActionListWriter&)> actions;
    int32_t frame;
  };
  // Each click comes at frame 0 before any time passes, so next frame gives 1 and previous frame
  // stays at 0.
  const Case cases[] = {
      {"stop then goto", [](ActionListWriter& a) { a.Stop(); a.GotoFrame(3); }, 3},
      {"goto alone", [](ActionListWriter& a) { a.GotoFrame(3); }, 3},
      {"next frame", [](ActionListWriter& a) { a.NextFrame(); }, 1},
      {"previous frame from 0", [](ActionListWriter& a) { a.PreviousFrame(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player player(ButtonMovie(5, c.actions));
    // No stop hook here: the movie is playing, and it is the click that stops it.
    ASSERT_EQ(player.view.Stopped(), 0);
    player.Click(kOnButton.x, kOnButton.y);
    EXPECT_EQ(player.view.Stopped(), 1);
    EXPECT_EQ(player.view.CurrentFrame(), c.frame);
  }
}

TEST(ButtonPress, ToggleQualityFlipsAndEndsAutomaticQuality) {
  Player player(ButtonMovie(2, [](ActionListWriter& a) { a.ToggleQuality(); }, StopOnFrameZero));
  ASSERT_EQ(player.view.HighQuality(), 0);
  player.Click(kOnButton.x, kOnButton.y);
  // Toggling from low quality gives high quality, turns automatic quality off and makes the
  // display anti-alias.
  EXPECT_EQ(player.view.HighQuality(), 1);
  EXPECT_EQ(player.view.AutoQuality(), 0);
  EXPECT_TRUE(player.view.display.AntiAliased());
}

TEST(ButtonPress, ADoubleClickActsAsOnePress) {
  Player player(ButtonMovie(2, [](ActionListWriter& a) { a.GetUrl("once", ""); }, StopOnFrameZero));
  player.Click(kOnButton.x, kOnButton.y);
  player.window.DoubleClick(kOnButton);
  // After the single click, the double click runs the actions no more.
  EXPECT_EQ(player.host.locations.size(), 1u);
}

TEST(ButtonHover, OverWhilePointedAtAndUpWithin250MsOfLeavingTheWindow) {
  Player player(ButtonMovie(2, [](ActionListWriter& a) { a.Stop(); }, StopOnFrameZero));
  player.window.Move(kOnButton);
  player.window.PumpPaint();
  EXPECT_EQ(player.PixelAt(kOnButton.x, kOnButton.y), kButtonOverColour);
  EXPECT_TRUE(player.window.HasTimer(PlayerView::kHoverTimer));
  // Leaving the window does not reset the button at once; the hover timer does it 250 ms later.
  player.window.LeaveWindow(SPoint{-20, 50});
  player.window.Advance(249);
  EXPECT_EQ(player.PixelAt(kOnButton.x, kOnButton.y), kButtonOverColour);
  player.window.Advance(1);
  EXPECT_EQ(player.PixelAt(kOnButton.x, kOnButton.y), kButtonUpColour);
  player.window.Advance(250);  // the next expiry finds nothing tracked and ends the timer
  EXPECT_FALSE(player.window.HasTimer(PlayerView::kHoverTimer));
}

TEST(ButtonHover, PressWhereNoButtonIsTracksNothing) {
  Player player(ButtonMovie(2, [](ActionListWriter& a) { a.Stop(); }, StopOnFrameZero));
  // TrackButtonPress reports false when no button is under the point.
  EXPECT_FALSE(player.view.TrackButtonPress(kOffButton));
  EXPECT_EQ(player.view.display.TrackedButton(), nullptr);
}

TEST(FrameActions, LastGotoWinsAndPlayContinuesFromTheTarget) {
  auto hook = [](MovieWriter& movie, int32_t frame) {
    if (frame == 1) FrameActions(movie, [](ActionListWriter& a) { a.GotoFrame(2); a.GotoFrame(7); a.Play(); });
    if (frame == 2 || frame == 7)
      FrameActions(movie, [frame](ActionListWriter& a) { a.GetUrl("frame" + std::to_string(frame), ""); });
  };
  Player player(ColourFramesMovie(9, hook));
  player.window.Advance(kFrameMs);
  // One frame time runs frame 1's list. The last goto wins, so frame 2's action never runs and
  // only frame 7's does.
  EXPECT_EQ(player.view.CurrentFrame(), 7);
  EXPECT_EQ(player.view.Stopped(), 0);
  ASSERT_EQ(player.host.locations.size(), 1u);
  EXPECT_EQ(player.host.locations[0].first, "frame7");
  player.window.Advance(kFrameMs);
  // Play in the list keeps the movie going from the target frame.
  EXPECT_EQ(player.view.CurrentFrame(), 8);
}

TEST(FrameActions, ChainsOfJumpsStopAfterFourNestedLevels) {
  auto hook = [](MovieWriter& movie, int32_t frame) {
    if (frame >= 1 && frame <= 5)
      FrameActions(movie, [frame](ActionListWriter& a) {
        a.GetUrl("f" + std::to_string(frame), "");
        a.GotoFrame(static_cast<uint32_t>(frame + 1));
      });
  };
  Player player(ColourFramesMovie(8, hook));
  player.view.StopPlay();
  player.view.GotoFrame(1);
  std::vector<std::string> ran;
  for (const auto& location : player.host.locations) ran.push_back(location.first);
  // f1 to f4 run, each goto entering the next nested level. The last goto still reaches frame 5,
  // but frame 5's own list does not run.
  EXPECT_EQ(ran, (std::vector<std::string>{"f1", "f2", "f3", "f4"}));
  EXPECT_EQ(player.view.CurrentFrame(), 5);
  // The nesting count is back to 0 once the chain has unwound.
  EXPECT_EQ(player.view.ActionDepth(), 0);
}

TEST(FrameActions, StopAndPlayTakeEffectAfterTheListWithTheLastOneDeciding) {
  auto hook = [](MovieWriter& movie, int32_t frame) {
    if (frame == 1) FrameActions(movie, [](ActionListWriter& a) { a.Play(); a.Stop(); });
    if (frame == 3) FrameActions(movie, [](ActionListWriter& a) { a.Stop(); a.Play(); });
  };
  Player player(ColourFramesMovie(5, hook));
  player.window.Advance(kFrameMs);
  EXPECT_EQ(player.view.CurrentFrame(), 1);
  EXPECT_EQ(player.view.Stopped(), 1);
  // Jump to 2 and play again so that the next tick shows frame 3 and runs its stop-then-play list.
  player.view.GotoFrame(2);
  player.view.StartPlay();
  player.window.Advance(kFrameMs);
  EXPECT_EQ(player.view.CurrentFrame(), 3);
  EXPECT_EQ(player.view.Stopped(), 0);
}

TEST(FrameActions, AHostLoadingAnotherMovieFromAnActionEndsTheOldList) {
  auto hook = [](MovieWriter& movie, int32_t frame) {
    if (frame == 1) FrameActions(movie, [](ActionListWriter& a) {
        a.GetUrl("GMCommand:load", "");
        a.GetUrl("after", "");
        a.GotoFrame(3);
      });
  };
  Player player(ColourFramesMovie(4, hook));
  player.host.onGetUrl = [&] {
    // The first GetURL stands in for a host loading another movie by resetting the view from
    // inside the action.
    if (player.host.locations.size() == 1) player.view.ResetForNewMovie();
  };
  player.window.Advance(kFrameMs);
  // Only the first GetURL ran: the rest of the old list, including its goto, was dropped.
  ASSERT_EQ(player.host.locations.size(), 1u);
  EXPECT_EQ(player.view.ActionDepth(), 0);
  EXPECT_FALSE(player.view.FirstFrameReady());
  // The reset leaves the view stopped and waiting for a new first frame.
  EXPECT_EQ(player.view.Stopped(), 1);
}

}  // namespace
}  // namespace glim::testing
