// Fonts: the glyph offset table of DefineFont and the font info of DefineFontInfo.
//
// DefineFont body after the U16 id (the Font character's data offset points here):
//   offset table  one U16 per glyph, counted from the start of the table; glyph i's entry is at
//                 table + 2 * i. The glyph count is not stored: the first offset / 2 gives it.
//   outlines      shape records (AlignBits, fill bits:4, line bits:4, records, end record),
//                 without style arrays, in a 1024-unit em square. Fill style 1 is the text's
//                 colour, 0 no fill.
//
// DefineFontInfo body after the U16 font id (the character's font info offset points here):
//   name length:U8  name (bytes in the system code page, not terminated)  flags:U8  code table
//   flags: 0x01 wide codes (2 bytes per glyph), 0x02 bold, 0x04 italic; the high nibble 0x10
//   marks a font that may be drawn with a system font, any other value forbids it.
//   The code table holds one code per glyph, in glyph order.
//
// Everything is read from the movie body where the tag put it, bounded by the end of that tag
// (and by the bytes received): no index, offset or length in the data can make a read leave it.
// Usage: FontGlyphs(font) once per font change, then GlyphOutlineReader per glyph drawn;
// FontInfoOf(font) once, then GlyphCodeBytes per glyph.
#pragma once

#include <cstdint>

#include "movie/character_table.h"
#include "movie/stream_reader.h"

namespace glim {

// Stored bytes of a definition: body[start..end), with end cut to the bytes received so far.
// Empty (start == end) for a character without a stream or a range that runs backwards.
struct DefinitionBytes {
  const uint8_t* body = nullptr;
  int32_t start = 0;
  int32_t end = 0;
};
// The range from `offset` to `end` (body offsets kept in a Character) of the character's stream.
DefinitionBytes StoredBytes(const Character& character, uint32_t offset, uint32_t end);

// Answer of GlyphOutlineOffset for an index that has no outline.
constexpr int32_t kNoGlyph = -1;

// The offset table of one font, validated against the font's data.
struct FontGlyphTable {
  const uint8_t* body = nullptr;
  int32_t start = 0;       // body offset of the offset table
  int32_t end = 0;         // body offset one past the font's data
  // First offset / 2, cut to the entries that lie inside the data: a forged first offset
  // cannot make the table reach past the font.
  int32_t glyphCount = 0;
};

// The table at body[start..end); `end` is the end of the DefineFont tag, or of the received
// bytes if that comes first. A range without room for one entry has no glyphs.
FontGlyphTable ReadFontGlyphTable(const uint8_t* body, int32_t start, int32_t end);
// The table of a Font character (none for any other type, or a character without a stream).
FontGlyphTable FontGlyphs(const Character& font);

// Body offset of glyph `index`'s shape records, or kNoGlyph when the index is outside the table
// or its entry points outside the font's data.
int32_t GlyphOutlineOffset(const FontGlyphTable& table, uint32_t index);
// A reader at glyph `index`'s shape records, for the shape record walker. Its data ends with the
// font's, so an outline that runs off the font reads zero bits there, which the walker takes as
// the end record. False (and *out untouched) when the glyph has no outline.
bool GlyphOutlineReader(const FontGlyphTable& table, uint32_t index, StreamReader* out);

// Font info flags.
constexpr uint32_t kFontInfoWide = 0x01;
constexpr uint32_t kFontInfoBold = 0x02;
constexpr uint32_t kFontInfoItalic = 0x04;
constexpr uint32_t kFontInfoSystemMask = 0xF0;
constexpr uint32_t kFontInfoSystemAllowed = 0x10;  // the only high nibble allowing a system font

// One DefineFontInfo, read. The face name field holds at most 31 bytes and a terminator, the
// size of the system's face-name field. A longer stored name is cut to its first 31 bytes in
// `name` and makes the font unusable as a system font (nameFits false): the cut name could
// match a different installed face, while the outlines always draw the right one.
struct FontInfo {
  static constexpr int32_t kMaxNameBytes = 31;

  char name[kMaxNameBytes + 1] = {};  // zero-terminated
  int32_t storedNameLength = 0;       // the name length byte of the tag (0..255)
  uint32_t flags = 0;
  const uint8_t* body = nullptr;
  int32_t codeTable = 0;  // body offset of the first code
  int32_t end = 0;        // body offset one past the info's data

  bool Wide() const { return flags & kFontInfoWide; }
  bool Bold() const { return flags & kFontInfoBold; }
  bool Italic() const { return flags & kFontInfoItalic; }
  bool SystemFontAllowed() const {
    return (flags & kFontInfoSystemMask) == kFontInfoSystemAllowed;
  }
  bool NameFits() const { return storedNameLength <= kMaxNameBytes; }
  // The flags allow a system font and the whole name is known.
  bool UsableAsSystemFont() const { return SystemFontAllowed() && NameFits(); }
  int32_t CodeBytes() const { return Wide() ? 2 : 1; }
  // Codes present in the data; codes of later glyphs are missing.
  int32_t CodeCount() const { return end > codeTable ? (end - codeTable) / CodeBytes() : 0; }
};

// Reads the info at body[start..end). False when the name or the flags are cut short by the
// end of the data: such an info is unusable and the font is drawn from its outlines.
bool ReadFontInfo(const uint8_t* body, int32_t start, int32_t end, FontInfo* out);
// The info attached to a Font character; false when it has none (no DefineFontInfo arrived
// after its DefineFont) or the info is cut short.
bool FontInfoOf(const Character& font, FontInfo* out);

// The code of glyph `index` as its bytes in stored order (a two-byte code keeps its lead byte
// first, as text output takes it). Returns the number of bytes written to out (1 or 2), or 0
// when the code table holds no code for the index.
int GlyphCodeBytes(const FontInfo& info, uint32_t index, uint8_t out[2]);
// The same code as a number: the byte, or first stored byte << 8 | second stored byte.
// False when the code table holds no code for the index.
bool GlyphCode(const FontInfo& info, uint32_t index, uint32_t* code);

}  // namespace glim
