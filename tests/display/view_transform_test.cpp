/*
 * Checks ComputeViewMatrix, which maps a movie frame rectangle onto a window rectangle as a
 * fixed-point scale-and-translate matrix. The cases cover the scale modes, the alignment flags and
 * anti-aliasing, and a second test checks that degenerate sizes still give a usable scale.
 */
#include <gtest/gtest.h>

#include "display/view_transform.h"

namespace glim {
namespace {

TEST(ViewTransform, ScaleModesAndAlignment) {
  const SRect frame{0, 11000, 0, 8000};
  struct Case {
    const char* name;
    SRect window;
    bool antiAlias;
    uint32_t scaleAlign;
    Matrix2D expected;
  };
  // A 550-pixel window over the 11000-unit frame width is a scale of one twentieth; the 600-pixel
  // window gives the wider x scale.
  const Fixed twentieth = FixedDiv(550, 11000);  // 0x0CCD
  const Fixed wide = FixedDiv(600, 11000);
  // In a 600 x 400 window the default mode keeps the smaller scale, 400/8000 = twentieth, so the
  // 550-pixel picture leaves 50 pixels spare and centring shifts it by 25. No border takes the
  // larger scale and centres on (300, 200), exact fit scales each axis on its own, and
  // anti-aliasing multiplies the scale by four (2200 = 4 x 550).
  const Case cases[] = {
      {"show all, exact fit of shape", {0, 550, 0, 400}, false, 0, {twentieth, 0, 0, twentieth, 0, 0}},
      {"show all, centred border", {0, 600, 0, 400}, false, 0, {twentieth, 0, 0, twentieth, 25, 0}},
      {"show all, left aligned", {0, 600, 0, 400}, false, kAlignLeft,
       {twentieth, 0, 0, twentieth, 0, 0}},
      {"show all, right aligned", {0, 600, 0, 400}, false, kAlignRight,
       {twentieth, 0, 0, twentieth, 600 - FixedMul(11000, twentieth), 0}},
      {"left wins over right", {0, 600, 0, 400}, false, kAlignLeft | kAlignRight,
       {twentieth, 0, 0, twentieth, 0, 0}},
      {"no border fills the width", {0, 600, 0, 400}, false, kScaleNoBorder,
       {wide, 0, 0, wide, 300 - FixedMul(5500, wide), 200 - FixedMul(4000, wide)}},
      {"exact fit distorts", {0, 600, 0, 400}, false, kScaleExactFit,
       {wide, 0, 0, twentieth, 300 - FixedMul(5500, wide), 0}},
      {"other modes behave as exact fit", {0, 600, 0, 400}, false, 7,
       {wide, 0, 0, twentieth, 300 - FixedMul(5500, wide), 0}},
      {"anti-aliased: quarter pixels", {0, 550, 0, 400}, true, 0,
       {FixedDiv(2200, 11000), 0, 0, FixedDiv(2200, 11000), 0, 0}},
      {"bottom aligned", {0, 550, 0, 500}, false, kAlignBottom,
       {twentieth, 0, 0, twentieth, 0, 500 - FixedMul(8000, twentieth)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeViewMatrix(frame, c.window, c.antiAlias, c.scaleAlign), c.expected) << c.name;
  }
  EXPECT_EQ(twentieth, 0x0CCD);
}

TEST(ViewTransform, TinyAndInvertedSizesNeverDivideByZero) {
  Matrix2D m = ComputeViewMatrix({0, 0, 0, 0}, {0, 0, 0, 0}, false, 0);
  EXPECT_EQ(m.a, kFixedOne);  // 16 / 16
  // A frame whose width overflows int32 and whose height is zero must still give a non-negative
  // scale.
  m = ComputeViewMatrix({INT32_MIN, INT32_MAX, 5, 5}, {0, 100, 0, 100}, true, 0);
  EXPECT_GE(m.a, 0);
}

}  // namespace
}  // namespace glim
