// A frame rendered in bands on several threads is the frame rendered on one, byte for byte: for
// every benchmark scene, both qualities and every surface format, whole frames and the frames of
// an animation repainted where they changed.
#include <gtest/gtest.h>

#include <vector>

#include "display/display_list.h"
#include "display/view_transform.h"
#include "movie/movie_stream.h"
#include "render/worker_pool.h"
#include "scenes.h"
#include "surface/palette.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

// Serves as both the scene's size and the surface's size, so the view matrix maps the movie's
// frame onto exactly these pixels.
constexpr int32_t kWidth = 240;  // large enough to be split: 43200 pixels, 180 rows
constexpr int32_t kHeight = 180;

// Returns null for formats that take no palette. Format 3 gets the colour cube. Every other
// palette format gets one entry per pixel value, built from the index bits: for a 2-bit format,
// count is 4 and entry 3 is (255, 220, 3 * 255 / 4 = 191).
PaletteObject* FormatPalette(int32_t formatIndex) {
  if (!IsPaletteFormat(formatIndex)) return nullptr;
  ColourList list;
  if (formatIndex == 3) {
    ColourCubeList(&list);
  } else {
    const int32_t count = 1 << kFormatBitsPerPixel[formatIndex];
    for (int32_t i = 0; i < count; ++i) {
      list.colours[list.count++] = ListColour(i & 1 ? 255 : 40, i & 2 ? 220 : 0, i * 255 / count);
    }
  }
  // The caller owns the returned palette and must release it; RenderFrames does so once the
  // surface has been created.
  return GetSharedPalette(list);
}

// The surface bytes of every frame of `movie` (the first in full, the others repainted where they
// changed), rendered with `threads` render threads.
std::vector<std::vector<uint8_t>> RenderFrames(const std::vector<uint8_t>& movie,
                                               int32_t formatIndex, bool antiAliased,
                                               int32_t threads) {
  // Sets the render thread count process-wide, which is why the fixture's TearDown puts it back to
  // 1.
  SetRenderThreadCount(threads);
  std::vector<std::vector<uint8_t>> frames;
  RenderSurface surface;
  PaletteObject* palette = FormatPalette(formatIndex);
  // The last flag is true for odd format indices, so both settings are exercised as the format
  // loop runs.
  bool made = CreateFormatSurface(&surface, formatIndex, palette, kWidth, kHeight,
                                  formatIndex % 2 == 1);
  ReleasePalette(palette);
  EXPECT_TRUE(made);
  // An empty result trips the caller's ASSERT_FALSE(one.empty()) instead of comparing two empty
  // lists as equal.
  if (!made) return frames;
  DisplayList display;
  MovieStream stream;
  stream.AttachDisplay(&display);
  stream.Append(movie.data(), static_cast<int32_t>(movie.size()));
  EXPECT_TRUE(stream.EnsureHeader());
  display.SetAntiAliased(antiAliased);
  // Animated mode is turned on only for anti-aliased movies with more than one frame; every other
  // run keeps the display's default.
  display.SetAnimated(antiAliased && stream.FrameCount() > 1);
  display.SetViewMatrix(ComputeViewMatrix(stream.FrameRect(), {0, kWidth, 0, kHeight},
                                          antiAliased, kScaleShowAll));
  display.RetransformAll();
  display.SetSurface(&surface);
  for (int32_t frame = 0; frame < stream.FrameCount(); ++frame) {
    stream.Seek(frame);
    // Actions queued by the seek are discarded unrun, so each frame depends only on the timeline.
    stream.ActionQueue().Clear();
    display.Render();
    // Copies rowBytes * height bytes, so any row padding is compared along with the pixels.
    frames.emplace_back(surface.pixels,
                        surface.pixels + static_cast<size_t>(surface.rowBytes) * surface.height);
  }
  stream.Reset();
  return frames;
}

class RenderThreads : public ::testing::Test {
 protected:
  // Restores single-threaded rendering so a failed assertion cannot leave other tests running on
  // three threads.
  void TearDown() override { SetRenderThreadCount(1); }
};

TEST_F(RenderThreads, BandsGiveTheSameBytesForEverySceneQualityAndFormat) {
  for (bench::SceneKind kind : bench::kAllScenes) {
    bench::Scene scene = bench::BuildScene(kind, kWidth, kHeight);
    std::vector<uint8_t> movie = bench::WriteSceneMovie(scene);
    for (bool antiAliased : {false, true}) {
      for (int32_t format = 0; format < kSurfaceFormatCount; ++format) {
        auto one = RenderFrames(movie, format, antiAliased, 1);
        // With 3 threads, the 180 rows are split into bands that must reproduce the single-thread
        // bytes exactly.
        auto three = RenderFrames(movie, format, antiAliased, 3);
        // Only the single-thread run is asserted non-empty; an empty three-thread run still fails
        // the equality check.
        ASSERT_FALSE(one.empty());
        EXPECT_TRUE(one == three) << bench::SceneName(kind) << " format " << format
                                  << (antiAliased ? " high" : " low");
      }
    }
  }
}

TEST_F(RenderThreads, AnimationRepaintsGiveTheSameBytes) {
  for (bench::SceneKind kind : {bench::SceneKind::Mixed, bench::SceneKind::Curves}) {
    // The scene is moved over 6 frames, so every frame after the first is a partial repaint.
    std::vector<uint8_t> movie = bench::WriteMovingMovie(bench::BuildScene(kind, kWidth, kHeight), 6);
    for (bool antiAliased : {false, true}) {
      // Only formats 3, 5 and 7 are run here, which keeps the animated case shorter than the full
      // sweep.
      for (int32_t format : {3, 5, 7}) {
        auto one = RenderFrames(movie, format, antiAliased, 1);
        auto two = RenderFrames(movie, format, antiAliased, 2);
        ASSERT_EQ(one.size(), 6u);
        EXPECT_TRUE(one == two) << bench::SceneName(kind) << " format " << format
                                << (antiAliased ? " high" : " low");
      }
    }
  }
}

}  // namespace
}  // namespace glim
