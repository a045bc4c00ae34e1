// Appending and seeking through a large movie: 20 MB in 100,000 tags, 1,000 frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "author/bit_writer.h"
#include "author/movie_writer.h"
#include "author/records.h"
#include "movie/movie_stream.h"

namespace {

constexpr int kFrames = 1000;
constexpr int kTagsPerFrame = 100;  // 99 definitions or placements and one ShowFrame

const std::vector<uint8_t>& LargeMovie() {
  static const std::vector<uint8_t> bytes = [] {
    glim::MovieWriter movie;
    movie.SetFrameRect({0, 11000, 0, 8000});
    std::vector<uint8_t> padding(290, 0x55);
    uint16_t id = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      for (int i = 0; i < kTagsPerFrame - 1; ++i) {
        if (i % 3 == 2) {
          glim::Matrix2D m;
          m.tx = i * 20;
          movie.PlaceObject(id, static_cast<uint32_t>(i), m);
          continue;
        }
        glim::BitWriter body;  // a shape definition with a large body, as real movies have
        body.WriteU16(++id);
        glim::WriteRect(body, {0, 2000, 0, 2000});
        body.WriteBytes(padding);
        movie.Tag(glim::MovieWriter::TagCode::DefineShape, body);
      }
      movie.ShowFrame();
    }
    movie.End();
    return movie.Finish();
  }();
  return bytes;
}

void AppendOnly(glim::MovieStream& stream, const std::vector<uint8_t>& bytes) {
  constexpr size_t kChunk = 1024;  // the download's piece size
  for (size_t at = 0; at < bytes.size(); at += kChunk)
    stream.Append(bytes.data() + at, static_cast<int32_t>(std::min(kChunk, bytes.size() - at)));
}

void BM_Append(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = LargeMovie();
  for (auto _ : state) {
    glim::MovieStream stream;
    AppendOnly(stream, bytes);
    benchmark::DoNotOptimize(stream.Received());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond);

// Append every 1 KB chunk and seek as far as the data allows after each one, as playback does.
void BM_AppendAndSeekProgressively(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = LargeMovie();
  constexpr size_t kChunk = 1024;
  for (auto _ : state) {
    glim::MovieStream stream;
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
      stream.Append(bytes.data() + at, static_cast<int32_t>(std::min(kChunk, bytes.size() - at)));
      stream.Seek(kFrames);
    }
    benchmark::DoNotOptimize(stream.CurrentFrame());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_AppendAndSeekProgressively)->Unit(benchmark::kMillisecond);

// From the last frame back to frame `range(0)`: rewind and replay from the first tag.
void BM_SeekBackward(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = LargeMovie();
  glim::MovieStream stream;
  AppendOnly(stream, bytes);
  int32_t target = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    stream.Seek(kFrames - 1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(stream.Seek(target));
  }
  state.counters["framesReplayed"] = target + 1;
}
BENCHMARK(BM_SeekBackward)->Arg(0)->Arg(kFrames / 2)->Arg(kFrames - 2)->Unit(benchmark::kMillisecond);

// One frame forward: the cost of a playback tick's seek.
void BM_SeekForwardOneFrame(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = LargeMovie();
  glim::MovieStream stream;
  AppendOnly(stream, bytes);
  int32_t frame = 0;
  for (auto _ : state) {
    if (frame >= kFrames - 1) {
      state.PauseTiming();
      stream.Seek(0);
      frame = 0;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(stream.Seek(++frame));
  }
}
BENCHMARK(BM_SeekForwardOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
