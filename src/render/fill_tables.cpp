#include "render/fill_tables.h"

namespace glim {
namespace {

BilinearWeight gBilinearWeights[kBilinearWeightCount];
uint16_t gSquareTable[kSquareTableEntries];
uint32_t gWordMasks[kWordMaskCount];

// Raw weights (8 - fx)(8 - fy), fx(8 - fy), fy(8 - fx), fx * fy add up to 64. Each is rounded to
// eighths with (raw + 4) / 8; the rounding error of the four (at most +-2 in total) goes to the
// first of the largest weights, so that the entry sums to exactly 8 and a packed weighted sum of
// four pixels (bitmap_sampling.h) never carries from one channel into the next. The largest
// rounded weight is at least 2 (four weights summing to 6 or more), so it stays non-negative.
void BuildBilinearWeights() {
  for (int32_t fx = 0; fx < kBilinearSteps; ++fx) {
    for (int32_t fy = 0; fy < kBilinearSteps; ++fy) {
      int32_t raw[4] = {(8 - fx) * (8 - fy), fx * (8 - fy), fy * (8 - fx), fx * fy};
      int32_t w[4];
      int32_t sum = 0;
      int32_t largest = 0;
      for (int32_t i = 0; i < 4; ++i) {
        w[i] = (raw[i] + 4) / 8;
        sum += w[i];
        if (w[i] > w[largest]) largest = i;
      }
      w[largest] += kBilinearWeightTotal - sum;
      gBilinearWeights[fx * kBilinearSteps + fy] = BilinearWeight{w[0], w[1], w[2], w[3]};
    }
  }
}

void BuildSquareTable() {
  for (int32_t i = 0; i < kSquareTableEntries; ++i) {
    int32_t square = i * i;
    gSquareTable[i] = static_cast<uint16_t>(square > 0xFFFF ? 0xFFFF : square);
  }
}

// Bit t of the pixel stream (t = 0 is the top bit of the first byte) lies in byte t / 8 at bit
// 7 - t % 8; the mask is read from the four bytes little-endian.
void BuildWordMasks() {
  for (int32_t k = 0; k < kWordMaskCount; ++k) {
    uint32_t mask = 0;
    for (int32_t t = k; t < 32; ++t) mask |= 1u << ((t / 8) * 8 + 7 - t % 8);
    gWordMasks[k] = mask;
  }
}

}  // namespace

const BilinearWeight (&BilinearWeights)[kBilinearWeightCount] = gBilinearWeights;
const uint16_t (&SquareTable)[kSquareTableEntries] = gSquareTable;
const uint32_t (&WordMasks)[kWordMaskCount] = gWordMasks;

const uint16_t MixPatterns[kMixPatternCount] = {
    0xFFFF, 0x7FFF, 0x7FDF, 0x5FDF, 0x5F5F, 0x5B5F, 0x5B5E, 0x5A5E, 0x5A5A,
    0x1A5A, 0x1A4A, 0x0A4A, 0x0A0A, 0x020A, 0x0208, 0x0008, 0x0000,
};

void FillBuildSharedTables() {
  // A function-local static is initialised exactly once, even with concurrent first calls.
  static const bool built = [] {
    BuildBilinearWeights();
    BuildSquareTable();
    BuildWordMasks();
    return true;
  }();
  (void)built;
}

}  // namespace glim
