/*
 * Tests the shape record walker and the fill, line and style-array readers on hand-built bytes.
 * Bits packs text bit patterns most significant bit first, and a StreamReader reads them. Given
 * the fill and line counts, ShapeRecordReader returns one record per Next and keeps the pen
 * position, flags and current style indices as public state. Format cases, cuts at every byte,
 * random bytes and an overrun reader must all end in an End record without returning a partial
 * one. The style tests check gradient limits, bitmap fill resolution through a CharacterTable and
 * 1-based index lookup.
 */
#include "movie/shape_definition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "movie/character_table.h"

namespace glim {
namespace {

using Bytes = std::vector<uint8_t>;
using Kind = ShapeRecordKind;

// Bytes from a bit pattern written most significant bit first ("1 1 0000 ..."); spaces are
// ignored and the last byte is padded with zero bits.
Bytes Bits(std::string_view pattern) {
  Bytes out;
  // Starting at 8 forces a new byte for the first bit, and each later byte is added after eight
  // bits. So 9 bits give two bytes, the second padded with zeros.
  int used = 8;
  for (char c : pattern) {
    if (c != '0' && c != '1') continue;
    if (used == 8) {
      out.push_back(0);
      used = 0;
    }
    // Sets bit number `used` counted from the top of the byte: the third bit sets 0x20.
    if (c == '1') out.back() |= static_cast<uint8_t>(0x80 >> used);
    ++used;
  }
  return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A reader over the whole vector, starting at `start`.
StreamReader Over(const Bytes& bytes, int32_t start = 0) {
  return StreamReader(bytes.data(), static_cast<int32_t>(bytes.size()), start);
}

// One expected record. control only matters for curved edges; the test compares every other
// record's control with its start point.
struct Expected {
  Kind kind;
  SPoint to;
  SPoint control = {};
};

// Walks every record up to End (at most `bytes * 8 + 2` calls: each record takes a bit).
std::vector<ShapeRecord> WalkAll(ShapeRecordReader& walker, size_t byteCount) {
  std::vector<ShapeRecord> records;
  // Each record takes at least one bit, so 8 records per byte plus End cover any input. The bound
  // keeps a walker that never ends from looping forever.
  for (size_t guard = 0; guard < byteCount * 8 + 2; ++guard) {
    ShapeRecord r = walker.Next();
    records.push_back(r);
    if (r.kind == Kind::End) break;
  }
  return records;
}

TEST(ShapeRecords, FormatExamples) {
  struct Case {
    const char* what;
    const char* bits;  // from the index widths on
    std::vector<Expected> records;
  };
  // Reading the general line: index widths 0 and 0; 1 marks an edge and 1 a straight one; 0000
  // gives 2-bit deltas (the field plus 2). Then 1 marks a general line, dx 01 = 1 and dy 11 = -1.
  // The final 0 00000 is a non-edge record with no flags, which is End.
  const Case cases[] = {
      {"empty shape", "0000 0000  0 00000", {{Kind::End, {0, 0}}}},
      {"general line of (1, -1)",
       "0000 0000  1 1 0000 1 01 11  0 00000",
       {{Kind::StraightEdge, {1, -1}}, {Kind::End, {1, -1}}}},
      {"vertical edge changes only y",
       "0000 0000  1 1 0000 0 1 10  0 00000",
       {{Kind::StraightEdge, {0, -2}}, {Kind::End, {0, -2}}}},
      {"horizontal edge changes only x",
       "0000 0000  1 1 0001 0 0 011  0 00000",
       {{Kind::StraightEdge, {3, 0}}, {Kind::End, {3, 0}}}},
      {"curve: control then anchor, relative",
       "0000 0000  1 0 0000 01 11 11 11  0 00000",
       {{Kind::CurvedEdge, {0, -2}, {1, -1}}, {Kind::End, {0, -2}}}},
      {"move bits 0 go to the origin",
       "0000 0000  1 1 0000 1 01 11  0 00001 00000  0 00000",
       {{Kind::StraightEdge, {1, -1}}, {Kind::StyleChange, {0, 0}}, {Kind::End, {0, 0}}}},
      {"move is absolute",
       "0000 0000  1 1 0000 1 01 01  0 00001 00100 0101 1011  0 00000",
       {{Kind::StraightEdge, {1, 1}}, {Kind::StyleChange, {5, -5}}, {Kind::End, {5, -5}}}},
      {"edges accumulate",
       "0000 0000  1 1 0000 1 01 01  1 1 0000 1 01 01  0 00000",
       {{Kind::StraightEdge, {1, 1}}, {Kind::StraightEdge, {2, 2}}, {Kind::End, {2, 2}}}},
      {"17-bit deltas",
       "0000 0000  1 1 1111 1 10000000000000000 01111111111111111  0 00000",
       {{Kind::StraightEdge, {-65536, 65535}}, {Kind::End, {-65536, 65535}}}},
  };
  for (const Case& c : cases) {
    // In the curve, 0000 again gives 2-bit fields: the control delta (1, -1), then the anchor
    // delta (-1, -1) from the control, so the anchor is (0, -2). Flag 00001 is a move with a 5-bit
    // width and absolute coordinates: 00100 gives 4 bits, 0101 = 5 and 1011 = -5. With 1111 the
    // deltas take 17 bits.
    Bytes bytes = Bits(c.bits);
    ShapeRecordReader walker(Over(bytes), 0, 0);
    std::vector<ShapeRecord> records = WalkAll(walker, bytes.size());
    ASSERT_EQ(records.size(), c.records.size()) << c.what;
    SPoint from;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].kind, c.records[i].kind) << c.what << " #" << i;
      // Each record starts where the previous one ended; the first starts at the origin.
      EXPECT_EQ(records[i].from, from) << c.what << " #" << i;
      EXPECT_EQ(records[i].to, c.records[i].to) << c.what << " #" << i;
      // A record that is not a curve carries its start point as its control.
      SPoint control = records[i].kind == Kind::CurvedEdge ? c.records[i].control : from;
      EXPECT_EQ(records[i].control, control) << c.what << " #" << i;
      from = records[i].to;
    }
    // After the walk the reader has not run past the data, and the walker reports Done.
    EXPECT_EQ(walker.position, c.records.back().to) << c.what;
    EXPECT_FALSE(walker.Reader().Overrun()) << c.what;
    EXPECT_TRUE(walker.Done());
  }
}

