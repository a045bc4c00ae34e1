// glmc's SVG import: the drawing read whole and split by groups, and every part built into the
// shape records a movie stores. An SVG file is the author's input, taken as it comes: a broken one
// must end in SvgError (or SourceError for values the shape builder refuses), never a crash, a
// hang or another exception.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "glmc/json_reader.h"
#include "glmc/shape.h"
#include "glmc/svg_import.h"
#include "glmc/units.h"

namespace {

void BuildParts(std::string_view text, bool splitGroups) {
  glmc::SvgDrawing drawing;
  try {
    drawing = glmc::ImportSvg(text, {.splitGroups = splitGroups});
  } catch (const glmc::SvgError&) {
    return;
  }
  glmc::BitmapResolver noBitmaps = [](const std::string&, const glmc::Pointer&) -> uint16_t { return 0; };
  for (const glmc::SvgPart& part : drawing.parts) {
    try {
      glmc::BuildShape(part.shape, glmc::kTwipsPerPixel, noBitmaps);
    } catch (const glmc::SourceError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  BuildParts(text, false);
  BuildParts(text, true);
  return 0;
}
