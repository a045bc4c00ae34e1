// BitWriter: the cursor through which every byte of a movie is written; the inverse of
// StreamReader (movie/stream_reader.h).
//
// Usage: make one, append little-endian integers, raw bytes, zero-terminated strings and bit
// fields (most significant bit first), then take the bytes with Bytes() or Take(). Compound
// records (RECT, MATRIX, RGB) are written by the free functions of author/records.h.
//
// Bit fields fill the last byte from its most significant bit down. FlushBits closes a partly
// filled byte, its unused low bits left zero; the next bit field then starts on a fresh byte,
// exactly where a reader that calls AlignBits starts reading. Byte-level writes close a partly
// filled byte first, because the reader consumed that byte with its first bit and resumes byte
// reads on the next whole byte.
//
// Values are checked against their fields: a value that does not fit (a U16 above 0xFFFF, a bit
// field wider than n bits, a width outside 0..31, a string holding a zero byte) is written
// truncated to the field and sets the sticky Failed() flag, so a caller builds a whole movie
// and checks once at the end.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace glim {

// Minimal field widths. UBitsNeeded(v): bits of v without leading zeros (0 for 0, 32 for
// 0xFFFFFFFF). SBitsNeeded(v): two's complement width including the sign bit (0 for 0, 1 for
// -1, 2 for 1 and -2, 32 for INT32_MIN). Fields whose width may be 0 store the value 0 in no
// bits. The list forms give the width that holds every value (0 for an empty list).
int UBitsNeeded(uint32_t value);
int SBitsNeeded(int32_t value);
int UBitsNeeded(std::initializer_list<uint32_t> values);
int SBitsNeeded(std::initializer_list<int32_t> values);

class BitWriter {
 public:
  static constexpr int kMaxBits = 31;  // widest bit field the reader takes

  // Byte-level writes (little-endian).
  void WriteU8(uint32_t value);   // 0..0xFF
  void WriteU16(uint32_t value);  // 0..0xFFFF
  void WriteS16(int32_t value);   // -0x8000..0x7FFF
  void WriteU32(uint32_t value);
  void WriteBytes(std::span<const uint8_t> bytes);
  // The characters, then a terminating zero byte. The text must not contain a zero byte.
  void WriteString(std::string_view text);

  // Bit fields, 0 <= n <= 31: an unsigned value below 2^n, or a signed value in
  // -2^(n-1)..2^(n-1)-1 stored in two's complement. n = 0 writes nothing (the value must be 0).
  void WriteUBits(uint32_t value, int n);
  void WriteSBits(int32_t value, int n);
  void FlushBits() { freeBits = 0; }

  const std::vector<uint8_t>& Bytes() const { return bytes; }
  std::vector<uint8_t> Take() { return std::move(bytes); }
  size_t Size() const { return bytes.size(); }
  // True once any value did not fit its field; never cleared.
  bool Failed() const { return failed; }
  // Lets a composite writer pass on the failure of a part it copied in.
  void MarkFailed() { failed = true; }

 private:
  std::vector<uint8_t> bytes;
  int freeBits = 0;  // unused low bits of bytes.back() still open to bit fields (0..7)
  bool failed = false;
};

}  // namespace glim
