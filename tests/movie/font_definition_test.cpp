/*
 * Tests the font readers. ReadFontGlyphTable turns the offset table at the start of a glyph block
 * into a count and per-glyph outline offsets, and GlyphOutlineReader opens a bit reader on one
 * outline that is bounded by the font's end. ReadFontInfo parses a length-prefixed name, a flag
 * byte and the glyph code list that GlyphCode and GlyphCodeBytes read. Each case runs inside
 * GuardedBytes with every guard value, so a result that changed with the guard would show a read
 * outside start..end.
 */
#include "movie/font_definition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/guarded_bytes.h"

namespace glim {
namespace {

using test::GuardedBytes;
using test::kGuardValues;

// Body offsets of glyphs 0..count+1 relative to the table start (kNoGlyph kept as is).
std::vector<int32_t> OutlineOffsets(const FontGlyphTable& table, const GuardedBytes& data) {
  std::vector<int32_t> offsets;
  // Probes two indices past the count, which must give kNoGlyph, and then the largest unsigned
  // index.
  for (uint32_t i = 0; i < static_cast<uint32_t>(table.glyphCount) + 2; ++i) {
    int32_t at = GlyphOutlineOffset(table, i);
    offsets.push_back(at == kNoGlyph ? kNoGlyph : at - data.start);
  }
  offsets.push_back(GlyphOutlineOffset(table, 0xFFFFFFFFu));
  return offsets;
}

TEST(FontGlyphTable, CountAndOffsetsStayInsideTheData) {
  constexpr int32_t X = kNoGlyph;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t glyphCount;
    std::vector<int32_t> offsets;  // glyphs 0 .. count+1, then index 0xFFFFFFFF
  };
  // The first 16-bit offset sets the count as offset / 2: 6 gives 3 glyphs and the odd 5 gives 2.
  // The count is capped to the entries the data holds, so 0xFFFE over 6 bytes still gives 3. An
  // entry at or past the data end, or above 0x7FFF, reads as kNoGlyph: with 6 bytes, 5 is kept and
  // 6 is not.
  const Case cases[] = {
      {"three glyphs", {6, 0, 8, 0, 11, 0, 0x10, 0, 0x10, 0x0C, 0x10, 0x10, 0}, 3,
       {6, 8, 11, X, X, X}},
      {"no data", {}, 0, {X, X, X}},
      {"one byte", {2}, 0, {X, X, X}},
      {"first offset 0", {0, 0, 5, 0}, 0, {X, X, X}},
      {"odd first offset", {5, 0, 5, 0, 5, 0, 0}, 2, {5, 5, X, X, X}},
      // A forged first offset cannot stretch the table past the data.
      {"forged first offset", {0xFE, 0xFF, 2, 0, 3, 0}, 3, {X, 2, 3, X, X, X}},
      {"entries at and past the end", {4, 0, 6, 0, 0x10, 0}, 2, {4, X, X, X, X}},
      {"entry at the last byte", {4, 0, 5, 0, 0x10, 0}, 2, {4, 5, X, X, X}},
      {"entry beyond 0x7FFF", {4, 0, 0xFF, 0xFF, 0x10, 0}, 2, {4, X, X, X, X}},
  };
  for (const Case& c : cases) {
    for (uint8_t guard : kGuardValues) {
      GuardedBytes data(c.bytes, guard);
      FontGlyphTable table = ReadFontGlyphTable(data.Body(), data.start, data.end);
      EXPECT_EQ(table.glyphCount, c.glyphCount) << c.name;
      EXPECT_EQ(OutlineOffsets(table, data), c.offsets) << c.name << " guard " << int{guard};
    }
  }
}

TEST(FontGlyphTable, OutlineReaderEndsWithTheFont) {
  // Glyph 1's outline is cut by the end of the font: its reader reads zeros (the end record)
  // and reports the overrun instead of reading on into the guard bytes.
  std::vector<uint8_t> bytes = {4, 0, 5, 0, 0x10, 0x3F};
  for (uint8_t guard : kGuardValues) {
    GuardedBytes data(bytes, guard);
    FontGlyphTable table = ReadFontGlyphTable(data.Body(), data.start, data.end);
    StreamReader reader;
    ASSERT_TRUE(GlyphOutlineReader(table, 1, &reader));
    // The one-byte outline of glyph 1 starts at offset 5, which is the last byte of the font.
    EXPECT_EQ(reader.position, data.start + 5);
    EXPECT_EQ(reader.ReadUBits(8), 0x3Fu);
    EXPECT_FALSE(reader.Overrun());
    EXPECT_EQ(reader.ReadUBits(6), 0u);
    EXPECT_TRUE(reader.Overrun());
    // Index 2 equals the count, so no reader is made.
    EXPECT_FALSE(GlyphOutlineReader(table, 2, &reader));
  }
}

// Lays out an info body: one length byte, the name bytes, the flag byte, and then the raw code
// bytes.
std::vector<uint8_t> InfoBytes(const std::string& name, uint8_t flags,
                               const std::vector<uint8_t>& codes) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(name.size())};
  for (char c : name) bytes.push_back(static_cast<uint8_t>(c));
  bytes.push_back(flags);
  bytes.insert(bytes.end(), codes.begin(), codes.end());
  return bytes;
}

