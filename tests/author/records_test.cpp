/*
 * Tests the bit-packed records written by WriteRect, WriteMatrix and WriteRgb. Each record is
 * written into a BitWriter and read back with StreamReader, checking the round trip, the byte size
 * and the chosen field width. Rect and matrix values use signed fields of the smallest width
 * needed, up to 31 bits, and anything wider sets the failure flag.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "author/records.h"
#include "movie/stream_reader.h"

namespace glim {
namespace {

StreamReader Over(const std::vector<uint8_t>& bytes) {
  return StreamReader(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
}

// These reach the widest allowed signed field exactly: -2^30 and 2^30 - 1 both need 31 bits.
constexpr int32_t kMin31 = -(1 << 30);      // the extremes of a 31-bit signed field
constexpr int32_t kMax31 = (1 << 30) - 1;

// Size is ceil((5 + 4 × nbits) / 8). For example, ±20 needs 6 signed bits, so 5 + 24 = 29 bits,
// which is 4 bytes.
TEST(Records, RectUsesMinimalWidthAndRoundTrips) {
  struct Case {
    SRect rect;
    uint32_t nbits;
    size_t size;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0, 1},                    // 5 bits
      {{-1, 0, 0, 0}, 1, 2},                   // 5 + 4
      {{-20, 20, -1, 1}, 6, 4},                // 5 + 24
      {{0, 11000, 0, 8000}, 15, 9},            // 5 + 60
      {{-300, -100, -200, -150}, 10, 6},       // 5 + 40, all negative
      {{kMin31, kMax31, kMax31, kMin31}, 31, 17},  // 5 + 124
  };
  for (const Case& c : cases) {
    BitWriter w;
    WriteRect(w, c.rect);
    ASSERT_FALSE(w.Failed());
    EXPECT_EQ(w.Size(), c.size) << c.nbits;
    StreamReader r = Over(w.Bytes());
    // The first 5 bits of the record hold nbits.
    EXPECT_EQ(r.ReadUBits(5), c.nbits);
    // A fresh reader, so ReadRect starts at the nbits field.
    r = Over(w.Bytes());
    EXPECT_EQ(r.ReadRect(), c.rect) << c.nbits;
    // The reader ends exactly at the padded byte boundary.
    EXPECT_EQ(r.position, static_cast<int32_t>(c.size));
  }
  BitWriter empty;
  WriteRect(empty, {0, 0, 0, 0});
  EXPECT_EQ(empty.Bytes(), std::vector<uint8_t>{0x00});
}

// Layout: a scale flag (bit 0x80 of the first byte) with a 5-bit width and two fields, then a
// rotate flag likewise, then a 5-bit translate width and two fields. For translate (20, -40), -40
// needs 7 bits, so 7 + 14 = 21 bits, which is 3 bytes.
TEST(Records, MatrixStoresOnlyWhatDiffersFromIdentity) {
  struct Case {
    const char* what;
    Matrix2D m;
    bool hasScale;
    size_t size;
  };
  const Case cases[] = {
      {"identity", {}, false, 1},  // 1 + 1 + 5
      {"translate", {kFixedOne, 0, 0, kFixedOne, 20, -40}, false, 3},  // 7 + 2 * 7
      {"scale", {0x20000, 0, 0, 0x8000, 0, 0}, true, 7},               // 1+5+2*19 +1 +5
      {"mirror y only", {kFixedOne, 0, 0, -kFixedOne, 0, 0}, true, 6},  // 1+5+2*18 +1 +5
      {"rotate 90", {0, kFixedOne, -kFixedOne, 0, 0, 0}, true, 7},     // 1+5 +1+5+2*18 +5
      {"collapse", {0, 0, 0, 0, 0, 0}, true, 2},                       // 1+5 +1 +5
      {"far translate", {kFixedOne, 0, 0, kFixedOne, kMax31, kMin31}, false, 9},  // 7 + 62
      {"everything", {-0x30000, 0x123, -7, 0x7FFF, -1, 1}, true, 10},  // 1+5+2*19 +1+5+2*10 +5+2*2
  };
  for (const Case& c : cases) {
    BitWriter w;
    WriteMatrix(w, c.m);
    ASSERT_FALSE(w.Failed()) << c.what;
    EXPECT_EQ(w.Size(), c.size) << c.what;
    // The scale flag is the very first bit written.
    EXPECT_EQ((w.Bytes()[0] & 0x80) != 0, c.hasScale) << c.what;
    StreamReader r = Over(w.Bytes());
    EXPECT_EQ(r.ReadMatrix(), c.m) << c.what;
    EXPECT_EQ(r.position, static_cast<int32_t>(c.size)) << c.what;
  }
  BitWriter identity;
  WriteMatrix(identity, Matrix2D{});
  EXPECT_EQ(identity.Bytes(), std::vector<uint8_t>{0x00});
}

// 1 << 30 needs 32 signed bits, as does INT32_MIN, one more than the 31-bit limit.
TEST(Records, ValuesBeyondThirtyOneBitsFail) {
  BitWriter rect;
  WriteRect(rect, {0, 1 << 30, 0, 0});
  EXPECT_TRUE(rect.Failed());
  BitWriter matrix;
  WriteMatrix(matrix, {kFixedOne, 0, 0, kFixedOne, INT32_MIN, 0});
  EXPECT_TRUE(matrix.Failed());
}

TEST(Records, RgbBytesAndAlignmentBetweenRecords) {
  BitWriter w;
  w.WriteUBits(1, 1);  // records start on a fresh byte whatever came before
  WriteRect(w, {-5, 5, 0, 9});
  WriteMatrix(w, {kFixedOne, 0, 0, kFixedOne, 3, 4});
  WriteRgb(w, MakeRgba(0x11, 0x22, 0x33, 0x44));  // alpha is not stored
  WriteRgb(w, 0xAA, 0xBB, 0xCC);
  ASSERT_FALSE(w.Failed());
  std::vector<uint8_t> bytes = w.Bytes();
  ASSERT_GE(bytes.size(), 6u);
  // Each RGB record is exactly three bytes, so the last six bytes are both colours, without alpha.
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 6, bytes.end()),
            (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xAA, 0xBB, 0xCC}));

  StreamReader r = Over(bytes);
  EXPECT_EQ(r.ReadUBits(1), 1u);
  EXPECT_EQ(r.ReadRect(), (SRect{-5, 5, 0, 9}));
  EXPECT_EQ(r.ReadMatrix(), (Matrix2D{kFixedOne, 0, 0, kFixedOne, 3, 4}));
  EXPECT_EQ(r.ReadRgb(), MakeRgba(0x11, 0x22, 0x33));
  // ReadStyleColor reads the same three bytes as ReadRgb, but returns separate components.
  EXPECT_EQ(r.ReadStyleColor(), (StyleColor{0xAA, 0xBB, 0xCC}));
  // Nothing is left after the second colour, so RGB adds no padding of its own.
  EXPECT_EQ(r.Remaining(), 0);

  BitWriter bad;
  // 256 does not fit the 8-bit red byte.
  WriteRgb(bad, 256, 0, 0);
  EXPECT_TRUE(bad.Failed());
}

}  // namespace
}  // namespace glim
