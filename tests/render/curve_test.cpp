#include "render/curve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/edge_probe.h"

namespace glim {
namespace {

Curve Line(int x0, int y0, int x1, int y1) { return CurveFromLine({x0, y0}, {x1, y1}); }
Curve Quad(int x0, int y0, int cx, int cy, int x1, int y1) {
  return CurveFromPoints({x0, y0}, {cx, cy}, {x1, y1});
}

// ---- Curve operations ----

TEST(CurveOps, ConstructionBoundsAndReversal) {
  EXPECT_EQ(Quad(1, 2, 3, 4, 5, 6), (Curve{1, 2, 3, 4, 5, 6, 0}));
  // Midpoint by arithmetic shift: -3 >> 1 is -2.
  EXPECT_EQ(Line(-3, 1, 0, 4), (Curve{-3, 1, -2, 2, 0, 4, 1}));

  Curve k = Quad(0, 0, 10, -5, 4, 8);
  EXPECT_EQ(CurveBounds(k), (SRect{0, 10, -5, 8}));
  k.straight = 1;  // the control point no longer counts
  EXPECT_EQ(CurveBounds(k), (SRect{0, 4, 0, 8}));

  Curve r = Quad(1, 2, 3, 4, 5, 6);
  CurveReverse(&r);
  EXPECT_EQ(r, (Curve{5, 6, 3, 4, 1, 2, 0}));
}

TEST(CurveOps, Flatness) {
  struct Case {
    Curve k;
    int32_t flatness;
  };
  const Case cases[] = {
      {Line(0, 0, 100, 37), 0},
      {Quad(0, 0, 5, 10, 10, 20), 0},   // control on the chord midpoint
      {Quad(0, 0, 6, 10, 10, 20), 1},
      {Quad(0, 0, 8, 14, 10, 20), 5},   // (3, 4): 4 + 3/2
      {Quad(0, 0, -9, 1, 1, 1), 9},     // midpoint (0, 0): (-9, 1) gives 9 + 0
  };
  for (const Case& c : cases) EXPECT_EQ(CurveFlatness(c.k), c.flatness) << c.k.cx << "," << c.k.cy;
}

TEST(CurveOps, SplitHalfFloorsEveryHalvingAndKeepsTheFlag) {
  Curve first, second;
  CurveSplitHalf(Quad(0, 0, 2, 7, -5, 2), &first, &second);
  // m1 = (1, 3), m2 = (-3 >> 1, 9 >> 1) = (-2, 4), mid = (-1 >> 1, 7 >> 1) = (-1, 3).
  EXPECT_EQ(first, (Curve{0, 0, 1, 3, -1, 3, 0}));
  EXPECT_EQ(second, (Curve{-1, 3, -2, 4, -5, 2, 0}));

  Curve k = Line(0, 0, 9, 9);
  CurveSplitHalf(k, &k, &second);  // the input may be an output
  EXPECT_EQ(k, (Curve{0, 0, 2, 2, 4, 4, 1}));
  EXPECT_EQ(second, (Curve{4, 4, 6, 6, 9, 9, 1}));
}

TEST(CurveOps, SplitAtParameter) {
  Curve first, second;
  CurveSplitAt(Quad(0, 0, 40, 80, 80, 0), 0x4000, &first, &second);  // t = 1/4
  // q1 = (10, 20), q2 = (50, 60), mid = B(1/4) = (20, 30).
  EXPECT_EQ(first, (Curve{0, 0, 10, 20, 20, 30, 0}));
  EXPECT_EQ(second, (Curve{20, 30, 50, 60, 80, 0, 0}));
}

TEST(CurveOps, TooBent) {
  struct Case {
    Curve k;
    bool bent;
  };
  const Case cases[] = {
      {Quad(0, 0, 10, 14, 20, 0), true},    // a = 7 > 6, 14 > 10
      {Quad(0, 0, 10, 12, 20, 0), false},   // a = 6
      {Quad(0, 0, 50, 14, 100, 0), false},  // 14 <= 50
      {Curve{0, 0, 10, 14, 20, 0, 1}, false},  // straight
  };
  for (const Case& c : cases) EXPECT_EQ(CurveTooBent(c.k), c.bent) << c.k.cx << "," << c.k.cy;
}

TEST(CurveOps, ScaledCopy) {
  // Chord 40 -> 80: s = 2. The control is nearer P0 here, so its offset from P1 is kept:
  // q + 2 * (-30, 20).
  EXPECT_EQ(CurveScaledCopy(Quad(0, 0, 10, 20, 40, 0), {0, 10}, {80, 10}),
            Quad(0, 10, 20, 50, 80, 10));
  // Nearer P1: the offset from P0 is kept, p + 2 * (30, 20).
  EXPECT_EQ(CurveScaledCopy(Quad(0, 0, 30, 20, 40, 0), {0, 10}, {80, 10}),
            Quad(0, 10, 60, 50, 80, 10));
  // A closed curve has no chord to compare with: s = 1.
  EXPECT_EQ(CurveScaledCopy(Quad(5, 5, 9, 9, 5, 5), {0, 0}, {10, 0}), Quad(0, 0, 14, 4, 10, 0));
}

TEST(CurveOps, Crossings) {
  struct Case {
    Curve k;
    SPoint p;
    int crossings;
  };
  const Case cases[] = {
      {Line(10, 0, 10, 10), {0, 5}, 1},
      {Line(10, 0, 10, 10), {20, 5}, 0},
      {Line(10, 0, 10, 10), {0, 10}, 0},   // half-open in y
      {Line(10, 0, 10, 10), {0, 0}, 1},
      {Line(10, 10, 10, 0), {0, 5}, 1},    // either direction
      {Line(10, 0, 10, 10), {10, 5}, 1},   // on the edge: refined, still one
      {Line(0, 7, 50, 7), {-5, 7}, 0},     // horizontal
      // The curve bulges to x = 20 at y = 20 while its chord runs along x = 0.
      {Quad(0, 0, 40, 20, 0, 40), {10, 20}, 1},
      {Quad(0, 0, 40, 20, 0, 40), {25, 20}, 0},
      {Quad(0, 0, 40, 20, 0, 40), {-5, 20}, 1},
      {Quad(0, 0, 40, 20, 0, 40), {39, 3}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CurveCrossings(c.k, c.p, 0), c.crossings)
        << "(" << c.k.x0 << "," << c.k.y0 << ")-(" << c.k.x1 << "," << c.k.y1 << ") p = ("
        << c.p.x << "," << c.p.y << ")";
  }
}

// ---- AddCurveEdge ----

std::vector<EdgeRecord> Prepare(const Curve& k, bool guard, int depth = 0,
                                LimitReport* limits = nullptr) {
  EdgeList list;
  EdgeSink sink;
  sink.limits = limits;
  sink.depth = depth;
  sink.guard = guard;
  sink.rule = kRuleToggleFirst;
  sink.list = &list.head;
  sink.pool = &list.pool;
  AddCurveEdge(&sink, k);
  EXPECT_EQ(sink.depth, depth) << "split depth restored";
  return list.RecordsInOrder();
}

struct PrepareCase {
  std::string name;
  Curve k;
  bool guard;
  std::vector<EdgeRecord> records;  // in the order they are made
};

TEST(AddCurveEdge, Records) {
  const PrepareCase cases[] = {
      {"straight upwards is flipped", Line(0, 10, 5, 0), false, {{5, 0, 2, 5, 0, 10, 1, -1}}},
      {"horizontal line", Line(0, 5, 30, 5), false, {}},
      {"horizontal curve", Quad(0, 5, 15, 5, 30, 5), false, {}},
      {"split at the lowest point",
       Quad(0, 0, 10, 40, 20, 0),
       false,
       {{0, 0, 5, 20, 10, 20, 0, 1}, {20, 0, 15, 20, 10, 20, 0, -1}}},
      {"control 2 above is clamped", Quad(0, 10, 5, 8, 10, 20), false, {{0, 10, 5, 10, 10, 20, 0, 1}}},
      {"control 2 below, flipped, is clamped",
       Quad(10, 20, 5, 22, 0, 10),
       false,
       {{0, 10, 5, 20, 10, 20, 0, -1}}},
      // 3 above splits at t = 3/16: q1 = (1, 9), q2 = (6, 9), mid = (2, 9).
      {"control 3 above splits",
       Quad(0, 10, 5, 7, 10, 20),
       false,
       {{2, 9, 1, 9, 0, 10, 1, -1}, {2, 9, 6, 9, 10, 20, 0, 1}}},
      {"600 tall becomes four pieces",
       Quad(0, 0, 40, 300, 0, 600),
       false,
       {{0, 0, 10, 75, 15, 150, 0, 1},
        {15, 150, 20, 225, 20, 300, 0, 1},
        {20, 300, 20, 375, 15, 450, 0, 1},
        {15, 450, 10, 525, 0, 600, 0, 1}}},
      {"straight lines are never split for height", Line(0, 0, 3, 600), false,
       {{0, 0, 1, 300, 3, 600, 1, 1}}},
      {"flatness 0 is stored straight", Quad(0, 0, 5, 10, 10, 20), false, {{0, 0, 5, 10, 10, 20, 1, 1}}},
      {"flatness 1 is stored straight", Quad(0, 0, 6, 10, 10, 20), false, {{0, 0, 6, 10, 10, 20, 1, 1}}},
      {"flatness 2 is a curve", Quad(0, 0, 7, 10, 10, 20), false, {{0, 0, 7, 10, 10, 20, 0, 1}}},
      {"guard: far left becomes vertical at -32000",
       Line(-40000, 0, -39000, 100),
       true,
       {{-32000, 0, -32000, 50, -32000, 100, 1, 1}}},
      {"guard: the direction survives",
       Line(-39000, 100, -40000, 0),
       true,
       {{-32000, 0, -32000, 50, -32000, 100, 1, -1}}},
      {"guard: far right becomes vertical at 32000",
       Quad(39000, 0, 45000, 50, 40000, 100),
       true,
       {{32000, 0, 32000, 50, 32000, 100, 1, 1}}},
      {"guard: rows are clipped to +-32000",
       Line(-40000, -40001, -39000, 40000),
       true,
       {{-32000, -32000, -32000, 0, -32000, 32000, 1, 1}}},
      {"guard: wholly below 16000 disappears", Line(0, 16001, 10, 16100), true, {}},
      {"guard: wholly above -16000 disappears", Line(0, -16100, 10, -16001), true, {}},
      {"no guard: below 16000 is kept", Line(0, 16001, 10, 16100), false,
       {{0, 16001, 5, 16050, 10, 16100, 1, 1}}},
      {"guard: within range is kept", Line(20000, 0, 20010, 100), true,
       {{20000, 0, 20005, 50, 20010, 100, 1, 1}}},
      // Wrong owner bounds: the piece would not fit the 16-bit fields, so it is guarded anyway:
      // halves beyond 16000 are dropped, the rest kept.
      {"no guard: beyond 16 bits is guarded", Line(0, 0, 0, 70000), false,
       {{0, 0, 0, 8750, 0, 17500, 1, 1}}},
  };
  for (const PrepareCase& c : cases) {
    EXPECT_EQ(Prepare(c.k, c.guard), c.records) << c.name;
  }
}

TEST(AddCurveEdge, RecordCarriesTheSinkFillsAndRule) {
  EdgeList list;
  RasterFill fills[2]{};
  EdgeSink sink;
  sink.fill0 = &fills[0];
  sink.fill1 = &fills[1];
  sink.rule = kRuleToggleBoth;
  sink.list = &list.head;
  sink.pool = &list.pool;
  AddCurveEdge(&sink, Line(0, 0, 5, 10));
  AddCurveEdge(&sink, Line(0, 0, 5, -10));
  auto edges = list.Edges();
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0]->y0, -10);  // newest first
  for (const RasterEdge* e : edges) {
    EXPECT_EQ(e->fill0, &fills[0]);
    EXPECT_EQ(e->fill1, &fills[1]);
    EXPECT_EQ(e->rule, kRuleToggleBoth);
    EXPECT_EQ(e->rowLink, nullptr);
  }
}

