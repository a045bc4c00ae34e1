/*
 * Loads a whole movie file, or standard input, into memory and hands its bytes to a MovieStream as
 * a download would, turning each stream failure into a message that names the file. ReadMovieFile
 * fills the MovieFile first, and OpenMovie then feeds those bytes to the stream and checks the
 * header.
 */
#include "movie_file.h"

#include <algorithm>

#include "common/input_file.h"

namespace glimplay {

bool ReadMovieFile(const std::string& path, MovieFile* file, std::string* error) {
  // The stream takes no more than the file header and the largest body; a longer input is
  // refused instead of read on (standard input may be a pipe that never ends).
  static const glimcli::ReadLimit kMovieLimit{
      static_cast<size_t>(glim::kFileHeaderSize + glim::kMaxBodyBytes), "any movie (256 MiB)"};
  file->path = glimcli::InputName(path);
  return glimcli::ReadInputFile(path, kMovieLimit, &file->bytes, error);
}

bool OpenMovie(const MovieFile& file, glim::MovieStream* stream, std::string* error) {
  // Bytes go in as 1 MiB chunks so each count fits the int32_t that Append takes; a 3 MiB file
  // makes three Append calls.
  const size_t kChunk = 1 << 20;
  for (size_t at = 0; at < file.bytes.size(); at += kChunk) {
    size_t n = std::min(kChunk, file.bytes.size() - at);
    stream->Append(file.bytes.data() + at, static_cast<int32_t>(n));
  }
  switch (stream->Error()) {
    case glim::kStepBadSignature:
      *error = file.path + ": not a Glimmora movie (no \"GMV\" signature or an invalid length)";
      return false;
    // The announced length is the little-endian 32-bit value in file bytes 4 to 7; bytes 00 00 00
    // 20 give 536870912, and a file shorter than 8 bytes reports 0.
    case glim::kStepOutOfMemory:
      *error = file.path + ": movie too large (its header announces " +
               std::to_string(file.bytes.size() >= 8 ? (file.bytes[4] | file.bytes[5] << 8 |
                                                        file.bytes[6] << 16 |
                                                        uint32_t{file.bytes[7]} << 24)
                                                     : 0u) +
               " bytes)";
      return false;
    default:
      break;
  }
  if (stream->Expected() < 0) {
    *error = file.path + ": not a Glimmora movie (shorter than its 8-byte file header)";
    return false;
  }
  if (!stream->EnsureHeader()) {
    *error = file.path + ": truncated movie (the movie header is incomplete)";
    return false;
  }
  return true;
}

}  // namespace glimplay
