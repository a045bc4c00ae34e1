// A movie written with the shape and button writers, fed to the movie stream in chunks: the
// characters it defines read back through the definition readers as they were written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "author/button_writer.h"
#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "movie/button_definition.h"
#include "movie/movie_stream.h"
#include "movie/shape_definition.h"

namespace glim {
namespace {

constexpr uint16_t kShapeId = 1;
constexpr uint16_t kButtonId = 2;
// These bounds must come back unchanged on the shape's Character; the values match the outline's x
// span -200..400 and y span -100..300.
const SRect kShapeBounds{-200, 400, -100, 300};

std::vector<uint8_t> WriteMovie() {
  MovieWriter movie;
  const ShapeFill fills[] = {
      SolidFill(MakeRgba(10, 20, 30)),
      RadialGradientFill({0x800, 0, 0, 0x800, 100, 100},
                         {{0, MakeRgba(255, 255, 255)}, {255, MakeRgba(0, 0, 0)}}),
      BitmapFill(kShapeId, {}),  // names the shape itself: drawn red
  };
  const ShapeLine lines[] = {{40, MakeRgba(1, 2, 3)}};
  // The writer is given the fill and line counts that the records refer to. Indices are 1-based:
  // fill 1 is the solid colour, 2 the radial gradient and 3 the bitmap fill, as fills[1..3] read
  // back below.
  ShapeRecordWriter records(3, 1);
  records.ChangeStyle({.moveTo = SPoint{-200, -100}, .fill0 = 1, .fill1 = 2, .line = 1});
  records.LineTo(400, -100);
  // One control point (400, 300), ending at (-200, 300).
  records.CurveTo(400, 300, -200, 300);
  records.LineTo(-200, -100);
  // There is no move, so the pen stays at (-200, -100); fill0 and line keep their values and only
  // fill1 switches to the bitmap fill.
  records.ChangeStyle({.fill1 = 3});
  records.End();
  DefineShape(movie, kShapeId, kShapeBounds, fills, lines, records);

  const ButtonRecord buttonRecords[] = {
      {kButtonUp | kButtonHitTest, kShapeId, 1, {}},
      {kButtonOver | kButtonDown, kShapeId, 2, {0x10000, 0, 0, 0x10000, 20, -20}},
  };
  ActionListWriter buttonActions;
  buttonActions.GotoFrame(1);
  buttonActions.GetUrl("GMCommand:hello", "");
  buttonActions.End();
  DefineButton(movie, kButtonId, buttonRecords, buttonActions);

  ActionListWriter frameActions;
  frameActions.Stop();
  frameActions.End();
  // Frame actions go to the stream's action queue rather than to a character.
  DoAction(movie, frameActions);
  movie.PlaceObject(kButtonId, 1, {});
  movie.ShowFrame();
  movie.End();
  EXPECT_FALSE(movie.Failed());
  return movie.Finish();
}

TEST(DefinitionsInMovie, ShapeAndButtonReadBackThroughTheStream) {
  std::vector<uint8_t> file = WriteMovie();
  MovieStream stream;
  // Arrive in 5-byte chunks, seeking frame 0 after each like the download does.
  int32_t result = kStepNeedData;
  // Chunks are 5 bytes except the last, which takes what is left: a 23-byte file would arrive as
  // 5, 5, 5, 5 and 3. Only the result after the final chunk is checked.
  for (size_t at = 0; at < file.size(); at += 5) {
    int32_t count = static_cast<int32_t>(std::min<size_t>(5, file.size() - at));
    stream.Append(file.data() + at, count);
    result = stream.Seek(0);
  }
  ASSERT_EQ(result, kStepDone);
  ASSERT_EQ(stream.CurrentFrame(), 0);

  const Character* shape = stream.Characters().Find(kShapeId);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->type, CharacterType::Shape);
  EXPECT_EQ(shape->bounds, kShapeBounds);
  // The style arrays come first in the shape's data. ReadShapeStyles reads them from r, leaving r
  // at the shape records that the walker below starts on.
  StreamReader r = stream.ReaderAt(shape->dataOffset);
  auto styles = std::make_unique<ShapeStyles>();
  // The character table lets the bitmap fill look up its id. That id names the shape, not a
  // bitmap, so fill 3 reads back as a solid kMissingBitmapColor.
  ReadShapeStyles(r, &stream.Characters(), styles.get());
  ASSERT_EQ(styles->fillCount, 3);
  EXPECT_EQ(styles->fills[1].color, (StyleColor{10, 20, 30}));
  EXPECT_TRUE(styles->fills[2].IsRadialGradient());
  EXPECT_EQ(styles->fills[2].entryCount, 2);
  EXPECT_EQ(styles->fills[3].kind, FillStyleKind::Solid);
  EXPECT_EQ(styles->fills[3].color, kMissingBitmapColor);
  ASSERT_EQ(styles->lineCount, 1);
  EXPECT_EQ(styles->lines[1], (LineStyle{40, {1, 2, 3}}));

