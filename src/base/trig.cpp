#include "base/trig.h"

namespace glim {

namespace {

// Nodes X[i] (u in 7.25) and Newton coefficients K[i] (degrees in 7.25) of the arctangent
// polynomial: the nodes are 0, 0.0001, 0.0005, 0.001, 0.01, 0.1, 0.3, 0.5, 0.7 and 0.9, the
// coefficients the divided differences of atan(u) * 180/pi over them; kAtanLeading is the
// leading coefficient. K[1] is 57.2958 (degrees per radian) in 7.25.
constexpr int kAtanTerms = 10;
constexpr int32_t kAtanNodes[kAtanTerms] = {
    0, 3355, 16777, 33554, 335544, 3355443, 10066329, 16777216, 23488102, 30198988,
};
constexpr int32_t kAtanCoefficients[kAtanTerms] = {
    0,         1922527331, -384492,    -640841711, 4459892,
    381432251, -104783335, -174281885, 172290461,  -51671014,
};
constexpr int32_t kAtanLeading = -30088283;

// Magnitude of sin(a) for a in 0..90 degrees (16.16), as 16.16.
Fixed QuarterSine(Fixed a) {
  // A quarter degree is 2^14 in 16.16: i indexes the table (0..360), rem is the 14-bit fraction.
  int32_t i = a >> 14;
  int32_t rem = a - (i << 14);
  uint32_t f = kQuarterSineTable[i];
  uint32_t g = kQuarterSineTable[i + 1];
  // Adjacent entries differ by less than 2^24 (the steepest step is Q[1] - Q[0]), so the
  // differences fit MulShift's signed operands and the interpolated value stays in 1.31.
  if (g >= f) {
    f += static_cast<uint32_t>(MulShift(static_cast<int32_t>(g - f), rem, 14));
  } else {
    f -= static_cast<uint32_t>(MulShift(static_cast<int32_t>(f - g), rem, 14));
  }
  // 1.31 to 16.16, rounded: at most (0x80000000 + 2^14) >> 15 = 0x10000.
  return static_cast<Fixed>((f + (1u << 14)) >> 15);
}

// Reduces any angle to 0..360 degrees (360 itself only for negative multiples of 360 degrees,
// which both folds below handle). 64-bit, as 360 degrees times the turn count can pass 2^31.
int32_t ReduceAngle(Fixed angle) {
  int64_t a = angle;
  if (a >= kDegrees360) a %= kDegrees360;
  if (a < 0) a += int64_t{kDegrees360} * (-a / kDegrees360 + 1);
  return static_cast<int32_t>(a);
}

}  // namespace

Fixed FixedSin(Fixed angle) {
  int32_t a = ReduceAngle(angle);
  bool negative = false;
  if (a >= kDegrees180) {
    negative = true;
    a -= kDegrees180;
  }
  if (a > kDegrees90) a = kDegrees180 - a;
  Fixed magnitude = QuarterSine(a);
  return negative ? -magnitude : magnitude;
}

Fixed FixedCos(Fixed angle) {
  int32_t a = ReduceAngle(angle);
  bool negative = false;
  if (a >= kDegrees270) {
    a -= kDegrees270;
  } else if (a < kDegrees90) {
    a = kDegrees90 - a;
  } else {
    negative = true;
    a -= kDegrees90;
    if (a > kDegrees90) a = kDegrees180 - a;
  }
  Fixed magnitude = QuarterSine(a);
  return negative ? -magnitude : magnitude;
}

Fixed AtanPolynomial(Fixed u) {
  // u <= 1.0, so u' = u << 9 <= 2^25 in 7.25. Budget: over every u in 0..1.0 the running value
  // stays within 57.3 degrees (1922527337 in 7.25, below 2^31), the largest being the value just
  // before the last step, about P(u)/u; the sums wrap rather than trap in any case.
  int32_t scaled = static_cast<int32_t>(static_cast<uint32_t>(u) << 9);
  int32_t acc = kAtanLeading;
  for (int i = kAtanTerms - 1; i >= 0; --i) {
    acc = WrapAdd(MulShift(acc, WrapSub(scaled, kAtanNodes[i]), 25), kAtanCoefficients[i]);
  }
  // 7.25 to 16.16, rounded half up.
  return static_cast<Fixed>((int64_t{acc} + 256) >> 9);
}

Fixed FixedAtan2(int32_t y, int32_t x) {
  if (x == 0) return y < 0 ? -kDegrees90 : kDegrees90;
  Fixed t = DivShift(y, x, 16);
  Fixed magnitude = SaturatedAbs(t);
  Fixed a = magnitude > kFixedOne ? kDegrees90 - AtanPolynomial(DivShift(kFixedOne, magnitude, 16))
                                  : AtanPolynomial(magnitude);
  if (t < 0) a = -a;
  if (x < 0) a += y >= 0 ? kDegrees180 : -kDegrees180;
  return a;
}

// BEGIN GENERATED TABLES (scripts/gen_trig_tables.py)
// T[i] = round(sqrt(1 + (i/64)^2) * 2^20), i = 0..64; T[65] = T[64] so that i = 64 may
// read T[i + 1].
const int32_t kLengthTable[kLengthTableSize] = {
    0x00100000, 0x00100080, 0x00100200, 0x0010047f, 0x001007fe, 0x00100c7b,
    0x001011f6, 0x0010186d, 0x00101fe0, 0x0010284d, 0x001031b3, 0x00103c0f,
    0x00104761, 0x001053a5, 0x001060db, 0x00106eff, 0x00107e0f, 0x00108e0a,
    0x00109eeb, 0x0010b0b0, 0x0010c358, 0x0010d6dd, 0x0010eb3f, 0x00110078,
    0x00111688, 0x00112d69, 0x00114519, 0x00115d95, 0x001176d9, 0x001190e2,
    0x0011abac, 0x0011c735, 0x0011e378, 0x00120072, 0x00121e20, 0x00123c7e,
    0x00125b89, 0x00127b3e, 0x00129b98, 0x0012bc96, 0x0012de33, 0x0013006c,
    0x0013233e, 0x001346a5, 0x00136a9f, 0x00138f28, 0x0013b43d, 0x0013d9dc,
    0x00140000, 0x001426a7, 0x00144dcf, 0x00147574, 0x00149d93, 0x0014c62a,
    0x0014ef36, 0x001518b5, 0x001542a2, 0x00156cfe, 0x001597c3, 0x0015c2f1,
    0x0015ee85, 0x00161a7c, 0x001646d4, 0x0016738b, 0x0016a09e, 0x0016a09e,
};

// Q[k] = round(sin(k/4 degrees) * 2^31), k = 0..360; Q[361] = Q[359] (the mirror image
// past 90 degrees) so that k = 360 may read Q[k + 1].
const uint32_t kQuarterSineTable[kQuarterSineTableSize] = {
    0x00000000, 0x008efa17, 0x011df37c, 0x01aceb7c, 0x023be165, 0x02cad485,
    0x0359c428, 0x03e8af9e, 0x04779632, 0x05067734, 0x059551f1, 0x062425b6,
    0x06b2f1d2, 0x0741b592, 0x07d07044, 0x085f2137, 0x08edc7b7, 0x097c6313,
    0x0a0af299, 0x0a997598, 0x0b27eb5c, 0x0bb65336, 0x0c44ac72, 0x0cd2f660,
    0x0d61304e, 0x0def598a, 0x0e7d7162, 0x0f0b7727, 0x0f996a26, 0x102749af,
    0x10b5150f, 0x1142cb98, 0x11d06c97, 0x125df75b, 0x12eb6b35, 0x1378c774,
    0x14060b68, 0x1493365f, 0x152047ab, 0x15ad3e9a, 0x163a1a7e, 0x16c6daa6,
    0x17537e63, 0x17e00505, 0x186c6ddd, 0x18f8b83c, 0x1984e373, 0x1a10eed3,
    0x1a9cd9ac, 0x1b28a351, 0x1bb44b14, 0x1c3fd045, 0x1ccb3237, 0x1d56703c,
    0x1de189a6, 0x1e6c7dc7, 0x1ef74bf3, 0x1f81f37c, 0x200c73b4, 0x2096cbf1,
    0x2120fb83, 0x21ab01c0, 0x2234ddfb, 0x22be8f87, 0x234815ba, 0x23d16fe8,
    0x245a9d65, 0x24e39d85, 0x256c6f9f, 0x25f51307, 0x267d8713, 0x2705cb19,
    0x278dde6e, 0x2815c06a, 0x289d7061, 0x2924edac, 0x29ac37a0, 0x2a334d96,
    0x2aba2ee4, 0x2b40dae2, 0x2bc750e9, 0x2c4d9050, 0x2cd39871, 0x2d5968a3,
    0x2ddf0040, 0x2e645ea1, 0x2ee9831f, 0x2f6e6d16, 0x2ff31bde, 0x30778ed2,
    0x30fbc54d, 0x317fbeab, 0x32037a45, 0x3286f779, 0x330a35a1, 0x338d341b,
    0x340ff242, 0x34926f74, 0x3514ab0e, 0x3596a46c, 0x36185aee, 0x3699cdf2,
    0x371afcd5, 0x379be6f6, 0x381c8bb5, 0x389cea72, 0x391d028b, 0x399cd362,
    0x3a1c5c57, 0x3a9b9cca, 0x3b1a941c, 0x3b9941b1, 0x3c17a4e8, 0x3c95bd26,
    0x3d1389cb, 0x3d910a3c, 0x3e0e3ddc, 0x3e8b240e, 0x3f07bc37, 0x3f8405bc,
    0x40000000, 0x407baa6a, 0x40f7045f, 0x41720d46, 0x41ecc484, 0x42672981,
    0x42e13ba4, 0x435afa54, 0x43d464fb, 0x444d7aff, 0x44c63bcb, 0x453ea6c7,
    0x45b6bb5e, 0x462e78f9, 0x46a5df03, 0x471cece7, 0x4793a210, 0x4809fdeb,
    0x487fffe4, 0x48f5a767, 0x496af3e2, 0x49dfe4c2, 0x4a547976, 0x4ac8b16b,
    0x4b3c8c12, 0x4bb008d9, 0x4c232730, 0x4c95e688, 0x4d084651, 0x4d7a45fe,
    0x4debe4fe, 0x4e5d22c6, 0x4ecdfec7, 0x4f3e7875, 0x4fae8f43, 0x501e42a5,
    0x508d9211, 0x50fc7cfb, 0x516b02d9, 0x51d92321, 0x5246dd49, 0x52b430c9,
    0x53211d18, 0x538da1ae, 0x53f9be05, 0x54657194, 0x54d0bbd6, 0x553b9c45,
    0x55a6125c, 0x56101d94, 0x5679bd6c, 0x56e2f15d, 0x574bb8e6, 0x57b41384,
    0x581c00b3, 0x58837ff4, 0x58ea90c4, 0x595132a2, 0x59b76510, 0x5a1d278d,
    0x5a82799a, 0x5ae75ab9, 0x5b4bca6c, 0x5bafc837, 0x5c13539b, 0x5c766c1c,
    0x5cd91140, 0x5d3b428c, 0x5d9cff83, 0x5dfe47ad, 0x5e5f1a91, 0x5ebf77b5,
    0x5f1f5ea1, 0x5f7ecedd, 0x5fddc7f3, 0x603c496c, 0x609a52d3, 0x60f7e3b0,
    0x6154fb91, 0x61b19a00, 0x620dbe8b, 0x626968be, 0x62c49827, 0x631f4c54,
    0x637984d4, 0x63d34137, 0x642c810c, 0x648543e4, 0x64dd8950, 0x653550e2,
    0x658c9a2d, 0x65e364c4, 0x6639b03b, 0x668f7c25, 0x66e4c818, 0x673993a9,
    0x678dde6e, 0x67e1a7ff, 0x6834eff3, 0x6887b5e2, 0x68d9f964, 0x692bba14,
    0x697cf78a, 0x69cdb162, 0x6a1de737, 0x6a6d98a4, 0x6abcc547, 0x6b0b6cbd,
    0x6b598ea3, 0x6ba72a98, 0x6bf4403b, 0x6c40cf2c, 0x6c8cd70b, 0x6cd8577a,
    0x6d23501b, 0x6d6dc08f, 0x6db7a87a, 0x6e010780, 0x6e49dd45, 0x6e92296e,
    0x6ed9eba1, 0x6f212385, 0x6f67d0c1, 0x6fadf2fc, 0x6ff389df, 0x70389514,
    0x707d1443, 0x70c10718, 0x71046d3e, 0x71474660, 0x7189922c, 0x71cb504e,
    0x720c8075, 0x724d224f, 0x728d358c, 0x72ccb9db, 0x730baeed, 0x734a1475,
    0x7387ea23, 0x73c52fab, 0x7401e4c1, 0x743e0918, 0x74799c66, 0x74b49e5f,
    0x74ef0ebc, 0x7528ed32, 0x7562397a, 0x759af34c, 0x75d31a61, 0x760aae73,
    0x7641af3d, 0x76781c7a, 0x76adf5e6, 0x76e33b3f, 0x7717ec41, 0x774c08ab,
    0x777f903c, 0x77b282b3, 0x77e4dfd2, 0x7816a759, 0x7847d909, 0x787874a7,
    0x78a879f4, 0x78d7e8b6, 0x7906c0b0, 0x793501a9, 0x7962ab67, 0x798fbdb0,
    0x79bc384d, 0x79e81b06, 0x7a1365a5, 0x7a3e17f2, 0x7a6831ba, 0x7a91b2c7,
    0x7aba9ae6, 0x7ae2e9e4, 0x7b0a9f8d, 0x7b31bbb2, 0x7b583e21, 0x7b7e26aa,
    0x7ba3751d, 0x7bc8294d, 0x7bec430b, 0x7c0fc22a, 0x7c32a67e, 0x7c54efdc,
    0x7c769e18, 0x7c97b109, 0x7cb82885, 0x7cd80464, 0x7cf7447f, 0x7d15e8ad,
    0x7d33f0ca, 0x7d515caf, 0x7d6e2c37, 0x7d8a5f40, 0x7da5f5a5, 0x7dc0ef44,
    0x7ddb4bfc, 0x7df50bab, 0x7e0e2e32, 0x7e26b371, 0x7e3e9b4a, 0x7e55e59e,
    0x7e6c9251, 0x7e82a146, 0x7e981262, 0x7eace58a, 0x7ec11aa5, 0x7ed4b198,
    0x7ee7aa4c, 0x7efa04a8, 0x7f0bc097, 0x7f1cde01, 0x7f2d5cd1, 0x7f3d3cf4,
    0x7f4c7e54, 0x7f5b20df, 0x7f692483, 0x7f76892f, 0x7f834ed0, 0x7f8f7559,
    0x7f9afcb9, 0x7fa5e4e1, 0x7fb02dc6, 0x7fb9d759, 0x7fc2e18e, 0x7fcb4c5b,
    0x7fd317b4, 0x7fda4391, 0x7fe0cfe7, 0x7fe6bcb0, 0x7fec09e3, 0x7ff0b77a,
    0x7ff4c56f, 0x7ff833bd, 0x7ffb0260, 0x7ffd3154, 0x7ffec096, 0x7fffb026,
    0x80000000, 0x7fffb026,
};
// END GENERATED TABLES

}  // namespace glim