TEST(AddCurveEdge, SplitDepthLimitDropsThePieceAndCountsIt) {
  struct Case {
    int depth;
    Curve k;
    size_t records;
    uint32_t refusedSplits;  // counted as curve_splitting
  };
  const Case cases[] = {
      {15, Quad(0, 0, 40, 200, 0, 400), 2, 0},  // one split: depth 16 is allowed
      {15, Quad(0, 0, 40, 300, 0, 600), 0, 2},  // both halves would split to 17: all dropped
      {16, Quad(0, 0, 40, 150, 0, 300), 0, 1},
      {16, Quad(0, 0, 10, 40, 20, 0), 0, 1},    // the monotone split counts the same
      {16, Quad(0, 0, 40, 100, 0, 200), 1, 0},  // nothing to split
      {16, Line(0, 0, 0, 30000), 1, 0},
  };
  for (const Case& c : cases) {
    LimitReport limits;
    EXPECT_EQ(Prepare(c.k, false, c.depth, &limits).size(), c.records)
        << "depth " << c.depth << " height " << c.k.y1;
    EXPECT_EQ(limits.Count(LimitKind::kCurveSplitting), c.refusedSplits) << "height " << c.k.y1;
    EXPECT_EQ(limits.Count(LimitKind::kCoordinateRange), 0u);
  }
}

