/*
 * Turns paths of lines and quadratic curves into winding-rule edges through the stroker, then
 * checks the edge list by sampling winding numbers at points and summing edge directions per row.
 * Each test builds a StrokeFixture, which hands the stroker the list's pool and head and a
 * RasterFill that every edge must point at. A stroke always runs BeginStroke, then StrokeSegment
 * once per curve, then EndStroke, and strokes pile up in the same list. The checks cover closure,
 * round joins and caps, arc step counts, anti-aliased snapping, thin unit bands, and zero-length
 * or exhausted-pool input.
 */
#include "render/stroker.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "render/edge_probe.h"

namespace glim {
namespace {

using Path = std::vector<Curve>;

// Joins each point to the next with a line curve, so n points give n - 1 segments and a single
// point gives an empty path; repeating the first point at the end closes the outline.
Path Polyline(const std::vector<SPoint>& points) {
  Path path;
  for (size_t i = 1; i < points.size(); ++i) path.push_back(CurveFromLine(points[i - 1], points[i]));
  return path;
}

// The middle pair is the quadratic's control point, as the sampling lambdas below use it.
Curve Quad(int x0, int y0, int cx, int cy, int x1, int y1) {
  return CurveFromPoints({x0, y0}, {cx, cy}, {x1, y1});
}

// A closed outline whose last point returns to the origin, so the stroker should join there
// instead of capping.
const Path kSquare = Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});

// Keeps list, stroker and fill together so that every test can probe the edges the stroker wrote
// into list.
class StrokeFixture {
 public:
  explicit StrokeFixture(bool antiAliased = false, bool guard = false) {
    InitStroker(&stroker, &list.pool, &list.head, antiAliased, guard);
  }
  // Width is in coordinate units; EndStroke is what finishes the path, so a Stroke that skipped it
  // would leave the closing join or end cap unwritten.
  void Stroke(int32_t width, const Path& path) {
    BeginStroke(&stroker, width, &fill);
    for (const Curve& k : path) StrokeSegment(&stroker, k);
    EndStroke(&stroker);
  }
  // Nonzero winding means covered; callers pass unit centres (x + 0.5) so that no sample sits
  // exactly on an edge.
  bool Inside(double x, double y) const { return WindingAt(list, x, y) != 0; }

  EdgeList list;
  Stroker stroker;
  RasterFill fill{};
};

// ---- Closed outlines ----

struct BalanceCase {
  std::string name;
  int32_t width;
  bool antiAliased;
  bool guard;
  // All paths of a case are stroked into one list with the same width and flags.
  std::vector<Path> paths;
};

