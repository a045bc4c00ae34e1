// Reading a movie file from disk into a MovieStream, the way a download would deliver it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "movie/movie_stream.h"

namespace glimplay {

struct MovieFile {
  std::string path;
  std::vector<uint8_t> bytes;
};

// Reads the whole file; false with a message (naming the file) when it cannot be read.
bool ReadMovieFile(const std::string& path, MovieFile* file, std::string* error);

// Feeds the bytes to the stream and reads the movie header. False with a message naming the
// file when the bytes are not a movie (or too short to hold its header).
bool OpenMovie(const MovieFile& file, glim::MovieStream* stream, std::string* error);

}  // namespace glimplay
