/*
 * Checks the shared fill tables once FillBuildSharedTables has filled them: bilinear weights in
 * eighths, a square table clamped to 16 bits, nested mix patterns and per-count word masks.
 */
#include "render/fill_tables.h"

#include <gtest/gtest.h>

#include <bit>

namespace glim {
namespace {

class FillTables : public ::testing::Test {
 protected:
  // Each test reads the tables only after this call fills them.
  void SetUp() override { FillBuildSharedTables(); }
};

TEST_F(FillTables, BilinearWeightsRoundToEighthsThatSumToEight) {
  // Index fx * 8 + fy: fy steps fastest, eight entries per fx.
  auto entry = [](int32_t fx, int32_t fy) { return BilinearWeights[fx * 8 + fy]; };
  struct Case {
    int32_t fx, fy;
    BilinearWeight w;
  } cases[] = {
      {0, 0, {8, 0, 0, 0}},
      {1, 4, {2, 1, 4, 1}},  // rounded (4, 1, 4, 1) sums to 10: the first 4 gives up 2
      {4, 4, {2, 2, 2, 2}},
      {4, 1, {2, 4, 1, 1}},
      {7, 7, {0, 1, 1, 6}},  // rounded (0, 1, 1, 6)
  };
  for (const Case& c : cases) {
    BilinearWeight w = entry(c.fx, c.fy);
    EXPECT_EQ(w.w00, c.w.w00) << c.fx << "," << c.fy;
    EXPECT_EQ(w.w10, c.w.w10) << c.fx << "," << c.fy;
    EXPECT_EQ(w.w01, c.w.w01) << c.fx << "," << c.fy;
    EXPECT_EQ(w.w11, c.w.w11) << c.fx << "," << c.fy;
  }
  // Beyond the listed cases, every entry must sum to 8 with no negative weight.
  for (const BilinearWeight& w : BilinearWeights) {
    EXPECT_EQ(w.w00 + w.w10 + w.w01 + w.w11, 8);
    EXPECT_GE(std::min({w.w00, w.w10, w.w01, w.w11}), 0);
  }
}

TEST_F(FillTables, SquareTableCapsAtSixteenBits) {
  EXPECT_EQ(SquareTable[0], 0);
  EXPECT_EQ(SquareTable[3], 9);
  EXPECT_EQ(SquareTable[255], 65025);
  // 256 * 256 = 65536 does not fit 16 bits, so entries from 256 on hold 0xFFFF.
  EXPECT_EQ(SquareTable[256], 0xFFFF);
  EXPECT_EQ(SquareTable[257], 0xFFFF);
}

TEST_F(FillTables, MixPatternsLoseOnePixelPerStep) {
  for (int32_t k = 0; k < kMixPatternCount; ++k) {
    // Pattern 0 sets all 16 bits; pattern k sets 16 - k.
    EXPECT_EQ(std::popcount(static_cast<uint32_t>(MixPatterns[k])), 16 - k) << k;
    // Each pattern keeps only pixels of the one before: mixtures grow one pixel at a time.
    if (k > 0) {
      EXPECT_EQ(MixPatterns[k] & ~MixPatterns[k - 1], 0) << k;
    }
  }
  EXPECT_EQ(MixPatterns[8], 0x5A5A);
}

TEST_F(FillTables, WordMasksClearTheFirstBitsInMemoryOrder) {
  EXPECT_EQ(WordMasks[0], 0xFFFFFFFFu);
  // Mask n clears n bits from the top of the low byte down: n = 12 clears byte 0 and the top four
  // bits of byte 1.
  EXPECT_EQ(WordMasks[1], 0xFFFFFF7Fu);
  EXPECT_EQ(WordMasks[8], 0xFFFFFF00u);
  EXPECT_EQ(WordMasks[12], 0xFFFF0F00u);  // bytes 00 0F FF FF
  EXPECT_EQ(WordMasks[31], 0x01000000u);
}

}  // namespace
}  // namespace glim
