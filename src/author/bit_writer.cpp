#include "author/bit_writer.h"

#include <algorithm>
#include <bit>

namespace glim {

int UBitsNeeded(uint32_t value) { return static_cast<int>(std::bit_width(value)); }

// A non-negative v needs its magnitude bits plus a zero sign bit; a negative v needs the bits
// of ~v (= -v - 1, never overflows) plus a one sign bit. Zero alone needs no bits.
int SBitsNeeded(int32_t value) {
  if (value == 0) return 0;
  uint32_t magnitude = static_cast<uint32_t>(value < 0 ? ~value : value);
  return UBitsNeeded(magnitude) + 1;
}

int UBitsNeeded(std::initializer_list<uint32_t> values) {
  int bits = 0;
  for (uint32_t v : values) bits = std::max(bits, UBitsNeeded(v));
  return bits;
}

int SBitsNeeded(std::initializer_list<int32_t> values) {
  int bits = 0;
  for (int32_t v : values) bits = std::max(bits, SBitsNeeded(v));
  return bits;
}

void BitWriter::WriteU8(uint32_t value) {
  if (value > 0xFF) failed = true;
  FlushBits();
  bytes.push_back(static_cast<uint8_t>(value));
}

void BitWriter::WriteU16(uint32_t value) {
  if (value > 0xFFFF) failed = true;
  FlushBits();
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void BitWriter::WriteS16(int32_t value) {
  if (value < INT16_MIN || value > INT16_MAX) failed = true;
  WriteU16(static_cast<uint32_t>(value) & 0xFFFF);
}

void BitWriter::WriteU32(uint32_t value) {
  WriteU16(value & 0xFFFF);
  WriteU16(value >> 16);
}

void BitWriter::WriteBytes(std::span<const uint8_t> data) {
  FlushBits();
  bytes.insert(bytes.end(), data.begin(), data.end());
}

void BitWriter::WriteString(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) failed = true;
  FlushBits();
  for (char c : text) bytes.push_back(static_cast<uint8_t>(c));
  bytes.push_back(0);
}

// Fills the open low bits of the last byte from the top, then appends zeroed bytes as needed.
// Each step moves `take` bits, the highest n of the remaining value, into place.
void BitWriter::WriteUBits(uint32_t value, int n) {
  if (n < 0 || n > kMaxBits) {
    failed = true;
    return;
  }
  uint32_t mask = (1u << n) - 1;  // n <= 31, so the shift is defined
  if (value & ~mask) failed = true;
  value &= mask;
  while (n > 0) {
    if (freeBits == 0) {
      bytes.push_back(0);
      freeBits = 8;
    }
    int take = std::min(n, freeBits);
    uint32_t chunk = (value >> (n - take)) & ((1u << take) - 1);
    bytes.back() = static_cast<uint8_t>(bytes.back() | chunk << (freeBits - take));
    freeBits -= take;
    n -= take;
  }
}

void BitWriter::WriteSBits(int32_t value, int n) {
  if (n < 0 || n > kMaxBits) {
    failed = true;
    return;
  }
  if (SBitsNeeded(value) > n) failed = true;
  // Two's complement truncated to n bits; the reader sign-extends from bit n-1.
  WriteUBits(static_cast<uint32_t>(value) & ((1u << n) - 1), n);
}

}  // namespace glim
