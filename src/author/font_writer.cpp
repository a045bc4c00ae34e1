/*
 * Writes the DefineFont and DefineFontInfo tag bodies into a BitWriter and hands each one to
 * MovieWriter::Tag. The font body is the id, then one U16 offset per glyph, then the bytes of
 * every glyph. Both loops walk the glyphs in the same order, so each offset points at its own
 * outline. The info body writes a name with a length byte, the flags, and one code per glyph, one
 * or two bytes wide as the wide flag picks.
 */
#include "author/font_writer.h"

#include <algorithm>

#include "movie/font_definition.h"

namespace glim {

void WriteDefineFontBody(BitWriter& out, uint32_t id, std::span<const ShapeRecordWriter> glyphs) {
  out.WriteU16(id);
  // Each offset is counted from the start of the table; WriteU16 fails one beyond 65535.
  uint64_t offset = 2 * uint64_t{glyphs.size()};
  for (const ShapeRecordWriter& glyph : glyphs) {
    out.WriteU16(static_cast<uint32_t>(std::min<uint64_t>(offset, UINT32_MAX)));
    offset += glyph.Bytes().size();
  }
  for (const ShapeRecordWriter& glyph : glyphs) {
    if (glyph.Failed()) out.MarkFailed();
    out.WriteBytes(glyph.Bytes());
  }
}

void DefineFont(MovieWriter& movie, uint32_t id, std::span<const ShapeRecordWriter> glyphs) {
  BitWriter body;
  WriteDefineFontBody(body, id, glyphs);
  movie.Tag(MovieWriter::TagCode::DefineFont, body);
}

void WriteDefineFontInfoBody(BitWriter& out, uint32_t fontId, const FontInfoSource& info) {
  out.WriteU16(fontId);
  // A longer name does not fit its length byte: its first 255 bytes are written.
  size_t nameLength = std::min<size_t>(info.name.size(), 0xFF);
  if (nameLength < info.name.size()) out.MarkFailed();
  out.WriteU8(static_cast<uint32_t>(nameLength));
  out.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(info.name.data()), nameLength));
  out.WriteU8(info.flags);
  bool wide = info.flags & kFontInfoWide;
  for (uint32_t code : info.codes) {
    // In narrow mode, WriteU8 marks the writer failed for any code above 0xFF.
    if (!wide) {
      out.WriteU8(code);
      continue;
    }
    if (code > 0xFFFF) out.MarkFailed();
    // Wide codes are stored high byte first, unlike the little-endian integers: code 0x1234
    // becomes 0x12, 0x34.
    out.WriteU8((code >> 8) & 0xFF);  // first stored byte
    out.WriteU8(code & 0xFF);
  }
}

void DefineFontInfo(MovieWriter& movie, uint32_t fontId, const FontInfoSource& info) {
  BitWriter body;
  WriteDefineFontInfoBody(body, fontId, info);
  movie.Tag(MovieWriter::TagCode::DefineFontInfo, body);
}

}  // namespace glim
