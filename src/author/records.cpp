#include "author/records.h"

#include <algorithm>

namespace glim {
namespace {

// Writes the 5-bit width, then each value in that many signed bits. A value wider than 31 bits
// cannot be described by the width field; it is clamped there and the truncated field fails.
void WriteSignedGroup(BitWriter& out, std::initializer_list<int32_t> values) {
  int nbits = SBitsNeeded(values);
  if (nbits > BitWriter::kMaxBits) out.MarkFailed();
  nbits = std::min(nbits, BitWriter::kMaxBits);
  out.WriteUBits(static_cast<uint32_t>(nbits), 5);
  for (int32_t v : values) out.WriteSBits(v, nbits);
}

}  // namespace

void WriteRect(BitWriter& out, const SRect& rect) {
  out.FlushBits();
  WriteSignedGroup(out, {rect.xmin, rect.xmax, rect.ymin, rect.ymax});
}

void WriteMatrix(BitWriter& out, const Matrix2D& matrix) {
  out.FlushBits();
  bool hasScale = matrix.a != kFixedOne || matrix.d != kFixedOne;
  out.WriteUBits(hasScale ? 1 : 0, 1);
  if (hasScale) WriteSignedGroup(out, {matrix.a, matrix.d});
  bool hasRotate = matrix.b != 0 || matrix.c != 0;
  out.WriteUBits(hasRotate ? 1 : 0, 1);
  if (hasRotate) WriteSignedGroup(out, {matrix.b, matrix.c});
  WriteSignedGroup(out, {matrix.tx, matrix.ty});
}

void WriteRgb(BitWriter& out, Rgba color) {
  WriteRgb(out, color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void WriteRgb(BitWriter& out, uint32_t red, uint32_t green, uint32_t blue) {
  out.WriteU8(red);
  out.WriteU8(green);
  out.WriteU8(blue);
}

}  // namespace glim
