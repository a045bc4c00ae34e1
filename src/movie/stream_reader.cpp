#include "movie/stream_reader.h"

#include <algorithm>
#include <cstring>

namespace glim {

uint32_t StreamReader::NextByte() {
  // Positions may run past the data on a malformed movie; the read then yields 0. Positions are
  // kept from wrapping so that a pathological loop cannot bring them back into range.
  if (position >= 0 && position < available) return data[position++];
  overrun = true;
  if (position < INT32_MAX) ++position;
  return 0;
}

uint32_t StreamReader::U8() { return NextByte(); }

uint32_t StreamReader::U16() {
  uint32_t lo = NextByte();
  uint32_t hi = NextByte();
  return lo | hi << 8;
}

int32_t StreamReader::S16() { return static_cast<int16_t>(U16()); }

uint32_t StreamReader::U32() {
  uint32_t lo = U16();
  uint32_t hi = U16();
  return lo | hi << 16;
}

void StreamReader::Skip(int32_t count) {
  if (count <= 0) return;
  int64_t target = static_cast<int64_t>(position) + count;
  if (target > available) overrun = true;
  position = static_cast<int32_t>(std::min<int64_t>(target, INT32_MAX));
}

int32_t StreamReader::ReadBytes(uint8_t* destination, int32_t count) {
  int32_t n = std::min(count, limit - position);
  if (n <= 0) return n < 0 ? n : 0;
  // Bytes that do not exist cannot be delivered, whatever the limit says.
  int32_t present = position >= 0 ? std::min(n, Remaining()) : 0;
  if (present < n) overrun = true;
  if (present > 0) std::memcpy(destination, data + position, static_cast<size_t>(present));
  position += present;
  return present;
}

std::string StreamReader::ReadString() {
  std::string text;
  if (position < 0 || position >= available) {
    NextByte();  // the terminator that is not there
    return text;
  }
  const uint8_t* start = data + position;
  const void* zero = std::memchr(start, 0, static_cast<size_t>(available - position));
  int32_t length = zero ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - start)
                        : available - position;
  text.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(length));
  position += length;
  NextByte();  // the terminator (sets overrun when the string ran off the data)
  return text;
}

// Bits come from the most significant end of each byte; the first bit read becomes the most
// significant bit of the result. `bitBuffer` holds the bitCount unread low bits of the byte
// loaded last, so `bitBuffer << shift` never exceeds n bits (n <= 31).
uint32_t StreamReader::ReadUBits(int n) {
  uint32_t result = 0;
  int shift = n - bitCount;
  while (shift > 0) {
    result |= bitBuffer << shift;
    n -= bitCount;
    bitBuffer = NextByte();
    bitCount = 8;
    shift = n - 8;
  }
  result |= bitBuffer >> -shift;
  bitCount -= n;
  bitBuffer &= (1u << bitCount) - 1;
  return result;
}

int32_t StreamReader::ReadSBits(int n) {
  uint32_t value = ReadUBits(n);
  if (n > 0 && (value & (1u << (n - 1)))) value |= ~0u << n;
  return static_cast<int32_t>(value);
}

SRect StreamReader::ReadRect() {
  AlignBits();
  int nbits = static_cast<int>(ReadUBits(5));
  SRect r;
  r.xmin = ReadSBits(nbits);
  r.xmax = ReadSBits(nbits);
  r.ymin = ReadSBits(nbits);
  r.ymax = ReadSBits(nbits);
  return r;
}

Matrix2D StreamReader::ReadMatrix() {
  AlignBits();
  Matrix2D m;
  if (ReadUBits(1)) {
    int nbits = static_cast<int>(ReadUBits(5));
    m.a = ReadSBits(nbits);
    m.d = ReadSBits(nbits);
  }
  if (ReadUBits(1)) {
    int nbits = static_cast<int>(ReadUBits(5));
    m.b = ReadSBits(nbits);
    m.c = ReadSBits(nbits);
  }
  int nbits = static_cast<int>(ReadUBits(5));
  m.tx = ReadSBits(nbits);
  m.ty = ReadSBits(nbits);
  return m;
}

Rgba StreamReader::ReadRgb() {
  uint32_t r = U8();
  uint32_t g = U8();
  uint32_t b = U8();
  return MakeRgba(r, g, b);
}

StyleColor StreamReader::ReadStyleColor() {
  StyleColor c;
  c.red = static_cast<int32_t>(U8());
  c.green = static_cast<int32_t>(U8());
  c.blue = static_cast<int32_t>(U8());
  return c;
}

}  // namespace glim
