// A whole movie with fonts, font info and texts, written by the writers and read back through
// the movie stream and the definition readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "author/font_writer.h"
#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "author/text_writer.h"
#include "movie/font_definition.h"
#include "movie/movie_stream.h"
#include "movie/shape_definition.h"
#include "movie/text_definition.h"

namespace glim {
namespace {

constexpr uint16_t kFontId = 1;
constexpr uint16_t kShapeId = 2;
constexpr uint16_t kTextId = 3;
// This id gets its info before its font, and the font has no glyphs, so both are checked as absent
// on read-back.
constexpr uint16_t kLateFontId = 4;

// Two one-fill outlines: a triangle of straight edges, and a curve closed by a straight edge. The
// points the first test expects follow these calls.
std::vector<ShapeRecordWriter> Glyphs() {
  ShapeRecordWriter bar(1, 0);
  bar.ChangeStyle({.moveTo = SPoint{0, 0}, .fill0 = 1});
  bar.LineTo(100, 0);
  bar.LineTo(100, -700);
  bar.LineTo(0, 0);
  bar.End();
  ShapeRecordWriter arc(1, 0);
  arc.ChangeStyle({.moveTo = SPoint{0, -300}, .fill0 = 1});
  arc.CurveTo(250, -600, 500, 0);
  arc.LineTo(0, -300);
  arc.End();
  return {bar, arc};
}

// An empty shape: no styles, records that end at once.
void EmptyShape(MovieWriter& movie, uint16_t id) {
  ShapeRecordWriter records(0, 0);
  records.End();
  DefineShape(movie, id, SRect{}, {}, {}, records);
}

std::vector<uint8_t> FontMovie() {
  MovieWriter movie;
  // Info that arrives before its font is lost.
  DefineFontInfo(movie, kLateFontId, {"Lost", 0x10, {'x'}});
  DefineFont(movie, kLateFontId, std::vector<ShapeRecordWriter>{});
  DefineFont(movie, kFontId, Glyphs());
  // Flags 0x13 include the 0x01 bit, which codes above 0xFF such as 0x82A0 require.
  DefineFontInfo(movie, kFontId, {"Arial", 0x13, {0x82A0, 0x0041}});
  EmptyShape(movie, kShapeId);
  DefineFontInfo(movie, kShapeId, {"Shape", 0x10, {}});  // names no font: no effect
  TextSource text;
  text.bounds = {0, 2000, -400, 100};
  // Only the translation is set; the reader reports the rest of the matrix as identity, with
  // kFixedOne on the diagonal.
  text.matrix.tx = 40;
  text.matrix.ty = 500;
  // Each record holds a font change with a height, a colour, x, y, then glyphs as index and
  // advance. An empty x or y keeps the pen where the previous record left it: record 2's glyph is
  // drawn at (650, 20).
  text.records = {
      {TextFontChange{kFontId, 240}, MakeRgba(1, 2, 3), 10, 20, {{0, 300}, {1, 250}, {7, 90}}},
      {TextFontChange{kShapeId, 1024}, {}, {}, {}, {{1, 40}}},
      {TextFontChange{kFontId, 480}, MakeRgba(9, 8, 7), {}, 100, {{1, -5}}},
  };
  DefineText(movie, kTextId, text);
  movie.PlaceObject(kTextId, 1, Matrix2D{});
  movie.ShowFrame();
  movie.End();
  EXPECT_FALSE(movie.Failed());
  return movie.Finish();
}

class FontTextMovie : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> file = FontMovie();
    stream_.Append(file.data(), static_cast<int32_t>(file.size()));
    // A fatal ASSERT in SetUp stops the test before its body runs if seeking frame 0 does not
    // finish.
    ASSERT_EQ(stream_.Seek(0), kStepDone);
  }
  MovieStream stream_;
};

TEST_F(FontTextMovie, FontGlyphsAndInfo) {
  const Character* font = stream_.Characters().Find(kFontId);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->type, CharacterType::Font);
  FontGlyphTable glyphs = FontGlyphs(*font);
  ASSERT_EQ(glyphs.glyphCount, 2);
  // Each outline walks to the points it was written with and ends inside the font's tag.
  const std::vector<std::vector<SPoint>> points = {{{0, 0}, {100, 0}, {100, -700}, {0, 0}},
                                                   {{0, -300}, {500, 0}, {0, -300}}};
  for (uint32_t i = 0; i < 2; ++i) {
    StreamReader reader;
    ASSERT_TRUE(GlyphOutlineReader(glyphs, i, &reader));
    ShapeRecordReader walker(reader, 1, 0);
    std::vector<SPoint> walked;
    // Only each record's `to` is collected: the move point, then each edge's end. The curve's
    // control point (250, -600) does not appear.
    for (ShapeRecord r = walker.Next(); r.kind != ShapeRecordKind::End; r = walker.Next())
      walked.push_back(r.to);
    EXPECT_EQ(walked, points[i]) << i;
    EXPECT_EQ(walker.fill0, 1u);
    EXPECT_FALSE(walker.Reader().Overrun());
    // The outline's records end no later than the end of the font tag's data.
    EXPECT_LE(walker.Reader().position, static_cast<int32_t>(font->dataEnd));
  }
  StreamReader unused;
  // Index 2 equals the glyph count, so it is out of range.
  EXPECT_FALSE(GlyphOutlineReader(glyphs, 2, &unused));

  FontInfo info;
  ASSERT_TRUE(FontInfoOf(*font, &info));
  EXPECT_STREQ(info.name, "Arial");
  EXPECT_TRUE(info.Wide());
  EXPECT_TRUE(info.Bold());
  EXPECT_TRUE(info.UsableAsSystemFont());
  uint32_t code = 0;
  ASSERT_TRUE(GlyphCode(info, 0, &code));
  EXPECT_EQ(code, 0x82A0u);
  // Only two codes were written, so index 2 has none.
  EXPECT_FALSE(GlyphCode(info, 2, &code));
}