// Every stroke must be made of closed loops: on every row the directions of the crossed edges
// add up to 0, whatever the widths, joins, caps, curves and snapping involved.
TEST(Stroker, EveryStrokeIsClosed) {
  const Path zigzag = Polyline({{0, 0}, {100, 10}, {0, 20}, {100, 35}, {3, 200}});
  const Path star = Polyline({{50, 0}, {61, 35}, {98, 35}, {68, 57}, {79, 91}, {50, 70},
                              {21, 91}, {32, 57}, {2, 35}, {39, 35}, {50, 0}});
  const Path circle = {Quad(100, 0, 200, 0, 200, 100), Quad(200, 100, 200, 200, 100, 200),
                       Quad(100, 200, 0, 200, 0, 100), Quad(0, 100, 0, 0, 100, 0)};
  const Path wave = {Quad(0, 50, 40, -40, 80, 50), Quad(80, 50, 120, 140, 160, 50),
                     Quad(160, 50, 300, 55, 170, 180)};
  // Each quad's control point pulls the curve far out and back, so the direction reverses sharply
  // within one segment.
  const Path cusp = {Quad(0, 0, 300, 300, 0, 0), Quad(0, 0, 10, 300, 20, 0)};
  // A zero-length line and a quad whose three points coincide sit between two real segments.
  const Path withZeroLength = {CurveFromLine({0, 0}, {50, 50}), CurveFromLine({50, 50}, {50, 50}),
                               Quad(50, 50, 50, 50, 50, 50), CurveFromLine({50, 50}, {100, 0})};
  const Path axisLines = Polyline({{41, 0}, {41, 100}, {141, 100}, {141, 43}});
  // Far beyond ±16000, so only the guarded case uses it.
  const Path farAway = Polyline({{-60000, 100}, {60000, 300}, {60000, -200}, {-70000, 90000}});
  const BalanceCase cases[] = {
      {"thin 1 square and zigzag", 1, false, false, {kSquare, zigzag}},
      {"thin 2 star", 2, false, false, {star}},
      {"thin 3 curves", 3, false, false, {circle, wave, cusp}},
      {"thin 1 curves", 1, false, false, {circle, wave, cusp}},
      {"thick square, star and zigzag", 20, false, false, {kSquare, star, zigzag}},
      {"thick curves", 30, false, false, {circle, wave, cusp}},
      {"zero-length segments", 9, false, false, {withZeroLength}},
      {"anti-aliased snapped lines", 4, true, false, {axisLines}},
      {"anti-aliased 2-pixel lines", 8, true, false, {axisLines, star}},
      {"anti-aliased curves", 12, true, false, {circle, wave}},
      {"very wide", 3000, false, false, {zigzag, wave}},
      {"guarded far-away line", 40, false, true, {farAway}},
  };
  for (const BalanceCase& c : cases) {
    StrokeFixture f(c.antiAliased, c.guard);
    for (const Path& path : c.paths) f.Stroke(c.width, path);
    auto edges = f.list.Edges();
    ASSERT_FALSE(edges.empty()) << c.name;
    // The rows checked run from the lowest edge start to the highest edge end, so every row that
    // any edge touches is balanced.
    int ymin = INT_MAX, ymax = INT_MIN;
    for (const RasterEdge* e : edges) {
      ASSERT_EQ(e->rule, kRuleWinding) << c.name;
      ASSERT_EQ(e->fill0, &f.fill) << c.name;
      ASSERT_EQ(e->fill1, nullptr) << c.name;
      ymin = std::min<int>(ymin, e->y0);
      ymax = std::max<int>(ymax, e->y1);
    }
    // The guard keeps rows beyond +-16000 out of the picture.
    if (c.guard) ymin = std::max(ymin, -16000), ymax = std::min(ymax, 16000);
    for (int y = ymin; y <= ymax; ++y) ASSERT_EQ(RowBalance(f.list, y), 0) << c.name << " row " << y;
  }
}

// ---- Thick lines: joins and caps ----

TEST(Stroker, ClosedSquareHasRoundJoinsAtEveryCornerAndNoCaps) {
  StrokeFixture f;
  // Half-width 10 puts the outer sides at -10 and 110 and the hole's sides at 10 and 90.
  f.Stroke(20, kSquare);  // radius 10
  struct Corner {
    SPoint c;
    int dx, dy;  // outwards
  };
  const Corner corners[] = {{{0, 0}, -1, -1}, {{100, 0}, 1, -1}, {{100, 100}, 1, 1},
                            {{0, 100}, -1, 1}};
  for (const Corner& k : corners) {
    // Round: 9.2 units out along the diagonal is inside, 10.6 is not (a mitre reaches 14.1, a
    // bevel only 7.1).
    EXPECT_TRUE(f.Inside(k.c.x + 6.5 * k.dx, k.c.y + 6.5 * k.dy)) << k.c.x << "," << k.c.y;
    EXPECT_FALSE(f.Inside(k.c.x + 7.5 * k.dx, k.c.y + 7.5 * k.dy)) << k.c.x << "," << k.c.y;
  }
  // Caps at the start point would cover the closing corner twice.
  for (SPoint p : {SPoint{-5, -5}, SPoint{-5, 5}, SPoint{5, -5}}) {
    // Near the closing corner the square is covered once; a cap added at the start point on top of
    // the join would raise the winding to 2 here.
    EXPECT_EQ(std::abs(WindingAt(f.list, p.x + 0.5, p.y + 0.5)), 1) << p.x << "," << p.y;
  }
  // 9.5 units from the top side lies inside the 10-unit half-width on both sides of the line.
  EXPECT_TRUE(f.Inside(50, 9.5));
  EXPECT_TRUE(f.Inside(50, -9.5));
  EXPECT_FALSE(f.Inside(50, 10.5));  // the hole stays empty
  EXPECT_FALSE(f.Inside(50, 50));
  EXPECT_FALSE(f.Inside(50, -10.5));
}

