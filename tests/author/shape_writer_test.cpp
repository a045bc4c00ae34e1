/*
 * Tests the shape-writing side (WriteFillStyles, WriteLineStyles, ShapeRecordWriter and ShapeBody)
 * by parsing its output with the movie side's ReadShapeStyles and ShapeRecordReader. The reader
 * decodes fill and line indexes using widths derived from the style counts. Each test therefore
 * builds its ShapeRecordReader with the same counts it gave the writer. The cases cover the edge
 * forms and widths chosen for each delta, style-change flags, a long pseudo-random path in
 * absolute coordinates, the exact bytes of an empty shape, and values too wide for their fields
 * setting the failure flag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "author/shape_writer.h"
#include "movie/character_table.h"
#include "movie/shape_definition.h"

namespace glim {
namespace {

using Kind = ShapeRecordKind;

StreamReader Over(const std::vector<uint8_t>& bytes) {
  return StreamReader(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
}

// Each entry gets a ratio of i × 20 and its own colour, so a dropped or reordered entry fails the
// comparison.
std::vector<GradientEntry> Ramp(int count) {
  std::vector<GradientEntry> entries;
  for (int i = 0; i < count; ++i)
    entries.push_back({static_cast<uint8_t>(i * 20), MakeRgba(i, 255 - i, 7 * i)});
  return entries;
}

// Id 9 is a bitmap and id 10 a shape, while 11 names nothing. Only fills naming 9 can resolve to a
// bitmap.
TEST(ShapeWriter, StyleArraysRoundTrip) {
  CharacterTable table;
  Character* bitmap = table.Create(9);
  bitmap->type = CharacterType::Bitmap;
  table.Create(10)->type = CharacterType::Shape;

  const Matrix2D scaled{0x20000, 0, 0, -0x8000, -300, 4000};
  const Matrix2D rotated{0, 0x10000, -0x10000, 0, 1, 2};
  ShapeFill custom = LinearGradientFill(rotated, Ramp(3));
  // Gradient data under type 0x11. The loop below classifies it by its type bits like any other
  // fill.
  custom.type = 0x11;
  const ShapeFill fills[] = {
      SolidFill(MakeRgba(1, 2, 3)),
      LinearGradientFill(scaled, Ramp(2)),
      RadialGradientFill(rotated, Ramp(8)),
      custom,
      RadialGradientFill({}, {}),
      LinearGradientFill(scaled, Ramp(11)),  // entries past the eighth are dropped
      BitmapFill(9, scaled),
      BitmapFill(10, rotated),  // names a Shape: red
      BitmapFill(11, {}),       // names nothing: red
      SolidFill(MakeRgba(255, 255, 255)),
  };
  const ShapeLine lines[] = {{0, MakeRgba(0, 0, 0)}, {20, MakeRgba(9, 8, 7)}, {0xFFFF, 0xFFFFFF}};

  BitWriter w;
  WriteFillStyles(w, fills);
  WriteLineStyles(w, lines);
  ASSERT_FALSE(w.Failed());
  StreamReader r = Over(w.Bytes());
  auto styles = std::make_unique<ShapeStyles>();
  ReadShapeStyles(r, &table, styles.get());
  // Both style arrays together are consumed exactly, with no bytes left over.
  EXPECT_EQ(r.position, static_cast<int32_t>(w.Size()));
  EXPECT_FALSE(r.Overrun());

  ASSERT_EQ(styles->fillCount, 10);
  for (int i = 0; i < 10; ++i) {
    const ShapeFill& in = fills[i];
    // The reader's style arrays are 1-based: written fill i is read back at index i + 1.
    const FillStyle& out = styles->fills[i + 1];
    EXPECT_EQ(out.type, in.type) << i;
    if (in.type & kFillTypeGradientBit) {
      EXPECT_EQ(out.kind, FillStyleKind::Gradient) << i;
      EXPECT_EQ(out.matrix, in.matrix) << i;
      // The reader keeps at most kMaxGradientEntries, so the 11-entry ramp is compared on its
      // first entries only.
      size_t kept = std::min<size_t>(in.entries.size(), kMaxGradientEntries);
      ASSERT_EQ(out.entryCount, kept) << i;
      for (size_t e = 0; e < kept; ++e) EXPECT_EQ(out.entries[e], in.entries[e]) << i;
      EXPECT_EQ(out.IsRadialGradient(), in.type == kFillTypeRadialGradient) << i;
    } else if (in.type & kFillTypeBitmapBit) {
      EXPECT_EQ(out.bitmapId, in.bitmapId) << i;
      EXPECT_EQ(out.matrix, in.matrix) << i;
      // Ids 10 (a shape) and 11 (nothing) fall back to a solid fill of kMissingBitmapColor with no
      // bitmap pointer.
      bool found = in.bitmapId == 9;
      EXPECT_EQ(out.kind, found ? FillStyleKind::Bitmap : FillStyleKind::Solid) << i;
      EXPECT_EQ(out.bitmap, found ? &bitmap->bitmap : nullptr) << i;
      if (!found) {
        EXPECT_EQ(out.color, kMissingBitmapColor) << i;
      }
    } else {
      EXPECT_EQ(out.kind, FillStyleKind::Solid) << i;
      // Rgba holds red in the low byte. For example, MakeRgba(1, 2, 3) must read back as
      // StyleColor{1, 2, 3}.
      EXPECT_EQ(out.color, (StyleColor{static_cast<int32_t>(in.color & 0xFF),
                                       static_cast<int32_t>(in.color >> 8 & 0xFF),
                                       static_cast<int32_t>(in.color >> 16 & 0xFF)}))
          << i;
    }
  }
  ASSERT_EQ(styles->lineCount, 3);
  EXPECT_EQ(styles->lines[1], (LineStyle{0, {0, 0, 0}}));
  EXPECT_EQ(styles->lines[2], (LineStyle{20, {9, 8, 7}}));
  // 0xFFFF is the widest line that fits; 0x10000 fails in ValuesThatDoNotFitFail.
  EXPECT_EQ(styles->lines[3], (LineStyle{0xFFFF, {255, 255, 255}}));
}

// The bits are: 8 for the index-width byte, 2 for the straight-edge tag 0b11, 4 for n - 2, then
// either a general flag plus two n-bit deltas, or a general flag, a vertical flag and one n-bit
// delta, and finally a 6-bit end record. For example, (5, 1) has n = 4, giving 8 + 2 + 4 + 9 + 6 =
// 29 bits, which is 4 bytes.
TEST(ShapeWriter, StraightEdgeFormAndWidth) {
  struct Case {
    int32_t dx, dy;
    uint32_t general, vertical;  // vertical only matters when not general
    int n;
  };
  // The smallest width is 2 even for (0, 0), which is written as horizontal. The largest is 17,
  // covering deltas -65536..65535.
  const Case cases[] = {
      {1, -1, 1, 0, 2},  {0, -2, 0, 1, 2},          {3, 0, 0, 0, 3},     {0, 0, 0, 0, 2},
      {5, 1, 1, 0, 4},   {100, 0, 0, 0, 8},         {0, -129, 0, 1, 9},  {-2, 1, 1, 0, 2},
      {-65536, 65535, 1, 0, 17}, {0, 65535, 0, 1, 17}, {-65536, 0, 0, 0, 17},
  };
  for (const Case& c : cases) {
    ShapeRecordWriter w(0, 0);
    w.StraightEdge(c.dx, c.dy);
    w.End();
    ASSERT_FALSE(w.Failed()) << c.dx << "," << c.dy;
    int bits = 8 + 2 + 4 + (c.general ? 1 + 2 * c.n : 2 + c.n) + 6;
    EXPECT_EQ(w.Bytes().size(), static_cast<size_t>((bits + 7) / 8)) << c.dx << "," << c.dy;

    StreamReader raw = Over(w.Bytes());
    // Skips the index-width byte, which is zero for a writer built with no styles.
    raw.ReadUBits(8);
    EXPECT_EQ(raw.ReadUBits(2), 0b11u);
    EXPECT_EQ(static_cast<int>(raw.ReadUBits(4)) + 2, c.n) << c.dx << "," << c.dy;
    EXPECT_EQ(raw.ReadUBits(1), c.general) << c.dx << "," << c.dy;
    if (!c.general) {
      EXPECT_EQ(raw.ReadUBits(1), c.vertical) << c.dx << "," << c.dy;
    }

    ShapeRecordReader reader(Over(w.Bytes()), 0, 0);
    ShapeRecord edge = reader.Next();
    EXPECT_EQ(edge.kind, Kind::StraightEdge);
    // Starting from the origin, the absolute end point equals the delta.
    EXPECT_EQ(edge.to, (SPoint{c.dx, c.dy}));
    EXPECT_EQ(reader.Next().kind, Kind::End);
    EXPECT_FALSE(reader.Reader().Overrun());
  }
}

// n is the width of the widest of all four deltas. For example, in (1, 2, 0, 0), 2 needs 3 signed
// bits, so n = 3.
TEST(ShapeWriter, CurveUsesTheWidthOfItsWidestDelta) {
  struct Case {
    int32_t cdx, cdy, adx, ady;
    int n;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 2},     {1, -1, -1, -1, 2},    {1, 2, 0, 0, 3},
      {-300, 7, 0, 1, 10}, {65535, -65536, 0, 0, 17},
  };
  for (const Case& c : cases) {
    ShapeRecordWriter w(0, 0);
    w.MoveTo(10, 20);
    w.CurvedEdge(c.cdx, c.cdy, c.adx, c.ady);
    w.End();
    ASSERT_FALSE(w.Failed()) << c.n;
    ShapeRecordReader reader(Over(w.Bytes()), 0, 0);
    reader.Next();  // the move
    // A copy of the reader's stream positioned just after the move, so the curve's raw bits can be
    // inspected without advancing reader.
    StreamReader raw = reader.Reader();
    EXPECT_EQ(raw.ReadUBits(2), 0b10u);
    EXPECT_EQ(static_cast<int>(raw.ReadUBits(4)) + 2, c.n);
    ShapeRecord curve = reader.Next();
    EXPECT_EQ(curve.kind, Kind::CurvedEdge);
    // The control point is relative to the pen, and the anchor is relative to the control point.
    EXPECT_EQ(curve.control, (SPoint{10 + c.cdx, 20 + c.cdy}));
    EXPECT_EQ(curve.to, (SPoint{10 + c.cdx + c.adx, 20 + c.cdy + c.ady}));
    EXPECT_EQ(reader.Next().kind, Kind::End);
  }
}

// Flags are 0x01 move, 0x02 fill0, 0x04 fill1 and 0x08 line. Index widths come from UBitsNeeded of
// the counts: 3 fills need 2 bits, and 255 need 8.
TEST(ShapeWriter, StyleChangesRoundTrip) {
  struct Case {
    int fillCount, lineCount;
    ShapeStyleChange change;
    uint32_t flags;
    int moveBits;  // -1: no move field
  };
  const Case cases[] = {
      {0, 0, {.moveTo = SPoint{0, 0}}, 0x01, 0},  // move bits 0
      {0, 0, {.moveTo = SPoint{-1, 0}}, 0x01, 1},
      {0, 0, {.moveTo = SPoint{1 << 29, -(1 << 30)}}, 0x01, 31},
      {3, 0, {.fill0 = 3}, 0x02, -1},
      {3, 2, {.fill1 = 1, .line = 2}, 0x0C, -1},
      {255, 255, {.moveTo = SPoint{-20, 7}, .fill0 = 255, .fill1 = 128, .line = 1}, 0x0F, 6},
      {0, 0, {.fill0 = 0, .fill1 = 0}, 0x06, -1},  // fill index bits 0
      {1, 0, {.fill0 = 1, .line = 0}, 0x0A, -1},   // a glyph's styles
  };
  for (const Case& c : cases) {
    ShapeRecordWriter w(c.fillCount, c.lineCount);
    w.ChangeStyle(c.change);
    w.End();
    ASSERT_FALSE(w.Failed()) << c.flags;
    ShapeRecordReader reader(Over(w.Bytes()), c.fillCount, c.lineCount);
    EXPECT_EQ(reader.fillBits, UBitsNeeded(static_cast<uint32_t>(c.fillCount)));
    EXPECT_EQ(reader.lineBits, UBitsNeeded(static_cast<uint32_t>(c.lineCount)));
    if (c.moveBits >= 0) {
      StreamReader raw = Over(w.Bytes());
      // Skips the index-width byte and the 6 bits holding the record-type bit and the 5 flags,
      // reaching the move width.
      raw.ReadUBits(8 + 6);
      EXPECT_EQ(static_cast<int>(raw.ReadUBits(5)), c.moveBits);
    }
    ShapeRecord record = reader.Next();
    ASSERT_EQ(record.kind, Kind::StyleChange) << c.flags;
    EXPECT_EQ(record.flags, c.flags);
    // Fields not set in the change keep the reader's starting values of zero and the origin.
    EXPECT_EQ(record.to, c.change.moveTo.value_or(SPoint{}));
    EXPECT_EQ(reader.fill0, c.change.fill0.value_or(0));
    EXPECT_EQ(reader.fill1, c.change.fill1.value_or(0));
    EXPECT_EQ(reader.line, c.change.line.value_or(0));
    EXPECT_EQ(reader.Next().kind, Kind::End);
    EXPECT_FALSE(reader.Reader().Overrun());
  }
  ShapeRecordWriter empty(4, 4);
  empty.ChangeStyle({});  // nothing to say: nothing written (flags 0 would end the shape)
  // The single byte is the index-width header. End was not called, so no end record follows.
  EXPECT_EQ(empty.Bytes().size(), 1u);
}

TEST(ShapeWriter, LongMixedPathRoundTrips) {
  // A deterministic mix of every record kind in absolute coordinates; the reader must give back
  // every point the writer passed.
  ShapeRecordWriter w(7, 3);
  std::vector<ShapeRecord> expected;
  uint32_t seed = 99;
  // A fixed linear congruential generator, so every run builds the same path. It returns a value
  // in [-range, range].
  auto next = [&seed](int32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(2 * range + 1)) - range;
  };
  for (int i = 0; i < 2000; ++i) {
    SPoint from = w.Position();
    // Every fifth step uses deltas up to 60000, which forces wide edge fields that still fit 17
    // bits.
    int range = (i % 5 == 0) ? 60000 : 300;
    switch ((seed >> 4) % 4) {
      case 0: {
        // When i is a multiple of 3 the edge has dy 0, which exercises the horizontal form.
        SPoint to{from.x + next(range), from.y + (i % 3 ? next(range) : 0)};
        w.LineTo(to.x, to.y);
        expected.push_back({Kind::StraightEdge, 0, from, from, to});
        break;
      }
      case 1: {
        SPoint control{from.x + next(range / 2), from.y + next(range / 2)};
        SPoint to{control.x + next(range / 2), control.y + next(range / 2)};
        w.CurveTo(control.x, control.y, to.x, to.y);
        expected.push_back({Kind::CurvedEdge, 0, from, control, to});
        break;
      }
      case 2: {
        // Moves are absolute and go up to ±2^20, wider than any edge delta allows.
        SPoint to{next(1 << 20), next(1 << 20)};
        w.MoveTo(to.x, to.y);
        expected.push_back({Kind::StyleChange, kShapeMoveTo, from, from, to});
        break;
      }
      default: {
        // The fill index is 1..7 and the line index is 0..3, all within the 7 fills and 3 lines
        // the writer was given.
        uint32_t fill = static_cast<uint32_t>(next(3) + 4);
        w.ChangeStyle({.fill1 = fill, .line = fill % 4});
        // A style change does not move the pen, so from, control and to all stay at the current
        // position.
        expected.push_back({Kind::StyleChange, kShapeFill1 | kShapeLine, from, from, from});
        break;
      }
    }
    next(1);
  }
  w.End();
  ASSERT_FALSE(w.Failed());
  ShapeRecordReader reader(Over(w.Bytes()), 7, 3);
  for (size_t i = 0; i < expected.size(); ++i) {
    ShapeRecord got = reader.Next();
    ASSERT_EQ(got.kind, expected[i].kind) << i;
    EXPECT_EQ(got.flags, expected[i].flags) << i;
    EXPECT_EQ(got.from, expected[i].from) << i;
    EXPECT_EQ(got.control, expected[i].control) << i;
    EXPECT_EQ(got.to, expected[i].to) << i;
  }
  EXPECT_EQ(reader.Next().kind, Kind::End);
  // The reader ends exactly at the last written byte.
  EXPECT_EQ(reader.Reader().position, static_cast<int32_t>(w.Bytes().size()));
  EXPECT_FALSE(reader.Reader().Overrun());
}

TEST(ShapeWriter, ValuesThatDoNotFitFail) {
  struct Case {
    const char* what;
    void (*write)(ShapeRecordWriter&);
  };
  const Case cases[] = {
      {"edge delta 65536", [](ShapeRecordWriter& w) { w.StraightEdge(65536, 0); }},
      {"edge delta -65537", [](ShapeRecordWriter& w) { w.StraightEdge(0, -65537); }},
      {"line to far away", [](ShapeRecordWriter& w) { w.LineTo(70000, 0); }},
      {"curve delta", [](ShapeRecordWriter& w) { w.CurvedEdge(0, 0, 0, 1 << 17); }},
      {"move beyond 31 bits", [](ShapeRecordWriter& w) { w.MoveTo(1 << 30, 0); }},
      {"fill index over its width", [](ShapeRecordWriter& w) { w.ChangeStyle({.fill0 = 4}); }},
      {"line index over its width", [](ShapeRecordWriter& w) { w.ChangeStyle({.line = 2}); }},
  };
  for (const Case& c : cases) {
    ShapeRecordWriter w(3, 1);
    c.write(w);
    EXPECT_TRUE(w.Failed()) << c.what;
  }
  // An index width of 16 fails, while 15 is accepted.
  EXPECT_TRUE(ShapeRecordWriter::WithIndexBits(16, 0).Failed());
  EXPECT_FALSE(ShapeRecordWriter::WithIndexBits(15, 15).Failed());

  BitWriter tooMany;
  WriteFillStyles(tooMany, std::vector<ShapeFill>(256));
  EXPECT_TRUE(tooMany.Failed());
  BitWriter longRamp;
  WriteFillStyle(longRamp, LinearGradientFill({}, Ramp(256)));
  EXPECT_TRUE(longRamp.Failed());
  BitWriter wideLine;
  WriteLineStyle(wideLine, {0x10000, 0});
  EXPECT_TRUE(wideLine.Failed());
}

TEST(ShapeWriter, EmptyShapeBodyBytes) {
  ShapeRecordWriter records(0, 0);
  records.End();
  // ShapeBody combines the id, the bounds and both style arrays with the record writer's bytes,
  // which start with its index-width byte.
  BitWriter body = ShapeBody(1, {0, 0, 0, 0}, {}, {}, records);
  ASSERT_FALSE(body.Failed());
  // id, RECT with nbits 0, no fills, no lines, index widths 0 0, the end record 0 00000.
  EXPECT_EQ(body.Bytes(), (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace glim