TEST(ShapeRecords, StyleChangeFieldsAndIndexSelection) {
  struct Case {
    const char* what;
    int fillCount, lineCount;
    const char* bits;
    uint32_t flags, fill0, fill1, line;
    SPoint position;
  };
  // what, fill count, line count, bits from the index widths on, then the expected flags,
  // fill 0, fill 1, line and final position.
  const Case cases[] = {
      // Fill index bits 0: the fill fields take no bits and select no fill; the edge after the
      // record is read from the very next bit.
      {"fill index bits 0", 3, 0, "0000 0000  0 00110  1 1 0000 1 01 01", 6, 0, 0, 0, {1, 1}},
      {"all fields in order", 3, 2,
       "0011 0010  0 01111 00011 001 111  010 011  10  1 1 0000 1 01 01", 15, 2, 3, 2, {2, 0}},
      {"indices above the counts", 1, 0, "0010 0001  0 01110 01 11 1", 14, 1, 0, 0, {}},
      {"index 0 selects none", 5, 5, "0011 0011  0 01110 000 101 000", 14, 0, 5, 0, {}},
      {"flag 0x10 carries nothing", 1, 1, "0001 0001  0 10000  1 1 0000 1 01 01", 16, 0, 0, 0,
       {1, 1}},
      {"glyph: one fill, no lines", 1, 0, "0001 0001  0 01010 1 1", 10, 1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    // A trailing End record is appended so that WalkAll can finish after the style change.
    Bytes bytes = Bits(std::string(c.bits) + " 0 00000");
    ShapeRecordReader walker(Over(bytes), c.fillCount, c.lineCount);
    ShapeRecord change = walker.Next();
    ASSERT_EQ(change.kind, Kind::StyleChange) << c.what;
    EXPECT_EQ(change.flags, c.flags) << c.what;
    // The walker keeps the last flags and indices as its own state, which must match the returned
    // record.
    EXPECT_EQ(walker.flags, c.flags) << c.what;
    EXPECT_EQ(walker.fill0, c.fill0) << c.what;
    EXPECT_EQ(walker.fill1, c.fill1) << c.what;
    EXPECT_EQ(walker.line, c.line) << c.what;
    // Walks the edge that follows, if any, up to End.
    WalkAll(walker, bytes.size());
    EXPECT_EQ(walker.position, c.position) << c.what;
    EXPECT_TRUE(walker.Done()) << c.what;
    EXPECT_FALSE(walker.Reader().Overrun()) << c.what;
  }
}

TEST(ShapeRecords, RecordsStartOnAWholeByte) {
  // The walker aligns: bits left over from an earlier bit read are dropped.
  Bytes bytes = Concat({0xFF}, Bits("0000 0000  1 1 0000 1 01 11  0 00000"));
  StreamReader r = Over(bytes);
  // Consumes 3 bits of the 0xFF byte. The walker must start on the next whole byte, so the first
  // edge is (1, -1) rather than anything read from the five leftover 1 bits.
  r.ReadUBits(3);
  ShapeRecordReader walker(r, 0, 0);
  EXPECT_EQ(walker.Next().to, (SPoint{1, -1}));
}

TEST(ShapeRecords, AnyCutEndsWithoutAPartialRecord) {
  // A shape whose data ends early gives the records that are whole, then End; a record cut
  // short is never returned and leaves the state as it was.
  Bytes full = Bits(
      "0011 0010  0 01111 00011 001 111 010 011 10  1 1 0011 1 01010 11011  "
      "1 0 0010 0101 1100 0011 1110  1 1 0000 0 1 10  0 01000 01  0 00000");
  ShapeRecordReader reference(Over(full), 3, 2);
  std::vector<ShapeRecord> whole = WalkAll(reference, full.size());
  ASSERT_EQ(whole.size(), 6u);
  ASSERT_FALSE(reference.Reader().Overrun());
  for (size_t cut = 0; cut < full.size(); ++cut) {
    Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    // The reader ends at the cut, so no bit past it can be read, and the walker must still stop.
    ShapeRecordReader walker(StreamReader(part.data(), static_cast<int32_t>(cut), 0), 3, 2);
    // A budget of cut + 1 bytes; with zero bytes the guard still allows two calls.
    std::vector<ShapeRecord> got = WalkAll(walker, cut + 1);
    ASSERT_EQ(got.back().kind, Kind::End) << cut;
    ASSERT_LE(got.size(), whole.size()) << cut;
    // Every record but the last matches the reference; the final End takes the place of whatever
    // record the cut split.
    for (size_t i = 0; i + 1 < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, whole[i].kind) << cut << " #" << i;
      EXPECT_EQ(got[i].to, whole[i].to) << cut << " #" << i;
    }
    // A record cut short leaves the position where the last whole record put it.
    EXPECT_EQ(walker.position, got.back().to) << cut;
    EXPECT_EQ(walker.Next().kind, Kind::End);  // stays ended
  }
}

