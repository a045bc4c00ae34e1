/*
 * Checks BitWriter by reading its bytes back with StreamReader: bit fields of each width and sign
 * starting at every offset within a byte, little-endian integers, zero-terminated strings and raw
 * bytes. Out-of-range values, widths and strings must set the writer's failure flag, and
 * UBitsNeeded and SBitsNeeded must give the smallest width that holds each value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "author/bit_writer.h"
#include "movie/stream_reader.h"

namespace glim {
namespace {

// The reader points into the vector and starts at offset 0, so the vector must outlive it.
StreamReader Over(const std::vector<uint8_t>& bytes) {
  return StreamReader(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
}

struct BitField {
  bool isSigned;
  int n;
  int64_t value;
};

// For every width 0..31: zero, one and the extremes, unsigned and signed.
std::vector<BitField> EveryWidthExtremes() {
  std::vector<BitField> fields;
  for (int n = 0; n <= 31; ++n) {
    int64_t umax = (int64_t{1} << n) - 1;
    for (int64_t v : {int64_t{0}, std::min<int64_t>(1, umax), umax}) fields.push_back({false, n, v});
    if (n == 0) {
      fields.push_back({true, 0, 0});
      continue;
    }
    int64_t smin = -(int64_t{1} << (n - 1));
    int64_t smax = (int64_t{1} << (n - 1)) - 1;
    for (int64_t v : {smin, int64_t{-1}, int64_t{0}, smax}) fields.push_back({true, n, v});
  }
  return fields;
}

TEST(BitWriter, BitFieldsOfEveryWidthRoundTrip) {
  // One odd bit first, so that fields start at every offset within a byte.
  std::vector<BitField> fields = EveryWidthExtremes();
  BitWriter w;
  // Because of this leading bit, no field after it starts on a byte boundary.
  w.WriteUBits(1, 1);
  int64_t totalBits = 1;
  for (const BitField& f : fields) {
    if (f.isSigned) {
      w.WriteSBits(static_cast<int32_t>(f.value), f.n);
    } else {
      w.WriteUBits(static_cast<uint32_t>(f.value), f.n);
    }
    totalBits += f.n;
  }
  ASSERT_FALSE(w.Failed());
  // The fields are packed with no padding between them, so the size is the total number of bits
  // rounded up to whole bytes.
  EXPECT_EQ(static_cast<int64_t>(w.Size()), (totalBits + 7) / 8);

  StreamReader r = Over(w.Bytes());
  EXPECT_EQ(r.ReadUBits(1), 1u);
  for (const BitField& f : fields) {
    int64_t got = f.isSigned ? int64_t{r.ReadSBits(f.n)} : int64_t{r.ReadUBits(f.n)};
    EXPECT_EQ(got, f.value) << (f.isSigned ? "signed " : "unsigned ") << f.n << " bits";
  }
  // The reader ends on the writer's last byte, so nothing extra was written.
  EXPECT_EQ(r.position, static_cast<int32_t>(w.Size()));
  EXPECT_FALSE(r.Overrun());
}

TEST(BitWriter, ExactBitsAndPadding) {
  // 101 then 0111: 0b1010111 and one zero pad bit; the next byte-level write starts afresh.
  BitWriter w;
  w.WriteUBits(5, 3);
  w.WriteSBits(7, 4);
  w.WriteU8(0xAA);
  w.WriteSBits(-3, 3);  // after a byte write, bits start on a fresh byte: 101 00000
  // FlushBits pads the current byte with zeros, so the next bit starts a new byte: 10000000.
  w.FlushBits();
  w.WriteUBits(1, 1);   // after FlushBits, too
  EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0b10101110, 0xAA, 0b10100000, 0b10000000}));
  EXPECT_FALSE(w.Failed());
}

TEST(BitWriter, LittleEndianBytesAndStrings) {
  BitWriter w;
  w.WriteU8(0x7F);
  w.WriteU16(0x3412);
  w.WriteS16(-1);
  w.WriteS16(-32768);
  w.WriteU32(0x12345678);
  w.WriteString("");
  w.WriteString("hi");
  const uint8_t raw[] = {9, 0, 8};
  w.WriteBytes(raw);
  EXPECT_FALSE(w.Failed());
  // -32768 is stored as 00 80, and each string ends with one zero byte, so the empty string is a
  // single 0.
  EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0x7F, 0x12, 0x34, 0xFF, 0xFF, 0x00, 0x80, 0x78,
                                             0x56, 0x34, 0x12, 0, 'h', 'i', 0, 9, 0, 8}));

  StreamReader r = Over(w.Bytes());
  EXPECT_EQ(r.U8(), 0x7Fu);
  EXPECT_EQ(r.U16(), 0x3412u);
  EXPECT_EQ(r.S16(), -1);
  EXPECT_EQ(r.S16(), -32768);
  EXPECT_EQ(r.U32(), 0x12345678u);
  EXPECT_EQ(r.ReadString(), "");
  EXPECT_EQ(r.ReadString(), "hi");
  // WriteBytes adds neither a terminator nor a length, so only its 3 bytes remain.
  EXPECT_EQ(r.Remaining(), 3);
}

TEST(BitWriter, MinimalWidths) {
  struct Case {
    int64_t value;
    int unsignedBits;  // -1 where the value is negative
    int signedBits;
  };
  // A positive value needs one bit more signed than unsigned for its sign bit: 1 needs 1 unsigned
  // but 2 signed, while -1 fits in 1 signed bit and 0 needs no bits.
  const Case cases[] = {
      {0, 0, 0},          {1, 1, 2},           {-1, -1, 1},         {2, 2, 3},
      {-2, -1, 2},        {3, 2, 3},           {-3, -1, 3},         {127, 7, 8},
      {-128, -1, 8},      {128, 8, 9},         {-129, -1, 9},       {255, 8, 9},
      {256, 9, 10},       {0x3FFFFFFF, 30, 31}, {-0x40000000, -1, 31}, {0x40000000, 31, 32},
      {INT32_MAX, 31, 32}, {INT32_MIN, -1, 32}, {0xFFFFFFFF, 32, -1},
  };
  for (const Case& c : cases) {
    if (c.unsignedBits >= 0) {
      EXPECT_EQ(UBitsNeeded(static_cast<uint32_t>(c.value)), c.unsignedBits) << c.value;
    }
    if (c.signedBits >= 0) {
      EXPECT_EQ(SBitsNeeded(static_cast<int32_t>(c.value)), c.signedBits) << c.value;
    }
  }
  // The list forms give the widest single need: 3 and -4 both need 3 bits, and 0x100 needs 9.
  EXPECT_EQ(SBitsNeeded({3, -4, 0}), 3);
  EXPECT_EQ(SBitsNeeded({0, 0}), 0);
  EXPECT_EQ(SBitsNeeded({}), 0);
  EXPECT_EQ(UBitsNeeded({1, 0x100, 6}), 9);
}

TEST(BitWriter, ValuesThatDoNotFitMarkFailure) {
  struct Case {
    const char* what;
    void (*write)(BitWriter&);
  };
  // Width 32 fails even for 0, matching the 0 to 31 range used above, and a string holding a zero
  // fails because its terminator is also a zero.
  const Case cases[] = {
      {"U8 256", [](BitWriter& w) { w.WriteU8(256); }},
      {"U16 0x10000", [](BitWriter& w) { w.WriteU16(0x10000); }},
      {"S16 32768", [](BitWriter& w) { w.WriteS16(32768); }},
      {"S16 -32769", [](BitWriter& w) { w.WriteS16(-32769); }},
      {"UBits 8 in 3", [](BitWriter& w) { w.WriteUBits(8, 3); }},
      {"UBits 1 in 0", [](BitWriter& w) { w.WriteUBits(1, 0); }},
      {"SBits 4 in 3", [](BitWriter& w) { w.WriteSBits(4, 3); }},
      {"SBits -5 in 3", [](BitWriter& w) { w.WriteSBits(-5, 3); }},
      {"SBits 1 in 1", [](BitWriter& w) { w.WriteSBits(1, 1); }},
      {"width 32", [](BitWriter& w) { w.WriteUBits(0, 32); }},
      {"width -1", [](BitWriter& w) { w.WriteSBits(0, -1); }},
      {"zero in string", [](BitWriter& w) { w.WriteString(std::string_view("a\0b", 3)); }},
  };
  for (const Case& c : cases) {
    BitWriter w;
    c.write(w);
    EXPECT_TRUE(w.Failed()) << c.what;
  }
  // A truncated field keeps its width, so the fields after it stay in place.
  BitWriter w;
  // The field still takes 3 bits, so the 5 zero bits after it complete the byte.
  w.WriteUBits(0xF, 3);
  w.WriteUBits(0, 5);
  EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0b11100000}));
}

}  // namespace
}  // namespace glim
