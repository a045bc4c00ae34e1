// Tables behind VectorLength and the fixed-point trigonometry (FixedSin, FixedCos and FixedAtan2
// are declared with the rest of the geometry in base/geometry.h).
//
// The two lookup tables are literal constants written by scripts/gen_trig_tables.py; the unit
// tests recompute every entry from its formula. They are exposed here for those tests.
#pragma once

#include <cstdint>

#include "base/geometry.h"

namespace glim {

// T[i] = round(sqrt(1 + (i/64)^2) * 2^20) for i = 0..64, in 4.20; T[65] = T[64].
constexpr int kLengthTableSize = 66;
extern const int32_t kLengthTable[kLengthTableSize];

// Q[k] = round(sin(k/4 degrees) * 2^31) for k = 0..360, unsigned 1.31 (Q[360] = 0x80000000);
// Q[361] = Q[359].
constexpr int kQuarterSineTableSize = 362;
extern const uint32_t kQuarterSineTable[kQuarterSineTableSize];

// The arctangent in Fixed degrees of u in 0..0x10000 (0 to 1.0), by a polynomial in Newton
// form evaluated in 7.25: AtanPolynomial(0x10000) is exactly 45 degrees.
Fixed AtanPolynomial(Fixed u);

}  // namespace glim
