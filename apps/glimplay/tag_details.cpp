#include "tag_details.h"

#include <memory>

#include "movie/button_definition.h"
#include "movie/shape_definition.h"

namespace glimplay {
namespace {

using Json = nlohmann::ordered_json;

Json RectJson(const glim::SRect& r) { return Json::array({r.xmin, r.xmax, r.ymin, r.ymax}); }

int CountActions(const glim::StreamReader& reader) {
  glim::ActionListReader actions(reader);
  glim::Action action;
  int count = 0;
  while (actions.Next(&action)) ++count;
  return count;
}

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
  for (glim::ShapeRecord r = counter.Next(); r.kind != glim::ShapeRecordKind::End; r = counter.Next())
    if (r.kind == glim::ShapeRecordKind::StraightEdge || r.kind == glim::ShapeRecordKind::CurvedEdge)
      ++edges;
  j["edges"] = edges;
  return j;
}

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
  j["actions"] = CountActions(glim::SkipButtonRecords(reader));
  return j;
}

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

Json DescribeTag(const glim::MovieStream& stream, uint32_t code, int32_t tagStart) {
  glim::TagHeader tag;
  if (!glim::ReadTagHeader(stream.Body(), stream.Received(), tagStart, &tag)) return Json::object();
  glim::StreamReader reader = stream.ReaderAt(static_cast<uint32_t>(tag.bodyStart));
  switch (code) {
    case glim::kTagDefineShape: return DescribeShape(stream, reader);
    case glim::kTagDefineBits: return DescribeBitmap(stream, reader);
    case glim::kTagDefineButton: return DescribeButton(reader);
    case glim::kTagDoAction: return Json{{"actions", CountActions(reader)}};
    case glim::kTagPlaceObject:
    case glim::kTagRemoveObject: return DescribeIdAndDepth(reader);
    case glim::kTagFreeCharacter: return DescribeId(reader);
    default: return Json::object();
  }
}

}  // namespace glimplay
