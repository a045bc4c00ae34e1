/*
 * Builds what `glimplay info` reports from an opened MovieStream in two passes, then renders it as
 * JSON or as aligned text. SummarizeMovie first walks the tag headers in the received bytes,
 * counting codes and noting truncation. It then rewinds and steps the player through those same
 * tags, so each entry's details are described against the characters as playback leaves them.
 * SummaryToJson and SummaryToText read only the finished MovieSummary, whose limits field the
 * caller fills.
 */
#include "movie_summary.h"

#include <climits>
#include <cstdio>
#include <sstream>

#include "movie/character_table.h"
#include "limit_warnings.h"
#include "tag_details.h"
#include "text_table.h"

namespace glimplay {
namespace {

// Walks every bucket's linked chain, so the total is the sum of the chain lengths.
int32_t CountCharacters(const glim::CharacterTable& table) {
  int32_t count = 0;
  for (int bucket = 0; bucket < glim::CharacterTable::kBucketCount; ++bucket)
    for (const glim::Character* c = table.BucketHead(bucket); c; c = c->next) ++count;
  return count;
}

// "1 tag", "2 tags".
std::string Counted(int64_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string FormatRate(glim::Fixed rate) {
  char text[32];
  // The rate is 16.16 fixed point: 0x180000 divides to 24, printed with at most four significant
  // digits.
  std::snprintf(text, sizeof text, "%.4g", rate / 65536.0);
  return text;
}

}  // namespace

constexpr auto kReplaceInvalidUtf8 = nlohmann::ordered_json::error_handler_t::replace;

std::string SummaryToJsonText(const MovieSummary& summary, bool withTagList) {
  return SummaryToJson(summary, withTagList).dump(2, ' ', false, kReplaceInvalidUtf8);
}

MovieSummary SummarizeMovie(glim::MovieStream* stream, int64_t fileLength) {
  MovieSummary s;
  s.version = stream->Version();
  s.bodyLength = stream->Expected();
  s.fileLength = fileLength;
  s.frameRect = stream->FrameRect();
  s.frameRate = stream->FrameRate();
  s.frameIntervalMs = stream->FrameInterval();
  s.frameCount = stream->FrameCount();

  const uint8_t* body = stream->Body();
  int32_t received = stream->Received();
  // Scanning starts at the stream's rewind position rather than at body offset 0.
  int32_t position = stream->RewindPosition();
  glim::TagHeader tag;
  while (position < received) {
    // A header that cannot be read, or a tag whose end lies past the received bytes, marks
    // truncation at that tag's header. Body offsets are shifted by the file header size to become
    // file offsets.
    if (!glim::ReadTagHeader(body, received, position, &tag) || tag.end > received) {
      s.truncated = true;
      s.truncatedAt = int64_t{position} + glim::kFileHeaderSize;
      break;
    }
    TagEntry entry;
    entry.offset = int64_t{tag.start} + glim::kFileHeaderSize;
    entry.code = tag.code;
    entry.length = tag.length;
    ++s.tagCounts[tag.code];
    if (tag.code == glim::kTagShowFrame) ++s.showFrameTags;
    s.tags.push_back(std::move(entry));
    // Each step jumps to the tag's end, so the loop stops on the End tag, at truncation, or when
    // position reaches the received count.
    position = static_cast<int32_t>(tag.end);
    if (tag.code == glim::kTagEnd) {
      s.hasEnd = true;
      break;
    }
  }
  // Tags that all fit but stop short of the announced body length without an End tag also count as
  // truncated, at the first missing byte.
  if (!s.truncated && !s.hasEnd && received < stream->Expected()) {
    s.truncated = true;
    s.truncatedAt = int64_t{position} + glim::kFileHeaderSize;
  }

  // Play the whole movie through, describing each tag right after it is interpreted, so that
  // the details see the characters exactly as the player does at that point.
  stream->RewindStream();
  // s.tags is in stream order, so one Step per entry keeps each entry aligned with the tag just
  // interpreted. The first Step that does not return kStepDone ends the loop, and every later
  // entry keeps empty details.
  for (TagEntry& entry : s.tags) {
    if (stream->Step() != glim::kStepDone) break;
    // Playback runs (and so empties) the action queue at every frame.
    if (entry.code == glim::kTagShowFrame) stream->ActionQueue().Clear();
    entry.details = DescribeTag(*stream, entry.code,
                                static_cast<int32_t>(entry.offset - glim::kFileHeaderSize));
  }
  s.characters = CountCharacters(stream->Characters());
  return s;
}

nlohmann::ordered_json SummaryToJson(const MovieSummary& s, bool withTagList) {
  nlohmann::ordered_json j;
  j["version"] = s.version;
  j["bodyLength"] = s.bodyLength;
  j["fileLength"] = s.fileLength;
  j["frameRect"] = {s.frameRect.xmin, s.frameRect.xmax, s.frameRect.ymin, s.frameRect.ymax};
  j["frameRate"] = s.frameRate / 65536.0;
  j["frameIntervalMs"] = s.frameIntervalMs;
  j["frameCount"] = s.frameCount;
  j["showFrameTags"] = s.showFrameTags;
  j["hasEnd"] = s.hasEnd;
  j["truncated"] = s.truncated;
  if (s.truncated) j["truncatedAt"] = s.truncatedAt;
  j["characters"] = s.characters;
  j["limits"] = LimitsToJson(s.limits);
  // Counts are keyed by the decimal code as a string, in ascending code order because tagCounts is
  // a std::map.
  nlohmann::ordered_json counts = nlohmann::ordered_json::object();
  for (const auto& [code, count] : s.tagCounts)
    counts[std::to_string(code)] = {{"name", glim::TagName(code)}, {"count", count}};
  j["tags"] = counts;
  if (withTagList) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TagEntry& t : s.tags) {
      nlohmann::ordered_json e;
      e["offset"] = t.offset;
      e["code"] = t.code;
      e["name"] = glim::TagName(t.code);
      e["length"] = t.length;
      // Detail fields are merged after the fixed fields, so a detail key equal to offset, code,
      // name or length overwrites that field.
      for (const auto& [key, value] : t.details.items()) e[key] = value;
      list.push_back(e);
    }
    j["tagList"] = list;
  }
  return j;
}

