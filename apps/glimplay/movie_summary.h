// What `glimplay info` tells about a movie: header values, tag statistics, and the tag list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/limit_report.h"
#include "movie/movie_stream.h"

namespace glimplay {

struct TagEntry {
  int64_t offset = 0;  // file offset of the tag header
  uint32_t code = 0;
  int64_t length = 0;  // body bytes
  nlohmann::ordered_json details = nlohmann::ordered_json::object();  // decoded definition fields
};

struct MovieSummary {
  uint8_t version = 0;
  int32_t bodyLength = 0;
  int64_t fileLength = 0;
  glim::SRect frameRect;
  glim::Fixed frameRate = 0;
  int32_t frameIntervalMs = 0;
  int32_t frameCount = 0;        // from the movie header
  int32_t showFrameTags = 0;     // frames actually present
  bool hasEnd = false;
  bool truncated = false;        // the tags stop before the announced body length
  int64_t truncatedAt = -1;      // file offset of the first incomplete tag
  int32_t characters = 0;        // character records alive after playing the whole movie
  // What reading and placing dropped at the engine's limits (info draws nothing, so limits met
  // only while drawing are not seen); filled by the caller, which knows the display.
  glim::LimitReport limits;
  std::map<uint32_t, int32_t> tagCounts;
  std::vector<TagEntry> tags;
};

// Scans every tag of an opened stream (header parsed) and plays it through to its end.
MovieSummary SummarizeMovie(glim::MovieStream* stream, int64_t fileLength);

nlohmann::ordered_json SummaryToJson(const MovieSummary& summary, bool withTagList);
// The JSON document as `glimplay info --json` prints it. Names from the movie are bytes in the
// system code page, not UTF-8: invalid sequences print as U+FFFD instead of failing the dump.
std::string SummaryToJsonText(const MovieSummary& summary, bool withTagList);
std::string SummaryToText(const std::string& path, const MovieSummary& summary, bool withTagList);

}  // namespace glimplay