// Pieces the guard cannot keep are counted: wholly far above or below, or still beyond the
// 16-bit range at the split depth limit.
TEST(AddCurveEdge, GuardDropsAreCounted) {
  struct Case {
    Curve k;
    int depth;
    size_t records;
    uint32_t dropped;
  };
  const Case cases[] = {
      {Line(0, 20000, 10, 20100), 0, 0, 1},
      {Line(0, -20100, 10, -20000), 0, 0, 1},
      {Line(0, 0, 10, 100), 0, 1, 0},
      {Line(-10, 0, 40000, 100), 16, 0, 1},  // would need a split to fit
  };
  for (const Case& c : cases) {
    LimitReport limits;
    EXPECT_EQ(Prepare(c.k, true, c.depth, &limits).size(), c.records) << c.k.y0;
    EXPECT_EQ(limits.Count(LimitKind::kCoordinateRange), c.dropped) << c.k.y0;
  }
}

TEST(AddCurveEdge, PoolExhaustionDropsPiecesSilently) {
  EdgeList list(2);
  list.pool.SetBlockLimit(1);  // room for two records
  LimitReport limits;
  list.pool.CountRefusalsIn(&limits, LimitKind::kEdges);
  EdgeSink sink;
  sink.list = &list.head;
  sink.pool = &list.pool;
  AddCurveEdge(&sink, Quad(0, 0, 40, 300, 0, 600));
  EXPECT_EQ(sink.depth, 0);
  const std::vector<EdgeRecord> expected = {{0, 0, 10, 75, 15, 150, 0, 1},
                                            {15, 150, 20, 225, 20, 300, 0, 1}};
  EXPECT_EQ(list.RecordsInOrder(), expected);
  AddCurveEdge(&sink, Line(0, 0, 10, 10));
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(limits.Count(LimitKind::kEdges), 3u);  // two quarters of the curve, the line
}