TEST(Stroker, OpenPathGetsRoundCapsAtBothEnds) {
  StrokeFixture f;
  // The last segment runs from (0, 100) up to (0, 40), which is why the end cap faces -y.
  f.Stroke(20, Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 40}}));
  // Start cap around (0, 0), facing -x.
  EXPECT_TRUE(f.Inside(-9, 0.5));
  // (-6, -6) is 8.5 from the start point, inside radius 10; (-8, -8) is 11.3 away, outside a round
  // cap but inside a square one.
  EXPECT_TRUE(f.Inside(-6, -6));
  EXPECT_FALSE(f.Inside(-8, -8));  // round, not square
  EXPECT_FALSE(f.Inside(-10.5, 0.5));
  // End cap around (0, 40), facing -y.
  EXPECT_TRUE(f.Inside(0.5, 31));
  // Same check at the end point: (6, 34) is 8.5 from (0, 40) and (8, 32) is 11.3.
  EXPECT_TRUE(f.Inside(6, 34));
  EXPECT_FALSE(f.Inside(8, 32));
  EXPECT_FALSE(f.Inside(0.5, 29.5));
  // Left of the start only the start cap covers.
  EXPECT_EQ(std::abs(WindingAt(f.list, -5.5, 5.5)), 1);
}

TEST(Stroker, ThickCurveFollowsTheCurve) {
  StrokeFixture f;
  const Curve k = Quad(0, 0, 100, 160, 200, 0);
  f.Stroke(20, {k});
  // Distance from (x, y) to the curve, sampled finely.
  auto distance = [&](double x, double y) {
    double best = 1e9;
    for (int i = 0; i <= 4000; ++i) {
      double t = i / 4000.0;
      // The curve's start is the origin, so only the control and end terms appear.
      double bx = 2 * t * (1 - t) * 100 + t * t * 200;
      double by = 2 * t * (1 - t) * 160;
      best = std::min(best, std::hypot(bx - x, by - y));
    }
    return best;
  };
  int checked = 0;
  for (int y = -15; y <= 95; y += 3) {
    for (int x = -15; x <= 215; x += 3) {
      double d = distance(x + 0.5, y + 0.5);
      // Points well inside (under 8) or well outside (over 12) the half-width of 10 are checked;
      // the band between leaves room for the flattening of the curve.
      if (d < 8) {
        EXPECT_TRUE(f.Inside(x + 0.5, y + 0.5)) << x << "," << y << " at " << d;
        ++checked;
      } else if (d > 12) {
        EXPECT_FALSE(f.Inside(x + 0.5, y + 0.5)) << x << "," << y << " at " << d;
        ++checked;
      }
    }
  }
  // The grid holds 37 rows by 77 columns, 2849 points; this makes sure most of them fall outside
  // the tolerance band and were actually checked.
  EXPECT_GT(checked, 2000);
}

// ---- Round arcs ----

