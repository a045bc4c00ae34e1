// The inner loops of the bitmap painter: runs of pixels whose samples all lie inside the bitmap,
// sampled without clamping and stored as colour words.
//
// A colour word (ColourWord, bitmap_sampling.h) is 0x00RRGGBB, stored in the machine's byte
// order: on a little-endian machine exactly the pixel of a 32-bit surface (bytes blue, green,
// red, 0), so the painter samples straight into such a surface.
//
// Positions (BitmapWalk) are 16.16 bitmap coordinates in 64 bits, stepped per pixel by adding
// (du, dv); a run leaves the walk at the pixel after it. The caller guarantees that every pixel of
// a run samples inside:
//   nearest  0 <= u >> 16 < bitmap width,      0 <= v >> 16 < bitmap height
//   smooth   0 <= u >> 16 < bitmap width - 1,  0 <= v >> 16 < bitmap height - 1
//            (the right and lower neighbours exist; the caller has moved the position back by
//            half a pixel to sample around pixel centres)
// Each word equals the colour of SampleNearestAt(u >> 16, v >> 16), respectively
// SampleBilinearAt(u, v), at the same position, bit for bit (derivations in bitmap_span.cpp).
#pragma once

#include <cstdint>

#include "render/bitmap_sampling.h"

namespace glim {

struct BitmapWalk {
  int64_t u, v;    // 16.16 bitmap position of the current pixel
  int64_t du, dv;  // per pixel
};

// n pixels of the walk, nearest sampling, into words out[0 .. 4n - 1]. rows: the bitmap's row
// table (16-bit little-endian 5-5-5 pixels; bit 15 is ignored).
void SampleNearestRun(const uint8_t* const* rows, BitmapWalk* walk, int32_t n, uint8_t* out);
// The same with bilinear sampling.
void SampleSmoothRun(const uint8_t* const* rows, BitmapWalk* walk, int32_t n, uint8_t* out);

// Smooth runs along a bitmap row (dv = 0) with at most one column per pixel take eight pixels per
// step on machines with 32-byte integer vectors, one pixel per step elsewhere; both give the same
// words. On by default; tests switch it off to check the one-pixel loop on any machine.
void UseWideBitmapRows(bool use);

}  // namespace glim
