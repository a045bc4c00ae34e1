#include "tag_details.h"

namespace glimplay {
namespace {

using Json = nlohmann::ordered_json;

Json RectJson(const glim::SRect& r) { return Json::array({r.xmin, r.xmax, r.ymin, r.ymax}); }

Json DescribePlaceObject(glim::StreamReader& reader) {
  Json j;
  j["characterId"] = reader.U16();
  j["depth"] = reader.U16();
  return j;
}

Json DescribeDefinition(glim::StreamReader& reader, bool hasBounds) {
  Json j;
  j["id"] = reader.U16();
  if (hasBounds) j["bounds"] = RectJson(reader.ReadRect());
  return j;
}

}  // namespace

Json DescribeTag(const glim::MovieStream& stream, uint32_t code, int32_t tagStart) {
  glim::TagHeader tag;
  if (!glim::ReadTagHeader(stream.Body(), stream.Received(), tagStart, &tag)) return Json::object();
  glim::StreamReader reader = stream.ReaderAt(static_cast<uint32_t>(tag.bodyStart));
  switch (code) {
    case glim::kTagDefineShape:
    case glim::kTagDefineText: return DescribeDefinition(reader, true);
    case glim::kTagDefineButton:
    case glim::kTagDefineFont:
    case glim::kTagDefineBits:
    case glim::kTagFreeCharacter: return DescribeDefinition(reader, false);
    case glim::kTagPlaceObject:
    case glim::kTagRemoveObject: return DescribePlaceObject(reader);
    default: return Json::object();
  }
}

}  // namespace glimplay
