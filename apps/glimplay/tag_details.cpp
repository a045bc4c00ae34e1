/*
 * Builds a small JSON object of decoded fields for one tag, picked by its code in DescribeTag.
 * DescribeTag rereads the tag's header at the given body offset, puts a StreamReader at the tag's
 * body, and hands that reader to one describer per tag kind. The describers read leading fields
 * straight from the body in tag order, such as an id or a rectangle. For bitmaps, fonts and text
 * they also look the id up in the stream's character table to report what the stream built from
 * it. Keys come out in insertion order, since Json is ordered_json.
 */
#include "tag_details.h"

#include <memory>

#include "movie/button_definition.h"
#include "movie/font_definition.h"
#include "movie/text_definition.h"
#include "movie/shape_definition.h"

namespace glimplay {
namespace {

using Json = nlohmann::ordered_json;

// The corners come in the order xmin, xmax, ymin, ymax, not as x, y, width and height.
Json RectJson(const glim::SRect& r) { return Json::array({r.xmin, r.xmax, r.ymin, r.ymax}); }

// Walks the action list from the reader's position until Next fails and counts the entries; the
// actions themselves are not kept.
int CountActions(const glim::StreamReader& reader) {
  glim::ActionListReader actions(reader);
  glim::Action action;
  int count = 0;
  while (actions.Next(&action)) ++count;
  return count;
}

// The reading order follows the body: id, then bounds, then styles, then the shape records. The
// record reader is given the fill and line style counts read just before it.
Json DescribeShape(const glim::MovieStream& stream, glim::StreamReader& reader) {
  Json j;
  j["id"] = reader.U16();
  j["bounds"] = RectJson(reader.ReadRect());
  auto styles = std::make_unique<glim::ShapeStyles>();
  glim::ReadShapeStyles(reader, &stream.Characters(), styles.get());
  j["fillStyles"] = styles->fillCount;
  j["lineStyles"] = styles->lineCount;
  int edges = 0;
  glim::ShapeRecordReader counter(reader, styles->fillCount, styles->lineCount);
  // Only straight and curved edges are counted; any other record kind before End is passed over.
  for (glim::ShapeRecord r = counter.Next(); r.kind != glim::ShapeRecordKind::End; r = counter.Next())
    if (r.kind == glim::ShapeRecordKind::StraightEdge || r.kind == glim::ShapeRecordKind::CurvedEdge)
      ++edges;
  j["edges"] = edges;
  return j;
}

// Whether the bitmap decoded comes from the character table, not from the tag bytes. It counts as
// decoded only when a Bitmap character with this id exists and holds pixels, and width and height
// appear only then.
Json DescribeBitmap(const glim::MovieStream& stream, glim::StreamReader& reader) {
  Json j;
  uint32_t id = reader.U16();
  j["id"] = id;
  const glim::Character* c = stream.Characters().Find(id);
  bool decoded = c && c->type == glim::CharacterType::Bitmap && c->bitmap.pixels;
  j["decoded"] = decoded;
  if (decoded) {
    j["width"] = c->bitmap.width;
    j["height"] = c->bitmap.height;
  }
  return j;
}

Json DescribeButton(glim::StreamReader& reader) {
  Json j;
  j["id"] = reader.U16();
  glim::ButtonRecordReader records(reader);
  glim::ButtonRecord record;
  int count = 0;
  while (records.Next(&record)) ++count;
  j["records"] = count;
  // The action count starts from the reader that SkipButtonRecords returns for the tag's reader,
  // apart from the record loop above.
  j["actions"] = CountActions(glim::SkipButtonRecords(reader));
  return j;
}

// The newest character with the tag's id, if the tag made one of this type.
const glim::Character* Defined(const glim::MovieStream& stream, uint32_t id, glim::CharacterType type) {
  const glim::Character* c = stream.Characters().Find(id);
  return c && c->type == type ? c : nullptr;
}

Json DescribeFont(const glim::MovieStream& stream, glim::StreamReader& reader) {
  Json j;
  uint32_t id = reader.U16();
  j["id"] = id;
  if (const glim::Character* font = Defined(stream, id, glim::CharacterType::Font))
    j["glyphs"] = glim::FontGlyphs(*font).glyphCount;
  return j;
}

// attached only says whether a Font character with this id exists. The name, flags and code count
// are added only when FontInfoOf also succeeds for it.
Json DescribeFontInfo(const glim::MovieStream& stream, glim::StreamReader& reader) {
  Json j;
  uint32_t id = reader.U16();
  j["fontId"] = id;
  const glim::Character* font = Defined(stream, id, glim::CharacterType::Font);
  glim::FontInfo info;
  j["attached"] = font != nullptr;
  if (!font || !glim::FontInfoOf(*font, &info)) return j;
  j["fontName"] = std::string(info.name);
  j["flags"] = info.flags;
  j["wide"] = info.Wide();
  j["bold"] = info.Bold();
  j["italic"] = info.Italic();
  j["systemFont"] = info.UsableAsSystemFont();
  j["codes"] = info.CodeCount();
  return j;
}

// Bounds come from the tag body, but the record and glyph counts come from the stored Text
// character, so they are absent when the id names none. Each record's glyphs are drained before
// the next record is asked for.
Json DescribeText(const glim::MovieStream& stream, glim::StreamReader& reader) {
  Json j;
  uint32_t id = reader.U16();
  j["id"] = id;
  j["bounds"] = RectJson(reader.ReadRect());
  const glim::Character* c = Defined(stream, id, glim::CharacterType::Text);
  if (!c) return j;
  glim::TextReader text(*c);
  int records = 0, glyphs = 0;
  glim::TextGlyph glyph;
  while (text.NextRecord()) {
    ++records;
    while (text.NextGlyph(&glyph)) ++glyphs;
  }
  j["records"] = records;
  j["glyphs"] = glyphs;
  return j;
}

// PlaceObject and RemoveObject share this describer: a character id, then a depth, read in that
// order.
Json DescribeIdAndDepth(glim::StreamReader& reader) {
  Json j;
  j["characterId"] = reader.U16();
  j["depth"] = reader.U16();
  return j;
}

Json DescribeId(glim::StreamReader& reader) {
  Json j;
  j["id"] = reader.U16();
  return j;
}

}  // namespace

// The header is read from the stream's body, limited to the bytes received so far. A header that
// fails to read gives an empty object, not a partial one. For DoAction the whole body is the
// action list, counted from its start.
Json DescribeTag(const glim::MovieStream& stream, uint32_t code, int32_t tagStart) {
  glim::TagHeader tag;
  if (!glim::ReadTagHeader(stream.Body(), stream.Received(), tagStart, &tag)) return Json::object();
  glim::StreamReader reader = stream.ReaderAt(static_cast<uint32_t>(tag.bodyStart));
  switch (code) {
    case glim::kTagDefineShape: return DescribeShape(stream, reader);
    case glim::kTagDefineBits: return DescribeBitmap(stream, reader);
    case glim::kTagDefineButton: return DescribeButton(reader);
    case glim::kTagDefineFont: return DescribeFont(stream, reader);
    case glim::kTagDefineFontInfo: return DescribeFontInfo(stream, reader);
    case glim::kTagDefineText: return DescribeText(stream, reader);
    case glim::kTagDoAction: return Json{{"actions", CountActions(reader)}};
    case glim::kTagPlaceObject:
    case glim::kTagRemoveObject: return DescribeIdAndDepth(reader);
    case glim::kTagFreeCharacter: return DescribeId(reader);
    default: return Json::object();
  }
}

}  // namespace glimplay
