#include "render/fill.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "base/geometry.h"
#include "render/bitmap_span.h"
#include "render/pixel_output.h"

namespace glim {
namespace {

// v << n on the bit pattern: a pixel coordinate put into a fixed-point format. Only a coordinate
// beyond 2^(31 - n) would wrap; surfaces are far narrower.
int32_t ShiftUp(int32_t v, int n) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) << n);
}

// ---- Gradients ----
//
// Positions are kept in 64 bits while a span is stepped: X starts as a 32-bit value and moves by
// at most |inverse.a >> 8| <= 2^23 per pixel, so even 2^31 pixels stay below 2^55. A 32-bit sum
// would wrap on extreme matrices and paint stripes instead of the end colours.

constexpr int32_t kRampLast = kRampEntries - 1;  // 256

// Linear: X / 2^15 + 128 maps -0x400000..0x400000 onto 0..256.
int32_t LinearIndex(int64_t x) {
  return static_cast<int32_t>(std::clamp<int64_t>((x >> 15) + 128, 0, kRampLast));
}

// Radial at the start of a chunk: VectorLength >> 14, at most 256. Beyond 2^24 on either axis
// the length exceeds 1022 << 14 (VectorLength is at least 1023/1024 of the longer side), so
// the answer is 256 without measuring; below it VectorLength stays far inside 32 bits.
int32_t RadialStart(int64_t x, int64_t y) {
  constexpr int64_t kFar = int64_t{1} << 24;
  if (x >= kFar || x <= -kFar || y >= kFar || y <= -kFar) return kRampLast;
  int32_t length = VectorLength(SPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)});
  return std::clamp(length >> 14, 0, kRampLast);
}

// (v >> 14)^2 for the radial walk. The walk compares against SquareTable entries of at most
// 0xFFFF, so any |v >> 14| above 256 acts alike: it is taken as 257 (257^2 > 0xFFFF). The sum of
// two such squares is below 2^18.
uint32_t SquaredStep(int64_t v) {
  int64_t q = v >> 14;
  if (q > 256 || q < -256) q = 257;
  return static_cast<uint32_t>(q * q);
}

void LinearChunk(const RgbColour* ramp, int64_t* x, int64_t dx, int32_t n, RgbColour* colours) {
  int64_t X = *x;
  for (int32_t i = 0; i < n; ++i, X += dx) colours[i] = ramp[LinearIndex(X)];
  *x = X;
}

// l is the whole part of the distance from the centre in 1/256 of the radius. Each pixel starts
// from the previous answer moved on by the previous step (distances change smoothly along a
// span), then walks down while l^2 > r and up while (l + 1)^2 < r: no square root, and usually
// no step at all. SquareTable has entries up to 257, so l + 1 is always a valid index.
void RadialChunk(const RgbColour* ramp, int64_t* x, int64_t* y, int64_t dx, int64_t dy,
                 int32_t n, RgbColour* colours) {
  int64_t X = *x, Y = *y;
  int32_t l = RadialStart(X, Y);
  int32_t d = 0;
  for (int32_t i = 0; i < n; ++i, X += dx, Y += dy) {
    uint32_t r = SquaredStep(X) + SquaredStep(Y);
    int32_t previous = l;
    l = std::clamp(l + d, 0, kRampLast);
    while (SquareTable[l] > r) --l;  // stops at 0: SquareTable[0] = 0
    while (l < kRampLast && SquareTable[l + 1] < r) ++l;
    colours[i] = ramp[l];
    d = l - previous;
  }
  *x = X;
  *y = Y;
}

RgbColour RgbaColour(Rgba c) {
  return RgbColour{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                   static_cast<uint8_t>(c >> 16), 0};
}

// (cc * (j - p) + cp * (c - j)) / s, truncating. Inside p <= j <= c this lies between cp and cc.
// Repeated ratios can leave j past c (the walk advances one stop per entry): the value then
// extrapolates and is clamped to 0..255 rather than wrapped into a wrong colour.
// Budget: |255 * 257| * 2 < 2^18.
uint8_t Interpolate(int32_t cp, int32_t cc, int32_t p, int32_t c, int32_t j) {
  int32_t s = c - p;
  return static_cast<uint8_t>(std::clamp((cc * (j - p) + cp * (c - j)) / s, 0, 255));
}

