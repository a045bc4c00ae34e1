#include "render/bitmap_span.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "render/fill_tables.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GLIM_WIDE_ROWS 1
#endif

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
// pixels touches fewer columns than it has pixels (the bitmap is scaled up), the packed pixels of
// those columns are formed once and each pixel only picks its columns and weights. The chunk's
// columns lie between those of its first and last pixel (positions are linear in the pixel).

constexpr int32_t kChunk = 256;
constexpr int32_t kGroup = 8;  // pixels per step of the wide loop below

// A chunk's packed columns: entry j is the packed pixel of column lo + j of the top, respectively
// bottom, row (j <= span + 1), followed by kGroup zero entries that the wide loop may load but
// never selects.
struct PackedColumns {
  uint32_t top[kChunk + 1 + kGroup];
  uint32_t bottom[kChunk + 1 + kGroup];
};

// The weights of one vertical eighth by horizontal eighth, one array per neighbour.
struct RowWeights {
  uint32_t w00[kBilinearSteps], w10[kBilinearSteps], w01[kBilinearSteps], w11[kBilinearSteps];
};

std::atomic<bool> gWideRowsAllowed{true};  // UseWideBitmapRows

#ifdef GLIM_WIDE_ROWS
// Chosen once per process: whether the machine (and its operating system) runs 32-byte integer
// vector code.
bool WideRowsAvailable() {
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available && gWideRowsAllowed.load(std::memory_order_relaxed);
}

// Lane k: entries[index[k] & 7].
__attribute__((target("avx2"))) inline __m256i PickEntries(const uint32_t* entries,
                                                           __m256i index) {
  return _mm256_permutevar8x32_epi32(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries)), index);
}

// Eight pixels at a time, for steps of at most one column per pixel (|du| <= 0x10000). Within a
// group of eight pixels the columns then span at most 7 + 1 (the last pixel's column is at most
// floor(7 * |du| / 2^16) <= 7 away from the first's), so with r0 the group's smallest column
// every pixel's column j has j - r0 in 0 .. 7: eight entries loaded from r0 hold every left
// neighbour the group needs and eight loaded from r0 + 1 every right neighbour, and a lane
// permute picks each pixel's entry. The weights are picked the same way from the eight
// horizontal eighths. The sum S = w00 * A + w10 * B + w01 * C + w11 * D is formed with 32-bit
// products and sums: it is below 2^32 (the weights add up to 8, PackForBlend), so every lane
// holds exactly the sum SampleBilinearAt forms, and the colour word follows as in
// UnpackBlendWord.
//
// Positions: uj = u - lo * 2^16 is below (span + 1) * 2^16 <= 2^24 + 2^16 for every pixel of the
// chunk and not below 0, and a lane's position differs from the group's first by at most
// 7 * 2^16, so all fit 32 bits. Lanes past the end of the run (the last group) compute on
// whatever their positions give: the permutes only use the low three bits of an index, so no
// lane reads outside the loaded entries, and those lanes are not stored.
__attribute__((target("avx2"))) void SmoothColumnsWide(const PackedColumns& columns,
                                                       const RowWeights& w, int32_t uj,
                                                       int32_t du, int32_t n, uint8_t* out) {
  const __m256i w00 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w.w00));
  const __m256i w10 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w.w10));
  const __m256i w01 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w.w01));
  const __m256i w11 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w.w11));
  const __m256i steps = _mm256_mullo_epi32(_mm256_set1_epi32(du),
                                           _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i seven = _mm256_set1_epi32(7);
  const __m256i red = _mm256_set1_epi32(0xFF0000), green = _mm256_set1_epi32(0xFF00),
                blue = _mm256_set1_epi32(0xFF);
  for (int32_t i = 0; i < n; i += kGroup, uj += kGroup * du) {
    const int32_t count = std::min(kGroup, n - i);
    // The group's smallest column: its first pixel's, or its last one's when stepping left.
    const int32_t r0 = (du < 0 ? uj + (count - 1) * du : uj) >> 16;
    const __m256i pos = _mm256_add_epi32(_mm256_set1_epi32(uj), steps);
    const __m256i column = _mm256_sub_epi32(_mm256_srli_epi32(pos, 16), _mm256_set1_epi32(r0));
    const __m256i eighth = _mm256_and_si256(_mm256_srli_epi32(pos, 13), seven);
    __m256i sum = _mm256_mullo_epi32(_mm256_permutevar8x32_epi32(w00, eighth),
                                     PickEntries(columns.top + r0, column));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(_mm256_permutevar8x32_epi32(w10, eighth),
                                                   PickEntries(columns.top + r0 + 1, column)));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(_mm256_permutevar8x32_epi32(w01, eighth),
                                                   PickEntries(columns.bottom + r0, column)));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(_mm256_permutevar8x32_epi32(w11, eighth),
                                                   PickEntries(columns.bottom + r0 + 1, column)));
    const __m256i words = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(sum, 8), red),
                        _mm256_and_si256(_mm256_srli_epi32(sum, 5), green)),
        _mm256_and_si256(_mm256_srli_epi32(sum, 2), blue));
    if (count == kGroup) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), words);
    } else {
      uint32_t last[kGroup];
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(last), words);
      std::memcpy(out + 4 * i, last, 4 * static_cast<size_t>(count));
    }
  }
}

