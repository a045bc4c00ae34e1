// JpegEncoder: the JPEG side of writing a movie.
//
// A movie keeps its JPEG tables once, in the JPEGTables tag, and every DefineBits tag holds an
// abbreviated image stream (no tables) that relies on them. One encoder makes both: Tables() the
// tables-only stream, Image() each abbreviated image. All streams of one encoder use the same
// tables (the library's standard tables scaled to the encoder's quality, standard Huffman codes),
// so one encoder serves one movie.
//
// A player keeps every table it reads from one image to the next. Progressive images bring
// their own Huffman codes; they are numbered 2 and 3, so that they never replace the shared
// codes 0 and 1 that the baseline images after them rely on.
//
// Usage: JpegEncoder encoder(quality); WriteJpegTables(movie, encoder) once, before the first
// image; then WriteDefineBits(movie, id, encoder, pixels) for each image.
#pragma once

#include <cstdint>
#include <vector>

#include "author/movie_writer.h"

namespace glim {

// 8-bit samples, rows top to bottom, each row width * components bytes with no padding.
// Components: 1 gray, 3 RGB, 4 CMYK; 2 is written as two components of no named colour space.
struct JpegPixels {
  const uint8_t* samples = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 3;
  // A progressive stream: several scans, each with Huffman codes of its own, sent with it.
  bool progressive = false;
};

class JpegEncoder {
 public:
  static constexpr int kDefaultQuality = 75;

  // Quality 1 (smallest) .. 100 (best), clamped to that range.
  explicit JpegEncoder(int quality = kDefaultQuality);

  int Quality() const { return quality_; }

  // The tables-only stream: SOI, quantisation and Huffman tables, EOI. Empty only when the
  // library fails (out of memory).
  std::vector<uint8_t> Tables() const;
  // The abbreviated image stream: SOI, frame, scans and EOI without the shared tables. Empty
  // when the pixels are unusable (no samples, a side outside 1..65500, components outside 1..4)
  // or the library fails.
  std::vector<uint8_t> Image(const JpegPixels& pixels) const;

 private:
  int quality_;
};

// The JPEGTables tag: the encoder's tables-only stream. A player uses the first one it meets.
void WriteJpegTables(MovieWriter& movie, const JpegEncoder& encoder);
// A DefineBits tag: U16 id, then the abbreviated image. Pixels the encoder refuses leave the tag
// with the id alone (a player drops it) and mark the movie writer failed, like an id above
// 0xFFFF does.
void WriteDefineBits(MovieWriter& movie, uint32_t id, const JpegEncoder& encoder,
                     const JpegPixels& pixels);

}  // namespace glim
