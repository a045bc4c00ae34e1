#include "render/rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "raster_fixture.h"
#include "render/curve.h"
#include "render/fill.h"

namespace glim {
namespace {

using Picture = std::vector<std::string>;

Picture Repeat(const std::string& row, int times) { return Picture(times, row); }

// ---- The fill stack ----

TEST(RasterFillStack, OverlappingRectanglesMeetAtTheHigherKeysEdge) {
  struct Case {
    uint32_t keyA, keyB;
    bool aFirst;
    std::string middle;  // rows 1..4, where B overlaps A
  } cases[] = {
      {1, 2, true, ".AAAABBBBBBBB..."},
      {1, 2, false, ".AAAABBBBBBBB..."},
      {2, 1, true, ".AAAAAAAABBBB..."},
      {2, 1, false, ".AAAAAAAABBBB..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "A key " << c.keyA << (c.aFirst ? ", A added first" : ""));
    RasterHarness h(16, 6);
    EdgeStore store;
    auto a = store.Rect(1, 0, 9, 6, store.Label('A', c.keyA));
    auto b = store.Rect(5, 1, 13, 5, store.Label('B', c.keyB));
    if (c.aFirst) {
      h.Pass({a, b});
    } else {
      h.Pass({b, a});
    }
    Picture expected = Repeat(c.middle, 6);
    expected[0] = expected[5] = ".AAAAAAAA.......";
    EXPECT_EQ(h.Picture(), expected);
    EXPECT_EQ(h.MostWrites(), 1);
  }
}

TEST(RasterFillStack, CrossingRules) {
  struct Case {
    const char* name;
    std::vector<RasterEdge*> (*edges)(EdgeStore& s);
    std::string row;
  } cases[] = {
      {"rule 0 hands over from fill0 to fill1",
       [](EdgeStore& s) {
         RasterFill* a = s.Label('A', 1);
         RasterFill* b = s.Label('B', 2);
         return std::vector<RasterEdge*>{s.Line(2, 0, 2, 2, a, kRuleToggleBoth),
                                         s.Line(6, 0, 6, 2, a, kRuleToggleBoth, b),
                                         s.Line(10, 0, 10, 2, b, kRuleToggleBoth)};
       },
       "..AAAABBBB...."},
      {"coincident rule 0 edges toggle twice: outside",
       [](EdgeStore& s) {
         RasterFill* g = s.Label('G', 0);
         RasterFill* f = s.Label('f', 1);
         return Join(
             {s.Rect(0, 0, 14, 2, g),
              {s.Line(4, 0, 4, 2, f, kRuleToggleBoth), s.Line(4, 0, 4, 2, f, kRuleToggleBoth)}});
       },
       "GGGGGGGGGGGGGG"},
      {"rule 2: two downward crossings need two upward ones",
       [](EdgeStore& s) {
         RasterFill* f = s.Label('f', 1);
         return std::vector<RasterEdge*>{
             s.Line(2, 0, 2, 2, f, kRuleWinding), s.Line(4, 0, 4, 2, f, kRuleWinding),
             s.Line(8, 2, 8, 0, f, kRuleWinding), s.Line(10, 2, 10, 0, f, kRuleWinding)};
       },
       "..ffffffff...."},
      {"rule 1 on the same edges is even-odd",
       [](EdgeStore& s) {
         RasterFill* f = s.Label('f', 1);
         return std::vector<RasterEdge*>{s.Line(2, 0, 2, 2, f), s.Line(4, 0, 4, 2, f),
                                         s.Line(8, 2, 8, 0, f), s.Line(10, 2, 10, 0, f)};
       },
       "..ff....ff...."},
      {"an equal key never takes over",
       [](EdgeStore& s) {
         return Join({s.Rect(2, 0, 8, 2, s.Label('A', 1)), s.Rect(5, 0, 11, 2, s.Label('B', 1))});
       },
       "..AAAAAABBB..."},
      {"on equal keys the most recently entered fill wins the recomputation",
       [](EdgeStore& s) {
         return Join({s.Rect(1, 0, 7, 2, s.Label('A', 2)), s.Rect(3, 0, 11, 2, s.Label('B', 1)),
                      s.Rect(5, 0, 9, 2, s.Label('C', 1))});
       },
       ".AAAAAACCBB..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterHarness h(14, 2);
    EdgeStore store;
    h.Pass({c.edges(store)});
    EXPECT_EQ(h.Picture(), Repeat(c.row, 2));
    EXPECT_LE(h.MostWrites(), 1);
  }
}

// Nothing is emitted at the end of a row, and inside states carry on to the next row; after the
// pass every fill is outside again, so a second pass paints the same.
TEST(RasterFillStack, OpenOutlineCarriesItsInsideStateToTheNextRow) {
  EdgeStore store;
  RasterFill* background = store.Label('G', 0);
  RasterFill* open = store.Label('F', 1);
  auto edges = Join({store.Rect(0, 0, 12, 5, background), {store.Line(3, 0, 3, 5, open)}});
  const Picture expected = {"GGG.........", "...GGGGGGGGG", "GGG.........", "...GGGGGGGGG",
                            "GGG........."};
  RasterHarness first(12, 5);
  first.Pass({edges});
  EXPECT_EQ(first.Picture(), expected);
  EXPECT_EQ(open->crossing[0].insideCount, 0);
  EXPECT_FALSE(open->crossing[0].onList);

  RasterHarness second(12, 5);
  second.Pass({edges});
  EXPECT_EQ(second.Picture(), expected);
}

// Random closed polygons (rules 1 and 2, distinct keys, reaching beyond the surface) against a
// per-pixel reading of the same edges: a fill is inside at pixel x of row y when the edges
// crossing row y at or left of x give an odd count (rule 1) or a non-zero winding (rule 2); the
// highest inside key is visible. Exercises activation, the sort and the fill stack together; the
// last rounds use polygons of 60 to 80 corners, whose hundreds of crossing edges take the sort
// past its bubble passes into the merge sort.
TEST(RasterFillStack, RandomPolygonsMatchAPerPixelReading) {
  constexpr int kWidth = 48, kHeight = 40;
  std::mt19937 random(12345);
  auto coord = [&](int size) { return static_cast<int>(random() % (size + 16)) - 8; };
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    const bool crowded = round >= 20;
    RasterHarness h(kWidth, kHeight);
    EdgeStore store;
    std::vector<RasterEdge*> all;
    std::vector<RasterFill*> fills;
    std::vector<uint32_t> keys(12);
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint32_t>(i + 1);
    std::shuffle(keys.begin(), keys.end(), random);
    for (uint32_t key : keys) {
      RasterFill* fill = store.Label(static_cast<char>('a' + key), key);
      fills.push_back(fill);
      uint8_t rule = random() % 2 ? kRuleToggleFirst : kRuleWinding;
      int corners = crowded ? 60 + static_cast<int>(random() % 20) : 3 + static_cast<int>(random() % 3);
      std::vector<SPoint> points;
      for (int i = 0; i < corners; ++i) points.push_back({coord(kWidth), coord(kHeight)});
      for (int i = 0; i < corners; ++i) {
        const SPoint& p = points[i];
        const SPoint& q = points[(i + 1) % corners];
        if (p.y != q.y) all.push_back(store.Line(p.x, p.y, q.x, q.y, fill, rule));
      }
    }
    std::shuffle(all.begin(), all.end(), random);
    h.Pass({all});

    Picture expected(kHeight, std::string(kWidth, '.'));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const RasterFill* best = nullptr;
        for (const RasterFill* fill : fills) {
          int count = 0;
          bool winding = false;
          for (const RasterEdge* e : all) {
            if (e->fill0 != fill || y < e->y0 || y >= e->y1) continue;
            int64_t slope = (int64_t{e->x1 - e->x0} << 16) / (e->y1 - e->y0);
            int64_t ex = ((int64_t{e->x0} << 16) + (y - e->y0) * slope + 0x8000) >> 16;
            winding = e->rule == kRuleWinding;
            if (ex <= x) count += winding ? e->direction : 1;
          }
          bool inside = winding ? count != 0 : count % 2 != 0;
          if (inside && (best == nullptr || fill->orderKey > best->orderKey)) best = fill;
        }
        if (best != nullptr) expected[y][x] = static_cast<char>(best->red);
      }
    }
    EXPECT_EQ(h.Picture(), expected);
    EXPECT_LE(h.MostWrites(), 1);
  }
}

// ---- Clip ----

TEST(RasterClip, EdgeStartingAboveTheClipEntersAdvanced) {
  RasterHarness h(16, 8);
  EdgeStore store;
  RasterFill* f = store.Label('f', 1);
  // x = (y + 10) / 2 from row -10; clip columns 3..13, rows 2..7.
  const SRect clip{3, 14, 2, 8};
  h.Pass({{store.Line(0, -10, 15, 20, f), store.Line(12, 20, 12, -10, f)}}, &clip);
  const Picture expected = {"................", "................", "......ffffff....",
                            ".......fffff....", ".......fffff....", "........ffff....",
                            "........ffff....", ".........fff...."};
  EXPECT_EQ(h.Picture(), expected);
}

TEST(RasterClip, EmptyClipsScanNothing) {
  struct Case {
    const char* name;
    SRect clip;
    bool surface;
    int32_t rows;
  } cases[] = {
      {"zero height", {0, 16, 3, 3}, true, 1},
      {"inverted", {0, 16, 5, 2}, true, 0},
      {"beside the surface", {20, 30, 0, 8}, true, 0},
      {"no surface", {0, 16, 0, 8}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterHarness h(16, 8);
    EdgeStore store;
    auto square = store.Rect(0, 0, 16, 8, store.Label('f', 1));
    h.Pass({square});  // allocates the row table
    h.canvas.rows.assign(8, std::string(16, '.'));
    h.canvas.calls = 0;
    RasterEdge** table = h.r.rowTable;
    int32_t capacity = h.r.rowCapacity;

    RasterBegin(&h.r, c.surface ? &h.surface : nullptr, &c.clip, false);
    RasterReset(&h.r);
    RasterAddEdges(&h.r, Chain(square));
    RasterRun(&h.r);
    EXPECT_EQ(h.r.rows, c.rows);
    EXPECT_EQ(h.canvas.calls, 0);
    EXPECT_EQ(h.Picture(), Repeat("................", 8));
    EXPECT_EQ(h.r.rowTable, table);
    EXPECT_EQ(h.r.rowCapacity, capacity);
  }
}

TEST(RasterAddEdges, BucketsEdgesByTheirFirstClipRowNewestFirst) {
  RasterHarness h(8, 8);
  EdgeStore store;
  RasterFill* f = store.Label('f', 1);
  RasterEdge* a = store.Line(1, 0, 1, 3, f);  // starts above: row 2
  RasterEdge* b = store.Line(2, 2, 2, 4, f);
  RasterEdge* c = store.Line(3, 4, 3, 8, f);
  RasterEdge* d = store.Line(4, 6, 4, 7, f);      // starts on raster ymax: kept, never scanned
  RasterEdge* above = store.Line(5, 0, 5, 2, f);  // ends where the clip starts
  RasterEdge* below = store.Line(6, 7, 6, 9, f);
  RasterEdge* flat = store.Line(0, 3, 7, 3, f);
  const SRect clip{0, 8, 2, 6};
  h.Begin(&clip);
  EXPECT_FALSE(h.r.hasEdges);
  RasterAddEdges(&h.r, Chain({a, b, c, d, above, below, flat}));
  EXPECT_TRUE(h.r.hasEdges);
  ASSERT_EQ(h.r.rows, 5);
  std::vector<std::vector<RasterEdge*>> buckets(5);
  for (int i = 0; i < 5; ++i) {
    for (RasterEdge* e = h.r.rowTable[i]; e != nullptr; e = e->rowLink) buckets[i].push_back(e);
  }
  EXPECT_EQ(buckets, (std::vector<std::vector<RasterEdge*>>{{b, a}, {}, {c}, {}, {d}}));
  RasterRun(&h.r);
}

// ---- Passes ----

TEST(RasterFlush, RunsAndStartsABackdropPassOnlyWhenEdgesWereAdded) {
  RasterHarness h(8, 2);
  EdgeStore store;
  h.Begin();
  RasterFlush(&h.r);
  EXPECT_FALSE(h.r.out.backdrop);
  EXPECT_EQ(h.canvas.calls, 0);

  RasterAddEdges(&h.r, Chain(store.Rect(0, 0, 4, 2, store.Label('a', 1))));
  RasterFlush(&h.r);
  EXPECT_TRUE(h.r.out.backdrop);
  EXPECT_FALSE(h.r.hasEdges);
  EXPECT_EQ(h.Picture(), Repeat("aaaa....", 2));

  // The next pass on the same surface and clip; a new RasterBegin keeps the backdrop.
  RasterAddEdges(&h.r, Chain(store.Rect(2, 0, 6, 2, store.Label('b', 1))));
  RasterRun(&h.r);
  EXPECT_EQ(h.Picture(), Repeat("aabbbb..", 2));
  h.Begin();
  EXPECT_TRUE(h.r.out.backdrop);
}

TEST(RasterSolidFills, FramePassPaintsTheClipFromTheBackgroundUp) {
  RasterHarness h(12, 6);
  const SRect clip{2, 10, 1, 5};
  RasterBegin(&h.r, &h.surface, &clip, false);
  RasterReset(&h.r);
  EdgeStore store;
  RasterFill* background = store.Blank();
  FillInit(background, &h.r);
  background->red = background->green = background->blue = 200;
  FillPrepare(background);
  RasterFill* shape = store.Blank();
  FillInit(shape, &h.r);
  shape->orderKey = 1 << 16 | 1;
  shape->red = 255;
  FillPrepare(shape);
  const SRect& rc = h.r.rasterClip;
  RasterAddEdges(&h.r, Chain({store.Line(rc.xmin, rc.ymin, rc.xmin, rc.ymax, background),
                              store.Line(rc.xmax, rc.ymin, rc.xmax, rc.ymax, background)}));
  RasterAddEdges(&h.r, Chain(store.Rect(4, -3, 8, 9, shape)));
  RasterRun(&h.r);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 12; ++x) {
      RgbColour expected{0, 0, 0, 0};
      if (y >= 1 && y < 5 && x >= 2 && x < 10) {
        expected = x >= 4 && x < 8 ? RgbColour{255, 0, 0, 0} : RgbColour{200, 200, 200, 0};
      }
      EXPECT_EQ(h.Pixel(x, y), expected) << x << "," << y;
    }
  }
  FillRelease(background);
  FillRelease(shape);
}

