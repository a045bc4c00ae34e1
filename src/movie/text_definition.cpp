/*
 * Walks the records of a DefineText body in two layers over one StreamReader. TextRecordReader
 * reads the header (matrix and the two entry widths), then alternates NextRecord and NextGlyph,
 * with the glyph entries coming through the reader's bit buffer. TextReader wraps it and folds
 * each record's optional font, colour and pen fields into a TextState that lasts across records.
 * It also moves the pen on after each glyph. A record is returned only once all its glyph entries
 * are known to lie inside the data.
 */
#include "movie/text_definition.h"

#include "movie/movie_stream.h"

namespace glim {

// The reader's available size is `end`, so no read goes past the tag's end. A null body or empty
// range leaves the reader invalid and done.
TextRecordReader::TextRecordReader(const uint8_t* body, int32_t start, int32_t end)
    : reader_(body, end, start) {
  if (!body || start < 0 || start >= end) return;
  matrix_ = reader_.ReadMatrix();
  glyphBits_ = reader_.U8();
  advanceBits_ = reader_.U8();
  // Widths above 31 are refused because ReadUBits takes at most 31 bits. A header that overran
  // also makes the text invalid, and done_ then stops NextRecord.
  valid_ = !reader_.Overrun() && glyphBits_ <= kMaxEntryBits && advanceBits_ <= kMaxEntryBits;
  done_ = !valid_;
}

bool TextRecordReader::NextRecord(TextRecord* out) {
  TextGlyphEntry skipped;
  // Unread glyph entries of the previous record are consumed first, so the flags byte is read from
  // the right place.
  while (NextGlyph(&skipped)) {
  }
  if (done_) return false;
  TextRecord record;
  record.flags = reader_.U8();
  if (record.flags == 0) {
    done_ = true;
    return false;
  }
  if (record.flags & kTextHasFont) record.fontId = static_cast<uint16_t>(reader_.U16());
  if (record.flags & kTextHasColor) record.color = reader_.ReadRgb();
  if (record.flags & kTextHasX) record.x = reader_.S16();
  if (record.flags & kTextHasY) record.y = reader_.S16();
  if (record.flags & kTextHasFont) record.height = reader_.U16();
  record.glyphCount = static_cast<int32_t>(reader_.U8());
  reader_.AlignBits();
  // At most 255 entries of at most 62 bits: the size cannot overflow.
  int32_t entryBits = static_cast<int32_t>(glyphBits_ + advanceBits_);
  // Entries are rounded up to whole bytes; for example, 3 glyphs of 10 glyph bits and 7 advance
  // bits need (3*17+7)/8 = 7 bytes.
  int32_t entryBytes = (record.glyphCount * entryBits + 7) / 8;
  // A record cut short ends the list with done_ set and is never handed out.
  if (reader_.Overrun() || entryBytes > reader_.Remaining()) {
    done_ = true;
    return false;
  }
  glyphsLeft_ = record.glyphCount;
  *out = record;
  return true;
}

bool TextRecordReader::NextGlyph(TextGlyphEntry* out) {
  if (glyphsLeft_ <= 0) return false;
  --glyphsLeft_;
  // Present: NextRecord checked that every entry of the record lies in the data.
  out->index = reader_.ReadUBits(static_cast<int>(glyphBits_));
  out->advance = reader_.ReadSBits(static_cast<int>(advanceBits_));
  return true;
}

Matrix2D GlyphMatrix(Fixed scale, int32_t x, int32_t y) {
  Matrix2D m;
  m.a = scale;
  m.d = scale;
  m.tx = x;
  m.ty = y;
  return m;
}

const Character* ResolveFont(const CharacterTable& characters, uint16_t id) {
  const Character* c = characters.Find(id);
  return c && c->type == CharacterType::Font ? c : nullptr;
}

TextReader::TextReader(const Character& text) {
  // Fonts are resolved through the owner's character table, so a text without an owner stays an
  // empty reader.
  if (text.type != CharacterType::Text || !text.owner) return;
  DefinitionBytes bytes = StoredBytes(text, text.dataOffset, text.dataEnd);
  records_ = TextRecordReader(bytes.body, bytes.start, bytes.end);
  characters_ = &text.owner->Characters();
}

TextReader::TextReader(const uint8_t* body, int32_t start, int32_t end,
                       const CharacterTable* characters)
    : records_(body, start, end), characters_(characters) {}

bool TextReader::NextRecord() {
  if (!records_.NextRecord(&record_)) return false;
  // A font flag resets font, glyph table and scale together. An unknown id leaves no font, but the
  // scale still follows the height, so the glyphs keep advancing.
  if (record_.flags & kTextHasFont) {
    state_.font = characters_ ? ResolveFont(*characters_, record_.fontId) : nullptr;
    state_.glyphs = state_.font ? FontGlyphs(*state_.font) : FontGlyphTable{};
    state_.scale = GlyphScale(record_.height);
  }
  if (record_.flags & kTextHasColor) {
    state_.hasColor = true;
    state_.color = record_.color;
  }
  if (record_.flags & kTextHasX) state_.x = record_.x;
  if (record_.flags & kTextHasY) state_.y = record_.y;
  return true;
}

bool TextReader::NextGlyph(TextGlyph* out) {
  TextGlyphEntry entry;
  if (!records_.NextGlyph(&entry)) return false;
  out->index = entry.index;
  out->advance = entry.advance;
  out->x = state_.x;
  out->y = state_.y;
  // The pen wraps like a 32-bit register: advances of up to 2^30 per glyph may pass the range
  // on a forged text, and the coordinate guard of the renderers handles any value.
  state_.x = static_cast<int32_t>(static_cast<uint32_t>(state_.x) + static_cast<uint32_t>(entry.advance));
  return true;
}

}  // namespace glim
