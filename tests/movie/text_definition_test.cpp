#include "movie/text_definition.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/guarded_bytes.h"

namespace glim {
namespace {

using test::GuardedBytes;
using test::kGuardValues;

// Every record with its glyph entries, as the record reader yields them.
struct RecordTrace {
  bool valid = false;
  std::vector<TextRecord> records;
  std::vector<std::vector<TextGlyphEntry>> glyphs;
  int32_t endPosition = 0;  // relative to the data start
};

RecordTrace TraceRecords(const GuardedBytes& data) {
  RecordTrace trace;
  TextRecordReader reader(data.Body(), data.start, data.end);
  trace.valid = reader.Valid();
  TextRecord record;
  while (reader.NextRecord(&record)) {
    trace.records.push_back(record);
    trace.glyphs.emplace_back();
    TextGlyphEntry entry;
    while (reader.NextGlyph(&entry)) trace.glyphs.back().push_back(entry);
  }
  trace.endPosition = reader.Position() - data.start;
  return trace;
}

TEST(TextRecordReader, FullRecordFieldsInOrder) {
  // Flags 0x0F: font id, colour, x, y, height, then the glyph count.
  std::vector<uint8_t> bytes = {0x00, 0, 0, 0x0F, 0x05, 0x00, 0x11, 0x22, 0x33,
                                0x34, 0x12, 0xFE, 0xFF, 0x00, 0x04, 0x00, 0x00};
  RecordTrace trace = TraceRecords(GuardedBytes(bytes, 0xAA));
  ASSERT_TRUE(trace.valid);
  ASSERT_EQ(trace.records.size(), 1u);
  const TextRecord& r = trace.records[0];
  EXPECT_EQ(r.flags, 0x0Fu);
  EXPECT_EQ(r.fontId, 5);
  EXPECT_EQ(r.color, MakeRgba(0x11, 0x22, 0x33));
  EXPECT_EQ(r.x, 0x1234);
  EXPECT_EQ(r.y, -2);
  EXPECT_EQ(r.height, 1024u);
  EXPECT_EQ(r.glyphCount, 0);
  EXPECT_EQ(trace.endPosition, static_cast<int32_t>(bytes.size()));
}

TEST(TextRecordReader, GlyphEntryPacking) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::vector<TextGlyphEntry>> glyphs;
  };
  const Case cases[] = {
      // Widths 0: every index and advance is 0 and the entries take no bytes.
      {"bits 0 and 0", {0x00, 0, 0, 0x01, 0x0A, 0x00, 3, 0x00}, {{{0, 0}, {0, 0}, {0, 0}}}},
      // 7 + 9 bits: 16 bits per entry, three entries in the 6 bytes after the count.
      {"bits 7 and 9",
       {0x00, 7, 9, 0x01, 0x00, 0x00, 3, 0x0A, 0x64, 0xFF, 0x00, 0x00, 0xFF, 0x00},
       {{{5, 100}, {127, -256}, {0, 255}}}},
      // 3 + 2 bits leave three bits of the byte unused; the next record starts on the next byte.
      {"partial byte dropped",
       {0x00, 3, 2, 0x01, 0x00, 0x00, 1, 0b10111000, 0x02, 0x07, 0x00, 0, 0x00},
       {{{5, -1}}, {}}},
      // A two-byte MATRIX before the widths.
      {"matrix with scale", {0x89, 0x80, 1, 0, 0x01, 0x00, 0x00, 1, 0x80, 0x00}, {{{1, 0}}}},
  };
  for (const Case& c : cases) {
    RecordTrace trace = TraceRecords(GuardedBytes(c.bytes, 0x5A));
    ASSERT_TRUE(trace.valid) << c.name;
    EXPECT_EQ(trace.glyphs, c.glyphs) << c.name;
    EXPECT_EQ(trace.endPosition, static_cast<int32_t>(c.bytes.size())) << c.name;
  }
}

TEST(TextRecordReader, ScaledMatrixHeader) {
  // HasScale 1, nbits 2: a = 1, d = -2 (raw Fixed values); no rotation; translation 0 bits.
  std::vector<uint8_t> bytes = {0b10001001, 0b10000000, 0, 0, 0x00};
  GuardedBytes data(bytes, 0);
  TextRecordReader reader(data.Body(), data.start, data.end);
  ASSERT_TRUE(reader.Valid());
  Matrix2D expected;
  expected.a = 1;
  expected.d = -2;
  EXPECT_EQ(reader.Matrix(), expected);
}

