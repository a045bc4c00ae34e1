// Decoded fields of definition tags for `glimplay info --tags`.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "movie/movie_stream.h"

namespace glimplay {

// Fields of the tag at body offset `tagStart`, read before the stream interprets it (the stream's
// characters are those defined by the tags before it). Empty for tags without details.
nlohmann::ordered_json DescribeTag(const glim::MovieStream& stream, uint32_t code, int32_t tagStart);

}  // namespace glimplay