std::string SummaryToText(const std::string& path, const MovieSummary& s, bool withTagList) {
  std::ostringstream out;
  const glim::SRect& r = s.frameRect;
  out << path << ": Glimmora movie, version " << int{s.version} << "\n";
  out << "  body length     " << Counted(s.bodyLength, "byte")
      << (s.truncated ? " (truncated)" : "") << "\n";
  // Twips are divided by 20 after widening to int64_t, so x 0..11000 shows as 550 pixels and
  // extreme coordinates cannot overflow the subtraction.
  out << "  frame rect      x " << r.xmin << ".." << r.xmax << ", y " << r.ymin << ".." << r.ymax
      << " twips (" << (int64_t{r.xmax} - r.xmin) / 20 << " x " << (int64_t{r.ymax} - r.ymin) / 20
      << " pixels)\n";
  out << "  frame rate      " << FormatRate(s.frameRate) << " per second (interval "
      << s.frameIntervalMs << " ms)\n";
  out << "  frame count     " << s.frameCount << " (" << Counted(s.showFrameTags, "ShowFrame tag")
      << ")\n";
  out << "  end tag         " << (s.hasEnd ? "present" : "missing") << "\n";
  if (s.truncated) out << "  truncated at    file offset " << s.truncatedAt << "\n";
  out << "  characters      " << s.characters << "\n";
  out << "  tags            " << s.tags.size() << "\n";
  TextTable counts({"code", "name", "count"}, {true, false, true});
  for (const auto& [code, count] : s.tagCounts)
    counts.Add({std::to_string(code), glim::TagName(code), std::to_string(count)});
  out << counts.Format("    ");
  if (withTagList) {
    out << "  tag list\n";
    TextTable list({"offset", "code", "name", "length", "details"}, {true, true, false, true, false});
    for (const TagEntry& t : s.tags) {
      std::string details;
      // Details print as key=value pairs separated by two spaces, each value as compact JSON.
      for (const auto& [key, value] : t.details.items())
        details += (details.empty() ? "" : "  ") + key + "=" +
                   value.dump(-1, ' ', false, kReplaceInvalidUtf8);
      list.Add({std::to_string(t.offset), std::to_string(t.code), glim::TagName(t.code),
                std::to_string(t.length), details});
    }
    out << list.Format("    ");
  }
  return out.str();
}

}  // namespace glimplay
