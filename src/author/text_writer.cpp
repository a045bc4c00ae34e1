/*
 * Serialises a DefineText body: id, bounds and matrix, then one glyph-index width and one advance
 * width shared by every stored record, then the records and a closing zero byte. Each source
 * record becomes one or more stored records of at most 255 glyphs. The pen x is tracked as the
 * reader tracks it, so that continuation records can restate it.
 */
#include "author/text_writer.h"

#include <algorithm>

#include "author/records.h"

namespace glim {
namespace {

constexpr size_t kMaxGlyphsPerRecord = 255;

struct EntryWidths {
  int glyphBits = 0;
  int advanceBits = 0;
};

// One width pair serves the whole text, so each width is the maximum over all glyphs; indices up
// to 5 and advances up to 300 give 3 and 10 bits, and a text with no glyphs gives 0 and 0.
EntryWidths MinimalWidths(const TextSource& text) {
  EntryWidths widths;
  for (const TextRecordSource& record : text.records) {
    for (const TextGlyphEntry& glyph : record.glyphs) {
      widths.glyphBits = std::max(widths.glyphBits, UBitsNeeded(glyph.index));
      widths.advanceBits = std::max(widths.advanceBits, SBitsNeeded(glyph.advance));
    }
  }
  return widths;
}

// Pen arithmetic as the reader does it: a 32-bit register that wraps.
int32_t AddAdvance(int32_t x, int32_t advance) {
  return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(advance));
}

// The state changes of one stored record.
struct RecordFields {
  std::optional<TextFontChange> font;
  std::optional<Rgba> color;
  std::optional<int32_t> x;
  std::optional<int32_t> y;
};

// One stored record: the given fields, then `count` glyphs from `glyphs`.
void WriteRecord(BitWriter& out, const RecordFields& fields, const TextGlyphEntry* glyphs,
                 size_t count, const EntryWidths& widths) {
  uint32_t flags = (fields.font ? kTextHasFont : 0) | (fields.color ? kTextHasColor : 0) |
                   (fields.x ? kTextHasX : 0) | (fields.y ? kTextHasY : 0);
  out.WriteU8(flags);
  // The font id and the height are split around the color and the offsets.
  if (fields.font) out.WriteU16(fields.font->fontId);
  if (fields.color) WriteRgb(out, *fields.color);
  if (fields.x) out.WriteS16(*fields.x);
  if (fields.y) out.WriteS16(*fields.y);
  if (fields.font) out.WriteU16(fields.font->height);
  out.WriteU8(static_cast<uint32_t>(count));
  // Glyph entries start on a fresh byte after the count.
  out.FlushBits();
  for (size_t i = 0; i < count; ++i) {
    out.WriteUBits(glyphs[i].index, widths.glyphBits);
    out.WriteSBits(glyphs[i].advance, widths.advanceBits);
  }
}

}  // namespace

void WriteDefineTextBody(BitWriter& out, uint32_t id, const TextSource& text) {
  out.WriteU16(id);
  WriteRect(out, text.bounds);
  WriteMatrix(out, text.matrix);
  EntryWidths widths = MinimalWidths(text);
  // Widths that a bit field cannot hold are clamped and mark the body failed.
  if (widths.glyphBits > BitWriter::kMaxBits || widths.advanceBits > BitWriter::kMaxBits) {
    out.MarkFailed();
    widths.glyphBits = std::min(widths.glyphBits, BitWriter::kMaxBits);
    widths.advanceBits = std::min(widths.advanceBits, BitWriter::kMaxBits);
  }
  out.WriteU8(static_cast<uint32_t>(widths.glyphBits));
  out.WriteU8(static_cast<uint32_t>(widths.advanceBits));

  int32_t penX = 0;
  for (const TextRecordSource& record : text.records) {
    if (record.x) penX = *record.x;
    RecordFields fields{record.font, record.color, record.x, record.y};
    // Flags 0 would end the records: a record without changes restates the pen.
    if (!fields.font && !fields.color && !fields.x && !fields.y) fields.x = penX;
    size_t done = 0;
    // A do-while, so that a record with no glyphs is still written once, with count 0.
    do {
      size_t count = std::min(record.glyphs.size() - done, kMaxGlyphsPerRecord);
      WriteRecord(out, fields, record.glyphs.data() + done, count, widths);
      // The pen advances only over the glyphs just written, in wrapping 32-bit arithmetic.
      for (size_t i = 0; i < count; ++i) penX = AddAdvance(penX, record.glyphs[done + i].advance);
      done += count;
      // The glyphs that did not fit continue where the pen stands, with no other change.
      fields = RecordFields{};
      // A record of 600 glyphs becomes three records of 255, 255 and 90 glyphs; the last two carry
      // only the pen x.
      fields.x = penX;
    } while (done < record.glyphs.size());
  }
  // A zero flags byte ends the records.
  out.WriteU8(0);
}

void DefineText(MovieWriter& movie, uint32_t id, const TextSource& text) {
  BitWriter body;
  WriteDefineTextBody(body, id, text);
  movie.Tag(MovieWriter::TagCode::DefineText, body);
}

}  // namespace glim
