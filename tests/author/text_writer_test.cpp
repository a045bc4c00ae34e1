/*
 * Tests WriteDefineTextBody by reading one TextSource two ways. Meaning applies the source records
 * straight to a TextState, and ReadBack parses the written body with TextReader. Every drawn glyph
 * must match in font, colour, pen position and scale, and so must the final state. Other tests pin
 * the minimal glyph and advance widths, the exact bytes of a small body, and the failure flag for
 * values that overflow their fields.
 */
#include "author/text_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "movie/text_definition.h"

namespace glim {
namespace {

// One glyph as a renderer would draw it, with the whole state it is drawn in.
struct DrawnGlyph {
  // operator== is defaulted so whole glyph lists from the two paths compare in one EXPECT.
  TextGlyph glyph;
  const Character* font = nullptr;
  bool hasColor = false;
  // Kept at zero when hasColor is false, so a colour that is never shown cannot cause a mismatch.
  Rgba color = 0;
  Fixed scale = 0;
  friend bool operator==(const DrawnGlyph&, const DrawnGlyph&) = default;
};

struct Drawing {
  std::vector<DrawnGlyph> glyphs;
  TextState end;
};

// Compares field by field, with a separate failure message for each field.
void ExpectSameState(const TextState& a, const TextState& b) {
  EXPECT_EQ(a.font, b.font);
  EXPECT_EQ(a.hasColor, b.hasColor);
  EXPECT_EQ(a.color, b.color);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.scale, b.scale);
}

// What the source means, applied directly.
Drawing Meaning(const TextSource& text, const CharacterTable& table) {
  Drawing drawing;
  TextState& s = drawing.end;
  for (const TextRecordSource& record : text.records) {
    if (record.font) {
      s.font = ResolveFont(table, static_cast<uint16_t>(record.font->fontId));
      s.scale = GlyphScale(record.font->height);
    }
    if (record.color) {
      s.hasColor = true;
      s.color = *record.color;
    }
    if (record.x) s.x = *record.x;
    if (record.y) s.y = *record.y;
    for (const TextGlyphEntry& entry : record.glyphs) {
      // The glyph takes the pen before its own advance is added.
      drawing.glyphs.push_back({{entry.index, entry.advance, s.x, s.y}, s.font, s.hasColor,
                                s.hasColor ? s.color : 0, s.scale});
      s.x += entry.advance;
    }
  }
  return drawing;
}

// What the reader makes of the written body.
Drawing ReadBack(const std::vector<uint8_t>& body, const CharacterTable& table,
                 Matrix2D* matrix) {
  StreamReader header(body.data(), static_cast<int32_t>(body.size()), 0);
  // Skips the U16 id and the bounds rect to find where TextReader must start.
  header.U16();
  header.ReadRect();
  TextReader reader(body.data(), header.position, static_cast<int32_t>(body.size()), &table);
  EXPECT_TRUE(reader.Valid());
  *matrix = reader.Matrix();
  Drawing drawing;
  while (reader.NextRecord()) {
    TextGlyph glyph;
    // State is read per glyph, since records can change font, colour and pen between glyphs.
    while (reader.NextGlyph(&glyph)) {
      const TextState& s = reader.State();
      drawing.glyphs.push_back(
          {glyph, s.font, s.hasColor, s.hasColor ? s.color : 0, s.scale});
    }
  }
  drawing.end = reader.State();
  return drawing;
}

std::vector<TextGlyphEntry> GlyphRun(size_t count, int32_t advance, uint32_t firstIndex = 0) {
  std::vector<TextGlyphEntry> glyphs;
  for (size_t i = 0; i < count; ++i)
    glyphs.push_back({firstIndex + static_cast<uint32_t>(i % 50), advance});
  return glyphs;
}

class TextWriterTest : public ::testing::Test {
 protected:
  // Id 1 is the only font. Id 2 is a shape, which lets tests name a font id that is not a font.
  TextWriterTest() {
    font_ = table_.Create(1);
    font_->type = CharacterType::Font;
    table_.Create(2)->type = CharacterType::Shape;
  }
  CharacterTable table_;
  Character* font_;
};

TEST_F(TextWriterTest, RoundTripKeepsEveryGlyphAndState) {
  const Rgba red = MakeRgba(255, 0, 0);
  const Rgba teal = MakeRgba(0, 128, 128);
  struct Case {
    const char* name;
    TextSource text;
  };
  const Case cases[] = {
      {"no records", {}},
      {"all fields",
       {{-10, 500, -200, 40},
        {},
        {{TextFontChange{1, 240}, red, 20, 300, {{3, 120}, {4, -7}, {0, 0}}}}}},
      {"records without changes",
       {{},
        {},
        {{{}, {}, {}, {}, {{1, 50}}},
         {TextFontChange{1, 1024}, {}, {}, {}, {{2, 60}}},
         {{}, {}, {}, {}, {{3, 70}, {4, 80}}}}}},
      {"long record continues", {{}, {}, {{TextFontChange{1, 400}, teal, -30, {}, GlyphRun(300, 100)}}}},
      {"exactly 255 then 256", {{}, {}, {{{}, {}, {}, {}, GlyphRun(255, 3)}, {{}, red, {}, {}, GlyphRun(256, -2)}}}},
      {"fonts that are none",
       {{},
        {},
        {{TextFontChange{2, 100}, {}, {}, {}, {{1, 10}}},
         {TextFontChange{9, 200}, {}, {}, -5, {{1, 10}}},
         {TextFontChange{1, 300}, {}, {}, {}, {{1, 10}}}}}},
      {"state changes only", {{}, {}, {{{}, teal, -32768, 32767, {}}, {TextFontChange{1, 65535}, {}, {}, {}, {}}}}},
      {"scaled and rotated matrix",
       {{0, 100, 0, 100},
        {0x8000, 0x100, -0x100, 0x20000, -400, 900},
        {{{}, red, {}, {}, {{0x7FFF, 1000}}}}}},
  };
  for (const Case& c : cases) {
    BitWriter out;
    WriteDefineTextBody(out, 77, c.text);
    ASSERT_FALSE(out.Failed()) << c.name;
    Matrix2D matrix;
    Drawing read = ReadBack(out.Bytes(), table_, &matrix);
    Drawing meant = Meaning(c.text, table_);
    EXPECT_EQ(matrix, c.text.matrix) << c.name;
    EXPECT_EQ(read.glyphs, meant.glyphs) << c.name;
    ExpectSameState(read.end, meant.end);
  }
}

// The glyph width comes from the largest index as unsigned, and the advance width from the widest
// advance as signed. For example, 127 needs 7 bits, while -256 and 255 each need 9.
TEST_F(TextWriterTest, MinimalEntryWidths) {
  struct Case {
    std::vector<TextGlyphEntry> glyphs;
    uint32_t glyphBits, advanceBits;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{{0, 0}, {0, 0}}, 0, 0},
      {{{1, -1}}, 1, 1},
      {{{5, 100}, {127, -256}, {0, 255}}, 7, 9},
      {{{0x7FFFFFFF, -0x40000000}}, 31, 31},
  };
  for (const Case& c : cases) {
    BitWriter out;
    WriteDefineTextBody(out, 1, TextSource{{}, {}, {{{}, {}, 0, {}, c.glyphs}}});
    ASSERT_FALSE(out.Failed());
    // Offset 3 skips the 2-byte id and the one-byte empty rect.
    TextRecordReader reader(out.Bytes().data(), 3, static_cast<int32_t>(out.Size()));
    EXPECT_EQ(reader.GlyphBits(), c.glyphBits);
    EXPECT_EQ(reader.AdvanceBits(), c.advanceBits);
  }
}

