// The display list driven by movies: placing and removing by key, depth order, button states,
// tracking, hit tests, and characters released while they are on the stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "display/display_fixture.h"

namespace glim {
namespace {

using testing::DefineButtonOf;
using testing::DefineRect;
using testing::Depths;
using testing::Keys;
using testing::Shows;
using testing::Stage;
using testing::Translation;

// ---- Placing, removing, sorting ----

TEST(DisplayList, SameCharacterTwiceAtOneDepthGivesTwoObjectsAndRemoveTakesTheFirst) {
  MovieWriter movie;
  DefineRect(movie, 1, {0, 10, 0, 10}, MakeRgba(255, 0, 0));
  movie.PlaceObject(1, 5, Translation(1, 0));
  movie.PlaceObject(1, 5, Translation(2, 0));
  movie.ShowFrame();
  movie.RemoveObject(1, 5);
  movie.ShowFrame();
  movie.RemoveObject(1, 5);
  movie.RemoveObject(1, 5);  // nothing left with that key: no effect
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  const uint32_t key = PlacementKey(1, 5);

  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  EXPECT_EQ(Keys(stage.display), (std::vector<uint32_t>{key, key}));
  EXPECT_EQ(stage.display.Head()->matrix.tx, 2);  // the newest stands in front
  PlacedObject* previous = reinterpret_cast<PlacedObject*>(1);
  EXPECT_EQ(stage.display.FindObject(key, &previous), stage.display.Head());
  EXPECT_EQ(previous, nullptr);

  ASSERT_EQ(stage.stream.Seek(1), kStepDone);
  ASSERT_EQ(Keys(stage.display), (std::vector<uint32_t>{key}));
  EXPECT_EQ(stage.display.Head()->matrix.tx, 1);

  ASSERT_EQ(stage.stream.Seek(2), kStepDone);
  EXPECT_EQ(stage.display.Head(), nullptr);
  EXPECT_EQ(stage.display.FindObject(key), nullptr);
}

TEST(DisplayList, PlacingAShapeSetsItsDeviceGeometry) {
  MovieWriter movie;
  DefineRect(movie, 1, {0, 40, -20, 20}, MakeRgba(0, 0, 255));
  movie.PlaceObject(1, 2, Translation(100, 50));
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  stage.display.SetViewMatrix({kFixedOne / 2, 0, 0, kFixedOne / 2, 3, 4});
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  const PlacedObject* o = stage.display.Head();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->deviceMatrix, (Matrix2D{kFixedOne / 2, 0, 0, kFixedOne / 2, 53, 29}));
  EXPECT_EQ(o->deviceBounds, (SRect{53, 73, 19, 39}));
  EXPECT_EQ(o->buttonState, 0);
  EXPECT_EQ(o->drawn, 0);
  EXPECT_EQ(o->edgeCache, nullptr);
  EXPECT_EQ(o->fillList, nullptr);
  EXPECT_EQ(o->display, &stage.display);
}

struct SortCase {
  std::vector<uint16_t> placedDepths;  // in placement order
  std::vector<int32_t> expectedOrder;  // placement indices, front to back after sorting
};

TEST(DisplayList, SortByDepthOrdersByUnsignedDepthAndKeepsTheNewestFirstAmongEquals) {
  const SortCase cases[] = {
      {{}, {}},
      {{7}, {0}},
      {{3, 1}, {1, 0}},
      {{1, 3}, {0, 1}},
      {{0x8000, 1}, {1, 0}},            // depths are unsigned
      {{2, 1, 2, 1}, {3, 1, 2, 0}},     // equal depths: the most recently placed first
      {{5, 5, 5}, {2, 1, 0}},
      {{0xFFFF, 0, 0x7FFF, 0}, {3, 1, 2, 0}},
  };
  Character shape{};
  shape.type = CharacterType::Shape;
  shape.bounds = {0, 10, 0, 10};
  for (const SortCase& c : cases) {
    DisplayList display;
    for (size_t i = 0; i < c.placedDepths.size(); ++i)
      display.Place(&shape, PlacementKey(1, c.placedDepths[i]), Translation(static_cast<int32_t>(i), 0));
    display.SortByDepth();
    std::vector<int32_t> order;
    for (const PlacedObject* o = display.Head(); o; o = o->next) order.push_back(o->matrix.tx);
    EXPECT_EQ(order, c.expectedOrder) << "case with " << c.placedDepths.size() << " objects";
  }
}

TEST(DisplayList, SortByDepthMatchesAStableSortOnLongLists) {
  Character shape{};
  shape.type = CharacterType::Shape;
  shape.bounds = {0, 10, 0, 10};
  std::mt19937 random(7);
  for (int count : {2, 3, 31, 100, 257}) {
    DisplayList display;
    for (int i = 0; i < count; ++i)
      display.Place(&shape, PlacementKey(1, random() % 9), Translation(i, 0));
    std::vector<std::pair<uint16_t, int32_t>> expected;
    for (const PlacedObject* o = display.Head(); o; o = o->next)
      expected.push_back({o->Depth(), o->matrix.tx});
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    display.SortByDepth();
    std::vector<std::pair<uint16_t, int32_t>> sorted;
    for (const PlacedObject* o = display.Head(); o; o = o->next) sorted.push_back({o->Depth(), o->matrix.tx});
    EXPECT_EQ(sorted, expected) << count << " objects";
    EXPECT_EQ(display.ObjectCount(), count);
  }
}

TEST(DisplayList, PlaceDoesNothingWithoutACharacterOrOnceThePoolIsExhausted) {
  Character shape{};
  shape.type = CharacterType::Shape;
  shape.bounds = {0, 1, 0, 1};
  DisplayList display;
  display.Place(nullptr, PlacementKey(1, 1), {});
  EXPECT_EQ(display.Head(), nullptr);
  const int32_t capacity = DisplayList::kMaxObjectBlocks * DisplayList::kObjectsPerBlock;
  for (int32_t i = 0; i < capacity + 5; ++i) display.Place(&shape, PlacementKey(1, i & 0xFFFF), {});
  EXPECT_EQ(display.ObjectCount(), capacity);
  display.Remove(display.Head()->key);
  display.Place(&shape, PlacementKey(2, 1), {});  // the freed slot is used again
  EXPECT_EQ(display.Head()->key, PlacementKey(2, 1));
  EXPECT_EQ(display.ObjectCount(), capacity);
}

// ---- Buttons ----

// Shapes 1..5 and button 10:
//   Up | HitTest: shape 1 at depth offset 1, moved by (5, 0)
//   Over:         shape 2 at offset 2
//   Down:         shape 3 at offset 3
//   Over | Down:  shape 4 at offset 4
// button 11: Up: shape 1 at offset 2 (for the depth wrap); button 12: HitTest only: shape 5.
constexpr uint16_t kButton = 10;
constexpr uint16_t kWrapButton = 11;
constexpr uint16_t kHitButton = 12;

void DefineButtonShapes(MovieWriter& movie) {
  DefineRect(movie, 1, {0, 10, 0, 10}, MakeRgba(255, 0, 0));
  DefineRect(movie, 2, {0, 20, 0, 20}, MakeRgba(0, 255, 0));
  DefineRect(movie, 3, {0, 30, 0, 30}, MakeRgba(0, 0, 255));
  DefineRect(movie, 4, {0, 40, 0, 40}, MakeRgba(9, 9, 9));
  DefineRect(movie, 5, {0, 100, 0, 100}, MakeRgba(1, 2, 3));
  const ButtonRecord records[] = {
      {kButtonUp | kButtonHitTest, 1, 1, Translation(5, 0)},
      {kButtonOver, 2, 2, {}},
      {kButtonDown, 3, 3, {}},
      {kButtonOver | kButtonDown, 4, 4, {}},
  };
  DefineButtonOf(movie, kButton, records);
  const ButtonRecord wrapRecords[] = {{kButtonUp, 1, 2, {}}};
  DefineButtonOf(movie, kWrapButton, wrapRecords);
  const ButtonRecord hitRecords[] = {{kButtonHitTest, 5, 0, {}}};
  DefineButtonOf(movie, kHitButton, hitRecords);
}

// Child keys of button 10 at depth 10 in each state.
std::set<uint32_t> ChildKeys(uint32_t state) {
  switch (state) {
    case kButtonUp: return {PlacementKey(1, 11)};
    case kButtonOver: return {PlacementKey(2, 12), PlacementKey(4, 14)};
    case kButtonDown: return {PlacementKey(3, 13), PlacementKey(4, 14)};
    default: return {};
  }
}

std::set<uint32_t> KeysOtherThan(const DisplayList& display, uint32_t key) {
  std::set<uint32_t> keys;
  for (uint32_t k : Keys(display))
    if (k != key) keys.insert(k);
  return keys;
}

std::vector<uint8_t> ButtonMovie() {
  MovieWriter movie;
  DefineButtonShapes(movie);
  movie.PlaceObject(kButton, 10, Translation(100, 100));
  movie.ShowFrame();
  movie.End();
  return movie.Finish();
}

TEST(DisplayListButtons, APlacedButtonShowsItsUpChildrenWithItsMatrix) {
  Stage stage(ButtonMovie());
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  const uint32_t buttonKey = PlacementKey(kButton, 10);
  // The child was placed after the button, so it stands in front.
  ASSERT_EQ(Keys(stage.display), (std::vector<uint32_t>{PlacementKey(1, 11), buttonKey}));
  const PlacedObject* button = stage.display.FindObject(buttonKey);
  EXPECT_EQ(button->buttonState, kButtonUp);
  EXPECT_TRUE(RectIsUnset(button->deviceBounds));
  const PlacedObject* child = stage.display.Head();
  EXPECT_EQ(child->matrix, Translation(105, 100));  // record matrix, then the button's
  EXPECT_EQ(child->deviceBounds, (SRect{105, 115, 100, 110}));
  EXPECT_EQ(child->buttonState, 0);
}

TEST(DisplayListButtons, AButtonAtKeyZeroStartsInUpWhenNothingIsTracked) {
  MovieWriter movie;
  DefineRect(movie, 1, {0, 10, 0, 10}, MakeRgba(1, 1, 1));
  const ButtonRecord records[] = {{kButtonUp, 1, 1, {}}};
  DefineButtonOf(movie, 0, records);
  movie.PlaceObject(0, 0, {});
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  const PlacedObject* button = stage.display.FindObject(0);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->buttonState, kButtonUp);
  EXPECT_EQ(stage.display.TrackedButton(), nullptr);
  EXPECT_EQ(stage.display.ObjectCount(), 2);
}