// ---- Bitmaps ----

// The bitmap painter's sample range. Positions are 64-bit (BitmapWalk): u starts as a 32-bit
// 16.16 value and moves by |inverse.a| <= 2^31 per pixel; over a span of n < 2^31 pixels it stays
// within 2^31 + 2^15 + n * 2^31 < 2^63, and so does the position of the span's last pixel. Exact
// positions matter: the unclamped runs rely on every pixel between two inside pixels being
// inside, which holds because the positions are exactly linear in x and the inside region is a
// rectangle (convex).
struct BitmapRange {
  int64_t width, height;  // the range 0 <= u >> 16 < width, 0 <= v >> 16 < height samples inside
  bool Inside(int64_t u, int64_t v) const {
    int64_t x = u >> 16, y = v >> 16;
    return x >= 0 && x < width && y >= 0 && y < height;
  }
};

// Where the painter's colour words go. Direct: a 32-bit surface on a little-endian machine,
// whose pixels are the words themselves (bytes blue, green, red, 0); the runs sample straight
// into the row. Otherwise words are collected in chunks of kMaxSpanPixels and handed to
// WriteSpanRgb, which reduces them for the surface format.
struct BitmapTarget {
  PixelOutput* out;
  bool direct;

  // Pixels x0 <= x < x0 + n from produce(words, count), which stores `count` words in turn.
  template <typename Produce>
  void Write(int32_t x0, int32_t n, Produce produce) const {
    if (direct) {
      produce(out->row + 4 * static_cast<int64_t>(x0), n);
      return;
    }
    uint32_t words[kMaxSpanPixels];
    RgbColour colours[kMaxSpanPixels];
    while (n > 0) {
      int32_t m = std::min(n, kMaxSpanPixels);
      produce(reinterpret_cast<uint8_t*>(words), m);
      for (int32_t i = 0; i < m; ++i) colours[i] = WordColour(words[i]);
      WriteSpanRgb(out, x0, x0 + m, colours);
      x0 += m;
      n -= m;
    }
  }
};

bool WritesDirectly(const PixelOutput& out) {
  return std::endian::native == std::endian::little && out.formatIndex == kFormatRgb32 &&
         out.row != nullptr;
}

// Pixels sampled with clamping (outside the bitmap), one at a time.
void ClampedRun(const Bitmap& bitmap, bool smooth, BitmapWalk* walk, int32_t n, uint8_t* out) {
  for (int32_t i = 0; i < n; ++i, out += 4) {
    uint32_t word = smooth ? BilinearWordAt(bitmap, walk->u, walk->v)
                           : NearestWordAt(bitmap, walk->u >> 16, walk->v >> 16);
    std::memcpy(out, &word, sizeof word);
    walk->u += walk->du;
    walk->v += walk->dv;
  }
}

// ---- Preparation ----

void PrepareGradient(RasterFill* fill, Rasterizer* owner) {
  fill->painter = PaintGradientSpan;
  // The ramp pool's elements hold kRampEntries RgbColour (RasterInit sets it up so).
  fill->ramp = owner->rampPool.AllocateAs<RgbColour>();
  if (fill->ramp != nullptr) BuildGradientRamp(*fill, fill->ramp);
}

void PrepareBitmap(RasterFill* fill) {
  fill->painter = PaintBitmapSpan;
  const Bitmap* bitmap = fill->bitmap;
  if (bitmap == nullptr || bitmap->pixels == nullptr || bitmap->width <= 0 ||
      bitmap->height <= 0) {
    return;  // no row table: paints nothing
  }
  // height * pointer size is far below the bitmap's own bytes (at least 2 per row).
  const uint8_t** rows = new (std::nothrow) const uint8_t*[static_cast<size_t>(bitmap->height)];
  if (rows == nullptr) return;
  for (int32_t i = 0; i < bitmap->height; ++i) {
    rows[i] = bitmap->pixels + static_cast<int64_t>(i) * bitmap->rowStride;
  }
  fill->rowTable = rows;
}

}  // namespace

