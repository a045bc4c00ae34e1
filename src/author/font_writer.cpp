#include "author/font_writer.h"

#include <algorithm>

#include "movie/font_definition.h"

namespace glim {
namespace {

constexpr int kMinEdgeBits = 2;   // num bits field 0
constexpr int kMaxEdgeBits = 17;  // num bits field 15
constexpr uint32_t kMoveFlag = 0x01;
constexpr uint32_t kFillStyle0Flag = 0x02;
constexpr uint32_t kGlyphFillStyle = 1;  // the text colour

// Width of an edge's deltas: the smallest that holds them all, within the 4-bit field's range.
// A wider delta is written truncated to 17 bits by WriteSBits, which marks the writer failed.
int EdgeBits(std::initializer_list<int32_t> deltas) {
  return std::clamp(SBitsNeeded(deltas), kMinEdgeBits, kMaxEdgeBits);
}

void WriteMove(BitWriter& out, const SPoint& to, bool selectFill) {
  out.WriteUBits(0, 1);  // non-edge record
  out.WriteUBits(kMoveFlag | (selectFill ? kFillStyle0Flag : 0), 5);
  int bits = SBitsNeeded({to.x, to.y});
  if (bits > BitWriter::kMaxBits) out.MarkFailed();
  bits = std::min(bits, BitWriter::kMaxBits);
  out.WriteUBits(static_cast<uint32_t>(bits), 5);
  out.WriteSBits(to.x, bits);
  out.WriteSBits(to.y, bits);
  if (selectFill) out.WriteUBits(kGlyphFillStyle, 1);  // fill index bits are 1
}

// Deltas are differences of em coordinates; they stay far from overflow for any glyph that
// fits the 17-bit fields, and a forged caller only gets a failed writer.
int32_t Delta(int32_t to, int32_t from) {
  return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

void WriteLine(BitWriter& out, const SPoint& from, const SPoint& to) {
  int32_t dx = Delta(to.x, from.x);
  int32_t dy = Delta(to.y, from.y);
  int bits = EdgeBits({dx, dy});
  out.WriteUBits(0b11, 2);  // edge, straight
  out.WriteUBits(static_cast<uint32_t>(bits - kMinEdgeBits), 4);
  if (dx != 0 && dy != 0) {
    out.WriteUBits(1, 1);  // general line
    out.WriteSBits(dx, bits);
    out.WriteSBits(dy, bits);
    return;
  }
  out.WriteUBits(0, 1);
  bool vertical = dx == 0;
  out.WriteUBits(vertical ? 1 : 0, 1);
  out.WriteSBits(vertical ? dy : dx, bits);
}

void WriteCurve(BitWriter& out, const SPoint& from, const SPoint& control, const SPoint& to) {
  int32_t cdx = Delta(control.x, from.x);
  int32_t cdy = Delta(control.y, from.y);
  int32_t adx = Delta(to.x, control.x);
  int32_t ady = Delta(to.y, control.y);
  int bits = EdgeBits({cdx, cdy, adx, ady});
  out.WriteUBits(0b10, 2);  // edge, curved
  out.WriteUBits(static_cast<uint32_t>(bits - kMinEdgeBits), 4);
  for (int32_t v : {cdx, cdy, adx, ady}) out.WriteSBits(v, bits);
}

}  // namespace

void EncodeGlyphOutline(BitWriter& out, std::span<const GlyphSegment> path) {
  out.FlushBits();
  out.WriteUBits(1, 4);  // fill index bits
  out.WriteUBits(0, 4);  // line index bits: glyphs have no lines
  SPoint pen;
  bool fillSelected = false;
  for (const GlyphSegment& segment : path) {
    switch (segment.kind) {
      case GlyphSegment::Kind::MoveTo:
        WriteMove(out, segment.to, !fillSelected);
        fillSelected = true;
        break;
      case GlyphSegment::Kind::LineTo:
        WriteLine(out, pen, segment.to);
        break;
      case GlyphSegment::Kind::CurveTo:
        WriteCurve(out, pen, segment.control, segment.to);
        break;
    }
    pen = segment.to;
  }
  out.WriteUBits(0, 6);  // end record: non-edge, flags 0
  out.FlushBits();
}

std::vector<uint8_t> EncodeGlyphOutline(std::span<const GlyphSegment> path) {
  BitWriter out;
  EncodeGlyphOutline(out, path);
  return out.Take();
}

void WriteDefineFontBody(BitWriter& out, uint32_t id,
                         std::span<const std::vector<uint8_t>> outlines) {
  out.WriteU16(id);
  // Each offset is counted from the start of the table; WriteU16 fails one beyond 65535.
  uint64_t offset = 2 * uint64_t{outlines.size()};
  for (const std::vector<uint8_t>& outline : outlines) {
    out.WriteU16(static_cast<uint32_t>(std::min<uint64_t>(offset, UINT32_MAX)));
    offset += outline.size();
  }
  for (const std::vector<uint8_t>& outline : outlines) out.WriteBytes(outline);
}

void DefineFont(MovieWriter& movie, uint32_t id, std::span<const std::vector<uint8_t>> outlines) {
  BitWriter body;
  WriteDefineFontBody(body, id, outlines);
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
    if (!wide) {
      out.WriteU8(code);
      continue;
    }
    if (code > 0xFFFF) out.MarkFailed();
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