TEST(DisplayListButtons, StateChangesPlaceAndRemoveChildren) {
  Stage stage(ButtonMovie());
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  const uint32_t buttonKey = PlacementKey(kButton, 10);
  PlacedObject* button = stage.display.FindObject(buttonKey);
  const uint32_t states[] = {kButtonOver, kButtonDown, kButtonUp, kButtonDown, kButtonOver, 0,
                             kButtonUp};
  for (uint32_t state : states) {
    const PlacedObject* sharedBefore = stage.display.FindObject(PlacementKey(4, 14));
    stage.display.SetButtonState(button, state);
    EXPECT_EQ(button->buttonState, state);
    EXPECT_EQ(KeysOtherThan(stage.display, buttonKey), ChildKeys(state)) << "state " << state;
    // A record shown in both states keeps its object.
    if (sharedBefore && (state == kButtonOver || state == kButtonDown)) {
      EXPECT_EQ(stage.display.FindObject(PlacementKey(4, 14)), sharedBefore);
    }
  }
}

TEST(DisplayListButtons, SetButtonStateLeavesOtherObjectsAlone) {
  Character shape{};
  shape.type = CharacterType::Shape;
  DisplayList display;
  display.Place(&shape, PlacementKey(1, 1), {});
  display.SetButtonState(display.Head(), kButtonOver);  // not a button
  display.SetButtonState(nullptr, kButtonOver);
  EXPECT_EQ(display.Head()->buttonState, 0);
  EXPECT_EQ(display.ObjectCount(), 1);
}