  ShapeRecordReader walker(r, styles->fillCount, styles->lineCount);
  const ShapeRecordKind kinds[] = {ShapeRecordKind::StyleChange, ShapeRecordKind::StraightEdge,
                                   ShapeRecordKind::CurvedEdge, ShapeRecordKind::StraightEdge,
                                   ShapeRecordKind::StyleChange, ShapeRecordKind::End};
  // Style changes without a move, and the End record, report the current pen position (-200, -100)
  // as their end point.
  const SPoint ends[] = {{-200, -100}, {400, -100}, {-200, 300}, {-200, -100}, {-200, -100},
                         {-200, -100}};
  for (size_t i = 0; i < std::size(kinds); ++i) {
    ShapeRecord record = walker.Next();
    EXPECT_EQ(record.kind, kinds[i]) << i;
    EXPECT_EQ(record.to, ends[i]) << i;
    if (i == 0) {
      EXPECT_EQ(walker.fill0, 1u);
      EXPECT_EQ(walker.fill1, 2u);
    }
  }
  // After the walk, fill0 and line still hold what the first style change set, while fill1 holds
  // the second change's 3.
  EXPECT_EQ(walker.fill0, 1u);
  EXPECT_EQ(walker.fill1, 3u);
  EXPECT_EQ(walker.line, 1u);
  EXPECT_FALSE(walker.Reader().Overrun());

  const Character* button = stream.Characters().Find(kButtonId);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->type, CharacterType::Button);
  // Each read of the button starts from its own ReaderAt. The action list is found by skipping the
  // records again from the start of the data.
  ButtonRecordReader records(stream.ReaderAt(button->dataOffset));
  ButtonRecord record;
  ASSERT_TRUE(records.Next(&record));
  EXPECT_EQ(record.flags, kButtonUp | kButtonHitTest);
  EXPECT_EQ(record.characterId, kShapeId);
  EXPECT_EQ(record.depthOffset, 1);
  ASSERT_TRUE(records.Next(&record));
  EXPECT_EQ(record.flags, kButtonOver | kButtonDown);
  EXPECT_EQ(record.matrix, (Matrix2D{0x10000, 0, 0, 0x10000, 20, -20}));
  EXPECT_FALSE(records.Next(&record));

  ActionListReader buttonActions(SkipButtonRecords(stream.ReaderAt(button->dataOffset)));
  Action action;
  ASSERT_TRUE(buttonActions.Next(&action));
  EXPECT_EQ(action.code, kActionGotoFrame);
  EXPECT_EQ(action.frame, 1);
  ASSERT_TRUE(buttonActions.Next(&action));
  EXPECT_EQ(action.code, kActionGetUrl);
  EXPECT_EQ(action.url, "GMCommand:hello");
  EXPECT_EQ(action.target, "");
  EXPECT_FALSE(buttonActions.Next(&action));

  // The frame's DoAction is held as one queued offset into the stream's data.
  ASSERT_EQ(stream.ActionQueue().count, 1);
  ActionListReader frameActions(stream.ReaderAt(stream.ActionQueue().offsets[0]));
  ASSERT_TRUE(frameActions.Next(&action));
  EXPECT_EQ(action.code, kActionStop);
  EXPECT_FALSE(frameActions.Next(&action));
}

}  // namespace
}  // namespace glim
