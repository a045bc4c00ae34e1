// The bitmap painter against a per-pixel reference: every surface format in both row orders,
// every colour reduction, smoothing on and off, spans clipped at the surface and cut into
// pieces, and mappings from plain scales to hostile ones (huge, negative, degenerate). The fast
// paths of the painter must give the bytes of the straightforward clamped sampling, pixel for
// pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "render/bitmap_span.h"
#include "render/fill.h"
#include "render/pixel_output.h"
#include "surface/palette.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

// ---- The reference ----
//
// Every pixel's position is the span start plus k steps, exact in 64 bits, and is sampled with
// clamping. Pixels are written one at a time in the painter's order: the outside pixels of the
// left end from the left, then those of the right end from the right, then the rest from the
// left (error diffusion depends on the order).
void ReferencePaint(Rasterizer* r, int32_t x0, int32_t x1, const RasterFill& fill) {
  PixelOutput& out = r->out;
  if (out.row == nullptr || fill.bitmap == nullptr || fill.rowTable == nullptr) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, out.width);
  if (x0 >= x1) return;
  const Bitmap& bitmap = *fill.bitmap;
  SPoint start;
  MatrixTransformPoint(fill.inverse,
                       SPoint{static_cast<int32_t>(static_cast<uint32_t>(x0) << 16),
                              static_cast<int32_t>(static_cast<uint32_t>(out.pixelRow) << 16)},
                       &start);
  const bool smooth = r->smoothBitmaps;
  const int64_t centre = smooth ? 0x8000 : 0;
  const int64_t width = bitmap.width - (smooth ? 1 : 0), height = bitmap.height - (smooth ? 1 : 0);
  auto u = [&](int32_t x) { return start.x - centre + int64_t{x - x0} * fill.inverse.a; };
  auto v = [&](int32_t x) { return start.y - centre + int64_t{x - x0} * fill.inverse.b; };
  auto inside = [&](int32_t x) {
    int64_t bx = u(x) >> 16, by = v(x) >> 16;
    return bx >= 0 && bx < width && by >= 0 && by < height;
  };
  auto write = [&](int32_t x) {
    RgbColour c = smooth ? SampleBilinearAt(bitmap, u(x), v(x))
                         : SampleNearestAt(bitmap, u(x) >> 16, v(x) >> 16);
    WriteSpanRgb(&out, x, x + 1, &c);
  };
  int32_t left = x0, right = x1;
  while (left < right && !inside(left)) write(left++);
  while (right > left && !inside(right - 1)) write(--right);
  for (int32_t x = left; x < right; ++x) write(x);
}

// ---- Fixtures ----

// A bitmap of varied 5-5-5 pixels (every channel value occurs), owned by the test.
struct PatternBitmap {
  Bitmap bitmap;
  PatternBitmap(int32_t width, int32_t height) {
    EXPECT_TRUE(CreateBitmap(&bitmap, kBitmapFormat555, width, height));
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        uint32_t i = static_cast<uint32_t>(y * width + x);
        BitmapRow(bitmap, y)[x] =
            static_cast<uint16_t>((i * 7 + y) % 32 << 10 | (i * 13 + 5) % 32 << 5 | (i * 29) % 32);
      }
    }
  }
  PatternBitmap(const PatternBitmap&) = delete;
  PatternBitmap& operator=(const PatternBitmap&) = delete;
  ~PatternBitmap() { FreeBitmap(&bitmap); }
};

// Palettes that fit each palette format: 2, 4, 16 and 40 colours spread over the cube.
PaletteObject* PaletteFor(int32_t format) {
  static const int32_t kCounts[] = {2, 4, 16, 40};
  ColourList list;
  int32_t count = kCounts[format];
  for (int32_t i = 0; i < count; ++i) {
    uint32_t k = static_cast<uint32_t>(i * 255 / (count - 1));
    list.colours[list.count++] = ListColour(k, (k * 5 + 60 * (i % 3)) % 256, 255 - k);
  }
  return GetSharedPalette(list);
}

struct Target {
  RenderSurface surface;
  Rasterizer raster;
  // palette: borrowed, nullptr for formats 4..7.
  Target(int32_t format, PaletteObject* palette, int32_t width, int32_t height, bool bottomUp,
         int32_t reduction, bool smooth) {
    FillBuildSharedTables();
    EXPECT_TRUE(CreateFormatSurface(&surface, format, palette, width, height, bottomUp));
    std::memset(surface.pixels, 0x5A, static_cast<size_t>(surface.rowBytes) * height);
    PixelOutputBegin(&raster.out, surface);
    raster.out.colourReduction = reduction;
    raster.smoothBitmaps = smooth;
  }
  std::vector<uint8_t> Bytes() const {
    return std::vector<uint8_t>(surface.pixels,
                                surface.pixels + static_cast<size_t>(surface.rowBytes) *
                                                     static_cast<size_t>(surface.height));
  }
};