TEST(DisplayListButtons, ChildDepthWrapsWithinSixteenBits) {
  MovieWriter movie;
  DefineButtonShapes(movie);
  movie.PlaceObject(kWrapButton, 0xFFFF, {});
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  EXPECT_EQ(Keys(stage.display),
            (std::vector<uint32_t>{PlacementKey(1, 1), PlacementKey(kWrapButton, 0xFFFF)}));
}

TEST(DisplayListButtons, RemovingATrackedButtonUntracksItAndPlacingItAgainRestoresItsState) {
  MovieWriter movie;
  DefineButtonShapes(movie);
  movie.PlaceObject(kButton, 10, Translation(100, 100));
  movie.ShowFrame();
  movie.RemoveObject(kButton, 10);
  movie.ShowFrame();
  movie.PlaceObject(kButton, 10, Translation(100, 100));
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  const uint32_t buttonKey = PlacementKey(kButton, 10);
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  EXPECT_TRUE(stage.display.TrackButton(stage.display.FindObject(buttonKey), kButtonOver));

  ASSERT_EQ(stage.stream.Seek(1), kStepDone);
  EXPECT_EQ(stage.display.Head(), nullptr);  // the Over children went with it
  EXPECT_EQ(stage.display.TrackedButton(), nullptr);
  EXPECT_EQ(stage.display.TrackedKey(), buttonKey);
  EXPECT_EQ(stage.display.TrackedState(), kButtonOver);

  ASSERT_EQ(stage.stream.Seek(2), kStepDone);
  PlacedObject* again = stage.display.FindObject(buttonKey);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->buttonState, kButtonOver);
  EXPECT_EQ(stage.display.TrackedButton(), again);
  EXPECT_EQ(KeysOtherThan(stage.display, buttonKey), ChildKeys(kButtonOver));

  // A rewind clears the list the same way: frame 0 brings the button back in Over.
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  again = stage.display.FindObject(buttonKey);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->buttonState, kButtonOver);
  EXPECT_EQ(stage.display.TrackedButton(), again);
}

