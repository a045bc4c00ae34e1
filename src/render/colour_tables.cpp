#include "render/colour_tables.h"

namespace glim {

// Dither4 holds every value 0..7 exactly twice. A channel v = 8k + f (f = 0..7) becomes
// (v + d) >> 3 = k + 1 where d >= 8 - f and k elsewhere, that is in exactly 2f of the 16 cells,
// so over one 4 x 4 tile the 5-bit output averages v / 8 exactly: unbiased, no drift to dark.
// Budget: v + d <= 262, and 262 >> 3 = 32 would overflow a 5-bit field, which is why the
// writers saturate at v + d >= 255 (255 >> 3 is already 31). The 5-6-5 green channel uses d / 2
// (0..3, each value four times) against its 2 dropped bits the same way.
const uint8_t Dither4[4][4] = {
    {7, 0, 5, 1},
    {2, 6, 4, 3},
    {4, 3, 7, 2},
    {0, 6, 1, 5},
};

// Dither8 holds every value 0..15 exactly four times, so (v + d) >> 4 averages v / 16 over an
// 8 x 8 tile. The palette writers then take one cell less (q = ((v + d) >> 4) - 1, clamped to
// 0..15): v = 0 stays at cell 0 everywhere, v = 255 reaches cell 15 wherever d >= 1 and cell 14
// where d = 0. Budget: v + d <= 270, (270 >> 4) - 1 = 15, so only the lower clamp can act.
// clang-format off
const uint8_t Dither8[8][8] = {
    {0, 8, 0, 8, 1, 9, 15, 7},
    {10, 6, 2, 14, 11, 7, 3, 13},
    {4, 14, 10, 2, 5, 15, 11, 1},
    {12, 4, 12, 6, 13, 3, 5, 9},
    {1, 9, 15, 7, 2, 10, 0, 6},
    {11, 7, 3, 13, 12, 8, 4, 12},
    {5, 15, 9, 1, 6, 14, 10, 0},
    {13, 3, 11, 5, 14, 2, 4, 8},
};
// clang-format on

// Noise8: 35 sevens and 29 zeros. Error diffusion cuts v' + d to a cell by >> 4; what the cut
// misses (this bias included) is carried to the neighbours as error, so the noise moves where
// the cut falls, which breaks up regular patterns, rather than the average level.
// clang-format off
const uint8_t Noise8[8][8] = {
    {7, 0, 0, 7, 0, 7, 7, 0},
    {0, 7, 0, 7, 0, 7, 0, 7},
    {0, 7, 7, 0, 7, 0, 7, 7},
    {0, 7, 7, 0, 7, 0, 7, 7},
    {7, 0, 7, 0, 0, 7, 0, 7},
    {0, 7, 0, 7, 7, 0, 7, 0},
    {7, 7, 0, 7, 0, 7, 0, 0},
    {0, 7, 7, 0, 7, 0, 7, 7},
};
// clang-format on

}  // namespace glim