TEST_F(FontTextMovie, InfoBeforeItsFontOrForAShapeIsLost) {
  const Character* late = stream_.Characters().Find(kLateFontId);
  ASSERT_NE(late, nullptr);
  FontInfo info;
  EXPECT_FALSE(FontInfoOf(*late, &info));
  EXPECT_EQ(FontGlyphs(*late).glyphCount, 0);
  const Character* shape = stream_.Characters().Find(kShapeId);
  ASSERT_NE(shape, nullptr);
  // A zero fontInfoOffset on the shape means no info was attached to it.
  EXPECT_EQ(shape->fontInfoOffset, 0u);
  EXPECT_FALSE(FontInfoOf(*shape, &info));
}

TEST_F(FontTextMovie, TextRecordsResolveFontsAndGlyphs) {
  const Character* font = stream_.Characters().Find(kFontId);
  const Character* text = stream_.Characters().Find(kTextId);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->bounds, (SRect{0, 2000, -400, 100}));
  TextReader reader(*text);
  ASSERT_TRUE(reader.Valid());
  EXPECT_EQ(reader.Matrix(), (Matrix2D{kFixedOne, 0, 0, kFixedOne, 40, 500}));

  struct Drawn {
    const Character* font;
    uint32_t index;
    int32_t x, y;
    Fixed scale;
    bool hasOutline;
  };
  std::vector<Drawn> drawn;
  // NextRecord applies a record's font, colour and position changes to State. NextGlyph then
  // yields that record's glyphs, advancing the pen after each one.
  while (reader.NextRecord()) {
    TextGlyph glyph;
    while (reader.NextGlyph(&glyph)) {
      const TextState& s = reader.State();
      drawn.push_back({s.font, glyph.index, glyph.x, glyph.y, s.scale,
                       GlyphOutlineOffset(s.glyphs, glyph.index) != kNoGlyph});
    }
  }
  // Glyph 7 is outside the font's table; the Shape named as a font counts as no font; every
  // glyph advances the pen.
  const std::vector<Drawn> expected = {
      {font, 0, 10, 20, 15360, true},     {font, 1, 310, 20, 15360, true},
      {font, 7, 560, 20, 15360, false},   {nullptr, 1, 650, 20, 65536, false},
      {font, 1, 690, 100, 30720, true},
  };
  // Scale is height * 65536 / 1024: 240 gives 15360, 480 gives 30720, and 1024 gives 65536 even
  // without a font. Pen x starts at 10 and adds each advance: 310, 560, 650, then 690. Record 3
  // changes only y, to 100.
  ASSERT_EQ(drawn.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(drawn[i].font, expected[i].font) << i;
    EXPECT_EQ(drawn[i].index, expected[i].index) << i;
    EXPECT_EQ(drawn[i].x, expected[i].x) << i;
    EXPECT_EQ(drawn[i].y, expected[i].y) << i;
    EXPECT_EQ(drawn[i].scale, expected[i].scale) << i;
    EXPECT_EQ(drawn[i].hasOutline, expected[i].hasOutline) << i;
  }
  // The final x is 690 plus the last advance of -5. The colour is the one set by the final record.
  EXPECT_EQ(reader.State().x, 685);
  EXPECT_EQ(reader.State().color, MakeRgba(9, 8, 7));
}

TEST(FontTag, GlyphTableEndsWithItsTag) {
  // A forged first offset would reach into the tags behind the font; the table stops at the
  // end of the font's own tag.
  MovieWriter movie;
  const uint8_t body[] = {0x05, 0x00, 0xFE, 0x00};  // id 5, first offset 254, nothing else
  movie.Tag(MovieWriter::TagCode::DefineFont, body);
  // These tags fill the file behind the font, so the forged offset has later tag bytes to reach
  // into.
  for (int i = 0; i < 40; ++i) movie.SetBackgroundColor(MakeRgba(1, 0, 0));
  movie.End();
  std::vector<uint8_t> file = movie.Finish();
  MovieStream stream;
  stream.Append(file.data(), static_cast<int32_t>(file.size()));
  // Step is called until it stops returning kStepDone, which processes every tag without Seek.
  while (stream.Step() == kStepDone) {
  }
  const Character* font = stream.Characters().Find(5);
  ASSERT_NE(font, nullptr);
  FontGlyphTable glyphs = FontGlyphs(*font);
  // The table is bounded by the font's own 4-byte body and ends at its dataEnd.
  EXPECT_EQ(glyphs.glyphCount, 1);
  EXPECT_EQ(glyphs.end, static_cast<int32_t>(font->dataEnd));
  EXPECT_EQ(GlyphOutlineOffset(glyphs, 0), kNoGlyph);  // 254 lies outside the font
}

}  // namespace
}  // namespace glim