TEST(Stroker, RoundArcStepCount) {
  struct Case {
    std::string name;
    int32_t width;
    SPoint a, b;  // around (100, 100)
    size_t edges;
  };
  const Case cases[] = {
      // Quarter turn, radius 40: FixedMul(71, 40 * 1440) / 3 = 20 steps, capped at 16.
      {"quarter turn radius 40", 80, {128, 128}, {128, 72}, 16},
      // Radius 10: FixedMul(71, 14400) / 3 = 5.
      {"quarter turn radius 10", 20, {107, 107}, {107, 93}, 5},
      // 17.5 degrees (280): FixedMul(71, 11200) / 3 = 4.
      {"short arc", 80, {140, 100}, {138, 88}, 4},
      {"ends within 7 units", 80, {140, 100}, {139, 93}, 1},
      // The arc turns with decreasing angle; the other way round is more than half a turn.
      {"more than half a turn", 80, {128, 72}, {128, 128}, 1},
      // 0.3 degrees: no arc.
      {"tiny sweep", 80, {3000, 100}, {3000, 84}, 1},
  };
  for (const Case& c : cases) {
    StrokeFixture f;
    BeginStroke(&f.stroker, c.width, &f.fill);
    const SPoint m{100, 100};
    // Strokes only the arc from a to b around m, with no segments, so the edge count is the arc's
    // step count.
    StrokeRoundArc(&f.stroker, c.a, c.b, m);
    EXPECT_EQ(f.list.Count(), c.edges) << c.name;
    // A count of 1 is a single straight piece from a to b, which has no intermediate ends to
    // check.
    if (c.edges > 1) {
      // Every piece end lies on the circle of radius width / 2 (the given ends excepted).
      for (const RasterEdge* e : f.list.Edges()) {
        for (SPoint p : {SPoint{e->x0, e->y0}, SPoint{e->x1, e->y1}}) {
          if (p == c.a || p == c.b) continue;
          // A tolerance of one unit absorbs rounding of the piece ends to integer coordinates.
          EXPECT_NEAR(std::hypot(p.x - m.x, p.y - m.y), c.width / 2, 1.0) << c.name;
        }
      }
    }
  }
}

// ---- Anti-aliased snapping ----

TEST(Stroker, AntiAliasedAxisParallelLinesSnapToThePixelGrid) {
  struct Case {
    std::string name;
    int32_t width;
    SPoint p0, p1;
    // Width 4 covers one pixel, so four units make a pixel: 40..44 is the pixel whose centre is
    // 42.
    int from, to;  // covered span across the line, in quarter pixels
  };
  const Case cases[] = {
      {"1 pixel at 41 -> centre 42", 4, {41, 0}, {41, 100}, 40, 44},
      {"2 pixels at 41 -> boundary 40", 8, {41, 0}, {41, 100}, 36, 44},
      {"2 pixels at 43 -> boundary 44", 8, {43, 100}, {43, 0}, 40, 48},
      {"3 pixels at 41 -> centre 42", 12, {41, 0}, {41, 100}, 36, 48},
      {"4 pixels are not snapped", 16, {41, 0}, {41, 100}, 33, 49},
      {"12 units long is not snapped", 4, {41, 0}, {41, 12}, 39, 43},
      {"horizontal", 4, {0, 41}, {100, 41}, 40, 44},
      {"negative coordinates", 4, {-41, 0}, {-41, 100}, -44, -40},
  };
  for (const Case& c : cases) {
    StrokeFixture f(true);
    f.Stroke(c.width, {CurveFromLine(c.p0, c.p1)});
    const bool vertical = c.p0.x == c.p1.x;
    // Samples at the line's midpoint along its length, away from the caps.
    const double along = vertical ? (c.p0.y + c.p1.y) / 2.0 + 0.5 : (c.p0.x + c.p1.x) / 2.0 + 0.5;
    // Six units on each side of the expected span catch over-coverage as well as gaps.
    for (int u = c.from - 6; u < c.to + 6; ++u) {
      bool inside = vertical ? f.Inside(u + 0.5, along) : f.Inside(along, u + 0.5);
      EXPECT_EQ(inside, u >= c.from && u < c.to) << c.name << " at " << u;
    }
  }
}

// The snapped copy keeps its control point at the midpoint, so the sides stay square to the
// line even where the rounding of a short line's normal would tilt them.
TEST(Stroker, SnappedLineKeepsItsSidesSquare) {
  StrokeFixture f(true);
  BeginStroke(&f.stroker, 12, &f.fill);
  // Fourteen units long, which is snapped, while the 12-unit case above is not.
  StrokeSegment(&f.stroker, CurveFromLine({41, 0}, {41, 14}));
  // Width 12 is three pixels, so the line at 41 snaps to centre 42 and its sides sit 6 away at 36
  // and 48; each side's middle point is at y 7, the midpoint of 0 and 14.
  const std::vector<EdgeRecord> sides = {{48, 0, 48, 7, 48, 14, 1, -1},
                                         {36, 0, 36, 7, 36, 14, 1, 1}};
  EXPECT_EQ(f.list.RecordsInOrder(), sides);
}

