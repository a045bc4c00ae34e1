#include "render/bitmap_span.h"

#include <algorithm>
#include <cstring>

#include "render/fill_tables.h"

namespace glim {
namespace {

// ---- Tables, built once per process ----
//
// pairs[i]   BilinearWeights entry i as two multipliers for pixel pairs (PackedPair below):
//            top = w10 << 32 | w00, bottom = w11 << 32 | w01.
// The per-pixel tables (colour words, packed pixels) are SharedPixelTables.
struct PairWeights {
  uint64_t top, bottom;
};

struct SpanTables {
  const uint32_t* words;
  const uint32_t* blend;
  PairWeights pairs[kBilinearWeightCount];
};

void BuildSpanTables(SpanTables* t) {
  FillBuildSharedTables();
  t->words = SharedPixelTables().words;
  t->blend = SharedPixelTables().blend;
  for (int32_t i = 0; i < kBilinearWeightCount; ++i) {
    const BilinearWeight& w = BilinearWeights[i];
    t->pairs[i].top = static_cast<uint64_t>(w.w10) << 32 | static_cast<uint32_t>(w.w00);
    t->pairs[i].bottom = static_cast<uint64_t>(w.w11) << 32 | static_cast<uint32_t>(w.w01);
  }
}

// Thread-safe: the first caller builds, later ones find the tables ready.
const SpanTables& Tables() {
  static SpanTables tables;  // zero-initialised storage, filled once below
  static const bool built = (BuildSpanTables(&tables), true);
  (void)built;
  return tables;
}

void StoreWord(uint8_t* p, uint32_t word) { std::memcpy(p, &word, sizeof word); }

// ---- Bilinear sums of pixel pairs ----
//
// SampleBilinearAt forms S = w00 * P(x, y) + w10 * P(x + 1, y) + w01 * P(x, y + 1) +
// w11 * P(x + 1, y + 1) in 32 bits, P = PackForBlend. Here the two pixels of a row travel in one
// 64-bit word, pair = P(x) << 32 | P(x + 1), and one 64-bit product per row gives that row's two
// terms:
//   (w10 << 32 | w00) * (P(x) << 32 | P(x + 1))
//     = w00 * P(x + 1)  +  (w00 * P(x) + w10 * P(x + 1)) << 32  +  (w10 * P(x)) << 64.
// Modulo 2^64 the last term vanishes. Budget: any sum of packed pixels whose weights add up to
// at most 8 is below 2^32 (red field <= 8 * 255 << 21 = 0xFF000000, green <= 2040 << 10, blue
// <= 8 * 127: 0xFF1FE3F8 in all). So w00 * P(x + 1) stays in the low half, carries nothing
// upwards, and the high half is exactly this row's two terms. Adding the bottom row's product
// (weights w01, w11) adds low halves that together are still below 2^32 (weights w00 + w01 <= 8)
// and high halves that together are S. Hence S = (top product + bottom product) >> 32, exactly.
uint64_t PackedPair(const uint32_t* blend, const uint8_t* row, int64_t x) {
  uint32_t pair = PixelPairAt(row, x) & (kPixel555Mask << 16 | kPixel555Mask);
  return static_cast<uint64_t>(blend[pair & 0xFFFF]) << 32 | blend[pair >> 16];
}

uint32_t BlendSum(uint64_t top, uint64_t bottom, const PairWeights& w) {
  return static_cast<uint32_t>((w.top * top + w.bottom * bottom) >> 32);
}

// The smooth loops store the sums S first and turn them into colour words afterwards
// (UnpackBlendWord), in a separate pass over the same cache-hot words: independent iterations of
// shifts and masks, which compilers turn into vector code, four or more pixels per instruction.
void SumsToWords(uint8_t* words, int32_t n) {
  for (int32_t i = 0; i < n; ++i, words += 4) {
    uint32_t s;
    std::memcpy(&s, words, sizeof s);
    StoreWord(words, UnpackBlendWord(s));
  }
}

// ---- Smooth runs along one bitmap row pair (dv = 0) ----
//
// v, and with it both rows and the vertical eighth, stay fixed along the run. When a chunk of
// pixels touches fewer columns than it has pixels (the bitmap is scaled up), the packed pairs of
// those columns are formed once and each pixel only picks its pair and weights. The chunk's
// columns lie between those of its first and last pixel (positions are linear in the pixel).

constexpr int32_t kChunk = 256;

void SmoothAlongRow(const SpanTables& t, const uint8_t* top, const uint8_t* bottom,
                    int64_t fy, BitmapWalk* walk, int32_t n, uint8_t* out) {
  PairWeights weights[kBilinearSteps];  // by horizontal eighth
  for (int32_t fx = 0; fx < kBilinearSteps; ++fx) weights[fx] = t.pairs[fx * kBilinearSteps + fy];
  int64_t u = walk->u;
  const int64_t du = walk->du;
  uint64_t tops[kChunk], bottoms[kChunk];
  uint32_t packedTop[kChunk + 1], packedBottom[kChunk + 1];
  while (n > 0) {
    int32_t m = std::min(n, kChunk);
    int64_t first = u >> 16, last = (u + (m - 1) * du) >> 16;
    int64_t lo = std::min(first, last), span = std::max(first, last) - lo;
    if (span < m) {  // span + 1 <= kChunk columns
      // Each column packed once, then paired with its right neighbour (vector code).
      for (int64_t j = 0; j <= span + 1; ++j) {  // column lo + span + 1 <= width - 1 exists
        packedTop[j] = t.blend[PixelAt(top, lo + j)];
        packedBottom[j] = t.blend[PixelAt(bottom, lo + j)];
      }
      for (int64_t j = 0; j <= span; ++j) {
        tops[j] = static_cast<uint64_t>(packedTop[j]) << 32 | packedTop[j + 1];
        bottoms[j] = static_cast<uint64_t>(packedBottom[j]) << 32 | packedBottom[j + 1];
      }
      int64_t uj = u - lo * 0x10000;  // fraction bits unchanged; uj >> 16 = column - lo
      for (int32_t i = 0; i < m; ++i, uj += du) {
        int64_t j = uj >> 16;
        StoreWord(out + 4 * i, BlendSum(tops[j], bottoms[j], weights[(uj >> 13) & 7]));
      }
    } else {
      int64_t pu = u;
      for (int32_t i = 0; i < m; ++i, pu += du) {
        int64_t x = pu >> 16;
        StoreWord(out + 4 * i, BlendSum(PackedPair(t.blend, top, x),
                                        PackedPair(t.blend, bottom, x), weights[(pu >> 13) & 7]));
      }
    }
    SumsToWords(out, m);
    u += m * du;  // m steps of du, as a product: exact in 64 bits (m <= 256, |du| <= 2^31)
    out += 4 * m;
    n -= m;
  }
  walk->u = u;
}

}  // namespace

void SampleNearestRun(const uint8_t* const* rows, BitmapWalk* walk, int32_t n, uint8_t* out) {
  if (n <= 0) return;  // the walk may stand outside: no row to look up
  const uint32_t* words = Tables().words;
  int64_t u = walk->u;
  const int64_t du = walk->du;
  if (walk->dv == 0) {
    const uint8_t* row = rows[walk->v >> 16];
    for (int32_t i = 0; i < n; ++i, u += du, out += 4) {
      StoreWord(out, words[PixelAt(row, u >> 16)]);
    }
  } else {
    int64_t v = walk->v;
    const int64_t dv = walk->dv;
    for (int32_t i = 0; i < n; ++i, u += du, v += dv, out += 4) {
      StoreWord(out, words[PixelAt(rows[v >> 16], u >> 16)]);
    }
    walk->v = v;
  }
  walk->u = u;
}

void SampleSmoothRun(const uint8_t* const* rows, BitmapWalk* walk, int32_t n, uint8_t* out) {
  if (n <= 0) return;  // the walk may stand outside: no rows to look up
  const SpanTables& t = Tables();
  if (walk->dv == 0) {
    int64_t y = walk->v >> 16;
    SmoothAlongRow(t, rows[y], rows[y + 1], (walk->v >> 13) & 7, walk, n, out);
    return;
  }
  int64_t u = walk->u, v = walk->v;
  const int64_t du = walk->du, dv = walk->dv;
  const uint32_t* blend = t.blend;  // locals: the stores below may alias nothing of these
  const PairWeights* pairs = t.pairs;
  for (int32_t i = 0; i < n; ++i, u += du, v += dv) {
    int64_t x = u >> 16, y = v >> 16;
    // The WeightsAt entry ((u >> 13) & 7) * 8 + ((v >> 13) & 7), as one mask and one merge.
    const PairWeights& w = pairs[(u >> 10 & 0x38) | (v >> 13 & 7)];
    StoreWord(out + 4 * i,
              BlendSum(PackedPair(blend, rows[y], x), PackedPair(blend, rows[y + 1], x), w));
  }
  SumsToWords(out, n);
  walk->u = u;
  walk->v = v;
}

}  // namespace glim
