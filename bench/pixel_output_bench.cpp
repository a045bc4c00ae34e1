// Pixel output throughput: one 256-pixel WriteSpanRgb per iteration, per format and reduction,
// and BlendPixel with a backdrop. Items processed are pixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/pixel_output.h"

namespace glim {
namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kRows = 64;

// One kWidth x kRows surface in the given format, with its pixel output set to the given colour
// reduction, plus the source colours that every span writes.
struct Target {
  RenderSurface surface;
  PixelOutput out;
  std::vector<RgbColour> colours;

  Target(int32_t format, int32_t reduction) {
    // 8 bits: the colour cube; 1, 2 and 4 bits: as many greys as fit.
    PaletteObject* palette = nullptr;
    if (IsPaletteFormat(format)) {
      ColourList list;
      if (format == 3) {
        ColourCubeList(&list);
      } else {
        // The greys run evenly from 0 to 255: with 2 bits, 4 entries of i * 255 / 3 give 0, 85,
        // 170 and 255.
        list.count = 1 << kFormatBitsPerPixel[format];
        for (int32_t i = 0; i < list.count; ++i) {
          uint32_t v = static_cast<uint32_t>(i * 255 / (list.count - 1));
          list.colours[i] = ListColour(v, v, v);
        }
      }
      palette = GetSharedPalette(list);
    }
    CreateFormatSurface(&surface, format, palette, kWidth, kRows, true);
    ReleasePalette(palette);
    PixelOutputBegin(&out, surface);
    out.colourReduction = reduction;
    // One colour per span pixel. Blue wraps at 8 bits, so i = 100 gives (100, 155, 44).
    for (int32_t i = 0; i < kMaxSpanPixels; ++i) {
      colours.push_back(
          {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3), 0});
    }
  }
};

void BM_WriteSpanRgb(benchmark::State& state) {
  Target t(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  int32_t y = 0;
  for (auto _ : state) {
    PixelOutputBeginRow(&t.out, y);
    for (int32_t x = 0; x < kWidth; x += kMaxSpanPixels) {
      WriteSpanRgb(&t.out, x, x + kMaxSpanPixels, t.colours.data());
    }
    y = (y + 1) % kRows;
    // The run is ended each time the row index wraps back to 0, that is after every 64 rows.
    if (y == 0) PixelOutputEndRun(&t.out);
  }
  benchmark::DoNotOptimize(t.surface.pixels[0]);
  state.SetItemsProcessed(state.iterations() * kWidth);
}
// The three products register 12 + 4 + 2 = 18 cases: formats 0 to 3 with reductions 0 to 2,
// formats 4 and 5 with reductions 0 and 1, and formats 6 and 7 with reduction 0 only.
BENCHMARK(BM_WriteSpanRgb)
    ->ArgNames({"format", "reduction"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->ArgsProduct({{4, 5}, {0, 1}})
    ->ArgsProduct({{6, 7}, {0}});

void BM_BlendPixel(benchmark::State& state) {
  Target t(static_cast<int32_t>(state.range(0)), kReduceNone);
  t.out.backdrop = true;
  PixelOutputBeginRow(&t.out, 0);
  for (auto _ : state) {
    // Each iteration blends the whole of row 0, with red cycling through 0 to 255 and the last
    // argument through 1 to 16.
    for (int32_t x = 0; x < kWidth; ++x) BlendPixel(&t.out, x, {x & 0xFF, 200, 100}, 1 + (x & 15));
  }
  benchmark::DoNotOptimize(t.surface.pixels[0]);
  state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_BlendPixel)->ArgName("format")->DenseRange(0, 7);

}  // namespace
}  // namespace glim

BENCHMARK_MAIN();