constexpr int32_t kWidth = 290;  // spans longer than one 256-pixel chunk
constexpr int32_t kHeight = 5;

// Spans of one row: even rows the whole row and beyond, odd rows pieces with ends outside the
// surface, single pixels and a piece longer than a chunk.
std::vector<std::pair<int32_t, int32_t>> SpansOfRow(int32_t y) {
  if (y % 2 == 0) return {{-9, kWidth + 4}};
  return {{-40, 3}, {3, 4}, {4, 31}, {31, 289}, {289, kWidth + 100}};
}

// Paints every row with `paint` (the painter or the reference) and returns the surface bytes.
template <typename Paint>
std::vector<uint8_t> Render(int32_t format, PaletteObject* palette, bool bottomUp,
                            int32_t reduction, bool smooth, const Bitmap& bitmap,
                            const Matrix2D& inverse, Paint paint) {
  Target t(format, palette, kWidth, kHeight, bottomUp, reduction, smooth);
  RasterFill fill;
  FillInit(&fill, &t.raster);
  fill.kind = kFillBitmap;
  fill.bitmap = &bitmap;
  fill.inverse = inverse;
  FillPrepare(&fill);
  for (int32_t y = 0; y < kHeight; ++y) {
    PixelOutputBeginRow(&t.raster.out, y);
    for (auto [x0, x1] : SpansOfRow(y)) paint(&t.raster, x0, x1, &fill);
  }
  PixelOutputEndRun(&t.raster.out);
  FillRelease(&fill);
  return t.Bytes();
}

Matrix2D Make(Fixed a, Fixed b, Fixed c, Fixed d, int32_t tx, int32_t ty) {
  Matrix2D m;
  m.a = a, m.b = b, m.c = c, m.d = d, m.tx = tx, m.ty = ty;
  return m;
}

struct Case {
  std::string name;
  int32_t bitmap;  // index into the bitmaps of the test
  Matrix2D inverse;
};

// The bitmaps of the cases: index 0 is the common one.
struct BitmapSize {
  int32_t width, height;
};
constexpr BitmapSize kBitmapSizes[] = {{61, 13}, {240, 3}, {1, 1}, {1, 4}, {4, 1}, {7, 5}};
constexpr int32_t kBitmapCount = 6;

