// The view transform: how the visible part of a movie maps onto a window.
//
// `scaleAlign` word: bits 0..3 the scale mode (0 ShowAll, 1 NoBorder, 2 ExactFit; any other value
// behaves as ExactFit); 0x10 Left, 0x20 Right, 0x40 Top, 0x80 Bottom. Left wins over Right and
// Top over Bottom; without either the axis is centred.
//
// Units: the source rectangle is in twips, the window in pixels; the matrix maps twips to device
// units, pixels, or quarter pixels when anti-aliased.
#pragma once

#include <cstdint>

#include "base/geometry.h"

namespace glim {

enum ScaleMode : uint32_t { kScaleShowAll = 0, kScaleNoBorder = 1, kScaleExactFit = 2 };
constexpr uint32_t kScaleModeMask = 0x0F;
constexpr uint32_t kAlignLeft = 0x10;
constexpr uint32_t kAlignRight = 0x20;
constexpr uint32_t kAlignTop = 0x40;
constexpr uint32_t kAlignBottom = 0x80;

// The view matrix for showing `source` (twips) in `window` (pixels). Widths and heights below 16
// count as 16, so no size divides by zero.
Matrix2D ComputeViewMatrix(const SRect& source, const SRect& window, bool antiAlias,
                           uint32_t scaleAlign);

}  // namespace glim

namespace glim {

class DisplayList;

// Computes the view matrix for `source` in `window` and, when it or the anti-aliasing flag
// differs from what the display holds, stores both and re-places every object (the whole
// surface becomes dirty). Returns whether anything changed.
bool SetView(DisplayList* display, const SRect& source, const SRect& window, bool antiAlias,
             uint32_t scaleAlign);

}  // namespace glim