TEST(DisplayListButtons, RemovingATrackedButtonInStateZeroAlsoUntracksIt) {
  Stage stage(ButtonMovie());
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  const uint32_t buttonKey = PlacementKey(kButton, 10);
  stage.display.TrackButton(stage.display.FindObject(buttonKey), 0);
  ASSERT_NE(stage.display.TrackedButton(), nullptr);
  stage.display.Remove(buttonKey);
  EXPECT_EQ(stage.display.TrackedButton(), nullptr);
  EXPECT_EQ(stage.display.Head(), nullptr);
}

struct TrackStep {
  int target;  // -1 none, else index into the two buttons
  uint32_t state;
  bool changed;
  uint32_t firstState, secondState;
  bool tracked;
};

TEST(DisplayListButtons, TrackButtonMovesStatesAndReportsChanges) {
  MovieWriter movie;
  DefineButtonShapes(movie);
  movie.PlaceObject(kButton, 10, {});
  movie.PlaceObject(kButton, 20, {});
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  PlacedObject* buttons[] = {stage.display.FindObject(PlacementKey(kButton, 10)),
                             stage.display.FindObject(PlacementKey(kButton, 20))};
  const TrackStep steps[] = {
      {0, kButtonOver, true, kButtonOver, kButtonUp, true},
      {0, kButtonOver, false, kButtonOver, kButtonUp, true},  // nothing to change
      {0, kButtonDown, true, kButtonDown, kButtonUp, true},
      {-1, 0, true, kButtonUp, kButtonUp, false},  // a Down button goes back to Up
      {-1, 0, false, kButtonUp, kButtonUp, false},
      {1, kButtonOver, true, kButtonUp, kButtonOver, true},
      {0, kButtonOver, true, kButtonOver, kButtonUp, true},  // the other one goes back to Up
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const TrackStep& s = steps[i];
    PlacedObject* target = s.target < 0 ? nullptr : buttons[s.target];
    EXPECT_EQ(stage.display.TrackButton(target, s.state), s.changed) << "step " << i;
    EXPECT_EQ(buttons[0]->buttonState, s.firstState) << "step " << i;
    EXPECT_EQ(buttons[1]->buttonState, s.secondState) << "step " << i;
    EXPECT_EQ(stage.display.TrackedButton(), target) << "step " << i;
    EXPECT_EQ(stage.display.TrackedKey(), s.tracked ? target->key : 0u) << "step " << i;
    if (s.tracked) {
      EXPECT_EQ(stage.display.TrackedState(), s.state) << "step " << i;
    }
  }
}

