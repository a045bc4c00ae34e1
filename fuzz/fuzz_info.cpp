// The definition readers through `glimplay info`: the tag scan, every definition decoded as it
// is played, and both renderings of the summary.
#include <cstddef>
#include <cstdint>
#include <string>

#include "movie_file.h"
#include "movie_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  glimplay::MovieFile file{"fuzz.glm", std::vector<uint8_t>(data, data + size)};
  glim::MovieStream stream;
  std::string error;
  if (!glimplay::OpenMovie(file, &stream, &error)) return 0;
  glimplay::MovieSummary summary = glimplay::SummarizeMovie(&stream, static_cast<int64_t>(size));
  std::string json = glimplay::SummaryToJsonText(summary, true);
  std::string text = glimplay::SummaryToText(file.path, summary, true);
  return json.empty() || text.empty() ? 0 : 0;
}
