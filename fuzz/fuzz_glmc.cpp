// glmc's whole compile of a source: the JSON read, the library and timeline checked and the
// movie written. A source is the author's input, taken as it comes: every mistake must end in
// JsonSyntaxError or SourceError (the two the command reports), never in a crash, a hang or
// another exception. Files the source names are looked for in a folder that does not exist, so
// bitmaps, font files and SVG drawings end as missing files (fonts by family are looked up).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "glmc/compiler.h"
#include "glmc/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    glmc::Source source = glmc::ReadSource(glmc::ParseSourceJson(text), "fuzz-glmc-no-such-folder");
    glmc::CompileSource(source);
  } catch (const glmc::JsonSyntaxError&) {
  } catch (const glmc::SourceError&) {
  }
  return 0;
}