TEST(ShapeRecords, ArbitraryBytesEndTheWalk) {
  // Whatever the bytes, the walk ends within one record per bit of data plus the end.
  uint32_t seed = 12345;
  // 500 rounds of 1 to 40 bytes from a linear congruential generator, with fill counts up to 255
  // and line counts up to 6 from the same seed, so every run is repeatable.
  for (int round = 0; round < 500; ++round) {
    Bytes bytes(1 + round % 40);
    for (uint8_t& b : bytes) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<uint8_t>(seed >> 16);
    }
    ShapeRecordReader walker(Over(bytes), static_cast<int>(seed % 256), static_cast<int>(seed % 7));
    std::vector<ShapeRecord> records = WalkAll(walker, bytes.size());
    EXPECT_EQ(records.back().kind, Kind::End) << round;
    EXPECT_TRUE(walker.Done()) << round;
  }
}

TEST(ShapeRecords, OverrunReaderGivesEndAtOnce) {
  Bytes bytes = {0x00};
  StreamReader r = Over(bytes);
  // Reading two bytes from a one-byte buffer sets the overrun flag. The walker then reports Done
  // before any Next, and its first record is End at the origin.
  r.U16();  // runs off the single byte
  ShapeRecordReader walker(r, 0, 0);
  EXPECT_TRUE(walker.Done());
  ShapeRecord record = walker.Next();
  EXPECT_EQ(record.kind, Kind::End);
  EXPECT_EQ(walker.position, (SPoint{0, 0}));
}

