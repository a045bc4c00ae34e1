// Writer of DefineText; read back by movie/text_definition.h.
//
//   id:U16  bounds:RECT  text matrix:MATRIX  glyph bits:U8  advance bits:U8  records  0:U8
//   record: flags:U8 [font id:U16] [RGB] [x:S16] [y:S16] [height:U16] glyph count:U8, then
//           after a byte boundary the glyph entries (index, advance) in glyph / advance bits.
//
// Glyph bits and advance bits are the smallest widths that hold every entry of the text (0 when
// all indices, or all advances, are 0). The stored format ends the records at a zero flags byte
// and counts at most 255 glyphs per record, so a record without changes is written with an x
// field restating the pen position, and the glyphs of a longer record continue in such
// records; both read back exactly as given. Values that do not fit their fields (ids, heights
// and pen positions beyond 16 bits, entries beyond 31 bits) mark the writer failed.
// Usage: fill a TextSource, then DefineText(movie, id, text).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "author/bit_writer.h"
#include "author/movie_writer.h"
#include "base/geometry.h"
#include "movie/stream_reader.h"
#include "movie/text_definition.h"

namespace glim {

struct TextFontChange {
  uint32_t fontId = 0;
  uint32_t height = 0;  // twips
};

struct TextRecordSource {
  std::optional<TextFontChange> font;
  std::optional<Rgba> color;  // alpha is not stored
  std::optional<int32_t> x;   // twips, absolute pen position in text space
  std::optional<int32_t> y;
  std::vector<TextGlyphEntry> glyphs;
};

struct TextSource {
  SRect bounds;     // twips
  Matrix2D matrix;  // text space to character space
  std::vector<TextRecordSource> records;
};

void WriteDefineTextBody(BitWriter& out, uint32_t id, const TextSource& text);
void DefineText(MovieWriter& movie, uint32_t id, const TextSource& text);

}  // namespace glim
