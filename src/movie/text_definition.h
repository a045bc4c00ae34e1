// Texts: the text records of DefineText, and the text state the renderers apply them to.
//
// DefineText body after the U16 id and the bounds RECT (the Text character's data offset
// points here):
//   text matrix:MATRIX  glyph bits:U8  advance bits:U8  text records ...  flags 0
// Text record, fields in this order:
//   flags:U8            0 ends the records; 0x08 font, 0x04 colour, 0x01 x, 0x02 y
//   font id:U16         if 0x08
//   colour:RGB          if 0x04
//   x:S16, y:S16        if 0x01, 0x02: absolute pen position in text space (twips)
//   height:U16          if 0x08: text height in twips
//   glyph count:U8
//   glyph entries       after AlignBits, per glyph: index ReadUBits(glyph bits), advance
//                       ReadSBits(advance bits) in twips; the next record starts on the next
//                       whole byte.
//
// Two layers: TextRecordReader yields the records and glyph entries as stored; TextReader
// applies them to a TextState (font resolved through the character table, colour, pen, glyph
// scale), which is what both text renderers work from. Both stop at the end of the text's tag
// and terminate on any bytes: every record consumes at least two bytes, and a record that is
// cut short by the end of the data ends the list without being applied.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "movie/character_table.h"
#include "movie/font_definition.h"
#include "movie/stream_reader.h"

namespace glim {

// Text record flags.
constexpr uint32_t kTextHasX = 0x01;
constexpr uint32_t kTextHasY = 0x02;
constexpr uint32_t kTextHasColor = 0x04;
constexpr uint32_t kTextHasFont = 0x08;  // font id and height

// One text record's fields up to its glyph count; a field is valid when its flag is set.
struct TextRecord {
  uint32_t flags = 0;
  uint16_t fontId = 0;
  Rgba color = 0;
  int32_t x = 0;  // twips
  int32_t y = 0;  // twips
  uint32_t height = 0;  // twips
  int32_t glyphCount = 0;
  friend bool operator==(const TextRecord&, const TextRecord&) = default;
};

// One glyph entry as stored.
struct TextGlyphEntry {
  uint32_t index = 0;
  int32_t advance = 0;  // twips
  friend bool operator==(const TextGlyphEntry&, const TextGlyphEntry&) = default;
};

// Usage: construct over the text's data (its MATRIX), check Valid(), read Matrix(), then
// `while (NextRecord(&r)) while (NextGlyph(&g)) ...`. Glyphs not taken are skipped by the next
// NextRecord.
class TextRecordReader {
 public:
  // The widest field the bit reader takes; wider glyph or advance bits make the text unreadable.
  static constexpr uint32_t kMaxEntryBits = 31;

  TextRecordReader() = default;
  // The text data at body[start..end); `end` is the end of the DefineText tag (or of the bytes
  // received).
  TextRecordReader(const uint8_t* body, int32_t start, int32_t end);

  // The header (matrix and both widths) is complete and the widths are readable; an invalid
  // reader has no records.
  bool Valid() const { return valid_; }
  const Matrix2D& Matrix() const { return matrix_; }
  uint32_t GlyphBits() const { return glyphBits_; }
  uint32_t AdvanceBits() const { return advanceBits_; }

  // The next record's fields. False at the end of the records, and from a record on that is cut
  // short by the end of the data (fields or glyph entries): nothing of it is returned.
  bool NextRecord(TextRecord* out);
  // The next glyph entry of the current record; false when the record has none left.
  bool NextGlyph(TextGlyphEntry* out);

  // Body offset of the next byte to read (the flags byte of the next record once its previous
  // record's glyphs are taken).
  int32_t Position() const { return reader_.position; }

 private:
  StreamReader reader_;
  Matrix2D matrix_;
  uint32_t glyphBits_ = 0;
  uint32_t advanceBits_ = 0;
  int32_t glyphsLeft_ = 0;
  bool valid_ = false;
  bool done_ = true;
};

// The glyph scale of a text height in twips: height / 1024 as Fixed, that is height << 6.
// Heights are 16-bit, so the result is at most 0xFFFF << 6 and cannot overflow.
constexpr Fixed GlyphScale(uint32_t height) { return static_cast<Fixed>((height & 0xFFFF) << 6); }

// The glyph matrix [scale, 0, 0, scale, x, y]: em units to text space.
Matrix2D GlyphMatrix(Fixed scale, int32_t x, int32_t y);

// The Font character a text record's font id names; nullptr when the id names no character or
// a character of another type.
const Character* ResolveFont(const CharacterTable& characters, uint16_t id);

// What the renderers draw from while a text's records are read.
struct TextState {
  const Character* font = nullptr;  // a Font character, or none: glyphs then only advance
  FontGlyphTable glyphs;            // the font's glyph table (no glyphs without a font)
  bool hasColor = false;            // no colour until the first colour record: glyphs unfilled
  Rgba color = 0;
  int32_t x = 0;  // pen, twips in text space
  int32_t y = 0;  // baseline, twips in text space
  Fixed scale = kFixedOne;  // 1.0 until the first height
};

// A glyph entry with the pen position it is drawn at (before its advance).
struct TextGlyph {
  uint32_t index = 0;
  int32_t advance = 0;  // twips
  int32_t x = 0;        // twips in text space
  int32_t y = 0;
  friend bool operator==(const TextGlyph&, const TextGlyph&) = default;
};

// Usage: construct for a Text character (or over raw text data with the table that resolves its
// fonts), read Matrix(), then
//   while (reader.NextRecord()) {
//     reader.Record().flags tells what changed; State() holds the result
//     while (reader.NextGlyph(&glyph)) draw glyph.index of State().font at
//         GlyphMatrix(State().scale, glyph.x, glyph.y)
//   }
// NextGlyph moves the pen by the glyph's advance; a fresh reader starts again at the first
// record with the initial state.
class TextReader {
 public:
  TextReader() = default;
  // An empty reader (no records) unless `text` is a Text character of a stream.
  explicit TextReader(const Character& text);
  TextReader(const uint8_t* body, int32_t start, int32_t end, const CharacterTable* characters);

  bool Valid() const { return records_.Valid(); }
  const Matrix2D& Matrix() const { return records_.Matrix(); }
  uint32_t GlyphBits() const { return records_.GlyphBits(); }
  uint32_t AdvanceBits() const { return records_.AdvanceBits(); }

  // Reads the next record and applies its font, colour, x, y and height to State().
  bool NextRecord();
  const TextRecord& Record() const { return record_; }
  // The next glyph of the current record; the pen then moves on by its advance.
  bool NextGlyph(TextGlyph* out);
  const TextState& State() const { return state_; }

 private:
  TextRecordReader records_;
  const CharacterTable* characters_ = nullptr;
  TextRecord record_;
  TextState state_;
};

}  // namespace glim
