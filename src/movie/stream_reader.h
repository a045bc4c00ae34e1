// StreamReader: the cursor through which every byte of a movie is read.
//
// Usage: make one over the movie body (MovieBody() of the MovieStream, or any byte buffer) at the
// offset where a record starts, then read little-endian integers, bit fields (most significant
// bit first) and the compound records RECT, MATRIX and RGB. The reader is a value type: copy it
// freely, make one on the stack for every re-read of a stored definition. It never owns bytes.
//
// Movies are untrusted, so every read is bounded by `available`, the number of bytes that really
// exist. A read past it yields zero bits and sets the sticky `overrun` flag; the position still
// advances, so the layout of a well-formed record is unchanged and zero-terminated lists end.
// `limit` is the separate, format-level bound that only ReadBytes honours (the end of the tag
// being interpreted; kNoLimit for re-reads of stored definitions).
#pragma once

#include <cstdint>
#include <string>

#include "base/colour.h"
#include "base/geometry.h"

namespace glim {

// Colour as three integers 0..255, as style records keep it.
struct StyleColor {
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  friend bool operator==(const StyleColor&, const StyleColor&) = default;
};

class StreamReader {
 public:
  static constexpr int32_t kNoLimit = 0x20000000;

  StreamReader() = default;
  // `available` bytes exist at `data`; reading starts at `position`.
  StreamReader(const uint8_t* bytes, int32_t size, int32_t start, int32_t tagLimit = kNoLimit)
      : data(bytes), position(start), limit(tagLimit), available(size) {}

  // Byte-level reads: advance the position, never touch the bit buffer.
  uint32_t U8();
  uint32_t U16();
  int32_t S16();
  uint32_t U32();
  void Skip(int32_t count);
  // Copies min(count, limit - position) bytes (also bounded by the data), advances by that
  // many and returns it; 0 or less when the position is at or past the limit.
  int32_t ReadBytes(uint8_t* destination, int32_t count);
  // The bytes up to the terminating zero, which is consumed. A string that runs off the data
  // ends there (and sets overrun).
  std::string ReadString();

  // Bit-level reads, most significant bit of each byte first. A byte is consumed the moment its
  // first bit is needed.
  void AlignBits() {
    bitBuffer = 0;
    bitCount = 0;
  }
  uint32_t ReadUBits(int n);  // 0 <= n <= 31
  int32_t ReadSBits(int n);   // sign-extended from bit n-1

  // Compound records.
  SRect ReadRect();
  Matrix2D ReadMatrix();
  Rgba ReadRgb();
  StyleColor ReadStyleColor();

  // True once any read went past the available data; never cleared.
  bool Overrun() const { return overrun; }
  // Bytes between the position and the end of the data (0 when past it).
  int32_t Remaining() const { return position < available ? available - position : 0; }

  const uint8_t* data = nullptr;
  int32_t position = 0;
  int32_t limit = kNoLimit;
  uint32_t bitBuffer = 0;
  int32_t bitCount = 0;
  int32_t available = 0;
  bool overrun = false;

 private:
  uint32_t NextByte();
};

}  // namespace glim