TEST(DisplayListButtons, RemovingAKeyThatOnlyAChildHasRemovesThatChildAlone) {
  Stage stage(ButtonMovie());
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  const uint32_t buttonKey = PlacementKey(kButton, 10);
  stage.display.Remove(PlacementKey(1, 11));
  EXPECT_EQ(Keys(stage.display), (std::vector<uint32_t>{buttonKey}));
  PlacedObject* button = stage.display.FindObject(buttonKey);
  EXPECT_EQ(button->buttonState, kButtonUp);
  // Leaving Up finds nothing to remove; coming back shows the child again.
  stage.display.SetButtonState(button, kButtonOver);
  stage.display.SetButtonState(button, kButtonUp);
  EXPECT_EQ(KeysOtherThan(stage.display, buttonKey), ChildKeys(kButtonUp));
}

struct HitCase {
  std::vector<uint16_t> depths;  // buttons placed in this order, all at the origin
  SPoint point;
  int32_t expectedDepth;  // -1: none
};

TEST(DisplayListButtons, HitTestButtonsFindsTheDeepestButtonUnderThePoint) {
  const HitCase cases[] = {
      {{0}, {50, 50}, -1},  // depth 0 never counts
      {{2, 5}, {50, 50}, 5},
      {{5, 2}, {50, 50}, 5},
      {{0, 2}, {50, 50}, 2},
      {{2, 5}, {150, 50}, -1},  // outside every hit area
      {{3}, {99, 1}, 3},
  };
  MovieWriter movie;
  DefineButtonShapes(movie);
  movie.ShowFrame();
  movie.End();
  const std::vector<uint8_t> file = movie.Finish();
  for (const HitCase& c : cases) {
    Stage stage(file);
    ASSERT_EQ(stage.stream.Seek(0), kStepDone);
    Character* button = stage.stream.Characters().Find(kHitButton);
    for (uint16_t depth : c.depths) stage.display.Place(button, PlacementKey(kHitButton, depth), {});
    // HitTest-only records are never shown: the buttons have no children.
    EXPECT_EQ(stage.display.ObjectCount(), static_cast<int32_t>(c.depths.size()));
    const PlacedObject* hit = stage.display.HitTestButtons(c.point);
    EXPECT_EQ(hit ? hit->Depth() : -1, c.expectedDepth);
  }
}

TEST(DisplayListButtons, HitTestsAtEqualDepthsPickTheFirstInListOrder) {
  Stage stage(ButtonMovie());
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  Character* button = stage.stream.Characters().Find(kHitButton);
  stage.display.Place(button, PlacementKey(kHitButton, 4), {});
  stage.display.Place(button, PlacementKey(kHitButton, 4), Translation(10, 0));
  EXPECT_EQ(stage.display.HitTestButtons({50, 50}), stage.display.Head());
  EXPECT_FALSE(stage.display.HitTestButton(stage.display.Head(), {200, 50}));
  // Only HitTest records count: button 10 shows shape 1 at (100..115) in Up and clicks there.
  PlacedObject* shown = stage.display.FindObject(PlacementKey(kButton, 10));
  EXPECT_TRUE(stage.display.HitTestButton(shown, {110, 105}));
  EXPECT_FALSE(stage.display.HitTestButton(shown, {130, 130}));
  EXPECT_FALSE(stage.display.HitTestButton(stage.display.FindObject(PlacementKey(1, 11)), {110, 105}));
}

