// Writers of shape definitions: fill and line styles, shape records and the DefineShape tag.
// Each part is read back by movie/shape_definition.h.
//
// Usage:
//   ShapeFill fills[] = {SolidFill(MakeRgba(255, 0, 0)), RadialGradientFill(m, entries)};
//   ShapeLine lines[] = {{20, MakeRgba(0, 0, 0)}};
//   ShapeRecordWriter records(2, 1);               // index widths from the style counts
//   records.ChangeStyle({.moveTo = SPoint{0, 0}, .fill0 = 1, .line = 1});
//   records.LineTo(200, 0);  records.CurveTo(300, 100, 200, 200);  records.LineTo(0, 0);
//   records.End();
//   DefineShape(movie, id, bounds, fills, lines, records);
// Glyph outlines are shape records alone: ShapeRecordWriter(1, 0), no style arrays.
//
// Edges are given in absolute twips (LineTo, CurveTo) or as deltas (StraightEdge, CurvedEdge);
// the writer keeps the current point. Each edge is stored with the fewest bits: a straight edge
// takes the horizontal, vertical or general form and num bits = max(2, bits of its deltas) - 2;
// a curve the same over its four deltas. An edge delta must fit 17 signed bits
// (-65536..65535), a move-to coordinate 31 bits, a style index its index width and a style
// count 255; anything else is written truncated and marks the writer failed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "author/bit_writer.h"
#include "author/movie_writer.h"
#include "base/geometry.h"
#include "movie/shape_definition.h"

namespace glim {

// A fill style to write. The type byte decides which fields are stored, as the reader decides
// which it reads: bit 0x10 gradient (matrix, entries), else bit 0x40 bitmap (bitmapId,
// matrix), else solid (color).
struct ShapeFill {
  uint8_t type = kFillTypeSolid;
  Rgba color = MakeRgba(0, 0, 0);
  Matrix2D matrix;
  std::vector<GradientEntry> entries;  // up to 255 may be written; the reader keeps 8
  uint16_t bitmapId = 0;
};

ShapeFill SolidFill(Rgba color);
ShapeFill LinearGradientFill(const Matrix2D& matrix, std::vector<GradientEntry> entries);
ShapeFill RadialGradientFill(const Matrix2D& matrix, std::vector<GradientEntry> entries);
ShapeFill BitmapFill(uint16_t bitmapId, const Matrix2D& matrix);

struct ShapeLine {
  uint32_t width = 0;  // twips, 0..0xFFFF
  Rgba color = MakeRgba(0, 0, 0);
};

void WriteFillStyle(BitWriter& out, const ShapeFill& fill);
void WriteLineStyle(BitWriter& out, const ShapeLine& line);
// U8 count, then the styles (numbered 1..count by the reader).
void WriteFillStyles(BitWriter& out, std::span<const ShapeFill> fills);
void WriteLineStyles(BitWriter& out, std::span<const ShapeLine> lines);

// The fields of one style-change record; absent fields are not written. The flags follow
// from what is present (move-to 0x01, fill 0 0x02, fill 1 0x04, line 0x08).
struct ShapeStyleChange {
  std::optional<SPoint> moveTo = std::nullopt;  // absolute, twips
  std::optional<uint32_t> fill0 = std::nullopt;
  std::optional<uint32_t> fill1 = std::nullopt;
  std::optional<uint32_t> line = std::nullopt;
};

// Builds the bit-packed shape records in a buffer of its own; they start on a fresh byte, so
// the buffer can be appended to a tag body as it is. Call End() before taking the bytes.
class ShapeRecordWriter {
 public:
  static constexpr int kMaxIndexBits = 15;
  static constexpr int kMaxEdgeBits = 17;  // num bits field 4 bits: n = 2..17

  // Index widths: the fewest bits that hold the style counts.
  ShapeRecordWriter(int fillStyleCount, int lineStyleCount);
  // Explicit index widths, 0..15.
  static ShapeRecordWriter WithIndexBits(int fillBits, int lineBits);

  // A style change with nothing in it writes nothing (flags 0 would end the shape).
  void ChangeStyle(const ShapeStyleChange& change);
  void MoveTo(int32_t x, int32_t y) { ChangeStyle({.moveTo = SPoint{x, y}}); }
  void StraightEdge(int32_t dx, int32_t dy);
  void CurvedEdge(int32_t controlDx, int32_t controlDy, int32_t anchorDx, int32_t anchorDy);
  void LineTo(int32_t x, int32_t y);
  void CurveTo(int32_t controlX, int32_t controlY, int32_t anchorX, int32_t anchorY);
  // The end record (non-edge, flags 0); closes the last byte.
  void End();

  SPoint Position() const { return position_; }
  int FillBits() const { return fillBits_; }
  int LineBits() const { return lineBits_; }
  const BitWriter& Bits() const { return bits_; }
  const std::vector<uint8_t>& Bytes() const { return bits_.Bytes(); }
  bool Failed() const { return bits_.Failed(); }

 private:
  ShapeRecordWriter(int fillBits, int lineBits, bool);
  int32_t DeltaTo(int32_t from, int32_t to);

  BitWriter bits_;
  int fillBits_ = 0;
  int lineBits_ = 0;
  SPoint position_;
};

// A DefineShape body: U16 id, RECT bounds, fill styles, line styles, shape records.
BitWriter ShapeBody(uint32_t id, const SRect& bounds, std::span<const ShapeFill> fills,
                    std::span<const ShapeLine> lines, const ShapeRecordWriter& records);
void DefineShape(MovieWriter& movie, uint32_t id, const SRect& bounds,
                 std::span<const ShapeFill> fills, std::span<const ShapeLine> lines,
                 const ShapeRecordWriter& records);

}  // namespace glim
