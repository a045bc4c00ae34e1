/*
 * Checks the font writers by reading their bodies back with the font readers. WriteDefineFontBody
 * writes a 16-bit id followed by a glyph table. ReadFontGlyphTable reads that table from offset 2,
 * and GlyphOutlineReader gives each outline. Walk turns each outline into records, and SameRecords
 * compares them with a walk of the glyph's own writer. WriteDefineFontInfoBody is checked the same
 * way through ReadFontInfo and GlyphCode, and both writers must set Failed when a value overflows
 * its field.
 */
#include "author/font_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movie/font_definition.h"
#include "movie/shape_definition.h"

namespace glim {
namespace {

// The records a walk of the outline at `reader` yields, End included.
std::vector<ShapeRecord> Walk(const StreamReader& reader) {
  // Fill count 1 and line count 0 match the ShapeRecordWriter(1, 0) that every glyph here is built
  // with.
  ShapeRecordReader walker(reader, 1, 0);
  std::vector<ShapeRecord> records;
  do {
    records.push_back(walker.Next());
  } while (records.back().kind != ShapeRecordKind::End);
  return records;
}

std::vector<ShapeRecord> Walk(const ShapeRecordWriter& glyph) {
  // Walks the writer's own bytes from offset 0; this is the reference for what the font body must
  // give back.
  return Walk(StreamReader(glyph.Bytes().data(), static_cast<int32_t>(glyph.Bytes().size()), 0));
}

bool SameRecords(const std::vector<ShapeRecord>& a, const std::vector<ShapeRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only kind, flags and the three points are compared.
    if (a[i].kind != b[i].kind || a[i].flags != b[i].flags || !(a[i].from == b[i].from) ||
        !(a[i].control == b[i].control) || !(a[i].to == b[i].to))
      return false;
  }
  return true;
}

ShapeRecordWriter Square(int32_t size) {
  ShapeRecordWriter glyph(1, 0);
  glyph.ChangeStyle({.moveTo = SPoint{0, 0}, .fill0 = 1});
  glyph.LineTo(size, 0);
  glyph.LineTo(size, -size);
  glyph.LineTo(0, -size);
  glyph.LineTo(0, 0);
  glyph.End();
  return glyph;
}

ShapeRecordWriter Bowl() {
  ShapeRecordWriter glyph(1, 0);
  glyph.ChangeStyle({.moveTo = SPoint{-20, -300}, .fill0 = 1});
  glyph.CurveTo(100, 400, 700, -300);
  glyph.LineTo(-20, -300);
  // No fill is named here, so fill0 stays 1 for the second contour.
  glyph.ChangeStyle({.moveTo = SPoint{100, -250}});  // an inner contour
  glyph.CurveTo(340, 200, 580, -250);
  glyph.LineTo(100, -250);
  glyph.End();
  return glyph;
}

// Holds only the End record: an outline with no edges.
ShapeRecordWriter Blank() {
  ShapeRecordWriter glyph(1, 0);
  glyph.End();
  return glyph;
}

TEST(DefineFontBody, OutlinesWalkBackAsWritten) {
  // The cases run from no glyphs, through empty outlines, up to 300 glyphs.
  const std::vector<std::vector<ShapeRecordWriter>> fonts = {
      {}, {Square(512)}, {Square(512), Bowl(), Blank()}, {Blank(), Blank()},
      std::vector<ShapeRecordWriter>(300, Bowl())};
  for (const std::vector<ShapeRecordWriter>& glyphs : fonts) {
    BitWriter out;
    WriteDefineFontBody(out, 0x1234, glyphs);
    ASSERT_FALSE(out.Failed());
    const std::vector<uint8_t>& body = out.Bytes();
    // The id 0x1234 is stored little-endian: 0x34 first, then 0x12.
    EXPECT_EQ(body[0], 0x34);
    EXPECT_EQ(body[1], 0x12);
    FontGlyphTable table = ReadFontGlyphTable(body.data(), 2, static_cast<int32_t>(body.size()));
    ASSERT_EQ(table.glyphCount, static_cast<int32_t>(glyphs.size()));
    for (size_t i = 0; i < glyphs.size(); ++i) {
      StreamReader reader;
      ASSERT_TRUE(GlyphOutlineReader(table, static_cast<uint32_t>(i), &reader)) << i;
      EXPECT_TRUE(SameRecords(Walk(reader), Walk(glyphs[i]))) << i;
    }
    StreamReader unused;
    // One past the last glyph must be refused, including index 0 of the empty font.
    EXPECT_FALSE(GlyphOutlineReader(table, static_cast<uint32_t>(glyphs.size()), &unused));
  }
}

TEST(DefineFontBody, GlyphWalkSeesTheTextColourFill) {
  std::vector<ShapeRecordWriter> glyphs = {Square(100)};
  BitWriter out;
  WriteDefineFontBody(out, 1, glyphs);
  FontGlyphTable table =
      ReadFontGlyphTable(out.Bytes().data(), 2, static_cast<int32_t>(out.Size()));
  StreamReader reader;
  ASSERT_TRUE(GlyphOutlineReader(table, 0, &reader));
  ShapeRecordReader walker(reader, 1, 0);
  ShapeRecord first = walker.Next();
  EXPECT_EQ(first.kind, ShapeRecordKind::StyleChange);
  EXPECT_EQ(walker.fill0, 1u);
  const SPoint corners[] = {{100, 0}, {100, -100}, {0, -100}, {0, 0}};
  for (const SPoint& corner : corners) {
    ShapeRecord edge = walker.Next();
    EXPECT_EQ(edge.kind, ShapeRecordKind::StraightEdge);
    EXPECT_EQ(edge.to, corner);
  }
  EXPECT_EQ(walker.Next().kind, ShapeRecordKind::End);
}

TEST(DefineFontBody, OffsetsBeyond16BitsFail) {
  // 40000 edges of 11 bits take 55000 bytes: after two such glyphs the third glyph's offset
  // passes 16 bits.
  ShapeRecordWriter big(1, 0);
  for (int i = 0; i < 40000; ++i) big.StraightEdge(1, -1);
  big.End();
  // Glyph 1 starts about 55000 bytes in and fits. Glyph 2 starts about 110000 bytes in, which is
  // beyond 65535.
  std::vector<ShapeRecordWriter> glyphs = {big, big, Blank()};
  BitWriter out;
  WriteDefineFontBody(out, 1, glyphs);
  EXPECT_TRUE(out.Failed());
  // The last outline may reach past 65535: no offset points behind it.
  glyphs = {Blank(), big, big};
  BitWriter last;
  // Here the offsets are tiny and about 55000. The second big glyph ends near 110000, but no
  // offset records that point.
  WriteDefineFontBody(last, 1, glyphs);
  EXPECT_FALSE(last.Failed());
  // A glyph whose own writer failed fails the font.
  ShapeRecordWriter broken(1, 0);
  // The glyph's own writer fails on this edge before the font body is written.
  broken.StraightEdge(70000, 0);
  broken.End();
  glyphs = {broken};
  BitWriter failed;
  WriteDefineFontBody(failed, 1, glyphs);
  EXPECT_TRUE(failed.Failed());
}

TEST(DefineFontInfoBody, RoundTrip) {
  struct Case {
    std::string name;
    uint32_t flags;
    std::vector<uint32_t> codes;
  };
  const Case cases[] = {
      {"Arial", 0x13, {0x82A0, 0x0041, 0xFFFF}},
      {"", 0x10, {}},
      {"Times New Roman", 0x06, {'a', 'b', 0xFF, 0}},
      {std::string(31, 'x'), 0x10, {'x'}},
      {std::string(40, 'y'), 0x10, {'y'}},  // longer than the face-name field
      {std::string(255, 'z'), 0x24, {1, 2}},
  };
  for (const Case& c : cases) {
    BitWriter out;
    WriteDefineFontInfoBody(out, 7, FontInfoSource{c.name, c.flags, c.codes});
    ASSERT_FALSE(out.Failed()) << c.name;
    const std::vector<uint8_t>& body = out.Bytes();
    // The id 7 sits little-endian in the first two bytes.
    EXPECT_EQ(body[0] | body[1] << 8, 7);
    FontInfo info;
    ASSERT_TRUE(ReadFontInfo(body.data(), 2, static_cast<int32_t>(body.size()), &info));
    // The name reads back cut to its first 31 characters, and NameFits is true only when nothing
    // was cut. The 40 y's come back as 31 with NameFits false, while 255 z's can still be written.
    EXPECT_EQ(std::string(info.name), c.name.substr(0, 31));
    EXPECT_EQ(info.NameFits(), c.name.size() <= 31);
    EXPECT_EQ(info.flags, c.flags);
    // With the 0x01 flag bit set, codes up to 0xFFFF fit; without it, 0xFF is the largest, as the
    // failing cases below show.
    ASSERT_EQ(info.CodeCount(), static_cast<int32_t>(c.codes.size()));
    for (size_t i = 0; i < c.codes.size(); ++i) {
      uint32_t code = 0;
      ASSERT_TRUE(GlyphCode(info, static_cast<uint32_t>(i), &code));
      EXPECT_EQ(code, c.codes[i]) << c.name << " glyph " << i;
    }
  }
}

TEST(DefineFontInfoBody, ValuesBeyondTheirFieldsFail) {
  const FontInfoSource sources[] = {
      {"Arial", 0x10, {0x100}},           // narrow code
      {"Arial", 0x11, {0x10000}},         // wide code
      {std::string(256, 'n'), 0x10, {}},  // name length
      {"Arial", 0x110, {}},               // flags byte
  };
  for (const FontInfoSource& source : sources) {
    BitWriter out;
    // A 255-character name succeeds in the round trip, so 256 is the first length that fails.
    WriteDefineFontInfoBody(out, 1, source);
    EXPECT_TRUE(out.Failed()) << source.name.size();
  }
}

}  // namespace
}  // namespace glim
