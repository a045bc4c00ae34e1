// Feeding movie bytes to a MovieStream the way a download does.
#pragma once

#include <cstdint>
#include <vector>

#include "movie/movie_stream.h"

namespace glim::testing {

// Appends `bytes` in chunks of `chunk` bytes (the last one may be shorter).
void AppendInChunks(MovieStream* stream, const std::vector<uint8_t>& bytes, size_t chunk);

// Appends bytes [from, to) of `bytes`.
void AppendRange(MovieStream* stream, const std::vector<uint8_t>& bytes, size_t from, size_t to);

}  // namespace glim::testing
