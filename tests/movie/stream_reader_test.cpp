#include <gtest/gtest.h>

#include <vector>

#include "movie/stream_reader.h"

namespace glim {
namespace {

StreamReader Over(const std::vector<uint8_t>& bytes) {
  return StreamReader(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
}

TEST(StreamReader, LittleEndianIntegers) {
  std::vector<uint8_t> bytes = {0x12, 0x34, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12};
  StreamReader r = Over(bytes);
  EXPECT_EQ(r.U16(), 0x3412u);
  EXPECT_EQ(r.S16(), -1);
  EXPECT_EQ(r.U32(), 0x12345678u);
  EXPECT_FALSE(r.Overrun());
}

TEST(StreamReader, BitFieldsMostSignificantFirst) {
  // 101 0111 0 -> ReadUBits(3) = 5, ReadSBits(4) = 7
  std::vector<uint8_t> bytes = {0b10101110, 0b10100000};
  StreamReader r = Over(bytes);
  EXPECT_EQ(r.ReadUBits(3), 5u);
  EXPECT_EQ(r.ReadSBits(4), 7);
  r.AlignBits();
  EXPECT_EQ(r.ReadSBits(3), -3);
  EXPECT_EQ(r.ReadUBits(0), 0u);
  EXPECT_EQ(r.ReadSBits(0), 0);
}

TEST(StreamReader, FieldSpanningThreeBytes) {
  // Two bits used, six remain; a 17-bit field takes 6 + 8 + 3 bits and leaves 5 in the buffer.
  std::vector<uint8_t> bytes = {0b10111111, 0b00000000, 0b11100000, 0xAA};
  StreamReader r = Over(bytes);
  EXPECT_EQ(r.ReadUBits(2), 2u);
  EXPECT_EQ(r.ReadUBits(17), (0b111111u << 11) | (0b00000000u << 3) | 0b111u);
  EXPECT_EQ(r.bitCount, 5);
  EXPECT_EQ(r.position, 3);
  EXPECT_EQ(r.U8(), 0xAAu);  // the partly used byte is dropped
}

TEST(StreamReader, CompactRecords) {
  // A RECT with nbits 0 and a MATRIX without scale, rotation or translation take one byte each.
  std::vector<uint8_t> rectBytes = {0x00, 0x77};
  StreamReader r = Over(rectBytes);
  EXPECT_EQ(r.ReadRect(), (SRect{0, 0, 0, 0}));
  EXPECT_EQ(r.position, 1);
  std::vector<uint8_t> matrixBytes = {0x00, 0x77};
  StreamReader m = Over(matrixBytes);
  EXPECT_EQ(m.ReadMatrix(), Matrix2D{});
  EXPECT_EQ(m.position, 1);
}

TEST(StreamReader, ReadBytesHonoursLimit) {
  std::vector<uint8_t> bytes(100, 7);
  uint8_t buffer[512];
  StreamReader r(bytes.data(), 100, 40, 50);
  EXPECT_EQ(r.ReadBytes(buffer, 512), 10);
  EXPECT_EQ(r.position, 50);
  EXPECT_EQ(r.ReadBytes(buffer, 512), 0);
  EXPECT_EQ(r.position, 50);
}

TEST(StreamReader, Strings) {
  std::vector<uint8_t> bytes = {0, 'h', 'i', 0};
  StreamReader r = Over(bytes);
  EXPECT_EQ(r.ReadString(), "");
  EXPECT_EQ(r.position, 1);
  EXPECT_EQ(r.ReadString(), "hi");
  EXPECT_EQ(r.position, 4);
  EXPECT_FALSE(r.Overrun());
}

TEST(StreamReader, ReadsPastTheDataGiveZerosAndFlag) {
  std::vector<uint8_t> bytes = {0xFF, 'a', 'b'};
  StreamReader r = Over(bytes);
  r.position = 1;
  EXPECT_EQ(r.ReadString(), "ab");  // runs off the end: no terminator
  EXPECT_TRUE(r.Overrun());

  StreamReader bits = Over(bytes);
  bits.position = 2;
  EXPECT_EQ(bits.U32(), 0x62u);  // 'b' then three missing bytes
  EXPECT_EQ(bits.ReadUBits(31), 0u);
  EXPECT_TRUE(bits.Overrun());

  uint8_t buffer[16];
  StreamReader bulk(bytes.data(), 3, 1, StreamReader::kNoLimit);
  EXPECT_EQ(bulk.ReadBytes(buffer, 16), 2);  // the limit allows more, the data does not
  EXPECT_TRUE(bulk.Overrun());
}

}  // namespace
}  // namespace glim