TEST(FontInfo, WideBoldSystemFontFlags) {
  // Flags 0x13: two-byte codes, bold, may use a system font.
  GuardedBytes data(InfoBytes("Arial", 0x13, {0x82, 0xA0, 0x00, 0x41}), 0xEE);
  FontInfo info;
  ASSERT_TRUE(ReadFontInfo(data.Body(), data.start, data.end, &info));
  EXPECT_STREQ(info.name, "Arial");
  EXPECT_TRUE(info.Wide());
  EXPECT_TRUE(info.Bold());
  EXPECT_FALSE(info.Italic());
  EXPECT_TRUE(info.SystemFontAllowed());
  EXPECT_TRUE(info.UsableAsSystemFont());
  // With the wide flag, four code bytes make two codes.
  EXPECT_EQ(info.CodeCount(), 2);
  uint8_t bytes[2] = {};
  ASSERT_EQ(GlyphCodeBytes(info, 0, bytes), 2);
  EXPECT_EQ(bytes[0], 0x82);  // stored order kept
  EXPECT_EQ(bytes[1], 0xA0);
  uint32_t code = 0;
  ASSERT_TRUE(GlyphCode(info, 1, &code));
  // The bytes 0x00 and 0x41 combine with the first byte high into 0x0041.
  EXPECT_EQ(code, 0x0041u);
  EXPECT_EQ(GlyphCodeBytes(info, 2, bytes), 0);
  EXPECT_FALSE(GlyphCode(info, 0xFFFFFFFFu, &code));
}

TEST(FontInfo, FlagMeanings) {
  struct Case {
    uint8_t flags;
    bool wide, bold, italic, system;
  };
  // Bits 0x01, 0x02 and 0x04 are wide, bold and italic. 0x10 permits a system font, but 0x30 and
  // 0xF0 show that it does not when higher bits are also set.
  const Case cases[] = {
      {0x10, false, false, false, true}, {0x00, false, false, false, false},
      {0x20, false, false, false, false}, {0x30, false, false, false, false},
      {0xF0, false, false, false, false}, {0x14, false, false, true, true},
      {0x07, true, true, true, false},
  };
  for (const Case& c : cases) {
    GuardedBytes data(InfoBytes("F", c.flags, {}), 0);
    FontInfo info;
    ASSERT_TRUE(ReadFontInfo(data.Body(), data.start, data.end, &info));
    EXPECT_EQ(info.Wide(), c.wide) << int{c.flags};
    EXPECT_EQ(info.Bold(), c.bold) << int{c.flags};
    EXPECT_EQ(info.Italic(), c.italic) << int{c.flags};
    EXPECT_EQ(info.UsableAsSystemFont(), c.system) << int{c.flags};
    EXPECT_EQ(info.CodeCount(), 0);
  }
}

TEST(FontInfo, NamesLongerThanTheFaceFieldAreCutAndNotUsedAsSystemFonts) {
  struct Case {
    size_t length;
    bool fits;
  };
  // The name is kept to 31 characters, and only names of 31 or fewer fit; the trailing 'z' shows
  // where a longer name was cut.
  for (Case c : {Case{0, true}, Case{31, true}, Case{32, false}, Case{255, false}}) {
    std::string name(c.length, 'n');
    if (c.length > 0) name.back() = 'z';
    GuardedBytes data(InfoBytes(name, 0x10, {'a', 'b'}), 0xFF);
    FontInfo info;
    ASSERT_TRUE(ReadFontInfo(data.Body(), data.start, data.end, &info)) << c.length;
    EXPECT_EQ(std::string(info.name), name.substr(0, 31)) << c.length;
    EXPECT_EQ(info.NameFits(), c.fits);
    EXPECT_EQ(info.UsableAsSystemFont(), c.fits);
    // The flags and codes are found after the whole stored name.
    EXPECT_TRUE(info.SystemFontAllowed());
    uint32_t code = 0;
    ASSERT_TRUE(GlyphCode(info, 1, &code));
    EXPECT_EQ(code, uint32_t{'b'});
  }
}

TEST(FontInfo, CutShortInfo) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool readable;
    int32_t codes;
  };
  // A cut name or a missing flag byte makes the info unreadable. An odd byte after wide codes is
  // dropped, so three code bytes give one code.
  const Case cases[] = {
      {"empty", {}, false, 0},
      {"name cut", {10, 'A', 'r', 'i'}, false, 0},
      {"flags missing", {3, 'A', 'r', 'i'}, false, 0},
      {"no codes", {3, 'A', 'r', 'i', 0x10}, true, 0},
      {"half a wide code", {1, 'A', 0x11, 0x41, 0x42, 0x43}, true, 1},
  };
  for (const Case& c : cases) {
    for (uint8_t guard : kGuardValues) {
      GuardedBytes data(c.bytes, guard);
      FontInfo info;
      EXPECT_EQ(ReadFontInfo(data.Body(), data.start, data.end, &info), c.readable) << c.name;
      EXPECT_EQ(info.CodeCount(), c.codes) << c.name;
      uint8_t bytes[2];
      // An index equal to the code count yields no bytes.
      EXPECT_EQ(GlyphCodeBytes(info, static_cast<uint32_t>(c.codes), bytes), 0) << c.name;
    }
  }
}

}  // namespace
}  // namespace glim