// ---- Thin lines ----

TEST(Stroker, WidthZeroStrokesOneUnit) {
  StrokeFixture plain;
  BeginStroke(&plain.stroker, 0, &plain.fill);
  // Plain width 0 becomes a one-unit thin line.
  EXPECT_EQ(plain.stroker.width, 1);
  EXPECT_FALSE(plain.stroker.thick);
  StrokeFixture antiAliased(true);
  BeginStroke(&antiAliased.stroker, 0, &antiAliased.fill);
  // Anti-aliased width 0 becomes one pixel, 4 units, and is stroked as a thick line.
  EXPECT_EQ(antiAliased.stroker.width, 4);
  EXPECT_TRUE(antiAliased.stroker.thick);
  BeginStroke(&antiAliased.stroker, 5, &antiAliased.fill);
  EXPECT_EQ(antiAliased.stroker.width, 5);
}

TEST(Stroker, ThinLinesCoverWholeUnitBands) {
  struct Case {
    std::string name;
    int32_t width;
    SPoint p0, p1;
    std::set<std::pair<int, int>> covered;  // (x, y) of covered units
  };
  auto rect = [](int x0, int x1, int y0, int y1) {
    std::set<std::pair<int, int>> s;
    for (int x = x0; x < x1; ++x) {
      for (int y = y0; y < y1; ++y) s.insert({x, y});
    }
    return s;
  };
  // Even widths spread equally around the line's row; odd widths above 1 put the extra unit on a
  // side that follows the direction: rows 4..6 rightwards but 3..5 leftwards for width 3.
  const Case cases[] = {
      {"1 unit rightwards", 1, {10, 5}, {20, 5}, rect(10, 20, 5, 6)},
      {"1 unit leftwards", 1, {20, 5}, {10, 5}, rect(10, 20, 5, 6)},
      {"width 0", 0, {10, 5}, {20, 5}, rect(10, 20, 5, 6)},
      {"2 units rightwards", 2, {10, 5}, {20, 5}, rect(10, 20, 4, 6)},
      {"2 units leftwards", 2, {20, 5}, {10, 5}, rect(10, 20, 4, 6)},
      {"3 units rightwards", 3, {10, 5}, {20, 5}, rect(10, 20, 4, 7)},
      {"3 units leftwards", 3, {20, 5}, {10, 5}, rect(10, 20, 3, 6)},
      {"1 unit downwards", 1, {5, 10}, {5, 20}, rect(5, 6, 10, 20)},
      {"1 unit upwards", 1, {5, 20}, {5, 10}, rect(5, 6, 10, 20)},
  };
  for (const Case& c : cases) {
    StrokeFixture f;
    f.Stroke(c.width, {CurveFromLine(c.p0, c.p1)});
    std::set<std::pair<int, int>> covered;
    // A 30 x 30 scan of unit centres contains every expected band.
    for (int x = 0; x < 30; ++x) {
      for (int y = 0; y < 30; ++y) {
        if (f.Inside(x + 0.5, y + 0.5)) covered.insert({x, y});
      }
    }
    EXPECT_EQ(covered, c.covered) << c.name;
  }
}

