// Fills: a RasterFill made ready for the current surface, and the span painters the rasterizer
// calls to paint one horizontal run of the current row with it.
//
// Usage order per fill:
//   FillInit(fill, rasterizer)   when the fill is taken from its pool; it paints nothing yet
//   (the shape walk sets kind, order key, colour, style matrix, stops, bitmap, inverse matrix)
//   FillPrepare(fill)            once, after the rasterizer has begun a pass on a surface
//                                (RasterBegin), so that its pixel output names the format
//   fill->painter(r, x0, x1, fill)   any number of times
//   FillRelease(fill)            before the fill goes back to its pool; a fill prepared for one
//                                surface format is released and prepared again for another
//
// Kinds:
//   solid     a 4 x 4 block of device pixels (solid_fill.h), painted by plain stores.
//   gradient  a ramp of kRampEntries colours from the owner's ramp pool (kRampEntries
//             RgbColour per pool element); painted by PaintGradientSpan. Without a ramp (pool
//             exhausted) the fill paints nothing and samples black.
//   bitmap    a table of the bitmap's row addresses (owned); painted by PaintBitmapSpan.
//             Without a row table the fill paints nothing.
// Gradient and bitmap painters step through the fill's inverse matrix incrementally and hand
// chunks of at most kMaxSpanPixels colours to WriteSpanRgb.
//
// Number formats of the inverse matrices:
//   gradient  device pixel * 256 (8 fraction bits) to gradient space * 256: the gradient square
//             -16384..16384 is -0x400000..0x400000. Linear index = (X >> 15) + 128, clamped to
//             0..256; radial index = the distance from the centre in 1/256 of 16384, at most 256.
//   bitmap    device pixel 16.16 to bitmap pixel 16.16.
#pragma once

#include <cstdint>

#include "render/bitmap_sampling.h"
#include "render/fill_tables.h"
#include "render/raster_types.h"
#include "render/solid_fill.h"

namespace glim {

// owner = the rasterizer; links, inside count, on-list flag and prepared cleared; kind solid;
// no ramp, row table or bitmap; the painter paints nothing. Builds the shared tables if needed.
void FillInit(RasterFill* fill, Rasterizer* owner);
// Nothing when prepared (or without owner); otherwise prepares by kind for the surface format of
// the owner's pixel output and sets prepared.
void FillPrepare(RasterFill* fill);
// Clears prepared; frees the row table and returns the ramp to the owner's ramp pool.
void FillRelease(RasterFill* fill);

// Span painters: pixels x0 <= x < x1 of the rasterizer's current row, nothing when x0 >= x1.
void PaintGradientSpan(Rasterizer* rasterizer, int32_t x0, int32_t x1, RasterFill* fill);
void PaintBitmapSpan(Rasterizer* rasterizer, int32_t x0, int32_t x1, RasterFill* fill);

// The kRampEntries colours of the fill's stops (at most kMaxGradientStops are read): each entry
// between two stops interpolates them; before the first stop the first colour, after the last
// the last colour. No stops: black.
void BuildGradientRamp(const RasterFill& fill, RgbColour* ramp);

// ---- Single samples (anti-aliased edge pixels) ----

// The ramp index of the gradient at pixel (px, py): linear (X >> 15) + 128 clamped to 0..256,
// radial VectorLength((X, Y)) >> 14, at most 256, with (X, Y) the pixel through the inverse.
int32_t GradientIndexAt(const RasterFill& fill, int32_t px, int32_t py);
// The colour a fill contributes at pixel (px, py): a solid fill its colour; a bitmap fill the
// bilinear sample around the pixel centre (whatever the smoothing flag); a gradient fill its ramp
// entry, black without a ramp.
RgbColour FillSampleAt(const RasterFill& fill, int32_t px, int32_t py);

}  // namespace glim
