/*
 * Serialises the parts of a DefineShape. Fill and line style arrays are written byte by byte,
 * while ShapeRecordWriter packs style-change and edge records into its own bit buffer and keeps
 * the current point, so absolute LineTo and CurveTo calls become deltas. The records buffer opens
 * with the two index widths and must be closed with End before ShapeBody appends it after the id,
 * bounds and style arrays. A failure in the records carries over to the body and, through
 * MovieWriter::Tag, to the movie.
 */
#include "author/shape_writer.h"

#include <algorithm>
#include <utility>

#include "author/records.h"

namespace glim {
namespace {

constexpr uint32_t kMaxStyleCount = 255;
constexpr int kMinEdgeBits = 2;  // num bits stores n - 2

void WriteStyleCount(BitWriter& out, size_t count) {
  if (count > kMaxStyleCount) out.MarkFailed();
  // A count above 255 is written as 255; the callers stop writing styles at the same limit, so the
  // count matches the styles that follow.
  out.WriteU8(static_cast<uint32_t>(std::min<size_t>(count, kMaxStyleCount)));
}

// The fewest bits of a field that holds `count` style indices, capped at the 4-bit width field.
int IndexBitsFor(int count) {
  // Clamping to 0x7FFF keeps the result within 15 bits, the widest index the constructor accepts;
  // two fill styles give 2 bits, one line style 1 bit.
  return UBitsNeeded(static_cast<uint32_t>(std::clamp(count, 0, 0x7FFF)));
}

// Adds in 32-bit two's complement, as the reader accumulates its current point.
int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

ShapeFill SolidFill(Rgba color) {
  ShapeFill fill;
  fill.color = color;
  return fill;
}

ShapeFill LinearGradientFill(const Matrix2D& matrix, std::vector<GradientEntry> entries) {
  ShapeFill fill;
  fill.type = kFillTypeLinearGradient;
  fill.matrix = matrix;
  fill.entries = std::move(entries);
  return fill;
}

ShapeFill RadialGradientFill(const Matrix2D& matrix, std::vector<GradientEntry> entries) {
  ShapeFill fill = LinearGradientFill(matrix, std::move(entries));
  fill.type = kFillTypeRadialGradient;
  return fill;
}

ShapeFill BitmapFill(uint16_t bitmapId, const Matrix2D& matrix) {
  ShapeFill fill;
  fill.type = kFillTypeBitmap;
  fill.bitmapId = bitmapId;
  fill.matrix = matrix;
  return fill;
}

void WriteFillStyle(BitWriter& out, const ShapeFill& fill) {
  out.WriteU8(fill.type);
  // The gradient bit is tested first, so a type with both bits set writes the gradient fields.
  if (fill.type & kFillTypeGradientBit) {
    WriteMatrix(out, fill.matrix);
    WriteStyleCount(out, fill.entries.size());
    size_t count = std::min<size_t>(fill.entries.size(), kMaxStyleCount);
    for (size_t i = 0; i < count; ++i) {
      out.WriteU8(fill.entries[i].ratio);
      WriteRgb(out, fill.entries[i].color);
    }
  } else if (fill.type & kFillTypeBitmapBit) {
    out.WriteU16(fill.bitmapId);
    WriteMatrix(out, fill.matrix);
  } else {
    WriteRgb(out, fill.color);
  }
}

void WriteLineStyle(BitWriter& out, const ShapeLine& line) {
  out.WriteU16(line.width);
  WriteRgb(out, line.color);
}

void WriteFillStyles(BitWriter& out, std::span<const ShapeFill> fills) {
  WriteStyleCount(out, fills.size());
  for (size_t i = 0; i < fills.size() && i < kMaxStyleCount; ++i) WriteFillStyle(out, fills[i]);
}

void WriteLineStyles(BitWriter& out, std::span<const ShapeLine> lines) {
  WriteStyleCount(out, lines.size());
  for (size_t i = 0; i < lines.size() && i < kMaxStyleCount; ++i) WriteLineStyle(out, lines[i]);
}

ShapeRecordWriter::ShapeRecordWriter(int fillStyleCount, int lineStyleCount)
    : ShapeRecordWriter(IndexBitsFor(fillStyleCount), IndexBitsFor(lineStyleCount), true) {}

ShapeRecordWriter ShapeRecordWriter::WithIndexBits(int fillBits, int lineBits) {
  return ShapeRecordWriter(fillBits, lineBits, true);
}

// The unused bool only separates this constructor from the public one that takes style counts.
ShapeRecordWriter::ShapeRecordWriter(int fillBits, int lineBits, bool)
    : fillBits_(std::clamp(fillBits, 0, kMaxIndexBits)),
      lineBits_(std::clamp(lineBits, 0, kMaxIndexBits)) {
  // Out-of-range widths are clamped, not rejected; the mismatch marks the buffer failed.
  if (fillBits != fillBits_ || lineBits != lineBits_) bits_.MarkFailed();
  bits_.WriteUBits(static_cast<uint32_t>(fillBits_), 4);
  bits_.WriteUBits(static_cast<uint32_t>(lineBits_), 4);
}

void ShapeRecordWriter::ChangeStyle(const ShapeStyleChange& change) {
  uint32_t flags = (change.moveTo ? kShapeMoveTo : 0) | (change.fill0 ? kShapeFill0 : 0) |
                   (change.fill1 ? kShapeFill1 : 0) | (change.line ? kShapeLine : 0);
  if (flags == 0) return;
  bits_.WriteUBits(0, 1);
  bits_.WriteUBits(flags, 5);
  if (change.moveTo) {
    // One 5-bit width serves both coordinates, so a coordinate needing more than 31 bits cannot be
    // stored.
    int moveBits = SBitsNeeded({change.moveTo->x, change.moveTo->y});
    if (moveBits > BitWriter::kMaxBits) bits_.MarkFailed();
    moveBits = std::min(moveBits, BitWriter::kMaxBits);
    bits_.WriteUBits(static_cast<uint32_t>(moveBits), 5);
    bits_.WriteSBits(change.moveTo->x, moveBits);
    bits_.WriteSBits(change.moveTo->y, moveBits);
    position_ = *change.moveTo;
  }
  // Fields follow in flag order (fill 0, fill 1, line), each in the width fixed by the
  // constructor.
  if (change.fill0) bits_.WriteUBits(*change.fill0, fillBits_);
  if (change.fill1) bits_.WriteUBits(*change.fill1, fillBits_);
  if (change.line) bits_.WriteUBits(*change.line, lineBits_);
}

// A delta that does not fit an edge field fails the writer here; the field write then
// truncates it.
int32_t ShapeRecordWriter::DeltaTo(int32_t from, int32_t to) {
  // Subtracting in 64 bits keeps the difference exact: from INT32_MIN to INT32_MAX it is 2^32 - 1,
  // which an int32_t cannot hold.
  int64_t delta = int64_t{to} - from;
  // 17 signed bits hold -65536..65535; a move from 0 to 70000 fails here.
  if (delta < -(int64_t{1} << (kMaxEdgeBits - 1)) || delta >= (int64_t{1} << (kMaxEdgeBits - 1)))
    bits_.MarkFailed();
  // Wrapping back to 32 bits still lands the accumulated current point exactly on `to`.
  return static_cast<int32_t>(static_cast<uint32_t>(delta));
}

void ShapeRecordWriter::StraightEdge(int32_t dx, int32_t dy) {
  int needed = SBitsNeeded({dx, dy});
  if (needed > kMaxEdgeBits) bits_.MarkFailed();
  // LineTo(200, 0) from the origin needs 9 bits, so it writes num bits 7 and takes the horizontal
  // form: 2 + 4 + 2 + 9 = 17 bits.
  int n = std::clamp(needed, kMinEdgeBits, kMaxEdgeBits);
  bits_.WriteUBits(0b11, 2);
  bits_.WriteUBits(static_cast<uint32_t>(n - kMinEdgeBits), 4);
  if (dx != 0 && dy != 0) {
    bits_.WriteUBits(1, 1);  // general line
    bits_.WriteSBits(dx, n);
    bits_.WriteSBits(dy, n);
  } else if (dy != 0) {
    bits_.WriteUBits(0b01, 2);  // vertical
    bits_.WriteSBits(dy, n);
  } else {
    bits_.WriteUBits(0b00, 2);  // horizontal (also an edge of length 0)
    bits_.WriteSBits(dx, n);
  }
  // Wrapping addition tracks the point the reader reaches, even past the int32 range.
  position_ = SPoint{WrapAdd(position_.x, dx), WrapAdd(position_.y, dy)};
}

void ShapeRecordWriter::CurvedEdge(int32_t controlDx, int32_t controlDy, int32_t anchorDx,
                                   int32_t anchorDy) {
  int needed = SBitsNeeded({controlDx, controlDy, anchorDx, anchorDy});
  if (needed > kMaxEdgeBits) bits_.MarkFailed();
  int n = std::clamp(needed, kMinEdgeBits, kMaxEdgeBits);
  bits_.WriteUBits(0b10, 2);
  bits_.WriteUBits(static_cast<uint32_t>(n - kMinEdgeBits), 4);
  for (int32_t d : {controlDx, controlDy, anchorDx, anchorDy}) bits_.WriteSBits(d, n);
  // The curve ends at the current point plus both deltas. From (200, 0), CurveTo(300, 100, 200,
  // 200) writes control delta (100, 100) and anchor delta (-100, 100), both in 8 bits, and leaves
  // the point at (200, 200).
  position_ = SPoint{WrapAdd(WrapAdd(position_.x, controlDx), anchorDx),
                     WrapAdd(WrapAdd(position_.y, controlDy), anchorDy)};
}

void ShapeRecordWriter::LineTo(int32_t x, int32_t y) {
  StraightEdge(DeltaTo(position_.x, x), DeltaTo(position_.y, y));
}

void ShapeRecordWriter::CurveTo(int32_t controlX, int32_t controlY, int32_t anchorX,
                                int32_t anchorY) {
  // The anchor delta is taken from the control point, not from the current point.
  CurvedEdge(DeltaTo(position_.x, controlX), DeltaTo(position_.y, controlY),
             DeltaTo(controlX, anchorX), DeltaTo(controlY, anchorY));
}

void ShapeRecordWriter::End() {
  bits_.WriteUBits(0, 6);  // non-edge bit, flags 0
  // Pads the last byte, so Bytes() holds whole records ready to append.
  bits_.FlushBits();
}

BitWriter ShapeBody(uint32_t id, const SRect& bounds, std::span<const ShapeFill> fills,
                    std::span<const ShapeLine> lines, const ShapeRecordWriter& records) {
  BitWriter body;
  body.WriteU16(id);
  WriteRect(body, bounds);
  WriteFillStyles(body, fills);
  WriteLineStyles(body, lines);
  body.WriteBytes(records.Bytes());
  if (records.Failed()) body.MarkFailed();
  return body;
}

void DefineShape(MovieWriter& movie, uint32_t id, const SRect& bounds,
                 std::span<const ShapeFill> fills, std::span<const ShapeLine> lines,
                 const ShapeRecordWriter& records) {
  movie.Tag(MovieWriter::TagCode::DefineShape, ShapeBody(id, bounds, fills, lines, records));
}

}  // namespace glim
