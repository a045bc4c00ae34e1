// Shape definitions: fill and line styles, and the bit-packed shape records.
//
// A DefineShape body is: U16 id, RECT bounds, fill style array, line style array, shape records.
// The Shape character's data offset points at the fill style array; glyph outlines of fonts are
// shape records alone (no style arrays). Nothing is decoded at definition time: the shape walk
// and hit testing read the bytes again through these readers whenever they need them.
//
// Usage for a shape:
//   StreamReader r = stream.ReaderAt(character->dataOffset);
//   ShapeStyles styles;  ReadShapeStyles(r, &stream.Characters(), &styles);
//   ShapeRecordReader records(r, styles.fillCount, styles.lineCount);
//   for (ShapeRecord rec = records.Next(); rec.kind != ShapeRecordKind::End; rec = records.Next())
//     ... edges carry absolute points; style changes leave their fields in `records`
// A renderer that makes its own record per style reads the counts with ReadStyleCount and each
// style with ReadFillStyle / ReadLineStyle instead, and stops wherever it likes.
//
// Style arrays: U8 count, then count styles numbered 1..count; index 0 means no style.
//   Fill style: U8 type byte, then
//     type & 0x10          gradient: MATRIX (maps the square -16384..16384 into shape space),
//                          U8 entry count, count x (U8 ratio, RGB); 0x12 radial, else linear
//     else type & 0x40     bitmap: U16 bitmap character id, MATRIX (bitmap pixels to shape space)
//     else                 solid: RGB
//   Line style: U16 width in twips, RGB.
//
// Shape records (bit fields, no alignment between records; coordinates in twips):
//   AlignBits, UB[4] fill index bits, UB[4] line index bits, then records:
//   0 UB[5] flags                 non-edge; flags 0 ends the shape, otherwise in this order:
//       0x01: UB[5] move bits, SB[move bits] x, SB[move bits] y   (absolute move-to)
//       0x02: UB[fill bits] fill 0   0x04: UB[fill bits] fill 1   0x08: UB[line bits] line
//       0x10 carries nothing
//   1 1 UB[4] nb, n = nb + 2, UB[1] general:
//       1: SB[n] dx, SB[n] dy     0: UB[1] vertical, SB[n] dy (vertical) or dx   straight edge
//   1 0 UB[4] nb, n = nb + 2, SB[n] cdx, cdy, adx, ady                          curved edge
//       control = current + (cdx, cdy), anchor = control + (adx, ady)
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "movie/stream_reader.h"

namespace glim {

class CharacterTable;
struct Bitmap;

// Fill kinds, numbered like the rasterizer's fill kinds.
enum class FillStyleKind : uint8_t { Solid = 0, Bitmap = 1, Gradient = 2 };

constexpr uint8_t kFillTypeGradientBit = 0x10;
constexpr uint8_t kFillTypeBitmapBit = 0x40;
constexpr uint8_t kFillTypeLinearGradient = 0x10;
constexpr uint8_t kFillTypeRadialGradient = 0x12;
constexpr uint8_t kFillTypeBitmap = 0x40;
constexpr uint8_t kFillTypeSolid = 0x00;

// A fill style keeps at most this many gradient entries; further entries in the data are read
// past and dropped.
constexpr int kMaxGradientEntries = 8;
// The colour a bitmap fill takes when its id names no Bitmap character.
constexpr StyleColor kMissingBitmapColor{255, 0, 0};

struct GradientEntry {
  uint8_t ratio = 0;  // 0..255 along the gradient run
  Rgba color = 0;     // alpha 255 when read from a movie
  friend bool operator==(const GradientEntry&, const GradientEntry&) = default;
};

struct FillStyle {
  FillStyleKind kind = FillStyleKind::Solid;
  uint8_t type = kFillTypeSolid;  // the type byte as stored
  StyleColor color;               // Solid (and the red of an unresolved bitmap fill)
  Matrix2D matrix;                // Gradient and Bitmap: the style matrix
  uint8_t entryCount = 0;         // Gradient: 0..kMaxGradientEntries
  GradientEntry entries[kMaxGradientEntries];
  uint8_t droppedEntries = 0;     // Gradient: entries in the data past kMaxGradientEntries
  uint16_t bitmapId = 0;           // bitmap type byte: the id as stored
  const Bitmap* bitmap = nullptr;  // Bitmap: the decoded pixels of the character named by bitmapId