TEST(DisplayListButtons, HitTestsTakeWindowPixelsWhenAntiAliased) {
  Stage stage(ButtonMovie());
  stage.display.SetAntiAliased(true);
  stage.display.SetViewMatrix({4 * kFixedOne, 0, 0, 4 * kFixedOne, 0, 0});  // twips to quarters
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  Character* button = stage.stream.Characters().Find(kHitButton);
  stage.display.Place(button, PlacementKey(kHitButton, 1), {});
  PlacedObject* placed = stage.display.Head();
  EXPECT_TRUE(stage.display.HitTestButton(placed, {99, 99}));
  EXPECT_FALSE(stage.display.HitTestButton(placed, {101, 50}));
  EXPECT_EQ(stage.display.HitTestButtons({101, 50}), nullptr);
  EXPECT_EQ(placed->edgeCache, nullptr);  // hit tests leave no caches behind
  EXPECT_EQ(placed->fillList, nullptr);
}

// ---- Characters released while on the stage ----

TEST(DisplayListButtons, FreeCharacterRemovesEveryObjectShowingIt) {
  MovieWriter movie;
  DefineButtonShapes(movie);
  movie.PlaceObject(1, 1, {});
  movie.PlaceObject(kButton, 10, {});
  movie.PlaceObject(2, 3, {});
  movie.ShowFrame();
  movie.FreeCharacter(1);  // placed directly and as the button's Up child
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  const Character* released = stage.stream.Characters().Find(1);
  ASSERT_TRUE(Shows(stage.display, released));
  ASSERT_EQ(stage.stream.Seek(1), kStepDone);
  EXPECT_FALSE(Shows(stage.display, released));
  const uint32_t buttonKey = PlacementKey(kButton, 10);
  EXPECT_EQ(Keys(stage.display), (std::vector<uint32_t>{PlacementKey(2, 3), buttonKey}));
  // The button goes on working; its Up record now names no character.
  PlacedObject* button = stage.display.FindObject(buttonKey);
  stage.display.SetButtonState(button, kButtonOver);
  stage.display.SetButtonState(button, kButtonUp);
  EXPECT_EQ(KeysOtherThan(stage.display, buttonKey), (std::set<uint32_t>{PlacementKey(2, 3)}));
}

TEST(DisplayListButtons, FreeCharacterOfTheTrackedButtonTakesItAndItsChildrenAway) {
  MovieWriter movie;
  DefineButtonShapes(movie);
  movie.PlaceObject(kButton, 10, {});
  movie.ShowFrame();
  movie.FreeCharacter(kButton);
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  stage.display.TrackButton(stage.display.FindObject(PlacementKey(kButton, 10)), kButtonDown);
  ASSERT_EQ(stage.stream.Seek(1), kStepDone);
  EXPECT_EQ(stage.display.Head(), nullptr);
  EXPECT_EQ(stage.display.TrackedButton(), nullptr);
  EXPECT_FALSE(stage.display.TrackButton(nullptr, 0));  // nothing left to put back
}

// ---- Buttons that contain themselves ----

struct NestingCase {
  std::vector<ButtonRecord> records;  // of button 30
  int32_t objectsPlaced;  // -1: bounded by the record budget
};

