// The pixels of the benchmark scenes (bench/scenes.h), pinned by hash, so that an optimisation of
// the renderer can show that it keeps every pixel: each scene is rendered at 275 x 200 without
// and with anti-aliasing and the FNV-1a hash of its RGB rows compared with the value recorded
// from the renderer as it was when the benchmarks were written. A deliberate change of the
// rendering records the new values (the failure message prints them). Bitmaps pass through the
// JPEG coder, so the bitmap and mixed scenes also pin libjpeg-turbo's output.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "scenes.h"

namespace glim::bench {
namespace {

constexpr int32_t kWidth = 275;
constexpr int32_t kHeight = 200;

struct RecordedHashes {
  SceneKind kind;
  uint64_t low;   // not anti-aliased
  uint64_t high;  // anti-aliased
};

// Recorded from the renderer as it stood when the benchmarks were written (bench/scenes.h); the
// shapes scene without anti-aliasing re-recorded when curves starting above the clip came to be
// stepped to it row by row.
constexpr RecordedHashes kRecorded[] = {
    {SceneKind::Solid, 0xC3EB08261E7A115DULL, 0xE2B9D7390519F4A5ULL},
    {SceneKind::Shapes, 0x0FE03941C99F17A8ULL, 0x1515FDDC4BAC7A6AULL},
    {SceneKind::Curves, 0xBC1E3FFA58F12FADULL, 0xBF41437D2EAD1043ULL},
    {SceneKind::Gradients, 0x9CA8220646F46DD4ULL, 0x783C4CF4EBB2EBA0ULL},
    {SceneKind::Bitmap, 0x2300A89CBD3BCE49ULL, 0xA64D3D865539143EULL},
    {SceneKind::Strokes, 0xDC5673DDEEEA9602ULL, 0x44F429C6564C706CULL},
    {SceneKind::Text, 0xC615E784D1BB470EULL, 0xBFE882B88DFADC73ULL},
    {SceneKind::Mixed, 0x20F836AD88264355ULL, 0xE202989F71182451ULL},
};

std::string Hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIX64 "ULL", v);
  return text;
}

TEST(RenderHash, EveryBenchmarkSceneKeepsItsPixels) {
  for (const RecordedHashes& recorded : kRecorded) {
    for (bool antiAliased : {false, true}) {
      SceneRenderer renderer;
      ASSERT_TRUE(renderer.Open(WriteSceneMovie(BuildScene(recorded.kind, kWidth, kHeight)), kWidth,
                                kHeight, antiAliased));
      uint64_t first = SurfaceRgbHash(renderer.Surface());
      EXPECT_EQ(Hex(first), Hex(antiAliased ? recorded.high : recorded.low))
          << SceneName(recorded.kind) << (antiAliased ? " high" : " low");
      // The benchmarks repaint from the cached edges: the same pixels again.
      renderer.RenderFull();
      EXPECT_EQ(Hex(SurfaceRgbHash(renderer.Surface())), Hex(first)) << SceneName(recorded.kind);
    }
  }
}

void IncrementalEqualsFull(bool antiAliased) {
  const Scene scene = BuildScene(SceneKind::Mixed, kWidth, kHeight);
  const std::vector<uint8_t> movie = WriteMovingMovie(scene, 12);
  SceneRenderer stepped, repainted;
  ASSERT_TRUE(stepped.Open(movie, kWidth, kHeight, antiAliased));
  ASSERT_TRUE(repainted.Open(movie, kWidth, kHeight, antiAliased));
  uint64_t previous = SurfaceRgbHash(stepped.Surface());
  for (int32_t frame = 1; frame < 12; ++frame) {
    ASSERT_TRUE(stepped.NextFrame());
    ASSERT_TRUE(repainted.NextFrame(true));
    uint64_t hash = SurfaceRgbHash(stepped.Surface());
    EXPECT_EQ(hash, SurfaceRgbHash(repainted.Surface())) << "frame " << frame;
    EXPECT_NE(hash, previous) << "frame " << frame << ": the disc did not move";
    previous = hash;
  }
  EXPECT_FALSE(stepped.NextFrame());
}

// The incremental benchmark steps a movie frame by frame: in both qualities, after each step the
// surface holds the same pixels as the whole frame repainted. (A curve that starts above a
// partial repaint is stepped to the repaint's first row row by row, as a whole frame steps it;
// one step from its start would land it a pixel off there without anti-aliasing.)
TEST(RenderHash, IncrementalFramesOfTheMovingSceneEqualFullRepaints) {
  for (bool antiAliased : {false, true}) {
    SCOPED_TRACE(antiAliased ? "high" : "low");
    IncrementalEqualsFull(antiAliased);
  }
}

}  // namespace
}  // namespace glim::bench