  bool IsRadialGradient() const {
    return kind == FillStyleKind::Gradient && type == kFillTypeRadialGradient;
  }
};

struct LineStyle {
  uint16_t width = 0;  // twips
  StyleColor color;
  friend bool operator==(const LineStyle&, const LineStyle&) = default;
};

// The U8 count that starts a style array.
int ReadStyleCount(StreamReader& reader);
// One fill style. A bitmap fill is resolved through `characters` now: when the id names no
// character, or one that is not a Bitmap (or `characters` is null), the style becomes solid
// kMissingBitmapColor, keeping its type byte, id and matrix.
void ReadFillStyle(StreamReader& reader, const CharacterTable* characters, FillStyle* out);
void ReadLineStyle(StreamReader& reader, LineStyle* out);

// Both style arrays of a shape. Entry 0 of each table is "no style" and stays default.
struct ShapeStyles {
  static constexpr int kTableSize = 256;
  int fillCount = 0;
  int lineCount = 0;
  FillStyle fills[kTableSize];
  LineStyle lines[kTableSize];

  // The style an index selects, or nullptr for 0 and for indices above the count.
  const FillStyle* Fill(uint32_t index) const {
    return Selects(index, fillCount) ? &fills[index] : nullptr;
  }
  const LineStyle* Line(uint32_t index) const {
    return Selects(index, lineCount) ? &lines[index] : nullptr;
  }
  static bool Selects(uint32_t index, int count) {
    return index >= 1 && index < kTableSize && index <= static_cast<uint32_t>(count);
  }
};

// Reads the fill and the line style array; the reader ends at the first shape record byte.
// (ShapeStyles is large: keep it off small stacks.)
void ReadShapeStyles(StreamReader& reader, const CharacterTable* characters, ShapeStyles* out);

enum class ShapeRecordKind : uint8_t { End, StyleChange, StraightEdge, CurvedEdge };

// Flags of a style-change record.
constexpr uint32_t kShapeMoveTo = 0x01;
constexpr uint32_t kShapeFill0 = 0x02;
constexpr uint32_t kShapeFill1 = 0x04;
constexpr uint32_t kShapeLine = 0x08;
constexpr uint32_t kShapeNoEffect = 0x10;

// One record. Points are absolute, in twips. `from` is the current point before the record;
// `to` the one after it. `control` is the control point of a curved edge and equals `from` for
// other records. `flags` is the 5-bit field of a style change (0 for edges and for End).
struct ShapeRecord {
  ShapeRecordKind kind = ShapeRecordKind::End;
  uint32_t flags = 0;
  SPoint from;
  SPoint control;
  SPoint to;
};

// Walks the shape records one at a time.
//
// Construct it over a reader at the first record byte (after the style arrays, or at a glyph
// outline), with the counts of the style arrays in force (a glyph: 1 fill, 0 lines); it aligns
// and reads the two index widths. Next() returns one record per call; a style change leaves its
// fields in the walker's state. Style indices of 0 or above their count read as 0 ("no style").
//
// Any bytes end the walk: reads past the data give zero bits, and a flags-0 non-edge record is
// the end. A record that runs off the data (or a reader that has already run off) yields End,
// so a record cut short is never returned. After End every call returns End and reads nothing.
// Coordinates accumulate modulo 2^32 (only a forged shape of billions of records could wrap).
class ShapeRecordReader {
 public:
  ShapeRecordReader(const StreamReader& reader, int fillStyleCount, int lineStyleCount);

  ShapeRecord Next();

  bool Done() const { return done_; }
  const StreamReader& Reader() const { return reader_; }

  // Walker state.
  SPoint position;     // current point, twips; (0, 0) at the start
  uint32_t fill0 = 0;  // current selections, 0 = none
  uint32_t fill1 = 0;
  uint32_t line = 0;
  uint32_t flags = 0;  // flags of the last style change
  int fillBits = 0;
  int lineBits = 0;

 private:
  ShapeRecord ReadStyleChange(uint32_t recordFlags);
  ShapeRecord ReadStraightEdge();
  ShapeRecord ReadCurvedEdge();
  uint32_t SelectStyle(uint32_t index, int count) const;
  ShapeRecord Finish(ShapeRecord record);

  StreamReader reader_;
  int fillStyleCount_ = 0;
  int lineStyleCount_ = 0;
  bool done_ = false;
};

}  // namespace glim
