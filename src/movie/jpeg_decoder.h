// The JPEG bridge of the movie stream: JPEGTables loads the shared tables, DefineBits decodes one
// abbreviated image into a Bitmap character.
#pragma once

#include <cstdint>

namespace glim {

class MovieStream;
class StreamReader;
struct JpegDecoder;

// JPEGTables tag, reader at the body start and limited to the tag end. No effect when the
// decoder already exists.
void JpegTablesTag(MovieStream* stream, StreamReader* reader);
// DefineBits tag; no effect without a decoder.
void DefineBitsTag(MovieStream* stream, StreamReader* reader);
void DestroyJpegDecoder(JpegDecoder* decoder);

}  // namespace glim
