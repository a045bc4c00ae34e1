// Span painters: one 1920-pixel span per iteration (a full-HD row), rows cycling through a
// 64-row surface. Items processed are pixels.
//   BM_SolidSpan/format       the solid painter of each surface format (an odd start and end)
//   BM_RowMemset              memset of the same bytes on a 32-bit row, for scale
//   BM_GradientSpan/radial    linear (0) and radial (1) gradients on 32 and 16 bits
//   BM_BitmapSpan/smooth      a rotated 256 x 256 bitmap, nearest (0) and bilinear (1)
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/fill.h"
#include "render/pixel_output.h"

namespace glim {
namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kRows = 64;

struct Target {
  RenderSurface surface;
  Rasterizer raster;

  explicit Target(int32_t format) {
    FillBuildSharedTables();
    PaletteObject* palette = nullptr;
    if (IsPaletteFormat(format)) {
      ColourList list;
      list.count = 1 << kFormatBitsPerPixel[format];
      for (int32_t i = 0; i < list.count; ++i) {
        uint32_t v = static_cast<uint32_t>(i * 255 / (list.count - 1));
        list.colours[i] = ListColour(v, v / 2, 255 - v);
      }
      palette = GetSharedPalette(list);
    }
    CreateFormatSurface(&surface, format, palette, kWidth, kRows, true);
    ReleasePalette(palette);
    PixelOutputBegin(&raster.out, surface);
    raster.out.colourReduction = kReduceOrdered;
    raster.rampPool.Init(sizeof(RgbColour) * kRampEntries, 16);
  }

  // Paints [x0, x1) on successive rows, one row per iteration.
  void Run(benchmark::State& state, RasterFill* fill, int32_t x0, int32_t x1) {
    int32_t y = 0;
    for (auto _ : state) {
      PixelOutputBeginRow(&raster.out, y);
      fill->painter(&raster, x0, x1, fill);
      y = (y + 1) % kRows;
    }
    benchmark::DoNotOptimize(surface.pixels[0]);
    state.SetItemsProcessed(state.iterations() * (x1 - x0));
  }
};

void BM_SolidSpan(benchmark::State& state) {
  Target t(static_cast<int32_t>(state.range(0)));
  RasterFill fill;
  FillInit(&fill, &t.raster);
  fill.red = 100, fill.green = 150, fill.blue = 200;
  FillPrepare(&fill);
  t.Run(state, &fill, 1, kWidth - 1);
  FillRelease(&fill);
}
BENCHMARK(BM_SolidSpan)->DenseRange(0, 7);

void BM_RowMemset(benchmark::State& state) {
  Target t(7);
  int32_t y = 0;
  for (auto _ : state) {
    std::memset(SurfaceRow(t.surface, y) + 4, 0x5A, 4 * (kWidth - 2));
    benchmark::ClobberMemory();
    y = (y + 1) % kRows;
  }
  state.SetItemsProcessed(state.iterations() * (kWidth - 2));
}
BENCHMARK(BM_RowMemset);

void BM_GradientSpan(benchmark::State& state) {
  Target t(static_cast<int32_t>(state.range(1)));
  RasterFill fill;
  FillInit(&fill, &t.raster);
  fill.kind = kFillGradient;
  fill.styleCode = state.range(0) ? kGradientRadial : kGradientLinear;
  fill.stopCount = 3;
  fill.stopRatios[0] = 0, fill.stopRatios[1] = 128, fill.stopRatios[2] = 255;
  fill.stopColours[0] = MakeRgba(255, 0, 0);
  fill.stopColours[1] = MakeRgba(0, 255, 0);
  fill.stopColours[2] = MakeRgba(0, 0, 255);
  // The gradient square over about 1000 pixels, centred on pixel (960, 32), slightly rotated.
  fill.inverse.a = 0x80000, fill.inverse.b = 0x10000;
  fill.inverse.c = -0x10000, fill.inverse.d = 0x80000;
  fill.inverse.tx = -960 * 0x800, fill.inverse.ty = -32 * 0x800;
  FillPrepare(&fill);
  t.Run(state, &fill, 0, kWidth);
  FillRelease(&fill);
}
BENCHMARK(BM_GradientSpan)->ArgsProduct({{0, 1}, {7, 4}});

void BM_BitmapSpan(benchmark::State& state) {
  Target t(7);
  t.raster.smoothBitmaps = state.range(0) != 0;
  Bitmap bitmap;
  CreateBitmap(&bitmap, kBitmapFormat555, 256, 256);
  for (int32_t y = 0; y < 256; ++y) {
    for (int32_t x = 0; x < 256; ++x) BitmapRow(bitmap, y)[x] = Pixel555(x, y, x ^ y);
  }
  RasterFill fill;
  FillInit(&fill, &t.raster);
  fill.kind = kFillBitmap;
  fill.bitmap = &bitmap;
  // About 7 device pixels per bitmap pixel, slightly rotated: 256 pixels cover most of the row.
  fill.inverse.a = 0x2400, fill.inverse.b = 0x300;
  fill.inverse.c = -0x300, fill.inverse.d = 0x2400;
  fill.inverse.tx = 0x40000, fill.inverse.ty = 0x80000;
  FillPrepare(&fill);
  t.Run(state, &fill, 0, kWidth);
  FillRelease(&fill);
  FreeBitmap(&bitmap);
}
BENCHMARK(BM_BitmapSpan)->Arg(0)->Arg(1);

}  // namespace
}  // namespace glim

BENCHMARK_MAIN();
