/*
 * Feeds byte ranges of a movie into a MovieStream, one Append per range; empty or reversed ranges
 * append nothing.
 */
#include "support/movie_feed.h"

#include <algorithm>

namespace glim::testing {

void AppendRange(MovieStream* stream, const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  if (to > from) stream->Append(bytes.data() + from, static_cast<int32_t>(to - from));
}

void AppendInChunks(MovieStream* stream, const std::vector<uint8_t>& bytes, size_t chunk) {
  for (size_t at = 0; at < bytes.size(); at += chunk)
    AppendRange(stream, bytes, at, std::min(bytes.size(), at + chunk));
}

}  // namespace glim::testing