TEST(Stroker, ThinCurvesStayAlongTheCurve) {
  struct Case {
    Curve k;
    int32_t width;
  };
  const Case cases[] = {
      {Quad(0, 0, 100, 0, 100, 100), 1},
      {Quad(0, 0, 100, 0, 100, 100), 3},
      {Quad(10, 80, 50, -60, 90, 80), 1},
      {Quad(10, 80, 50, -60, 90, 80), 2},
      {Quad(0, 0, 120, 40, 10, 90), 1},
  };
  for (const Case& c : cases) {
    StrokeFixture f;
    f.Stroke(c.width, {c.k});
    auto point = [&](double t) {
      return std::pair<double, double>{
          (1 - t) * (1 - t) * c.k.x0 + 2 * t * (1 - t) * c.k.cx + t * t * c.k.x1,
          (1 - t) * (1 - t) * c.k.y0 + 2 * t * (1 - t) * c.k.cy + t * t * c.k.y1};
    };
    // Every covered unit lies near the curve ...
    for (int x = -10; x < 130; ++x) {
      for (int y = -10; y < 110; ++y) {
        if (!f.Inside(x + 0.5, y + 0.5)) continue;
        double best = 1e9;
        for (int i = 0; i <= 2000; ++i) {
          auto [bx, by] = point(i / 2000.0);
          best = std::min(best, std::hypot(bx - (x + 0.5), by - (y + 0.5)));
        }
        // Width + 2 allows for the band's half-width plus the whole-unit rounding of thin lines.
        EXPECT_LT(best, c.width + 2.0) << "unit " << x << "," << y << " width " << c.width;
      }
    }
    // ... and the curve never leaves the band by more than a unit.
    for (int i = 0; i <= 200; ++i) {
      auto [bx, by] = point(i / 200.0);
      bool near = false;
      for (int dx = -1; dx <= 1 && !near; ++dx) {
        for (int dy = -1; dy <= 1 && !near; ++dy) {
          near = f.Inside(std::floor(bx) + dx + 0.5, std::floor(by) + dy + 0.5);
        }
      }
      EXPECT_TRUE(near) << "t = " << i / 200.0 << " width " << c.width;
    }
  }
}

// ---- Degenerate input and failure ----

TEST(Stroker, ZeroLengthSegmentsProduceNothing) {
  StrokeFixture f;
  // Both strokes hold only zero-length segments, at widths 20 and 1.
  f.Stroke(20, {CurveFromLine({5, 5}, {5, 5}), Quad(5, 5, 5, 5, 5, 5)});
  f.Stroke(1, {CurveFromLine({7, 7}, {7, 7})});
  EXPECT_EQ(f.list.Count(), 0u);
  // A second EndStroke with no path open must add nothing.
  EndStroke(&f.stroker);  // nothing pending
  EXPECT_EQ(f.list.Count(), 0u);

  // Inside a path, a zero-length segment changes nothing.
  StrokeFixture with, without;
  with.Stroke(20, {CurveFromLine({0, 0}, {50, 80}), CurveFromLine({50, 80}, {50, 80}),
                   CurveFromLine({50, 80}, {120, 10})});
  without.Stroke(20, {CurveFromLine({0, 0}, {50, 80}), CurveFromLine({50, 80}, {120, 10})});
  // Equal records in equal order mean the zero-length segment changed neither the edges nor the
  // join between its neighbours.
  EXPECT_EQ(with.list.RecordsInOrder(), without.list.RecordsInOrder());
}

TEST(Stroker, GuardAndPoolExhaustionDegradeSilently) {
  StrokeFixture guarded(false, true);
  // With the guard, a line at x 40000 comes out with both edge ends at 32000.
  guarded.Stroke(20, Polyline({{40000, 0}, {40000, 100}}));
  ASSERT_FALSE(guarded.list.Edges().empty());
  for (const RasterEdge* e : guarded.list.Edges()) {
    EXPECT_EQ(e->x0, 32000);
    EXPECT_EQ(e->x1, 32000);
  }

  StrokeFixture starved;
  starved.list.pool.Init(sizeof(RasterEdge), 4);
  // With a single block allowed, the square's stroke runs out of edge space partway.
  starved.list.pool.SetBlockLimit(1);
  starved.Stroke(20, kSquare);
  // The stroke keeps the 4 edges it got and fails no call; the sink depth must also be back at 0
  // afterwards.
  EXPECT_EQ(starved.list.Count(), 4u);
  EXPECT_EQ(starved.stroker.sink.depth, 0);
}

}  // namespace
}  // namespace glim
