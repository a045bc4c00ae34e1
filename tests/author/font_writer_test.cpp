#include "author/font_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movie/font_definition.h"

namespace glim {
namespace {

using Kind = GlyphSegment::Kind;

GlyphSegment Move(int32_t x, int32_t y) { return {Kind::MoveTo, {x, y}, {}}; }
GlyphSegment Line(int32_t x, int32_t y) { return {Kind::LineTo, {x, y}, {}}; }
GlyphSegment Curve(int32_t cx, int32_t cy, int32_t x, int32_t y) {
  return {Kind::CurveTo, {x, y}, {cx, cy}};
}

TEST(GlyphOutline, ExactShapeRecords) {
  struct Case {
    const char* name;
    std::vector<GlyphSegment> path;
    std::vector<uint8_t> bytes;
  };
  // Every outline starts with fill bits 1, line bits 0 (0x10) and ends with 0 00000.
  const Case cases[] = {
      {"empty", {}, {0x10, 0x00}},
      // 0 00011 00000 1 | end: move to (0, 0) in 0 bits, fill style 0 = 1.
      {"move to origin", {Move(0, 0)}, {0x10, 0x0C, 0x10, 0x00}},
      // 1 1 0000 1 01 11 | end: a general line of (1, -1) in 2-bit deltas.
      {"general line", {Line(1, -1)}, {0x10, 0xC2, 0xE0, 0x00}},
      // 1 1 0010 0 1 0101 | end: vertical, dy 5 in 4 bits.
      {"vertical line", {Line(0, 5)}, {0x10, 0xC9, 0x50, 0x00}},
      // 1 1 0000 0 0 11 | end: horizontal, dx -1 in 2 bits.
      {"horizontal line", {Line(-1, 0)}, {0x10, 0xC0, 0xC0}},
      // 1 0 0000 01 01 01 11 | end: control (1, 1), anchor (2, 0).
      {"curve", {Curve(1, 1, 2, 0)}, {0x10, 0x81, 0x5C, 0x00}},
      // 0 00011 00011 010 011 1 | 1 1 0000 1 10 01 | 0 00001 00000 | end: the second move
      // selects no fill; the line runs from (2, 3) to (0, 4).
      {"two contours",
       {Move(2, 3), Line(0, 4), Move(0, 0)},
       {0x10, 0x0C, 0x69, 0xF0, 0xC8, 0x20, 0x00}},
  };
  for (const Case& c : cases) {
    BitWriter out;
    EncodeGlyphOutline(out, c.path);
    EXPECT_FALSE(out.Failed()) << c.name;
    EXPECT_EQ(out.Bytes(), c.bytes) << c.name;
  }
}

TEST(GlyphOutline, CoordinatesBeyondTheFieldsFail) {
  const std::vector<std::vector<GlyphSegment>> paths = {
      {Line(65536, 0)},                 // 18-bit delta
      {Curve(0, -70000, 0, 0)},         // control delta
      {Move(0x40000000, 0)},            // 32-bit move
  };
  for (const std::vector<GlyphSegment>& path : paths) {
    BitWriter out;
    EncodeGlyphOutline(out, path);
    EXPECT_TRUE(out.Failed());
  }
  BitWriter widest;
  EncodeGlyphOutline(widest, std::vector<GlyphSegment>{Line(65535, -65536)});
  EXPECT_FALSE(widest.Failed());
}

TEST(DefineFontBody, OutlinesReadBackAtTheirOffsets) {
  const std::vector<uint8_t> square =
      EncodeGlyphOutline(std::vector<GlyphSegment>{Move(0, 0), Line(512, 0), Line(512, 512),
                                                   Line(0, 512), Line(0, 0)});
  const std::vector<uint8_t> bowl =
      EncodeGlyphOutline(std::vector<GlyphSegment>{Move(-20, 300), Curve(100, -400, 700, 300)});
  const std::vector<uint8_t> empty = EncodeGlyphOutline(std::vector<GlyphSegment>{});
  const std::vector<std::vector<std::vector<uint8_t>>> fonts = {
      {}, {square}, {square, bowl, empty}, {empty, empty}, std::vector(300, bowl)};
  for (const std::vector<std::vector<uint8_t>>& outlines : fonts) {
    BitWriter out;
    WriteDefineFontBody(out, 0x1234, outlines);
    ASSERT_FALSE(out.Failed());
    const std::vector<uint8_t>& body = out.Bytes();
    EXPECT_EQ(body[0], 0x34);
    EXPECT_EQ(body[1], 0x12);
    FontGlyphTable table = ReadFontGlyphTable(body.data(), 2, static_cast<int32_t>(body.size()));
    ASSERT_EQ(table.glyphCount, static_cast<int32_t>(outlines.size()));
    for (size_t i = 0; i < outlines.size(); ++i) {
      int32_t at = GlyphOutlineOffset(table, static_cast<uint32_t>(i));
      ASSERT_NE(at, kNoGlyph) << i;
      std::vector<uint8_t> stored(body.begin() + at,
                                  body.begin() + at + static_cast<long>(outlines[i].size()));
      EXPECT_EQ(stored, outlines[i]) << i;
    }
    EXPECT_EQ(GlyphOutlineOffset(table, static_cast<uint32_t>(outlines.size())), kNoGlyph);
  }
}

TEST(DefineFontBody, OffsetsBeyond16BitsFail) {
  std::vector<std::vector<uint8_t>> outlines = {std::vector<uint8_t>(70000, 0), {0x10, 0x00}};
  BitWriter out;
  WriteDefineFontBody(out, 1, outlines);
  EXPECT_TRUE(out.Failed());
  // The last outline may reach past 65535: no offset points behind it.
  outlines = {{0x10, 0x00}, std::vector<uint8_t>(70000, 0)};
  BitWriter last;
  WriteDefineFontBody(last, 1, outlines);
  EXPECT_FALSE(last.Failed());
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
    EXPECT_EQ(body[0] | body[1] << 8, 7);
    FontInfo info;
    ASSERT_TRUE(ReadFontInfo(body.data(), 2, static_cast<int32_t>(body.size()), &info));
    EXPECT_EQ(std::string(info.name), c.name.substr(0, 31));
    EXPECT_EQ(info.NameFits(), c.name.size() <= 31);
    EXPECT_EQ(info.flags, c.flags);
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
    WriteDefineFontInfoBody(out, 1, source);
    EXPECT_TRUE(out.Failed()) << source.name.size();
  }
}

}  // namespace
}  // namespace glim