// One chunk of m <= kChunk pixels with |du| <= 0x10000; top and bottom point at column lo of
// their rows, uj = u - lo * 2^16. The last pixel lies (m - 1) * |du| / 2^16 <= m - 1 columns from
// the first, so with the first one's fraction (below one column) span <= m - 1 and the columns
// 0 .. span + 1 fit the arrays; they exist in the rows (column lo + span + 1 <= width - 1).
void SmoothChunkWide(const SpanTables& t, const uint8_t* top, const uint8_t* bottom, int64_t span,
                     const RowWeights& weights, int64_t uj, int64_t du, int32_t m, uint8_t* out) {
  PackedColumns columns;
  for (int64_t j = 0; j <= span + 1; ++j) {
    columns.top[j] = t.blend[PixelAt(top, j)];
    columns.bottom[j] = t.blend[PixelAt(bottom, j)];
  }
  for (int32_t j = 1; j <= kGroup; ++j) columns.top[span + 1 + j] = 0;
  for (int32_t j = 1; j <= kGroup; ++j) columns.bottom[span + 1 + j] = 0;
  // uj < (span + 1) * 2^16 <= 2^24 and |du| <= 2^16 (see SmoothColumnsWide).
  SmoothColumnsWide(columns, weights, static_cast<int32_t>(uj), static_cast<int32_t>(du), m, out);
}
#endif

void SmoothAlongRow(const SpanTables& t, const uint8_t* top, const uint8_t* bottom,
                    int64_t fy, BitmapWalk* walk, int32_t n, uint8_t* out) {
  PairWeights weights[kBilinearSteps];  // by horizontal eighth
  for (int32_t fx = 0; fx < kBilinearSteps; ++fx) weights[fx] = t.pairs[fx * kBilinearSteps + fy];
  int64_t u = walk->u;
  const int64_t du = walk->du;
#ifdef GLIM_WIDE_ROWS
  const bool wide = du >= -0x10000 && du <= 0x10000 && WideRowsAvailable();
  RowWeights rowWeights;
  if (wide) {
    for (int32_t fx = 0; fx < kBilinearSteps; ++fx) {
      const BilinearWeight& w = BilinearWeights[fx * kBilinearSteps + fy];
      rowWeights.w00[fx] = static_cast<uint32_t>(w.w00);
      rowWeights.w10[fx] = static_cast<uint32_t>(w.w10);
      rowWeights.w01[fx] = static_cast<uint32_t>(w.w01);
      rowWeights.w11[fx] = static_cast<uint32_t>(w.w11);
    }
  }
#endif
  uint64_t tops[kChunk], bottoms[kChunk];
  uint32_t packedTop[kChunk + 1], packedBottom[kChunk + 1];
  while (n > 0) {
    int32_t m = std::min(n, kChunk);
    int64_t first = u >> 16, last = (u + (m - 1) * du) >> 16;
    int64_t lo = std::min(first, last), span = std::max(first, last) - lo;
    int64_t uj = u - lo * 0x10000;  // fraction bits unchanged; uj >> 16 = column - lo
#ifdef GLIM_WIDE_ROWS
    if (wide) {  // then span < m (see SmoothChunkWide)
      SmoothChunkWide(t, top + 2 * lo, bottom + 2 * lo, span, rowWeights, uj, du, m, out);
    } else
#endif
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
      for (int32_t i = 0; i < m; ++i, uj += du) {
        int64_t j = uj >> 16;
        StoreWord(out + 4 * i, BlendSum(tops[j], bottoms[j], weights[(uj >> 13) & 7]));
      }
      SumsToWords(out, m);
    } else {
      int64_t pu = u;
      for (int32_t i = 0; i < m; ++i, pu += du) {
        int64_t x = pu >> 16;
        StoreWord(out + 4 * i, BlendSum(PackedPair(t.blend, top, x),
                                        PackedPair(t.blend, bottom, x), weights[(pu >> 13) & 7]));
      }
      SumsToWords(out, m);
    }
    u += m * du;  // m steps of du, as a product: exact in 64 bits (m <= 256, |du| <= 2^31)
    out += 4 * m;
    n -= m;
  }
  walk->u = u;
}

}  // namespace

void UseWideBitmapRows(bool use) { gWideRowsAllowed.store(use, std::memory_order_relaxed); }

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
