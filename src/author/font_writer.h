// Writers of DefineFont and DefineFontInfo; read back by movie/font_definition.h.
//
//   DefineFont      id:U16, offset table (U16 per glyph, from the table start), outlines
//   DefineFontInfo  font id:U16, name length:U8, name, flags:U8, one code per glyph (1 byte,
//                   or 2 bytes with the wide flag)
//
// A glyph outline is given as its complete shape records (AlignBits, fill bits:4, line bits:4,
// records, end record), as EncodeGlyphOutline makes them. Usage: encode each glyph, then
// DefineFont(movie, id, outlines) and optionally DefineFontInfo(movie, id, info) after it; or
// write the bodies into a BitWriter to build a tag by hand. Values that do not fit their fields
// mark the writer failed (BitWriter::Failed, MovieWriter::Failed).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "author/bit_writer.h"
#include "author/movie_writer.h"
#include "render/geometry.h"

namespace glim {

// One step of a glyph outline, in em units (1024 to the em), absolute coordinates.
struct GlyphSegment {
  enum class Kind : uint8_t { MoveTo, LineTo, CurveTo };
  Kind kind = Kind::MoveTo;
  SPoint to;
  SPoint control;  // CurveTo only
};

// The shape records of one glyph: fill bits 1, line bits 0; the first MoveTo also selects fill
// style 0 = 1 (the text colour); straight edges take the general, vertical or horizontal form,
// curves their control and anchor deltas, each with the smallest width (2..17 bits); the end
// record closes the outline and its last byte. Edges before any MoveTo start at (0, 0). A delta
// beyond 17 signed bits or a move beyond 31 bits marks `out` failed.
// Kept to what glyphs use (moves, edges, one fill) until the general shape record writer
// serves fonts as well.
void EncodeGlyphOutline(BitWriter& out, std::span<const GlyphSegment> path);
std::vector<uint8_t> EncodeGlyphOutline(std::span<const GlyphSegment> path);

// The DefineFont body: the id, the offset table and the outlines one after another. Offsets
// are 16-bit, so the table and every outline but the last must fit 65535 bytes.
void WriteDefineFontBody(BitWriter& out, uint32_t id,
                         std::span<const std::vector<uint8_t>> outlines);
void DefineFont(MovieWriter& movie, uint32_t id, std::span<const std::vector<uint8_t>> outlines);

struct FontInfoSource {
  std::string name;             // face name in the system code page, at most 255 bytes
  uint32_t flags = 0;           // as stored: 0x01 wide, 0x02 bold, 0x04 italic, 0x10 system
  std::vector<uint32_t> codes;  // per glyph; wide codes are first byte << 8 | second byte
};

// The DefineFontInfo body. A code wider than its field marks the writer failed.
void WriteDefineFontInfoBody(BitWriter& out, uint32_t fontId, const FontInfoSource& info);
void DefineFontInfo(MovieWriter& movie, uint32_t fontId, const FontInfoSource& info);

}  // namespace glim