// ---- Styles ----

TEST(FillStyles, GradientKindsKeepTheTypeByte) {
  struct Case {
    uint8_t type;
    bool radial;
  };
  // Type bytes 0x10, 0x11 and 0x13 read as gradients that are not radial, and 0x12 as radial; the
  // type byte is kept as read.
  for (Case c : {Case{0x10, false}, Case{0x11, false}, Case{0x12, true}, Case{0x13, false}}) {
    // MATRIX 0x00 (identity), 2 entries (0, red) (255, blue), then a solid style follows.
    Bytes bytes = {c.type, 0x00, 2, 0, 255, 0, 0, 255, 0, 0, 255, 0x00, 1, 2, 3};
    // Each gradient entry is a ratio byte followed by red, green and blue. Reading the solid style
    // after it correctly shows that the gradient consumed exactly its own bytes.
    StreamReader r = Over(bytes);
    FillStyle fill;
    ReadFillStyle(r, nullptr, &fill);
    EXPECT_EQ(fill.kind, FillStyleKind::Gradient);
    EXPECT_EQ(fill.type, c.type);
    EXPECT_EQ(fill.IsRadialGradient(), c.radial) << int{c.type};
    EXPECT_EQ(fill.matrix, Matrix2D{});
    ASSERT_EQ(fill.entryCount, 2);
    EXPECT_EQ(fill.entries[0], (GradientEntry{0, MakeRgba(255, 0, 0)}));
    EXPECT_EQ(fill.entries[1], (GradientEntry{255, MakeRgba(0, 0, 255)}));
    ReadFillStyle(r, nullptr, &fill);
    EXPECT_EQ(fill.kind, FillStyleKind::Solid);
    EXPECT_EQ(fill.color, (StyleColor{1, 2, 3}));
    EXPECT_FALSE(r.Overrun());
  }
}

TEST(FillStyles, GradientEntriesPastTheEighthAreDropped) {
  // For counts up to 255 only the first kMaxGradientEntries entries are kept. The reader must
  // still skip the rest, or the solid style that follows would be read from inside the entries.
  for (int count : {8, 9, 12, 255}) {
    Bytes bytes = {0x10, 0x00, static_cast<uint8_t>(count)};
    for (int i = 0; i < count; ++i) {
      bytes.push_back(static_cast<uint8_t>(i));
      bytes.insert(bytes.end(), {static_cast<uint8_t>(i), 0, 0});
    }
    bytes.insert(bytes.end(), {0x00, 7, 8, 9});  // a solid style after the gradient
    StreamReader r = Over(bytes);
    FillStyle fill;
    ReadFillStyle(r, nullptr, &fill);
    ASSERT_EQ(fill.entryCount, kMaxGradientEntries) << count;
    for (int i = 0; i < kMaxGradientEntries; ++i)
      EXPECT_EQ(fill.entries[i], (GradientEntry{static_cast<uint8_t>(i), MakeRgba(i, 0, 0)}));
    ReadFillStyle(r, nullptr, &fill);
    EXPECT_EQ(fill.color, (StyleColor{7, 8, 9})) << count;
    EXPECT_FALSE(r.Overrun());
  }
}

