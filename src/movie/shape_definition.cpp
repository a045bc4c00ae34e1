/*
 * Decodes shape and glyph definitions from a StreamReader each time they are needed. The style
 * readers fill ShapeStyles tables with entry 0 left as "no style", and they resolve bitmap fills
 * against the character table when the style is read. ShapeRecordReader then walks the bit-packed
 * records, one per Next call. It keeps the current point and the style selections as public state,
 * and any record cut short by the end of the data ends the walk.
 */
#include "movie/shape_definition.h"

#include "movie/character_table.h"

namespace glim {
namespace {

SPoint Offset(SPoint p, int32_t dx, int32_t dy) {
  return SPoint{WrapAdd(p.x, dx), WrapAdd(p.y, dy)};
}

void ReadGradient(StreamReader& reader, FillStyle* out) {
  out->kind = FillStyleKind::Gradient;
  out->matrix = reader.ReadMatrix();
  int count = static_cast<int>(reader.U8());
  // Example: a count of 11 keeps 8 entries and records 3 as dropped; the loop still reads all 11,
  // so the reader ends past the whole gradient.
  out->entryCount = static_cast<uint8_t>(count < kMaxGradientEntries ? count : kMaxGradientEntries);
  out->droppedEntries = static_cast<uint8_t>(count - out->entryCount);
  for (int i = 0; i < count; ++i) {
    GradientEntry entry;
    entry.ratio = static_cast<uint8_t>(reader.U8());
    entry.color = reader.ReadRgb();
    if (i < kMaxGradientEntries) out->entries[i] = entry;  // the rest is read past and dropped
  }
}

void ReadBitmapFill(StreamReader& reader, const CharacterTable* characters, FillStyle* out) {
  out->bitmapId = static_cast<uint16_t>(reader.U16());
  out->matrix = reader.ReadMatrix();
  // A null table is allowed and falls to the red solid fill below.
  const Character* c = characters ? characters->Find(out->bitmapId) : nullptr;
  if (c && c->type == CharacterType::Bitmap) {
    out->kind = FillStyleKind::Bitmap;
    out->bitmap = &c->bitmap;
  } else {
    out->kind = FillStyleKind::Solid;  // a missing bitmap is painted red
    out->color = kMissingBitmapColor;
  }
}

}  // namespace

int ReadStyleCount(StreamReader& reader) { return static_cast<int>(reader.U8()); }

void ReadFillStyle(StreamReader& reader, const CharacterTable* characters, FillStyle* out) {
  *out = FillStyle();
  out->type = static_cast<uint8_t>(reader.U8());
  // The gradient bit is tested first, so a type byte carrying both 0x10 and 0x40 is read as a
  // gradient.
  if (out->type & kFillTypeGradientBit) {
    ReadGradient(reader, out);
  } else if (out->type & kFillTypeBitmapBit) {
    ReadBitmapFill(reader, characters, out);
  } else {
    out->color = reader.ReadStyleColor();
  }
}

void ReadLineStyle(StreamReader& reader, LineStyle* out) {
  out->width = static_cast<uint16_t>(reader.U16());
  out->color = reader.ReadStyleColor();
}

void ReadShapeStyles(StreamReader& reader, const CharacterTable* characters, ShapeStyles* out) {
  // Only slot 0 is reset; slots above the new counts keep old contents, which Fill and Line never
  // return.
  out->fills[0] = FillStyle();
  out->lines[0] = LineStyle();
  out->fillCount = ReadStyleCount(reader);
  // Indices run from 1 to count, and a U8 count is at most 255, so the last index stays inside the
  // 256-entry tables.
  for (int i = 1; i <= out->fillCount; ++i) ReadFillStyle(reader, characters, &out->fills[i]);
  out->lineCount = ReadStyleCount(reader);
  for (int i = 1; i <= out->lineCount; ++i) ReadLineStyle(reader, &out->lines[i]);
}

ShapeRecordReader::ShapeRecordReader(const StreamReader& reader, int fillStyleCount,
                                     int lineStyleCount)
    : reader_(reader), fillStyleCount_(fillStyleCount), lineStyleCount_(lineStyleCount) {
  reader_.AlignBits();
  fillBits = static_cast<int>(reader_.ReadUBits(4));
  lineBits = static_cast<int>(reader_.ReadUBits(4));
  // A reader that has already run off its data makes the walker done at once, so the first Next
  // returns End.
  done_ = reader_.Overrun();
}

ShapeRecord ShapeRecordReader::Next() {
  // End records carry the current point in from, control and to.
  if (done_) return ShapeRecord{ShapeRecordKind::End, 0, position, position, position};
  // A leading 0 bit marks a non-edge record; otherwise the next bit picks straight (1) or curved
  // (0).
  if (reader_.ReadUBits(1) == 0) {
    uint32_t recordFlags = reader_.ReadUBits(5);
    if (recordFlags == 0) {
      done_ = true;
      return ShapeRecord{ShapeRecordKind::End, 0, position, position, position};
    }
    return ReadStyleChange(recordFlags);
  }
  return reader_.ReadUBits(1) ? ReadStraightEdge() : ReadCurvedEdge();
}

uint32_t ShapeRecordReader::SelectStyle(uint32_t index, int count) const {
  // Example: with 3 fill styles, index 3 is kept and 4 becomes 0; index 0 passes through as "no
  // style".
  return index <= static_cast<uint32_t>(count) ? index : 0;
}

// A record during which the reader ran off the data is not returned: the walk ends there, with
// the state as it was before the record.
ShapeRecord ShapeRecordReader::Finish(ShapeRecord record) {
  if (reader_.Overrun()) {
    done_ = true;
    return ShapeRecord{ShapeRecordKind::End, 0, position, position, position};
  }
  // Only a complete record advances the current point.
  position = record.to;
  return record;
}

ShapeRecord ShapeRecordReader::ReadStyleChange(uint32_t recordFlags) {
  // Fields are read into locals first so that a record cut short changes no state.
  SPoint to = position;
  uint32_t newFill0 = fill0, newFill1 = fill1, newLine = line;
  if (recordFlags & kShapeMoveTo) {
    // Move-to is absolute: `to` replaces the current point instead of adding to it.
    int moveBits = static_cast<int>(reader_.ReadUBits(5));
    to.x = reader_.ReadSBits(moveBits);
    to.y = reader_.ReadSBits(moveBits);
  }
  if (recordFlags & kShapeFill0)
    newFill0 = SelectStyle(reader_.ReadUBits(fillBits), fillStyleCount_);
  if (recordFlags & kShapeFill1)
    newFill1 = SelectStyle(reader_.ReadUBits(fillBits), fillStyleCount_);
  if (recordFlags & kShapeLine) newLine = SelectStyle(reader_.ReadUBits(lineBits), lineStyleCount_);
  ShapeRecord record =
      Finish(ShapeRecord{ShapeRecordKind::StyleChange, recordFlags, position, position, to});
  // When Finish has turned the record into End, the selections and flags stay as they were.
  if (record.kind == ShapeRecordKind::StyleChange) {
    fill0 = newFill0;
    fill1 = newFill1;
    line = newLine;
    flags = recordFlags;
  }
  return record;
}

ShapeRecord ShapeRecordReader::ReadStraightEdge() {
  // Deltas are 2 bits wide for nb 0 and up to 17 bits wide for nb 15.
  int n = static_cast<int>(reader_.ReadUBits(4)) + 2;
  int32_t dx = 0, dy = 0;
  if (reader_.ReadUBits(1)) {  // general line
    dx = reader_.ReadSBits(n);
    dy = reader_.ReadSBits(n);
  } else if (reader_.ReadUBits(1)) {  // vertical
    dy = reader_.ReadSBits(n);
  } else {
    dx = reader_.ReadSBits(n);
  }
  return Finish(
      ShapeRecord{ShapeRecordKind::StraightEdge, 0, position, position, Offset(position, dx, dy)});
}

ShapeRecord ShapeRecordReader::ReadCurvedEdge() {
  int n = static_cast<int>(reader_.ReadUBits(4)) + 2;
  int32_t cdx = reader_.ReadSBits(n);
  int32_t cdy = reader_.ReadSBits(n);
  int32_t adx = reader_.ReadSBits(n);
  int32_t ady = reader_.ReadSBits(n);
  // The anchor is relative to the control point: from (0,0), deltas (10,0) and (0,10) give control
  // (10,0) and to (10,10).
  SPoint control = Offset(position, cdx, cdy);
  return Finish(
      ShapeRecord{ShapeRecordKind::CurvedEdge, 0, position, control, Offset(control, adx, ady)});
}

}  // namespace glim
