// Writers of the compound records RECT, MATRIX and RGB; each is read back by the StreamReader
// method of the same name.
//
// RECT and MATRIX are bit-packed with the smallest widths that hold their values and start on a
// fresh byte (FlushBits), as the reader aligns at their start. Their last byte stays open, like
// the reader's bit buffer: a byte-level write or the next record closes it.
//
//   RECT    nbits:5, then xmin, xmax, ymin, ymax as signed nbits fields (twips).
//   MATRIX  HasScale:1 [nbits:5 a d]  HasRotate:1 [nbits:5 b c]  nbits:5 tx ty
//           a..d are raw 16.16 values; tx, ty twips. Scale is stored only when a or d is not
//           1.0, rotation only when b or c is not 0; translation is always present, so the
//           identity matrix is the single byte 0x00.
//   RGB     three bytes red, green, blue.
//
// Every width field is 5 bits, so a value must fit 31 signed bits (-2^30..2^30-1); a wider one
// is written truncated and marks the writer failed.
#pragma once

#include <cstdint>

#include "author/bit_writer.h"
#include "base/geometry.h"
#include "movie/stream_reader.h"

namespace glim {

void WriteRect(BitWriter& out, const SRect& rect);
void WriteMatrix(BitWriter& out, const Matrix2D& matrix);
void WriteRgb(BitWriter& out, Rgba color);  // alpha is not stored
void WriteRgb(BitWriter& out, uint32_t red, uint32_t green, uint32_t blue);  // each 0..255

}  // namespace glim
