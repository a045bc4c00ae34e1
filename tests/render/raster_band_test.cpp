// Bands of vertical edges: the rasterizer crosses the first row of such a band and repeats its
// spans (anti-aliased: its coverage runs) down the band. Every fixture here is drawn twice, as it
// is and with a band breaker added (a slanted edge without fills over every row: it crosses
// nothing, but no row may be repeated while it is active), and both drawings must agree in every
// painter call and every surface byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "raster_fixture.h"
#include "render/fill.h"
#include "render/rasterizer.h"

namespace glim {
namespace {

// Fixtures are laid out in raster units on a 64 x 48 grid: 64 x 48 pixels without
// anti-aliasing, 16 x 12 pixels of quarter pixels with it. Band ends fall on and between pixel
// rows (multiples of 4 and not).
constexpr int kGridWidth = 64;
constexpr int kGridHeight = 48;

using Fixture = std::function<std::vector<RasterEdge*>(EdgeStore& s, RasterFill* const* fills)>;

struct Drawing {
  std::vector<std::string> picture;
  std::vector<std::vector<int>> writes;
  int calls = 0;
  std::vector<uint8_t> pixels;
};

std::vector<uint8_t> SurfaceBytes(const RenderSurface& s) {
  std::vector<uint8_t> bytes;
  for (int32_t y = 0; y < s.height; ++y) {
    const uint8_t* row = SurfaceRow(s, y);
    bytes.insert(bytes.end(), row, row + s.rowBytes);
  }
  return bytes;
}

// Four labelled fills: the background 'G' (key 0) and 'A', 'B', 'C' (keys 1, 2, 2).
Drawing DrawLabelled(const Fixture& fixture, bool antiAlias, const SRect* clip, bool breaker) {
  int scale = antiAlias ? 4 : 1;
  RasterHarness h(kGridWidth / scale, kGridHeight / scale);
  EdgeStore store;
  RasterFill* fills[] = {store.Label('G', 0), store.Label('A', 1), store.Label('B', 2),
                         store.Label('C', 2)};
  h.Begin(clip, antiAlias);
  if (breaker) RasterAddEdges(&h.r, Chain({store.Line(-9, -1, -3, kGridHeight + 1, nullptr)}));
  RasterAddEdges(&h.r, Chain(fixture(store, fills)));
  RasterRun(&h.r);
  return Drawing{h.canvas.rows, h.canvas.writes, h.canvas.calls, SurfaceBytes(h.surface)};
}

void ExpectSameDrawing(const Drawing& repeated, const Drawing& crossed) {
  EXPECT_EQ(repeated.picture, crossed.picture);
  EXPECT_EQ(repeated.writes, crossed.writes);
  EXPECT_EQ(repeated.calls, crossed.calls);
  EXPECT_TRUE(repeated.pixels == crossed.pixels);
}

std::vector<RasterEdge*> Background(EdgeStore& s, RasterFill* g) {
  return s.Rect(0, 0, kGridWidth, kGridHeight, g);
}

TEST(RasterBands, RepeatedRowsPaintWhatCrossedRowsPaint) {
  struct Case {
    const char* name;
    Fixture fixture;
  } cases[] = {
      {"overlapping rectangles starting and ending on and between pixel rows",
       [](EdgeStore& s, RasterFill* const* f) {
         return Join({Background(s, f[0]), s.Rect(5, 3, 30, 29, f[1]), s.Rect(17, 8, 50, 45, f[2]),
                      s.Rect(40, 8, 61, 24, f[3]), s.Rect(9, 32, 13, 33, f[1])});
       }},
      {"rule 0 between two fills, coincident edges, equal keys",
       [](EdgeStore& s, RasterFill* const* f) {
         return Join({Background(s, f[0]),
                      {s.Line(6, 2, 6, 40, f[2], kRuleToggleBoth),
                       s.Line(20, 2, 20, 40, f[2], kRuleToggleBoth, f[3]),
                       s.Line(34, 2, 34, 40, f[3], kRuleToggleBoth), s.Line(44, 12, 44, 44, f[1]),
                       s.Line(44, 12, 44, 44, f[1]), s.Line(50, 12, 50, 44, f[3]),
                       s.Line(50, 12, 50, 44, f[2]), s.Line(58, 12, 58, 44, f[2]),
                       s.Line(58, 12, 58, 44, f[3])}});
       }},
      {"winding rectangles overlapping in the same fill",
       [](EdgeStore& s, RasterFill* const* f) {
         auto winding = [&](int x0, int y0, int x1, int y1) {
           return std::vector<RasterEdge*>{s.Line(x0, y1, x0, y0, f[1], kRuleWinding),
                                           s.Line(x1, y0, x1, y1, f[1], kRuleWinding)};
         };
         return Join({Background(s, f[0]), winding(4, 4, 40, 36), winding(20, 14, 60, 46)});
       }},
      {"an open outline stays inside, then a band follows",
       [](EdgeStore& s, RasterFill* const* f) {
         return Join(
             {Background(s, f[0]), {s.Line(22, 5, 22, 27, f[1])}, s.Rect(30, 12, 52, 40, f[2])});
       }},
      {"a slanted and a curved edge break the band for a few rows",
       [](EdgeStore& s, RasterFill* const* f) {
         return Join({Background(s, f[0]),
                      s.Rect(8, 4, 56, 44, f[1]),
                      {s.Line(20, 13, 23, 18, f[2]), s.Line(30, 18, 30, 13, f[2]),
                       s.Quad(40, 25, 47, 27, 42, 31, f[3]), s.Line(50, 31, 50, 25, f[3])}});
       }},
      {"rows without edges around a rectangle",
       [](EdgeStore& s, RasterFill* const* f) { return s.Rect(12, 9, 44, 39, f[1]); }},
  };
  const SRect lowClip{5, 57, 6, 43};
  const SRect highClip{1, 14, 2, 11};
  for (const Case& c : cases) {
    for (bool antiAlias : {false, true}) {
      for (const SRect* clip :
           {static_cast<const SRect*>(nullptr), antiAlias ? &highClip : &lowClip}) {
        SCOPED_TRACE(testing::Message() << c.name << (antiAlias ? ", anti-aliased" : "")
                                        << (clip != nullptr ? ", clipped" : ""));
        ExpectSameDrawing(DrawLabelled(c.fixture, antiAlias, clip, false),
                          DrawLabelled(c.fixture, antiAlias, clip, true));
      }
    }
  }
}

// Real solid fills take their pattern and dither rows, and with error diffusion the error rows,
// from the row being painted: a repeated row must get them from its own row too.
TEST(RasterBands, RepeatedRowsDitherAndDiffuseAsTheirOwnRows) {
  struct Case {
    int32_t bits;
    int32_t reduction;
  } cases[] = {{16, kReduceOrdered}, {8, kReduceOrdered}, {8, kReduceDiffusion}};
  for (const Case& c : cases) {
    for (bool antiAlias : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.bits << " bits, reduction " << c.reduction
                                      << (antiAlias ? ", anti-aliased" : ""));
      std::vector<uint8_t> drawn[2];
      for (bool breaker : {false, true}) {
        int scale = antiAlias ? 4 : 1;
        RenderSurface surface;
        ASSERT_TRUE(CreateDepthSurface(&surface, c.bits, nullptr, kGridWidth / scale,
                                       kGridHeight / scale, true));
        std::memset(surface.pixels, 0, static_cast<size_t>(surface.rowBytes) * surface.height);
        Rasterizer r;
        RasterInit(&r);
        RasterBegin(&r, &surface, nullptr, antiAlias);
        r.out.colourReduction = c.reduction;
        RasterReset(&r);
        EdgeStore store;
        RasterFill* fills[3];
        const int32_t colours[3][3] = {{200, 130, 70}, {37, 99, 181}, {250, 250, 3}};
        for (int i = 0; i < 3; ++i) {
          fills[i] = store.Blank();
          FillInit(fills[i], &r);
          fills[i]->orderKey = static_cast<uint32_t>(i);
          fills[i]->red = colours[i][0];
          fills[i]->green = colours[i][1];
          fills[i]->blue = colours[i][2];
          FillPrepare(fills[i]);
        }
        if (breaker) RasterAddEdges(&r, Chain({store.Line(-9, -1, -3, kGridHeight + 1, nullptr)}));
        RasterAddEdges(&r,
                       Chain(Join({Background(store, fills[0]), store.Rect(5, 3, 30, 29, fills[1]),
                                   store.Rect(17, 10, 50, 45, fills[2])})));
        RasterRun(&r);
        drawn[breaker ? 1 : 0] = SurfaceBytes(surface);
        for (RasterFill* fill : fills) FillRelease(fill);
        RasterDestroy(&r);
      }
      EXPECT_TRUE(drawn[0] == drawn[1]);
    }
  }
}

}  // namespace
}  // namespace glim