void FillInit(RasterFill* fill, Rasterizer* owner) {
  FillBuildSharedTables();
  fill->owner = owner;
  fill->ownerLink = nullptr;
  for (FillCrossing& crossing : fill->crossing) crossing = FillCrossing{nullptr, 0, false};
  fill->prepared = false;
  fill->kind = kFillSolid;
  // Pool elements keep old contents: FillRelease must never free a previous user's table.
  fill->painter = PaintNothing;
  fill->bitmap = nullptr;
  fill->rowTable = nullptr;
  fill->ramp = nullptr;
  fill->stopCount = 0;
}

void FillPrepare(RasterFill* fill) {
  if (fill->prepared || fill->owner == nullptr) return;
  fill->prepared = true;
  switch (fill->kind) {
    case kFillGradient: PrepareGradient(fill, fill->owner); break;
    case kFillBitmap: PrepareBitmap(fill); break;
    default: PrepareSolidFill(fill, fill->owner->out); break;
  }
}

void FillRelease(RasterFill* fill) {
  fill->prepared = false;
  delete[] fill->rowTable;
  fill->rowTable = nullptr;
  if (fill->ramp != nullptr && fill->owner != nullptr) fill->owner->rampPool.Release(fill->ramp);
  fill->ramp = nullptr;
}

// Previous stop (ratio p, colour cp) and current stop (ratio c, colour cc); an entry past the
// current stop moves both on by one stop, and past the last stop c becomes 256 with the last
// colour on both sides.
void BuildGradientRamp(const RasterFill& fill, RgbColour* ramp) {
  int32_t count = std::min<int32_t>(fill.stopCount, kMaxGradientStops);
  if (count == 0) {
    std::fill(ramp, ramp + kRampEntries, RgbColour{});
    return;
  }
  int32_t p = 0;
  int32_t c = fill.stopRatios[0];
  RgbColour cp = RgbaColour(fill.stopColours[0]);
  RgbColour cc = cp;
  int32_t next = 1;
  for (int32_t j = 0; j < kRampEntries; ++j) {
    if (j > c) {
      p = c;
      cp = cc;
      if (next < count) {
        c = fill.stopRatios[next];
        cc = RgbaColour(fill.stopColours[next]);
        ++next;
      } else {
        c = kRampLast;
      }
    }
    if (c - p > 0) {
      ramp[j] = RgbColour{Interpolate(cp.red, cc.red, p, c, j),
                          Interpolate(cp.green, cc.green, p, c, j),
                          Interpolate(cp.blue, cc.blue, p, c, j), 0};
    } else {
      ramp[j] = cp;
    }
  }
}

void PaintGradientSpan(Rasterizer* rasterizer, int32_t x0, int32_t x1, RasterFill* fill) {
  PixelOutput& out = rasterizer->out;
  if (fill->ramp == nullptr || !ClampSpanToRow(out, &x0, &x1)) return;
  SPoint start;
  MatrixTransformPoint(fill->inverse, SPoint{ShiftUp(x0, 8), ShiftUp(out.pixelRow, 8)}, &start);
  int64_t x = start.x, y = start.y;
  // One pixel is 256 input units: the step is FixedMul(a, 256), that is a >> 8.
  int64_t dx = fill->inverse.a >> 8, dy = fill->inverse.b >> 8;
  bool radial = fill->styleCode == kGradientRadial;
  RgbColour colours[kMaxSpanPixels];
  while (x0 < x1) {
    int32_t n = std::min(x1 - x0, kMaxSpanPixels);
    if (radial) {
      RadialChunk(fill->ramp, &x, &y, dx, dy, n, colours);
    } else {
      LinearChunk(fill->ramp, &x, dx, n, colours);
    }
    WriteSpanRgb(&out, x0, x0 + n, colours);
    x0 += n;
  }
}