TEST(TextRecordReader, UnreadableWidthsAndShortHeaders) {
  const std::vector<std::vector<uint8_t>> cases = {
      {},                                      // nothing
      {0x00, 7},                               // advance bits missing
      {0x00, 32, 0, 0x01, 0, 0, 1, 0, 0, 0, 0, 0x00},  // glyph bits beyond the bit reader
      {0x00, 0, 200, 0x01, 0, 0, 0, 0x00},     // advance bits beyond the bit reader
      {0xFF},                                  // a MATRIX cut short
  };
  for (const std::vector<uint8_t>& bytes : cases) {
    RecordTrace trace = TraceRecords(GuardedBytes(bytes, 0x01));
    EXPECT_FALSE(trace.valid) << bytes.size();
    EXPECT_TRUE(trace.records.empty());
  }
}

// A text with several records, colours, pen moves and 5 + 11 bit entries.
std::vector<uint8_t> RichText() {
  return {0x00, 5, 11,
          0x0D, 0x01, 0x00, 0xFF, 0x00, 0x00, 0x14, 0x00, 0xF0, 0x00, 2,  // font, colour, x
          0x08, 0x64, 0xFF, 0x9C,  // (1, 100) (31, -100)
          0x02, 0x40, 0x01, 1,     // y
          0x10, 0x05,              // (2, 5)
          0x04, 0x00, 0x80, 0x00, 0,  // colour only
          0x01, 0xFF, 0xFF, 3,     // x = -1
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00};
}

TEST(TextRecordReader, CutShortDataYieldsOnlyWholeRecords) {
  std::vector<uint8_t> full = RichText();
  RecordTrace whole = TraceRecords(GuardedBytes(full, 0));
  ASSERT_EQ(whole.records.size(), 4u);
  ASSERT_EQ(whole.glyphs[0], (std::vector<TextGlyphEntry>{{1, 100}, {31, -100}}));
  for (size_t cut = 0; cut < full.size(); ++cut) {
    std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<long>(cut));
    RecordTrace first;
    for (uint8_t guard : kGuardValues) {
      RecordTrace trace = TraceRecords(GuardedBytes(part, guard));
      // Whatever is read is a run of complete records from the start of the whole text.
      ASSERT_LE(trace.records.size(), whole.records.size()) << cut;
      for (size_t i = 0; i < trace.records.size(); ++i) {
        EXPECT_EQ(trace.records[i], whole.records[i]) << cut;
        EXPECT_EQ(trace.glyphs[i], whole.glyphs[i]) << cut;
      }
      if (guard == kGuardValues[0]) {
        first = trace;
      } else {
        EXPECT_EQ(trace.records, first.records) << cut;  // the guards were never read
      }
    }
  }
}

TEST(TextRecordReader, AnyBytesTerminateWithinTheData) {
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes(random() % 48);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % 4 == 0 ? random() % 16 : random());
    if (bytes.size() > 2) bytes[1] = static_cast<uint8_t>(random() % 40);
    if (bytes.size() > 3) bytes[2] = static_cast<uint8_t>(random() % 40);
    RecordTrace a = TraceRecords(GuardedBytes(bytes, 0x00));
    RecordTrace b = TraceRecords(GuardedBytes(bytes, 0xFF));
    // Every record takes at least its flags and count bytes.
    EXPECT_LE(a.records.size() * 2, bytes.size());
    EXPECT_EQ(a.records, b.records);
    EXPECT_EQ(a.glyphs, b.glyphs);
  }
}

TEST(GlyphScale, HeightOver1024) {
  struct Case {
    uint32_t height;
    Fixed scale;
  };
  for (Case c : {Case{1024, 65536}, Case{240, 15360}, Case{0, 0}, Case{65535, 4194240}})
    EXPECT_EQ(GlyphScale(c.height), c.scale) << c.height;
  EXPECT_EQ(GlyphMatrix(15360, -3, 7), (Matrix2D{15360, 0, 0, 15360, -3, 7}));
}

class TextReaderTest : public ::testing::Test {
 protected:
  TextReaderTest() {
    font_ = table_.Create(1);
    font_->type = CharacterType::Font;
    table_.Create(2)->type = CharacterType::Shape;
    table_.Create(3)->type = CharacterType::Text;
  }
  CharacterTable table_;
  Character* font_;
};

