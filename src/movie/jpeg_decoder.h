// The JPEG bridge of the movie stream: JPEGTables loads the shared tables, DefineBits decodes one
// abbreviated image into a Bitmap character.
#pragma once

#include <cstdint>

namespace glim {

class MovieStream;
class StreamReader;
struct JpegDecoder;

// A progressive image with more scans than this is refused (each scan walks every block).
constexpr int kMaxJpegScans = 64;

// Both handlers take the stream's reader at the tag body, limited to the tag end; the decoder
// reads nothing beyond that end (a stream that stops early meets an end-of-image marker there).

// JPEGTables tag: a tables-only JPEG stream. Creates the decoder, which keeps these tables for
// every later image. No effect when the decoder already exists.
void JpegTablesTag(MovieStream* stream, StreamReader* reader);
// DefineBits tag: U16 id, then an abbreviated JPEG image. Makes a Bitmap character of format
// 4 (5-5-5) at the image's full size: three or more components give their first three samples
// as red, green, blue; one or two components are gray. An image the decoder cannot finish (a
// fatal library error, a size beyond kMaxBitmapBytes, more than kMaxJpegScans scans, no
// memory) is dropped with Free(id). No
// effect without a decoder.
void DefineBitsTag(MovieStream* stream, StreamReader* reader);
// Releases the decoder (a rewind or reset of the stream); null is allowed.
void DestroyJpegDecoder(JpegDecoder* decoder);

}  // namespace glim