// The guard keeps every record in range and every row that stays in view crossed exactly as the
// far-away outline crosses it, however the pieces were split or replaced.
TEST(AddCurveEdge, GuardKeepsRowsCrossedAsTheOriginal) {
  struct Case {
    std::string name;
    Curve k;
    int downCrossings, upCrossings;  // per row inside the curve's y range
    int yFrom, yTo;                  // rows checked
  };
  const Case cases[] = {
      {"line across the whole range", Line(-40000, 0, 40000, 100), 1, 0, 0, 99},
      {"tall line far left", Line(-70000, -90000, -50000, 90000), 1, 0, -15000, 15000},
      {"tall line crossing the guard", Line(-60000, -30000, 60000, 30000), 1, 0, -15000, 15000},
      {"wide arch", Quad(-50000, -20000, 0, 60000, 50000, -20000), 1, 1, -15000, 15000},
      {"leaning arch", Quad(-90000, 15000, 70000, -50000, 80000, 15000), 1, 1, -15000, 14999},
  };
  for (const Case& c : cases) {
    EdgeList list;
    EdgeSink sink;
    sink.guard = true;
    sink.list = &list.head;
    sink.pool = &list.pool;
    AddCurveEdge(&sink, c.k);
    for (const RasterEdge* e : list.Edges()) {
      for (int v : {e->x0, e->y0, e->cx, e->cy, e->x1, e->y1}) {
        ASSERT_LE(std::abs(v), 32000) << c.name;
      }
      ASSERT_LT(e->y0, e->y1) << c.name;
    }
    for (int y = c.yFrom; y <= c.yTo; y += 7) {
      int down = 0, up = 0;
      for (const RasterEdge* e : list.Edges()) {
        if (e->y0 <= y && y < e->y1) (e->direction > 0 ? down : up) += 1;
      }
      ASSERT_EQ(down, c.downCrossings) << c.name << " row " << y;
      ASSERT_EQ(up, c.upCrossings) << c.name << " row " << y;
    }
  }
}

}  // namespace
}  // namespace glim
