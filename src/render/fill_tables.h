// Tables shared by every fill and span painter, built once per process by FillBuildSharedTables
// (the rasterizer's RasterInit calls it; FillInit does too, so a fill never meets empty tables).
//
//   BilinearWeights  64 entries (w00, w10, w01, w11), index fx * 8 + fy for a sub-pixel position
//                    (fx, fy) in eighths: the weights of the pixels (x, y), (x + 1, y), (x, y + 1)
//                    and (x + 1, y + 1). Every entry is non-negative and sums to exactly 8.
//   SquareTable      258 entries i * i capped at 0xFFFF: the radial gradient's distance walk.
//   MixPatterns      17 masks of a 4 x 4 pattern; entry k has 16 - k bits set. Bit 15 - 4i - j
//                    is pattern row i, column j: set means the first of two mixed colours.
//   WordMasks        32 masks for sub-byte pixel words: mask[k] is the little-endian reading of
//                    four bytes whose first k bits (from the top bit of the first byte on) are 0
//                    and all later bits 1. mask[0] = 0xFFFFFFFF, mask[8] = 0xFFFFFF00.
//
// The arrays are read-only outside fill_tables.cpp.
#pragma once

#include <cstdint>

namespace glim {

struct BilinearWeight {
  int32_t w00, w10, w01, w11;
};

constexpr int32_t kBilinearSteps = 8;  // sub-pixel positions per pixel and axis
constexpr int32_t kBilinearWeightCount = kBilinearSteps * kBilinearSteps;
constexpr int32_t kBilinearWeightTotal = 8;  // what the four weights of an entry add up to
constexpr int32_t kSquareTableEntries = 258;
constexpr int32_t kMixPatternCount = 17;
constexpr int32_t kWordMaskCount = 32;

extern const BilinearWeight (&BilinearWeights)[kBilinearWeightCount];
extern const uint16_t (&SquareTable)[kSquareTableEntries];
extern const uint16_t MixPatterns[kMixPatternCount];
extern const uint32_t (&WordMasks)[kWordMaskCount];

// Builds the tables on the first call; later calls return at once. Thread-safe.
void FillBuildSharedTables();

}  // namespace glim
