// What text costs a frame: 30 lines of 60 DejaVu Sans characters (1800 glyphs, 12 pixels high,
// four colours per line) on a 640 x 480 surface. Compare, in one run:
//   BM_TextOutlinesRebuild   the whole surface after a new view: every glyph walked into edges
//   BM_TextOutlinesCached    the whole surface repainted from the cached glyph edges
//   BM_TextDeviceFonts       the whole surface in device-font mode: every line drawn with the
//                            system's font (fontconfig and FreeType) after a flush of the pass
// The argument is the anti-aliasing switch (0 off, 1 on).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "author/movie_writer.h"
#include "author/text_writer.h"
#include "author/truetype_import.h"
#include "display/display_list.h"
#include "movie/movie_stream.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int kLines = 30;
constexpr uint32_t kTextHeight = 240;  // twips: 12 pixels
constexpr char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::u32string kLine = U"The quick brown fox jumps over the lazy dog: 0123456789 & so";

std::vector<uint8_t> TextMovie(bool* ok) {
  ImportedFont font;
  std::string error;
  *ok = ImportTrueTypeFont(kFontFile, kLine, {}, &font, &error);
  TextLine layout;
  *ok = *ok && LayOutLine(font, kLine, kTextHeight, &layout);
  MovieWriter movie;
  movie.SetFrameRect({0, kWidth * 20, 0, kHeight * 20});
  DefineImportedFont(movie, 1, font);
  // Each line in four runs of 15 glyphs, each with its own colour.
  const Rgba colours[] = {MakeRgba(0, 0, 0), MakeRgba(180, 20, 20), MakeRgba(20, 120, 20),
                          MakeRgba(20, 20, 180)};
  TextSource text;
  text.bounds = layout.bounds;
  for (size_t run = 0; run < 4; ++run) {
    TextRecordSource record;
    if (run == 0) record.font = TextFontChange{1, kTextHeight};
    record.color = colours[run];
    record.glyphs.assign(layout.glyphs.begin() + static_cast<std::ptrdiff_t>(run * 15),
                         layout.glyphs.begin() + static_cast<std::ptrdiff_t>(run * 15 + 15));
    text.records.push_back(record);
  }
  DefineText(movie, 2, text);
  for (int i = 0; i < kLines; ++i) {
    movie.PlaceObject(2, static_cast<uint32_t>(i + 1),
                      {kFixedOne, 0, 0, kFixedOne, 200, 300 + i * 310});
  }
  movie.ShowFrame();
  movie.End();
  *ok = *ok && !movie.Failed();
  return movie.Finish();
}

struct TextStage {
  TextStage(benchmark::State& state, bool deviceFonts) {
    bool ok = false;
    const std::vector<uint8_t> file = TextMovie(&ok);
    if (!ok) state.SkipWithError("DejaVu Sans could not be imported");
    bool antiAliased = state.range(0) != 0;
    stream.AttachDisplay(&display);
    stream.Append(file.data(), static_cast<int32_t>(file.size()));
    CreateFormatSurface(&surface, 7, nullptr, kWidth, kHeight, true);
    const Fixed scale = antiAliased ? 0x3333 : 0xCCD;  // twips to pixels or quarter pixels
    display.SetAntiAliased(antiAliased);
    display.SetDeviceFontMode(deviceFonts);
    display.SetViewMatrix({scale, 0, 0, scale, 0, 0});
    display.SetSurface(&surface);
    stream.Seek(0);
    display.RetransformAll();
    display.Render();
  }
  RenderSurface surface;  // outlives the display that points at it
  DisplayList display;
  MovieStream stream;
};

void BM_TextOutlinesRebuild(benchmark::State& state) {
  TextStage stage(state, false);
  for (auto _ : state) {
    stage.display.RetransformAll();
    stage.display.Render();
  }
  state.SetItemsProcessed(state.iterations() * kLines * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_TextOutlinesRebuild)->Arg(0)->Arg(1);

void BM_TextOutlinesCached(benchmark::State& state) {
  TextStage stage(state, false);
  for (auto _ : state) {
    stage.display.InvalidateAll();
    stage.display.Render();
  }
  state.SetItemsProcessed(state.iterations() * kLines * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_TextOutlinesCached)->Arg(0)->Arg(1);

void BM_TextDeviceFonts(benchmark::State& state) {
  TextStage stage(state, true);
  for (auto _ : state) {
    stage.display.InvalidateAll();
    stage.display.Render();
  }
  state.SetItemsProcessed(state.iterations() * kLines * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_TextDeviceFonts)->Arg(0)->Arg(1);

}  // namespace
}  // namespace glim

BENCHMARK_MAIN();
