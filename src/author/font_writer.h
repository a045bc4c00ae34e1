// Writers of DefineFont and DefineFontInfo; read back by movie/font_definition.h.
//
//   DefineFont      id:U16, offset table (U16 per glyph, from the table start), outlines
//   DefineFontInfo  font id:U16, name length:U8, name, flags:U8, one code per glyph (1 byte,
//                   or 2 bytes with the wide flag)
//
// A glyph outline is written with a ShapeRecordWriter(1, 0) (one fill, no lines) in em units,
// 1024 to the em; its first style change selects fill 0 = 1, the text colour:
//   ShapeRecordWriter glyph(1, 0);
//   glyph.ChangeStyle({.moveTo = SPoint{0, 0}, .fill0 = 1});
//   glyph.LineTo(500, 0);  glyph.CurveTo(500, -700, 0, 0);  glyph.End();
// then DefineFont(movie, id, glyphs) and optionally DefineFontInfo(movie, id, info) after it;
// or write the bodies into a BitWriter to build a tag by hand. Values that do not fit their
// fields, and glyph outlines whose writer failed, mark the writer failed (BitWriter::Failed,
// MovieWriter::Failed).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "author/bit_writer.h"
#include "author/movie_writer.h"
#include "author/shape_writer.h"

namespace glim {

// The DefineFont body: the id, the offset table and the outlines (each ended) one after
// another. Offsets are 16-bit, so the table and every outline but the last must fit 65535 bytes.
void WriteDefineFontBody(BitWriter& out, uint32_t id, std::span<const ShapeRecordWriter> glyphs);
void DefineFont(MovieWriter& movie, uint32_t id, std::span<const ShapeRecordWriter> glyphs);

struct FontInfoSource {
  std::string name;             // face name in the system code page, at most 255 bytes
  uint32_t flags = 0;           // as stored: 0x01 wide, 0x02 bold, 0x04 italic, 0x10 system
  std::vector<uint32_t> codes;  // per glyph; wide codes are first byte << 8 | second byte
};

// The DefineFontInfo body. A code wider than its field marks the writer failed.
void WriteDefineFontInfoBody(BitWriter& out, uint32_t fontId, const FontInfoSource& info);
void DefineFontInfo(MovieWriter& movie, uint32_t fontId, const FontInfoSource& info);

}  // namespace glim