TEST_F(TextWriterTest, ExactBytes) {
  // Glyph bits 7 and advance bits 9: three entries in the 6 bytes after the count.
  TextSource text{{}, {}, {{{}, {}, 0, {}, {{5, 100}, {127, -256}, {0, 255}}}}};
  BitWriter out;
  WriteDefineTextBody(out, 0x0102, text);
  // The first entry is 5 in 7 bits then 100 in 9 bits: 0000101 001100100, which gives bytes 0x0A
  // 0x64.
  const std::vector<uint8_t> expected = {0x02, 0x01, 0x00, 0x00, 7, 9, 0x01, 0x00, 0x00, 3,
                                         0x0A, 0x64, 0xFF, 0x00, 0x00, 0xFF, 0x00};
  EXPECT_EQ(out.Bytes(), expected);
}

TEST_F(TextWriterTest, ValuesBeyondTheirFieldsFail) {
  // Each source oversteps one field: a 32-bit index, an INT32_MIN advance, height 0x10000, font id
  // 0x10000, or x and y beyond 16 signed bits.
  const TextSource sources[] = {
      {{}, {}, {{{}, {}, {}, {}, {{0x80000000u, 0}}}}},
      {{}, {}, {{{}, {}, {}, {}, {{0, INT32_MIN}}}}},
      {{}, {}, {{TextFontChange{1, 0x10000}, {}, {}, {}, {}}}},
      {{}, {}, {{TextFontChange{0x10000, 10}, {}, {}, {}, {}}}},
      {{}, {}, {{{}, {}, 40000, {}, {}}}},
      {{}, {}, {{{}, {}, {}, -40000, {}}}},
      // The continuation of a long record restates a pen that no longer fits 16 bits.
      {{}, {}, {{{}, {}, {}, {}, GlyphRun(300, 200)}}},
  };
  for (const TextSource& text : sources) {
    BitWriter out;
    WriteDefineTextBody(out, 1, text);
    EXPECT_TRUE(out.Failed());
  }
}

}  // namespace
}  // namespace glim