TEST_F(TextReaderTest, StateFollowsTheRecords) {
  // Glyph bits 4, advance bits 8 (12 bits per entry).
  std::vector<uint8_t> bytes = {
      0x00, 4, 8,
      0x01, 0x64, 0x00, 1, 0x10, 0xA0,         // x 100, no font, no colour: (1, 10)
      0x0C, 0x01, 0x00, 0x10, 0x20, 0x30, 0xF0, 0x00, 1, 0x2F, 0x60,  // font 1, 240: (2, -10)
      0x0A, 0x02, 0x00, 0x05, 0x00, 0x00, 0x04, 1, 0x30, 0x10,  // Shape as font, y 5: (3, 1)
      0x08, 0x09, 0x00, 0x00, 0x04, 0,          // a missing font
      0x08, 0x03, 0x00, 0x00, 0x04, 0,          // a Text as font
      0x00};
  GuardedBytes data(bytes, 0);
  TextReader reader(data.Body(), data.start, data.end, &table_);
  ASSERT_TRUE(reader.Valid());

  struct Expected {
    const Character* font;
    bool hasColor;
    Fixed scale;
    std::vector<TextGlyph> glyphs;
    int32_t penAfter;
  };
  const Rgba color = MakeRgba(0x10, 0x20, 0x30);
  const Expected expected[] = {
      {nullptr, false, kFixedOne, {{1, 10, 100, 0}}, 110},
      {font_, true, 15360, {{2, -10, 110, 0}}, 100},
      {nullptr, true, 65536, {{3, 1, 100, 5}}, 101},
      {nullptr, true, 65536, {}, 101},
      {nullptr, true, 65536, {}, 101},
  };
  for (const Expected& e : expected) {
    ASSERT_TRUE(reader.NextRecord());
    EXPECT_EQ(reader.State().font, e.font);
    EXPECT_EQ(reader.State().hasColor, e.hasColor);
    if (e.hasColor) {
      EXPECT_EQ(reader.State().color, color);
    }
    EXPECT_EQ(reader.State().scale, e.scale);
    std::vector<TextGlyph> glyphs;
    TextGlyph glyph;
    while (reader.NextGlyph(&glyph)) glyphs.push_back(glyph);
    EXPECT_EQ(glyphs, e.glyphs);
    EXPECT_EQ(reader.State().x, e.penAfter);
  }
  EXPECT_FALSE(reader.NextRecord());
  EXPECT_FALSE(reader.NextRecord());
}

TEST_F(TextReaderTest, PenMovesOnlyByXAndAdvances) {
  // Flags 0x01 with no glyphs only moves the pen; y and the rest keep their initial state.
  std::vector<uint8_t> bytes = {0x00, 0, 0, 0x01, 0x9C, 0xFF, 0, 0x00};
  GuardedBytes data(bytes, 0);
  TextReader reader(data.Body(), data.start, data.end, &table_);
  ASSERT_TRUE(reader.NextRecord());
  EXPECT_EQ(reader.State().x, -100);
  EXPECT_EQ(reader.State().y, 0);
  EXPECT_EQ(reader.State().font, nullptr);
  EXPECT_FALSE(reader.State().hasColor);
  EXPECT_EQ(reader.State().scale, kFixedOne);
  TextGlyph glyph;
  EXPECT_FALSE(reader.NextGlyph(&glyph));
  EXPECT_FALSE(reader.NextRecord());
}

TEST_F(TextReaderTest, PenWrapsInsteadOfOverflowing) {
  // Advance bits 31: 255 advances of 2^30 - 1 pass the 32-bit range.
  std::vector<uint8_t> bytes = {0x00, 0, 31, 0x01, 0x00, 0x00, 255};
  // The bit stream of 255 entries of 0x3FFFFFFF in 31 bits each.
  std::vector<bool> bits;
  for (int i = 0; i < 255; ++i)
    for (int b = 30; b >= 0; --b) bits.push_back((0x3FFFFFFFu >> b) & 1);
  for (size_t i = 0; i < bits.size(); i += 8) {
    uint8_t byte = 0;
    for (size_t j = 0; j < 8; ++j)
      byte = static_cast<uint8_t>(byte << 1 | (i + j < bits.size() && bits[i + j]));
    bytes.push_back(byte);
  }
  bytes.push_back(0x00);
  GuardedBytes data(bytes, 0);
  TextReader reader(data.Body(), data.start, data.end, &table_);
  ASSERT_TRUE(reader.NextRecord());
  TextGlyph glyph;
  int count = 0;
  while (reader.NextGlyph(&glyph)) ++count;
  EXPECT_EQ(count, 255);
  EXPECT_EQ(static_cast<uint32_t>(reader.State().x), 255u * 0x3FFFFFFFu);
  EXPECT_FALSE(reader.NextRecord());
}

TEST(TextReader, OnlyTextCharactersWithAStreamHaveRecords) {
  CharacterTable table;
  Character* text = table.Create(4);
  text->type = CharacterType::Text;  // no owning stream
  EXPECT_FALSE(TextReader(*text).Valid());
  Character* shape = table.Create(5);
  shape->type = CharacterType::Shape;
  EXPECT_FALSE(TextReader(*shape).NextRecord());
}

}  // namespace
}  // namespace glim
