#include "movie/font_definition.h"

#include <algorithm>
#include <cstring>

#include "movie/movie_stream.h"

namespace glim {

namespace {

// Little-endian U16 at body[at]; the caller has checked that both bytes lie in the data.
uint32_t U16At(const uint8_t* body, int32_t at) {
  return static_cast<uint32_t>(body[at]) | static_cast<uint32_t>(body[at + 1]) << 8;
}

}  // namespace

DefinitionBytes StoredBytes(const Character& character, uint32_t offset, uint32_t end) {
  DefinitionBytes bytes;
  const MovieStream* stream = character.owner;
  if (!stream || !stream->Body()) return bytes;
  // Offsets come from tags that were interpreted, so they lie within the received bytes; the
  // cuts only keep a hand-made or stale record from pointing elsewhere.
  uint32_t received = static_cast<uint32_t>(std::max(stream->Received(), 0));
  uint32_t stop = std::min(end, received);
  if (offset >= stop) return bytes;
  bytes.body = stream->Body();
  bytes.start = static_cast<int32_t>(offset);
  bytes.end = static_cast<int32_t>(stop);
  return bytes;
}

FontGlyphTable ReadFontGlyphTable(const uint8_t* body, int32_t start, int32_t end) {
  FontGlyphTable table;
  if (!body || start < 0 || end - start < 2) return table;
  table.body = body;
  table.start = start;
  table.end = end;
  int32_t entriesInData = (end - start) / 2;
  table.glyphCount = std::min(static_cast<int32_t>(U16At(body, start) / 2), entriesInData);
  return table;
}

FontGlyphTable FontGlyphs(const Character& font) {
  if (font.type != CharacterType::Font) return {};
  DefinitionBytes bytes = StoredBytes(font, font.dataOffset, font.dataEnd);
  return ReadFontGlyphTable(bytes.body, bytes.start, bytes.end);
}

int32_t GlyphOutlineOffset(const FontGlyphTable& table, uint32_t index) {
  if (index >= static_cast<uint32_t>(table.glyphCount)) return kNoGlyph;
  // glyphCount <= (end - start) / 2, so the entry lies inside the data.
  int32_t entry = table.start + 2 * static_cast<int32_t>(index);
  int32_t outline = static_cast<int32_t>(U16At(table.body, entry));
  if (outline >= table.end - table.start) return kNoGlyph;
  return table.start + outline;
}

bool GlyphOutlineReader(const FontGlyphTable& table, uint32_t index, StreamReader* out) {
  int32_t offset = GlyphOutlineOffset(table, index);
  if (offset == kNoGlyph) return false;
  *out = StreamReader(table.body, table.end, offset);
  return true;
}

bool ReadFontInfo(const uint8_t* body, int32_t start, int32_t end, FontInfo* out) {
  *out = FontInfo{};
  if (!body || start < 0 || end <= start) return false;
  StreamReader reader(body, end, start);
  int32_t nameLength = static_cast<int32_t>(reader.U8());
  // The name and the flags byte after it must both be there.
  if (reader.Remaining() < nameLength + 1) return false;
  int32_t kept = std::min(nameLength, FontInfo::kMaxNameBytes);
  std::memcpy(out->name, body + reader.position, static_cast<size_t>(kept));
  out->name[kept] = '\0';
  out->storedNameLength = nameLength;
  reader.Skip(nameLength);
  out->flags = reader.U8();
  out->body = body;
  out->codeTable = reader.position;
  out->end = end;
  return true;
}

bool FontInfoOf(const Character& font, FontInfo* out) {
  *out = FontInfo{};
  if (font.type != CharacterType::Font || font.fontInfoOffset == 0) return false;
  DefinitionBytes bytes = StoredBytes(font, font.fontInfoOffset, font.fontInfoEnd);
  return ReadFontInfo(bytes.body, bytes.start, bytes.end, out);
}

int GlyphCodeBytes(const FontInfo& info, uint32_t index, uint8_t out[2]) {
  if (index >= static_cast<uint32_t>(info.CodeCount())) return 0;
  // index < CodeCount() <= (end - codeTable) / CodeBytes(): the code lies inside the data.
  int32_t size = info.CodeBytes();
  int32_t at = info.codeTable + size * static_cast<int32_t>(index);
  std::memcpy(out, info.body + at, static_cast<size_t>(size));
  return size;
}

bool GlyphCode(const FontInfo& info, uint32_t index, uint32_t* code) {
  uint8_t bytes[2];
  int count = GlyphCodeBytes(info, index, bytes);
  if (count == 0) return false;
  *code = count == 1 ? bytes[0] : static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
  return true;
}

}  // namespace glim