// ---- Edge stepping ----

// The curve (0,0) (8,0) (8,4), x = 16t - 8t^2, y = 4t^2, steps in eighths of t. Its exact x on
// rows 1, 2, 3 is 6, 7.07 and 7.86. Exact: the overshoot below the row is taken back along the
// chord (row 2: 7.5 at y 2.25, back towards 6.0 at y 1.0, gives 7.2); plain: the x after the
// step (7.5 rounds up to 8).
TEST(RasterEdgeStepping, CurveXIsExactUnlessAntiAliased) {
  struct Case {
    bool exact;
    int32_t startRow;
    std::vector<int32_t> xs;
  } cases[] = {
      {true, 0, {0, 6, 7, 8}},
      {false, 0, {0, 6, 8, 8}},
      {true, 2, {7, 8}},  // set up below its start, as when it starts above the clip
  };
  EdgeStore store;
  RasterEdge* curve = store.Quad(0, 0, 8, 0, 8, 4, store.Label('f', 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.exact ? "exact" : "plain") << " from row " << c.startRow);
    ActiveEdge a{};
    RasterSetUpEdge(&a, *curve, c.startRow, c.exact);
    std::vector<int32_t> xs = {a.x};
    for (int32_t t = c.startRow + 1; t < 4; ++t) {
      RasterStepEdge(&a, t);
      xs.push_back(a.x);
    }
    EXPECT_EQ(xs, c.xs);
  }

  // A pass without anti-aliasing steps exactly; with anti-aliasing (the same numbers as quarter
  // pixels of one pixel row) it takes x after the step: sub-row 2 starts at 8, not 7, so pixel 1
  // has 6 of 16 samples, not 7.
  RasterHarness plain(13, 4);
  RasterFill* label = store.Label('f', 1);
  plain.Pass({{store.Quad(0, 0, 8, 0, 8, 4, label), store.Line(12, 4, 12, 0, label)}});
  EXPECT_EQ(plain.Picture(),
            (Picture{"ffffffffffff.", "......ffffff.", ".......fffff.", "........ffff."}));

  RasterHarness h(4, 1);
  RasterFill* red = store.Blank();
  RasterBegin(&h.r, &h.surface, nullptr, true);
  FillInit(red, &h.r);
  red->red = 255;
  FillPrepare(red);
  h.Pass({{store.Quad(0, 0, 8, 0, 8, 4, red), store.Line(12, 4, 12, 0, red)}}, nullptr, true);
  EXPECT_EQ(h.Pixel(0, 0), (RgbColour{255, 191, 191, 0}));  // 4 samples
  EXPECT_EQ(h.Pixel(1, 0), (RgbColour{255, 159, 159, 0}));  // 6 samples
  EXPECT_EQ(h.Pixel(2, 0), (RgbColour{255, 0, 0, 0}));      // full: painted
  EXPECT_EQ(h.Pixel(3, 0), (RgbColour{0, 0, 0, 0}));
  FillRelease(red);
}

