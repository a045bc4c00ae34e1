// Reading a movie file from disk into a MovieStream, the way a download would deliver it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "movie/movie_stream.h"

namespace glimplay {

struct MovieFile {
  std::string path;  // as messages name it ("standard input" for "-")
  std::vector<uint8_t> bytes;
};

// Reads the whole file ("-": standard input); false with a message naming it when it cannot be
// read, is not a regular file or is larger than any movie.
bool ReadMovieFile(const std::string& path, MovieFile* file, std::string* error);

// Feeds the bytes to the stream and reads the movie header. False with a message naming the
// file when the bytes are not a movie (or too short to hold its header).
bool OpenMovie(const MovieFile& file, glim::MovieStream* stream, std::string* error);

}  // namespace glimplay
