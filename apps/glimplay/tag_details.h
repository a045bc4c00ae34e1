// Decoded fields of definition tags for `glimplay info --tags`.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "movie/movie_stream.h"

namespace glimplay {

// Fields of the tag at body offset `tagStart`, read just after the stream interpreted it (so a
// DefineBits shows the bitmap it decoded). Empty for tags without details.
nlohmann::ordered_json DescribeTag(const glim::MovieStream& stream, uint32_t code, int32_t tagStart);

}  // namespace glimplay