// Inverse matrices (device pixel 16.16 to bitmap pixel 16.16).
std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"scaled up, axis-aligned, inside from pixel 10", 0,
       Make(0x3000, 0, 0, 0x3000, -10 * 0x3000, 0x4000)},
      {"scaled up, mirrored", 0, Make(-0x3000, 0, 0, 0x3000, 0x360000, 0)},
      {"scaled up, flipped", 0, Make(0x3000, 0, 0, -0x4000, 0, 0x48000)},
      {"scaled down", 0, Make(0x28000, 0, 0, 0x1C000, -3 << 16, 0)},
      {"one to one, half a pixel off", 0, Make(0x10000, 0, 0, 0x10000, 0x8000, 0x8000)},
      {"scaled by 8 from a whole pixel", 0, Make(0x2000, 0, 0, 0x2000, 0, 0)},
      {"rotated", 0, Make(0x2F00, 0x0900, -0x0900, 0x2F00, -0x40000, 0x20000)},
      {"rotated backwards", 0, Make(-0x2F00, -0x0900, 0x0900, -0x2F00, 0x360000, 0xA0000)},
      {"sheared, rows per pixel", 0, Make(0x600, 0x300, 0x2000, 0x8000, -100 * 0x600, -0x8000)},
      {"vertical line in the bitmap", 0, Make(0, 0x200, 0x10000, 0, 0x30000, -0x20000)},
      {"tiny steps", 0, Make(1, -1, 0, 0x10000, 0x2FFFF, 0x10000)},
      {"degenerate inside", 0, Make(0, 0, 0, 0, 0x34567, 0x23456)},
      {"degenerate outside", 0, Make(0, 0, 0, 0, -0x34567, 0x23456)},
      {"huge steps", 0, Make(0x7FFFFFFF, INT32_MIN, INT32_MIN, 0x7FFFFFFF, 0x12345, -5)},
      {"huge negative steps", 0, Make(INT32_MIN, 0x7FFFFFFF, 0x7FFFFFFF, INT32_MIN, 0, 0x7FFFFFFF)},
      {"start near the wrap", 0, Make(0x10000, 0, 0, 0x10000, 0x7FFF0000, INT32_MIN)},
      {"wide bitmap, one to one", 1, Make(0x10000, 0, 0, 0x10000, 0x5000, 0x18000)},
      {"wide bitmap, long inside run", 1, Make(0xD000, 0x10, 0, 0x10000, -0x20000, 0x8000)},
      {"one pixel", 2, Make(0x3000, 0x800, 0, 0x3000, -0x10000, 0)},
      {"one column", 3, Make(0x800, 0, 0, 0x8000, -0x8000, 0)},
      {"one row", 4, Make(0x800, 0x100, 0, 0x8000, -0x4000, -0x4000)},
      {"small bitmap, rotated", 5, Make(0x2DDB, 0x1A80, -0x1A80, 0x2DDB, -0x40000, 0x20000)},
  };
  // Random mappings from a fixed seed: most of them tame (steps along the row below 3/8 of a
  // bitmap pixel, the middle of the surface mapped into the bitmap), some with entries of every
  // magnitude.
  uint32_t seed = 0x2545F491;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 3 | seed << 29;
  };
  auto tame = [&next](int32_t limit) {
    return static_cast<int32_t>(next() % static_cast<uint32_t>(2 * limit)) - limit;
  };
  auto wild = [&next]() -> int32_t {
    uint32_t r = next();
    switch (next() % 4) {
      case 0: return 0;
      case 1: return static_cast<int32_t>(r % 0x8000) - 0x4000;
      case 2: return static_cast<int32_t>(r % 0x80000) - 0x40000;
      default: return static_cast<int32_t>(r);
    }
  };
  for (int32_t i = 0; i < 30; ++i) {
    int32_t bitmap = i % kBitmapCount;
    Matrix2D m;
    // One entry per statement: the order of the draws must not depend on the compiler.
    if (i % 5 == 4) {
      m.a = wild(), m.b = wild(), m.c = wild(), m.d = wild();
      m.tx = static_cast<int32_t>(next());
      m.ty = static_cast<int32_t>(next());
    } else {
      m.a = tame(0x6000), m.b = tame(0x6000), m.c = tame(0x18000), m.d = tame(0x18000);
      if (i % 3 == 0) m.b = 0;  // axis-aligned rows
      // Pixel (145, 2) lands on a random point of the bitmap (roughly: products wrap as they
      // may, the painter must cope with any result).
      int64_t u = next() % (static_cast<uint32_t>(kBitmapSizes[bitmap].width) << 16);
      int64_t v = next() % (static_cast<uint32_t>(kBitmapSizes[bitmap].height) << 16);
      m.tx = static_cast<int32_t>(u - 145 * int64_t{m.a} - 2 * int64_t{m.c});
      m.ty = static_cast<int32_t>(v - 145 * int64_t{m.b} - 2 * int64_t{m.d});
    }
    cases.push_back({"random " + std::to_string(i), bitmap, m});
  }
  return cases;
}

// Folds bytes into a running FNV-1a hash.
void HashBytes(const std::vector<uint8_t>& bytes, uint64_t* hash) {
  for (uint8_t b : bytes) {
    *hash ^= b;
    *hash *= 0x100000001B3ULL;
  }
}

// Mappings along bitmap rows with at most one column per pixel, where the painter takes eight
// pixels at a time: runs whose last group is cut short at every length, steps at and just below
// one column in both directions (and just beyond, where it must not), and runs that end on the
// last column pair of the bitmap.
std::vector<Case> GroupCases() {
  std::vector<Case> cases = {
      {"one to one, mirrored", 1, Make(-0x10000, 0, 0, 0x10000, 0xF00000, 0x8000)},
      {"just below one column, mirrored", 1, Make(-0xFFFF, 0, 0, 0x10000, 0xF08000, 0x4000)},
      {"just below one column", 1, Make(0xFFFF, 0, 0, 0x10000, -0x80000, 0x14000)},
      {"one and an eighth columns", 1, Make(0x12000, 0, 0, 0x10000, -0x80000, 0x14000)},
      {"one and an eighth columns, mirrored", 1, Make(-0x12000, 0, 0, 0x10000, 0xF00000, 0)},
      {"scaled up, ending on the last pair", 0, Make(0x3501, 0, 0, 0x3000, 0x18000, 0x8000)},
      {"scaled up, mirrored, from the last pair", 0,
       Make(-0x3501, 0, 0, 0x3000, 0x3D0000 - 0x100, 0x8000)},
      {"a fraction of a column per pixel", 5, Make(0x137, 0, 0, 0x4000, 0x9000, 0x4000)},
  };
  for (int32_t length = 1; length <= 9; ++length) {
    // Half a column per pixel; pixels kWidth - length .. kWidth - 1 sample inside (the first of
    // them just inside the left, respectively right, column pair), the pixels before them
    // outside.
    int32_t first = kWidth - length;
    cases.push_back({"last " + std::to_string(length) + " pixels", 1,
                     Make(0x8000, 0, 0, 0x2000, -0x8000 * first + 0x8100, 0x8000)});
    cases.push_back({"last " + std::to_string(length) + " pixels, mirrored", 1,
                     Make(-0x8000, 0, 0, 0x2000, 0x8000 * first + 0x8000 + 239 * 0x10000 - 0x100,
                          0x8000)});
  }
  return cases;
}