// The ends whose samples fall outside the bitmap are sampled with clamping, pixel by pixel (the
// left end from the left, the right end from the right, in the order error diffusion expects);
// everything between samples inside and runs without clamping.
void PaintBitmapSpan(Rasterizer* rasterizer, int32_t x0, int32_t x1, RasterFill* fill) {
  PixelOutput& out = rasterizer->out;
  if (fill->rowTable == nullptr || fill->bitmap == nullptr || !ClampSpanToRow(out, &x0, &x1)) {
    return;
  }
  const Bitmap& bitmap = *fill->bitmap;
  const bool smooth = rasterizer->smoothBitmaps;
  SPoint start;
  MatrixTransformPoint(fill->inverse, SPoint{ShiftUp(x0, 16), ShiftUp(out.pixelRow, 16)}, &start);
  BitmapWalk walk{start.x, start.y, fill->inverse.a, fill->inverse.b};
  BitmapRange range{bitmap.width, bitmap.height};
  if (smooth) {
    // Sample around pixel centres; the right and lower neighbours must exist.
    range.width -= 1;
    range.height -= 1;
    walk.u -= 0x8000;
    walk.v -= 0x8000;
  }
  const BitmapTarget target{&out, WritesDirectly(out)};

  // Left end: consecutive pixels go out together, the same writes in the same order.
  BitmapWalk left = walk;
  int32_t leftCount = 0;
  while (x0 + leftCount < x1 && !range.Inside(walk.u, walk.v)) {
    ++leftCount;
    walk.u += walk.du;
    walk.v += walk.dv;
  }
  target.Write(x0, leftCount,
               [&](uint8_t* words, int32_t n) { ClampedRun(bitmap, smooth, &left, n, words); });
  x0 += leftCount;

  // Right end, from the last pixel backwards.
  while (x0 < x1) {
    int64_t k = x1 - 1 - x0;
    BitmapWalk last{walk.u + k * walk.du, walk.v + k * walk.dv, walk.du, walk.dv};
    if (range.Inside(last.u, last.v)) break;
    target.Write(x1 - 1, 1,
                 [&](uint8_t* words, int32_t n) { ClampedRun(bitmap, smooth, &last, n, words); });
    --x1;
  }

  // Between: the first and the last pixel sample inside, so every pixel between does.
  target.Write(x0, x1 - x0, [&](uint8_t* words, int32_t n) {
    if (smooth) {
      SampleSmoothRun(fill->rowTable, &walk, n, words);
    } else {
      SampleNearestRun(fill->rowTable, &walk, n, words);
    }
  });
}

int32_t GradientIndexAt(const RasterFill& fill, int32_t px, int32_t py) {
  SPoint p;
  MatrixTransformPoint(fill.inverse, SPoint{ShiftUp(px, 8), ShiftUp(py, 8)}, &p);
  return fill.styleCode == kGradientRadial ? RadialStart(p.x, p.y) : LinearIndex(p.x);
}

RgbColour FillSampleAt(const RasterFill& fill, int32_t px, int32_t py) {
  switch (fill.kind) {
    case kFillGradient:
      return fill.ramp == nullptr ? RgbColour{} : fill.ramp[GradientIndexAt(fill, px, py)];
    case kFillBitmap: {
      if (fill.bitmap == nullptr) return {};
      SPoint p;
      MatrixTransformPoint(fill.inverse, SPoint{ShiftUp(px, 16), ShiftUp(py, 16)}, &p);
      return SampleBilinearAt(*fill.bitmap, int64_t{p.x} - 0x8000, int64_t{p.y} - 0x8000);
    }
    default:
      return RgbColour{static_cast<uint8_t>(std::clamp(fill.red, 0, 255)),
                       static_cast<uint8_t>(std::clamp(fill.green, 0, 255)),
                       static_cast<uint8_t>(std::clamp(fill.blue, 0, 255)), 0};
  }
}

}  // namespace glim