// Distance from (x, y) to the curve of an edge, in floating point: the parameter range of rows
// y - 2 .. y + 2 searched finely.
double DistanceToCurve(const RasterEdge& e, double x, double y) {
  auto at = [](double a, double c, double b, double t) {
    return (1 - t) * (1 - t) * a + 2 * t * (1 - t) * c + t * t * b;
  };
  auto paramOf = [&](double row) {
    double lo = 0, hi = 1;
    for (int i = 0; i < 50; ++i) {
      double mid = (lo + hi) / 2;
      (at(e.y0, e.cy, e.y1, mid) < row ? lo : hi) = mid;
    }
    return lo;
  };
  double t0 = paramOf(y - 2), t1 = paramOf(y + 2);
  double best = 1e300;
  for (int i = 0; i <= 2000; ++i) {
    double t = t0 + (t1 - t0) * i / 2000;
    best = std::min(best, std::hypot(at(e.x0, e.cx, e.x1, t) - x, at(e.y0, e.cy, e.y1, t) - y));
  }
  return best;
}

// Curves as edge preparation makes them (circles of eight 45-degree arcs at several sizes, flat
// and steep pieces), stepped exactly row by row: the point (x, row) lies within 1 raster unit of
// the true curve on every row.
TEST(RasterEdgeStepping, ExactCurveXFollowsTheTrueCurve) {
  BlockPool pool;
  pool.Init(sizeof(RasterEdge), 600);
  RasterEdge* list = nullptr;
  EdgeSink sink;
  sink.list = &list;
  sink.pool = &pool;
  auto add = [&](SPoint p0, SPoint c, SPoint p1) {
    AddCurveEdge(&sink, CurveFromPoints(p0, c, p1));
  };
  for (int radius : {6, 20, 75, 250, 1000, 4000}) {
    double k = radius / std::cos(M_PI / 8);
    for (int i = 0; i < 8; ++i) {
      double a0 = M_PI / 4 * i, a1 = M_PI / 4 * (i + 1), am = (a0 + a1) / 2;
      auto round = [](double v) { return static_cast<int32_t>(std::lround(v)); };
      add({round(radius * std::cos(a0)), round(radius * std::sin(a0))},
          {round(k * std::cos(am)), round(k * std::sin(am))},
          {round(radius * std::cos(a1)), round(radius * std::sin(a1))});
    }
  }
  add({0, 0}, {1000, 0}, {1000, 10});  // flat: 32-bit differences would overflow
  add({0, 0}, {3000, 4}, {3000, 12});
  add({0, 0}, {2, 200}, {40, 250});       // steep
  add({-50, 0}, {300, 100}, {-20, 200});  // bulging sideways
  int edges = 0, rows = 0;
  double worst = 0;
  for (RasterEdge* e = list; e != nullptr; e = e->next) {
    if (e->straight) continue;
    ++edges;
    ActiveEdge a{};
    RasterSetUpEdge(&a, *e, e->y0, true);
    for (int32_t y = e->y0; y < e->y1; ++y) {
      if (y > e->y0) RasterStepEdge(&a, y);
      double d = DistanceToCurve(*e, a.x, y);
      worst = std::max(worst, d);
      EXPECT_LE(d, 1.0) << "edge (" << e->x0 << "," << e->y0 << ") (" << e->cx << "," << e->cy
                        << ") (" << e->x1 << "," << e->y1 << ") row " << y << " x " << a.x;
      ++rows;
    }
  }
  EXPECT_GT(edges, 40);
  RecordProperty("curve_edges", edges);
  RecordProperty("rows", rows);
  RecordProperty("worst_distance_x1000", static_cast<int>(worst * 1000));
  while (list != nullptr) {
    RasterEdge* next = list->next;
    pool.Release(list);
    list = next;
  }
}

// ---- Pool exhaustion ----

// 130 edges start on row 0 with room for 128 active edges: the last two of the bucket (the first
// two of the list) are lost for the pass, and so is everything bucketed on later rows while the
// pool stays full.
TEST(RasterPools, ActivationStopsForTheRowWhenThePoolIsExhausted) {
  RasterHarness h(140, 4);
  h.r.activeEdgePool.SetBlockLimit(1);
  EdgeStore store;
  RasterFill* f = store.Label('f', 1);
  std::vector<RasterEdge*> edges;
  for (int x = 0; x < 130; ++x) edges.push_back(store.Line(x, 0, x, 4, f));
  auto late = store.Rect(132, 2, 138, 4, store.Label('g', 2));
  edges.insert(edges.end(), late.begin(), late.end());
  h.Pass({edges});
  std::string row(140, '.');
  for (int x = 2; x <= 128; x += 2) row[x] = 'f';
  EXPECT_EQ(h.Picture(), Repeat(row, 4));
  EXPECT_EQ(h.r.activeEdges, nullptr);
}

}  // namespace
}  // namespace glim
