// What a frame costs the display: a stage of 300 shapes on a 640 x 480 surface, where each frame
// moves one small shape. Compare, in one run:
//   BM_FrameMovingOneShape   the incremental frame: only the old and new place are repainted
//   BM_FrameRepaintAll       the same change with the whole surface repainted (caches kept)
//   BM_FrameRebuildAll       the whole surface after a new view: every cache walked again
// The argument is the anti-aliasing switch (0 off, 1 on).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "display/display_list.h"
#include "movie/movie_stream.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr uint16_t kMovingDepth = 1000;

// Shape 1: a rounded tile of 400 x 300 twips; shape 2: the small shape that moves.
void DefineTile(MovieWriter& movie, uint16_t id, int32_t w, int32_t h, Rgba colour) {
  const ShapeFill fills[] = {SolidFill(colour)};
  const ShapeLine lines[] = {{20, MakeRgba(0, 0, 0)}};
  ShapeRecordWriter records(1, 1);
  records.ChangeStyle({.moveTo = SPoint{w / 4, 0}, .fill0 = 1, .line = 1});
  records.LineTo(w * 3 / 4, 0);
  records.CurveTo(w, 0, w, h / 2);
  records.CurveTo(w, h, w * 3 / 4, h);
  records.LineTo(w / 4, h);
  records.CurveTo(0, h, 0, h / 2);
  records.CurveTo(0, 0, w / 4, 0);
  records.End();
  DefineShape(movie, id, {-10, w + 10, -10, h + 10}, fills, lines, records);
}

std::vector<uint8_t> StageMovie() {
  MovieWriter movie;
  movie.SetFrameRect({0, kWidth * 20, 0, kHeight * 20});
  DefineTile(movie, 1, 900, 700, MakeRgba(60, 120, 200));
  DefineTile(movie, 2, 300, 300, MakeRgba(220, 80, 40));
  for (int i = 0; i < 300; ++i) {
    int32_t x = (i % 20) * 640;
    int32_t y = (i / 20) * 640;
    movie.PlaceObject(1, static_cast<uint32_t>(i + 1), {kFixedOne, 0, 0, kFixedOne, x, y});
  }
  movie.PlaceObject(2, kMovingDepth, {});
  movie.ShowFrame();
  movie.End();
  return movie.Finish();
}

struct BenchStage {
  explicit BenchStage(bool antiAliased) {
    const std::vector<uint8_t> file = StageMovie();
    stream.AttachDisplay(&display);
    stream.Append(file.data(), static_cast<int32_t>(file.size()));
    CreateFormatSurface(&surface, 7, nullptr, kWidth, kHeight, true);
    const Fixed scale = antiAliased ? 0x3333 : 0xCCD;  // twips to pixels or quarter pixels
    display.SetAntiAliased(antiAliased);
    display.SetViewMatrix({scale, 0, 0, scale, 0, 0});
    display.SetSurface(&surface);
    stream.Seek(0);
    display.RetransformAll();
    display.Render();
    moving = stream.Characters().Find(2);
  }
  // Moves the small shape one step along a loop across the stage.
  void Step() {
    step = (step + 1) % 200;
    display.Remove(PlacementKey(2, kMovingDepth));
    display.Place(moving, PlacementKey(2, kMovingDepth),
                  {kFixedOne, 0, 0, kFixedOne, 400 + step * 50, 400 + (step % 40) * 180});
  }

  DisplayList display;
  MovieStream stream;
  RenderSurface surface;
  Character* moving = nullptr;
  int32_t step = 0;
};

void BM_FrameMovingOneShape(benchmark::State& state) {
  BenchStage stage(state.range(0) != 0);
  for (auto _ : state) {
    stage.Step();
    stage.display.Render();
  }
}
BENCHMARK(BM_FrameMovingOneShape)->Arg(0)->Arg(1);

void BM_FrameRepaintAll(benchmark::State& state) {
  BenchStage stage(state.range(0) != 0);
  for (auto _ : state) {
    stage.Step();
    stage.display.InvalidateAll();
    stage.display.Render();
  }
}
BENCHMARK(BM_FrameRepaintAll)->Arg(0)->Arg(1);

void BM_FrameRebuildAll(benchmark::State& state) {
  BenchStage stage(state.range(0) != 0);
  for (auto _ : state) {
    stage.Step();
    stage.display.RetransformAll();
    stage.display.Render();
  }
}
BENCHMARK(BM_FrameRebuildAll)->Arg(0)->Arg(1);

}  // namespace
}  // namespace glim

BENCHMARK_MAIN();
