// The window procedure: the context menu variants and commands, cursors, painting and drawing
// for a container.
#include <gtest/gtest.h>

#include "display/view_transform.h"
#include "platform/image_device_context.h"
#include "support/player_fixture.h"

namespace glim::testing {
namespace {

// Visible state of one menu item; the defaulted equality compares id, checked and grayed, so a
// mismatch in any of the three fails the expectation.
struct ItemState {
  uint16_t id;
  bool checked;
  bool grayed;
  friend bool operator==(const ItemState&, const ItemState&) = default;
};

// Keeps items in menu order but drops separators, so expectations list only the commands and their
// check and gray flags.
std::vector<ItemState> Shown(const PopupMenu& menu) {
  std::vector<ItemState> items;
  for (const MenuItem& item : menu.items)
    if (!item.IsSeparator()) items.push_back({item.id, item.checked, item.grayed});
  return items;
}

// Right-clicks the stage centre and returns the opened menu. If no menu opened, the expectation
// fails and an empty menu is returned, so the test keeps running instead of aborting.
PopupMenu RightClick(Player& player) {
  player.window.RightClick(SPoint{275, 200});
  EXPECT_TRUE(player.window.OpenMenu().has_value());
  return player.window.OpenMenu().value_or(PopupMenu{});
}

TEST(ContextMenu, VariantsFollowTheMoviesState) {
  {
    // Only five bytes are delivered, so the no-movie variant appears and its placeholder command
    // is grayed and refuses to be chosen.
    Player player(ColourFramesMovie(3), 5);  // the file header is not complete yet
    PopupMenu menu = RightClick(player);
    EXPECT_EQ(menu.resourceId, kMenuNoMovie);
    EXPECT_EQ(Shown(menu), (std::vector<ItemState>{{kCmdMovieNotLoaded, false, true}, {kCmdAbout, false, false}}));
    EXPECT_FALSE(player.window.ChooseMenuItem(kCmdMovieNotLoaded));
  }
  {
    Player player(ColourFramesMovie(3));
    // With the menu disabled, the off variant is chosen even though the movie has loaded.
    player.view.SetMenuEnabled(false);
    EXPECT_EQ(RightClick(player).resourceId, kMenuOff);
  }
  {
    Player player(ColourFramesMovie(1));
    PopupMenu menu = RightClick(player);
    EXPECT_EQ(menu.resourceId, kMenuStill);
    EXPECT_EQ(menu.Find(kCmdPlay), nullptr);
    EXPECT_TRUE(menu.Find(kCmdHighQuality)->checked);  // a still movie is anti-aliased
  }
  {
    Player player(ColourFramesMovie(3));
    PopupMenu menu = RightClick(player);
    EXPECT_EQ(menu.resourceId, kMenuFull);
    // A three-frame movie playing on frame 0 has Play and Loop checked. Zoom Out and Show All are
    // grayed because nothing is zoomed, and Rewind and Back are grayed because the first frame is
    // current.
    EXPECT_EQ(Shown(menu), (std::vector<ItemState>{
                               {kCmdZoomIn, false, false}, {kCmdZoomOut, false, true},
                               {kCmdShowAll, false, true}, {kCmdHighQuality, false, false},
                               {kCmdPlay, true, false}, {kCmdLoop, true, false},
                               {kCmdRewind, false, true}, {kCmdForward, false, false},
                               {kCmdBack, false, true}, {kCmdAbout, false, false}}));
    EXPECT_EQ(player.host.modeless, (std::vector<bool>{false, true}));
  }
}

TEST(ContextMenu, CommandsActOnThePlayer) {
  Player player(ColourFramesMovie(3));
  RightClick(player);
  // While playing, Play toggles to stopped; ChooseMenuItem reports whether the command was taken.
  ASSERT_TRUE(player.window.ChooseMenuItem(kCmdPlay));  // playing: stops
  EXPECT_EQ(player.view.Stopped(), 1);
  RightClick(player);
  // Stopped on frame 0, Forward steps to frame 1, which is what ungrays Back in the next menu.
  player.window.ChooseMenuItem(kCmdForward);
  EXPECT_EQ(player.view.CurrentFrame(), 1);
  PopupMenu menu = RightClick(player);
  EXPECT_FALSE(menu.Find(kCmdBack)->grayed);
  player.window.ChooseMenuItem(kCmdLoop);
  EXPECT_EQ(player.view.Loop(), 0);
  RightClick(player);
  // Picking High Quality by hand also turns automatic quality off, and the item shows checked next
  // time.
  player.window.ChooseMenuItem(kCmdHighQuality);
  EXPECT_EQ(player.view.HighQuality(), 1);
  EXPECT_EQ(player.view.AutoQuality(), 0);
  EXPECT_TRUE(RightClick(player).Find(kCmdHighQuality)->checked);
  player.window.ChooseMenuItem(kCmdRewind);
  EXPECT_EQ(player.view.CurrentFrame(), 0);

  // The About command hands the stored location to the host with the "_top" target, recorded once
  // in host.locations.
  player.view.SetAboutLocation("https://glimplay.example/about");
  RightClick(player);
  player.window.ChooseMenuItem(kCmdAbout);
  ASSERT_EQ(player.host.locations.size(), 1u);
  EXPECT_EQ(player.host.locations[0], std::make_pair(std::string("https://glimplay.example/about"), std::string("_top")));
}

TEST(ContextMenu, ZoomInEnablesZoomOutAndTheOpenHand) {
  Player player(ColourFramesMovie(1));
  RightClick(player);
  player.window.ChooseMenuItem(kCmdZoomIn);
  EXPECT_FALSE(RectIsUnset(player.view.ZoomRect()));
  PopupMenu menu = RightClick(player);
  EXPECT_FALSE(menu.Find(kCmdZoomOut)->grayed);
  EXPECT_FALSE(menu.Find(kCmdShowAll)->grayed);
  player.window.CloseMenu();
  // The menu is closed first so the move reaches the window. While zoomed, the cursor is the open
  // hand for dragging; after Show All it returns to the arrow.
  player.window.Move(SPoint{10, 10});
  EXPECT_EQ(player.window.Cursor(), CursorShape::OpenHand);
  RightClick(player);
  player.window.ChooseMenuItem(kCmdShowAll);
  player.window.Move(SPoint{11, 10});
  EXPECT_EQ(player.window.Cursor(), CursorShape::Arrow);
}

// The window shows exactly what the display renders for the same view.
TEST(Painting, WindowPixelsEqualAFreshRenderOfTheFrame) {
  // Frame 1 adds a button placed with a matrix of half width, 1.25 height and a 333 offset in
  // 16.16 fixed point. The pixel comparison therefore covers a transformed, non-uniform shape and
  // not only a flat fill.
  std::vector<uint8_t> bytes = ColourFramesMovie(3, [](MovieWriter& movie, int32_t frame) {
    if (frame != 1) return;
    ActionListWriter none;
    none.End();
    DefineColourButton(movie, 1, SRect{30, 230, 40, 160}, none);
    Matrix2D squeezed;
    squeezed.a = 0x8000;
    squeezed.d = 0x14000;
    squeezed.tx = 333;
    movie.PlaceObject(1, 5, squeezed);
  });
  Player player(bytes);
  player.view.StopPlay();
  player.view.GotoFrame(1);
  player.window.PumpPaint();

  // Builds an independent reference from the same bytes: its own stream and display, a format-7
  // surface of stage size, the view's quality, then a seek to frame 1 and one render. Every window
  // pixel must match it.
  DisplayList display;
  MovieStream stream;
  stream.AttachDisplay(&display);
  stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  ASSERT_TRUE(stream.EnsureHeader());
  RenderSurface reference;
  ASSERT_TRUE(CreateFormatSurface(&reference, 7, nullptr, kStageWidth, kStageHeight, false));
  display.SetSurface(&reference);
  SetView(&display, stream.FrameRect(), SRect{0, kStageWidth, 0, kStageHeight},
          player.view.HighQuality() != 0, 0);
  display.SetAnimated(true);
  stream.Seek(1);
  display.Render();
  for (int32_t y = 0; y < kStageHeight; ++y)
    for (int32_t x = 0; x < kStageWidth; ++x)
      ASSERT_EQ(ReadSurfacePixel(reference, x, y), ReadSurfacePixel(player.window.Pixels(), x, y))
          << x << "," << y;
}

// The image a recording context draws into; a base, so that it exists before the context.
struct TargetImage {
  RenderSurface target;
  TargetImage() { CreateWindowImage(&target, 1200, 1200); }
};

// Records what a container draw does.
struct RecordingContext : TargetImage, ImageDeviceContext {
  std::vector<std::pair<int32_t, int32_t>> stretchedSizes;
  std::vector<SRect> stretchedOnto;
  int32_t rectangles = 0, lines = 0;
  // TargetImage is the first base, so it is constructed before ImageDeviceContext and the target
  // image already exists when its address is passed.
  RecordingContext() : ImageDeviceContext(&target) {}
  // Each override counts or records the call, then forwards to the base, so the target image still
  // receives the pixels checked later.
  void StretchSurface(const RenderSurface& s, const SRect& d) override {
    stretchedSizes.emplace_back(s.width, s.height);
    stretchedOnto.push_back(d);
    ImageDeviceContext::StretchSurface(s, d);
  }
  void BlackRectangle(const SRect& r) override {
    ++rectangles;
    ImageDeviceContext::BlackRectangle(r);
  }
  void BlackLine(const SPoint& a, const SPoint& b) override {
    ++lines;
    ImageDeviceContext::BlackLine(a, b);
  }
};

// Bounds of 1000 by 1000 at 24 bits need 3,000,000 bytes; one halving gives 500 by 500, which is
// 750,000 bytes and below the limit, so exactly one stretch happens.
TEST(ContainerDraw, PrintsHalvedUntilUnder800000BytesAndStretchesOntoTheTarget) {
  Player player(ColourFramesMovie(2));
  RecordingContext dc;
  SRect bounds{0, 1000, 0, 1000};
  player.view.DrawForContainer(&dc, bounds, nullptr, true);
  ASSERT_EQ(dc.stretchedSizes.size(), 1u);
  EXPECT_EQ(dc.stretchedSizes[0], std::make_pair(500, 500));  // 750,000 bytes at 24 bits
  EXPECT_EQ(dc.stretchedOnto[0], bounds);
  // Show all in a square: the frame's colour in the middle, white bands above and below.
  EXPECT_EQ(ReadSurfacePixel(dc.target, 500, 500), (RgbColour{0x10, 0x10, 0x10}));
  EXPECT_EQ(ReadSurfacePixel(dc.target, 500, 50), (RgbColour{0xFF, 0xFF, 0xFF}));
  // The window still plays afterwards.
  player.window.Advance(kFrameMs);
  EXPECT_EQ(player.PixelAt(275, 200), FrameColour(1));
}

TEST(ContainerDraw, BeforeTheHeaderDrawsACrossedPlaceholder) {
  // A view with no window and no data has no header, so the draw is a black outline plus two
  // diagonals and nothing is stretched. The diagonals of the 10..110 by 10..60 bounds cross at
  // (60, 35).
  HeadlessClock clock;
  PlayerView view(&clock, nullptr);
  RecordingContext dc;
  SRect bounds{10, 110, 10, 60};
  view.DrawForContainer(&dc, bounds, nullptr, true);
  EXPECT_EQ(dc.rectangles, 1);
  EXPECT_EQ(dc.lines, 2);
  EXPECT_TRUE(dc.stretchedSizes.empty());
  EXPECT_EQ(ReadSurfacePixel(dc.target, 60, 35), (RgbColour{0, 0, 0}));  // where the diagonals cross
}

}  // namespace
}  // namespace glim::testing
