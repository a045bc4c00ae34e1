#include "display/view_transform.h"

#include <algorithm>

#include "display/display_list.h"

namespace glim {
namespace {

// Extent of one axis, at least 16 units. 64-bit: a forged rectangle may span the whole int range.
int32_t Extent(int32_t lo, int32_t hi) {
  int64_t extent = int64_t{hi} - lo;
  return static_cast<int32_t>(std::clamp<int64_t>(extent, 16, INT32_MAX));
}

// Pixels to quarter pixels, wrapping like the 32-bit arithmetic it is.
int32_t Times4(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 2); }

int32_t Centre(int32_t lo, int32_t hi) { return static_cast<int32_t>((int64_t{lo} + hi) >> 1); }

// The points of one axis that the view keeps together: the low edges when the low flag is set
// (Left, Top), else the high edges (Right, Bottom), else the centres.
struct Anchor {
  int32_t source;
  int32_t device;
};

Anchor AxisAnchor(int32_t sourceLo, int32_t sourceHi, int32_t deviceLo, int32_t deviceHi,
                  uint32_t scaleAlign, uint32_t lowFlag, uint32_t highFlag) {
  if (scaleAlign & lowFlag) return {sourceLo, deviceLo};
  if (scaleAlign & highFlag) return {sourceHi, deviceHi};
  return {Centre(sourceLo, sourceHi), Centre(deviceLo, deviceHi)};
}

}  // namespace

Matrix2D ComputeViewMatrix(const SRect& source, const SRect& window, bool antiAlias,
                           uint32_t scaleAlign) {
  SRect dst = window;
  if (antiAlias) {
    dst.xmin = Times4(dst.xmin);
    dst.xmax = Times4(dst.xmax);
    dst.ymin = Times4(dst.ymin);
    dst.ymax = Times4(dst.ymax);
  }
  Fixed sx = FixedDiv(Extent(dst.xmin, dst.xmax), Extent(source.xmin, source.xmax));
  Fixed sy = FixedDiv(Extent(dst.ymin, dst.ymax), Extent(source.ymin, source.ymax));
  switch (scaleAlign & kScaleModeMask) {
    case kScaleShowAll: sx = sy = std::min(sx, sy); break;
    case kScaleNoBorder: sx = sy = std::max(sx, sy); break;
    default: break;  // ExactFit, and every other value
  }

  Anchor x = AxisAnchor(source.xmin, source.xmax, dst.xmin, dst.xmax, scaleAlign, kAlignLeft, kAlignRight);
  Anchor y = AxisAnchor(source.ymin, source.ymax, dst.ymin, dst.ymax, scaleAlign, kAlignTop, kAlignBottom);

  Matrix2D m;
  m.a = sx;
  m.b = 0;
  m.c = 0;
  m.d = sy;
  m.tx = WrapSub(x.device, FixedMul(x.source, sx));
  m.ty = WrapSub(y.device, FixedMul(y.source, sy));
  return m;
}

bool SetView(DisplayList* display, const SRect& source, const SRect& window, bool antiAlias,
             uint32_t scaleAlign) {
  Matrix2D view = ComputeViewMatrix(source, window, antiAlias, scaleAlign);
  if (view == display->ViewMatrix() && antiAlias == display->AntiAliased()) return false;
  display->SetViewMatrix(view);
  display->SetAntiAliased(antiAlias);
  display->RetransformAll();
  return true;
}

}  // namespace glim