TEST(FillStyles, BitmapFillResolvesOnlyABitmapCharacter) {
  CharacterTable table;
  Character* bitmap = table.Create(4);
  bitmap->type = CharacterType::Bitmap;
  table.Create(5)->type = CharacterType::Shape;
  struct Case {
    uint16_t id;
    const CharacterTable* table;
    bool resolved;
  };
  const Case cases[] = {
      {4, &table, true}, {5, &table, false}, {6, &table, false}, {4, nullptr, false}};
  // Only id 4 names a bitmap character. A shape id, a missing id or a null table leave the style
  // solid red with no bitmap, yet bitmapId and the matrix are still read and the reader ends at
  // the style's end.
  for (const Case& c : cases) {
    // id, MATRIX translating by (2, -1): HasScale 0, HasRotate 0, nbits 00011, 010 111.
    Bytes bytes = Concat({0x40, static_cast<uint8_t>(c.id), 0}, Bits("0 0 00011 010 111"));
    StreamReader r = Over(bytes);
    FillStyle fill;
    ReadFillStyle(r, c.table, &fill);
    EXPECT_EQ(fill.type, 0x40);
    EXPECT_EQ(fill.bitmapId, c.id);
    EXPECT_EQ(fill.matrix, (Matrix2D{kFixedOne, 0, 0, kFixedOne, 2, -1}));
    if (c.resolved) {
      EXPECT_EQ(fill.kind, FillStyleKind::Bitmap);
      EXPECT_EQ(fill.bitmap, &bitmap->bitmap);
    } else {
      EXPECT_EQ(fill.kind, FillStyleKind::Solid) << c.id;
      EXPECT_EQ(fill.color, (StyleColor{255, 0, 0})) << c.id;
      EXPECT_EQ(fill.bitmap, nullptr);
    }
    EXPECT_EQ(r.position, static_cast<int32_t>(bytes.size()));
  }
}

TEST(ShapeStyles, ArraysAndIndexLookup) {
  // Each array starts with a count byte. A line style is a little-endian U16 width followed by a
  // colour, so 0x14 0x00 is a width of 20.
  Bytes bytes = {
      2,    0x00, 10,   20, 30,     // fill 1: solid
      0x12, 0x00, 0,                // fill 2: radial, no entries
      1,    0x14, 0x00, 1,  2,  3,  // line 1: width 20, colour
      0x00,                         // first shape record byte
  };
  StreamReader r = Over(bytes);
  auto styles = std::make_unique<ShapeStyles>();
  ReadShapeStyles(r, nullptr, styles.get());
  EXPECT_EQ(styles->fillCount, 2);
  EXPECT_EQ(styles->lineCount, 1);
  // The reader stops before the record byte, leaving it for ShapeRecordReader.
  EXPECT_EQ(r.position, static_cast<int32_t>(bytes.size()) - 1);
  // Indices are 1-based, like the record fields: 0 and anything above the count give null, up to
  // the largest uint32 value.
  EXPECT_EQ(styles->Fill(0), nullptr);
  EXPECT_EQ(styles->Fill(1), &styles->fills[1]);
  EXPECT_EQ(styles->fills[1].color, (StyleColor{10, 20, 30}));
  EXPECT_EQ(styles->Fill(2), &styles->fills[2]);
  EXPECT_TRUE(styles->fills[2].IsRadialGradient());
  EXPECT_EQ(styles->fills[2].entryCount, 0);
  EXPECT_EQ(styles->Fill(3), nullptr);
  EXPECT_EQ(styles->Fill(0xFFFFFFFF), nullptr);
  EXPECT_EQ(styles->Line(0), nullptr);
  EXPECT_EQ(styles->Line(1), &styles->lines[1]);
  EXPECT_EQ(styles->lines[1], (LineStyle{20, StyleColor{1, 2, 3}}));
  EXPECT_EQ(styles->Line(2), nullptr);
}

TEST(ShapeStyles, ArraysCutShortEndTheWalk) {
  // Three gradient styles announced, the data ends inside the first: the reader overruns, the
  // records that follow read as an immediate End.
  Bytes bytes = {3, 0x10, 0x00, 200, 1, 2};
  StreamReader r = Over(bytes);
  auto styles = std::make_unique<ShapeStyles>();
  // 200 entries are announced with only two bytes left. The reader overruns, and the entry count
  // is still capped at the maximum.
  ReadShapeStyles(r, nullptr, styles.get());
  EXPECT_TRUE(r.Overrun());
  EXPECT_EQ(styles->fills[1].entryCount, kMaxGradientEntries);
  // Because the reader has overrun, the walker gives End at once instead of reading records from
  // missing data.
  ShapeRecordReader walker(r, styles->fillCount, styles->lineCount);
  EXPECT_EQ(walker.Next().kind, Kind::End);
}

}  // namespace
}  // namespace glim