TEST(DisplayListButtons, ButtonsInsideThemselvesStopAtTheNestingLimit) {
  const NestingCase cases[] = {
      {{{kButtonUp, 30, 1, {}}}, DisplayList::kMaxButtonNesting},
      {{{kButtonUp, 30, 0, {}}}, DisplayList::kMaxButtonNesting},  // every child has its key
      {{{kButtonUp | kButtonOver, 30, 1, {}}, {kButtonUp, 1, 1, {}}},
       2 * DisplayList::kMaxButtonNesting},
      // Two copies of itself per level would double at every level: the record budget of one
      // placement stops it, long before the pool would.
      {{{kButtonUp, 30, 1, {}}, {kButtonUp, 30, 1, {}}}, -1},
      {{{kButtonUp, 30, 1, {}}, {kButtonUp, 30, 1, {}}, {kButtonUp, 30, 1, {}}}, -1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    MovieWriter movie;
    DefineRect(movie, 1, {0, 10, 0, 10}, MakeRgba(1, 1, 1));
    DefineButtonOf(movie, 30, cases[i].records);
    movie.PlaceObject(30, 100, {});
    movie.ShowFrame();
    movie.RemoveObject(30, 100);
    movie.ShowFrame();
    movie.End();
    Stage stage(movie.Finish());
    ASSERT_EQ(stage.stream.Seek(0), kStepDone);
    if (cases[i].objectsPlaced < 0) {
      // The outer button and at most one child per record worked through.
      EXPECT_GT(stage.display.ObjectCount(), DisplayList::kMaxButtonNesting) << "case " << i;
      EXPECT_LE(stage.display.ObjectCount(), 1 + DisplayList::kMaxButtonRecordsPerOperation);
    } else {
      EXPECT_EQ(stage.display.ObjectCount(), cases[i].objectsPlaced) << "case " << i;
    }
    if (cases[i].objectsPlaced >= 0) {
      // Tracking the outermost button moves the whole nest; removing it takes all of it away.
      PlacedObject* outer = stage.display.FindObject(PlacementKey(30, 100));
      ASSERT_NE(outer, nullptr);
      stage.display.TrackButton(outer, kButtonOver);
      stage.display.TrackButton(nullptr, 0);
      ASSERT_EQ(stage.stream.Seek(1), kStepDone);
      EXPECT_EQ(stage.display.Head(), nullptr) << "case " << i;
      EXPECT_EQ(stage.display.TrackedButton(), nullptr);
    }
    stage.display.ClearAll();
    EXPECT_EQ(stage.display.Head(), nullptr);
  }
}

TEST(DisplayListButtons, ATargetRemovedWhileTheOldButtonLeavesIsNotTracked) {
  // Button 41 at depth 10 shows, in Over, button 42 at depth 20: the key of button 42 placed by
  // the movie. Going back to Up therefore removes the first object with that key, and places
  // shape 1 again, in the same step.
  MovieWriter movie;
  DefineRect(movie, 1, {0, 10, 0, 10}, MakeRgba(1, 1, 1));
  DefineRect(movie, 2, {0, 10, 0, 10}, MakeRgba(2, 2, 2));
  const ButtonRecord outer[] = {{kButtonOver, 42, 10, {}}, {kButtonUp, 1, 1, {}}};
  const ButtonRecord inner[] = {{kButtonUp, 2, 1, {}}};
  DefineButtonOf(movie, 41, outer);
  DefineButtonOf(movie, 42, inner);
  movie.PlaceObject(42, 20, {});
  movie.PlaceObject(41, 10, {});
  movie.ShowFrame();
  movie.RemoveObject(42, 20);  // the copy that button 41 placed in front
  movie.ShowFrame();
  movie.End();
  Stage stage(movie.Finish());
  ASSERT_EQ(stage.stream.Seek(0), kStepDone);
  PlacedObject* outerButton = stage.display.FindObject(PlacementKey(41, 10));
  stage.display.TrackButton(outerButton, kButtonOver);
  ASSERT_EQ(stage.stream.Seek(1), kStepDone);
  PlacedObject* target = stage.display.FindObject(PlacementKey(42, 20));
  ASSERT_NE(target, nullptr);

  // Button 41 leaving Over removes the target before it can be tracked; the slot it leaves must
  // not be taken for the target by the shape placed right after.
  EXPECT_TRUE(stage.display.TrackButton(target, kButtonOver));
  EXPECT_EQ(stage.display.TrackedButton(), nullptr);
  EXPECT_EQ(stage.display.TrackedKey(), 0u);
  EXPECT_EQ(outerButton->buttonState, kButtonUp);
  EXPECT_EQ(Keys(stage.display), (std::vector<uint32_t>{PlacementKey(1, 11), PlacementKey(41, 10)}));
}

}  // namespace
}  // namespace glim