// Paints every case in every surface format, row order, colour reduction and quality with the
// painter and the reference; returns the number of renders and folds the painted bytes into
// `hash`.
int32_t CompareWithReference(const std::vector<Case>& cases, uint64_t* hash) {
  std::vector<std::unique_ptr<PatternBitmap>> bitmaps;
  for (BitmapSize size : kBitmapSizes) {
    bitmaps.push_back(std::make_unique<PatternBitmap>(size.width, size.height));
  }
  int32_t renders = 0;
  for (int32_t format = 0; format < kSurfaceFormatCount; ++format) {
    PaletteObject* palette = IsPaletteFormat(format) ? PaletteFor(format) : nullptr;
    for (bool bottomUp : {false, true}) {
      for (int32_t reduction : {kReduceNone, kReduceOrdered, kReduceDiffusion}) {
        for (bool smooth : {false, true}) {
          for (const Case& c : cases) {
            const Bitmap& bitmap = bitmaps[c.bitmap]->bitmap;
            std::vector<uint8_t> painted =
                Render(format, palette, bottomUp, reduction, smooth, bitmap, c.inverse,
                       PaintBitmapSpan);
            std::vector<uint8_t> expected =
                Render(format, palette, bottomUp, reduction, smooth, bitmap, c.inverse,
                       [](Rasterizer* r, int32_t x0, int32_t x1, RasterFill* f) {
                         ReferencePaint(r, x0, x1, *f);
                       });
            EXPECT_EQ(painted, expected)
                << c.name << ", format " << format << (bottomUp ? " bottom-up" : " top-down")
                << ", reduction " << reduction << (smooth ? ", smooth" : ", nearest");
            if (painted != expected) {
              ReleasePalette(palette);
              return renders;
            }
            HashBytes(painted, hash);
            ++renders;
          }
        }
      }
    }
    ReleasePalette(palette);
  }
  return renders;
}

TEST(BitmapPainterExactness, EveryPathGivesTheClampedSamplesOfEveryPixel) {
  const std::vector<Case> cases = Cases();
  uint64_t hash = 0xCBF29CE484222325ULL;
  int32_t renders = CompareWithReference(cases, &hash);
  EXPECT_EQ(renders, 8 * 2 * 3 * 2 * static_cast<int32_t>(cases.size()));
  // The bytes of all renders as the painter gave them before its fast paths were written: the
  // reference shares the samplers and the span writers, this does not.
  EXPECT_EQ(hash, 10793619437729412549ull);
}

TEST(BitmapPainterExactness, EightPixelStepsGiveTheClampedSamplesOfEveryPixel) {
  const std::vector<Case> cases = GroupCases();
  uint64_t hash = 0;
  EXPECT_EQ(CompareWithReference(cases, &hash),
            8 * 2 * 3 * 2 * static_cast<int32_t>(cases.size()));
}

// Machines without 32-byte vectors take one pixel per step along rows: the same bytes.
TEST(BitmapPainterExactness, OnePixelStepsAlongRowsGiveTheSameBytes) {
  UseWideBitmapRows(false);
  const std::vector<Case> cases = Cases(), groupCases = GroupCases();
  uint64_t hash = 0xCBF29CE484222325ULL, groupHash = 0;
  int32_t renders = CompareWithReference(cases, &hash);
  int32_t groupRenders = CompareWithReference(groupCases, &groupHash);
  UseWideBitmapRows(true);
  EXPECT_EQ(renders, 8 * 2 * 3 * 2 * static_cast<int32_t>(cases.size()));
  EXPECT_EQ(groupRenders, 8 * 2 * 3 * 2 * static_cast<int32_t>(groupCases.size()));
  EXPECT_EQ(hash, 10793619437729412549ull);
}

}  // namespace
}  // namespace glim
