// The compiler's geometry on its own: SVG path data to whole-twip edges, and the quadratic
// approximation of cubic curves and elliptical arcs measured against the true curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "glmc/curve_approx.h"
#include "glmc/outline.h"
#include "glmc/svg_path.h"

namespace glim {
namespace {
// Paths in twips as "M x,y L x,y Q cx,cy x,y ... Z", contours separated by " | ".
std::string Outline(const std::string& data, double twipsPerUnit = 1) {
  std::string text;
  for (const glmc::Contour& contour :
       glmc::OutlineInTwips(glmc::ParseSvgPath(data), twipsPerUnit)) {
    if (!text.empty()) text += " | ";
    text += "M" + std::to_string(contour.start.x) + "," + std::to_string(contour.start.y);
    for (const glmc::OutlineEdge& edge : contour.edges) {
      if (edge.curved)
        text += " Q" + std::to_string(edge.control.x) + "," + std::to_string(edge.control.y) + " " +
                std::to_string(edge.to.x) + "," + std::to_string(edge.to.y);
      else
        text += " L" + std::to_string(edge.to.x) + "," + std::to_string(edge.to.y);
    }
    if (contour.closed) text += " Z";
  }
  return text;
}

TEST(GlmcPath, CommandsInTwips) {
  struct Case {
    const char* data;
    double twipsPerUnit;
    const char* expected;
  };
  // The cubics below are quadratics written as cubics (control points 2/3 of the way to the
  // quadratic's), so each becomes exactly one quadratic.
  const Case cases[] = {
      {"M10 20 L30 40 H50 V60 Z", 1, "M10,20 L30,40 L50,40 L50,60 L10,20 Z"},
      {"m10 20 l20 20 h20 v20 z", 1, "M10,20 L30,40 L50,40 L50,60 L10,20 Z"},
      {"M0 0 10 0 10 10", 1, "M0,0 L10,0 L10,10"},  // pairs after M are L
      {"m5 5 10 0 0 10", 1, "M5,5 L15,5 L15,15"},   // pairs after m are l
      {"M0 0 L10 0 20 5 H30 40 V1 2", 1, "M0,0 L10,0 L20,5 L30,5 L40,5 L40,1 L40,2"},
      {"M0 0 Q10 10 20 0 T40 0 T60 0", 1, "M0,0 Q10,10 20,0 Q30,-10 40,0 Q50,10 60,0"},
      {"m0 0 q10 10 20 0 t20 0", 1, "M0,0 Q10,10 20,0 Q30,-10 40,0"},
      {"M0 0 L5 0 T15 5", 1, "M0,0 L5,0 Q5,0 15,5"},  // T after L: no reflection
      {"M0 0 C20 20 40 20 60 0 S100 -20 120 0", 1, "M0,0 Q30,30 60,0 Q90,-30 120,0"},
      {"m0 0 c20 20 40 20 60 0 s40 -20 60 0", 1, "M0,0 Q30,30 60,0 Q90,-30 120,0"},
      {"M0 0 H10 V10 Z L5 5", 1, "M0,0 L10,0 L10,10 L0,0 Z | M0,0 L5,5"},  // new sub-path at start
      {"M0 0 H10 V10 z m5 0 h1", 1, "M0,0 L10,0 L10,10 L0,0 Z | M5,0 L6,0"},  // relative to start
      {"M0 0 H10 L0 0 Z", 1, "M0,0 L10,0 L0,0 Z"},  // already closed: no extra edge
      {"M0 0 L10 0 M20 20 L30 20", 1, "M0,0 L10,0 | M20,20 L30,20"},
      {"M5 5 M0 0 L1 0", 1, "M0,0 L1,0"},                // a lone move is dropped
      {"M10-5.5.5.5L1e1,2E0", 1, "M10,-6 L1,1 L10,2"},   // packed numbers
      {"M 1 , 2 L 3.5,4", 20, "M20,40 L70,80"},          // pixels to twips
      {"M0 0 A0 5 0 0 1 10 0", 1, "M0,0 L10,0"},         // zero radius: a line
      {"M0 0 A5 5 0 0 1 0 0 L1 1", 1, "M0,0 L1,1"},      // arc to itself: dropped
      {"M0 0 L100000 0", 1, "M0,0 L50000,0 L100000,0"},  // cut to fit the records
  };
  for (const Case& c : cases) EXPECT_EQ(Outline(c.data, c.twipsPerUnit), c.expected) << c.data;

  // Reflections and relative forms against the same path written out in full.
  const std::pair<const char*, const char*> same[] = {
      {"M0 0 S20 20 60 0", "M0 0 C0 0 20 20 60 0"},  // S alone: first control here
      {"M0 0 Q10 10 20 0 S40 -20 60 0", "M0 0 Q10 10 20 0 C20 0 40 -20 60 0"},  // S after Q
      {"M0 0 C10 30 50 30 60 0 S100 -20 120 0", "M0 0 C10 30 50 30 60 0 C70 -30 100 -20 120 0"},
      {"M0 0 C10 30 50 30 60 0 T120 0", "M0 0 C10 30 50 30 60 0 Q60 0 120 0"},  // T after C
      {"M10 10 a5 5 0 0 1 10 0 l0 5", "M10 10 A5 5 0 0 1 20 10 L20 15"},
      {"M10 10 h5 Z v5", "M10 10 H15 Z M10 10 V15"},
  };
  for (const auto& [shorter, longer] : same)
    EXPECT_EQ(Outline(shorter), Outline(longer)) << shorter;
}

TEST(GlmcPath, SyntaxErrorsNameTheCharacter) {
  struct Case {
    const char* data;
    const char* message;
  };
  const Case cases[] = {
      {"M0 0 L10 10 X 5", "unknown command 'X' at character 13"},
      {"", "the path is empty"},
      {"L0 0", "the path must start with a move (M or m), found 'L' at character 1"},
      {"M0", "expected a number for 'M', found the end of the path at character 3"},
      {"M0 0 C1 2 3 4 5", "expected a number for 'C', found the end of the path at character 16"},
      {"M0 0 L1 x", "expected a number for 'L', found 'x' at character 9"},
      {"M0 0 Z 5", "a number where a command is expected at character 8"},
      {"M0 0 A5 5 0 2 0 9 9", "expected an arc flag (0 or 1) at character 13"},
      {"M0 0 L1e999 0", "the number is out of range at character 7"},
  };
  for (const Case& c : cases) {
    try {
      glmc::ParseSvgPath(c.data);
      ADD_FAILURE() << "no error for " << c.data;
    } catch (const glmc::PathSyntaxError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.data;
    }
  }
}

// Distance from p to the segment ab.
double SegmentDistance(glmc::Point p, glmc::Point a, glmc::Point b) {
  double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
  double t = len > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len, 0.0, 1.0) : 0;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// A densely sampled curve as a polyline, its segments filed in a grid so that the distance of a
// point to it is found by looking at the cells around the point only. Distances beyond kReach
// are reported as kReach: the tests only compare against a couple of twips.
class SampledCurve {
 public:
  static constexpr double kCell = 4;
  static constexpr double kReach = 8;

  explicit SampledCurve(std::vector<glmc::Point> points) : points_(std::move(points)) {
    for (size_t i = 1; i < points_.size(); ++i) {
      glmc::Point a = points_[i - 1], b = points_[i];
      for (int64_t cx = Cell(std::min(a.x, b.x)); cx <= Cell(std::max(a.x, b.x)); ++cx)
        for (int64_t cy = Cell(std::min(a.y, b.y)); cy <= Cell(std::max(a.y, b.y)); ++cy)
          cells_[Key(cx, cy)].push_back(i);
    }
  }

  double Distance(glmc::Point p) const {
    double best = kReach;
    int64_t reach = static_cast<int64_t>(std::ceil(kReach / kCell));
    for (int64_t cx = Cell(p.x) - reach; cx <= Cell(p.x) + reach; ++cx) {
      for (int64_t cy = Cell(p.y) - reach; cy <= Cell(p.y) + reach; ++cy) {
        auto it = cells_.find(Key(cx, cy));
        if (it == cells_.end()) continue;
        for (size_t i : it->second)
          best = std::min(best, SegmentDistance(p, points_[i - 1], points_[i]));
      }
    }
    return best;
  }

  // The farthest any sample of `other` lies from this curve, and the other way round.
  double Hausdorff(const SampledCurve& other) const {
    double worst = 0;
    for (glmc::Point p : other.points_) worst = std::max(worst, Distance(p));
    for (glmc::Point p : points_) worst = std::max(worst, other.Distance(p));
    return worst;
  }

 private:
  static int64_t Cell(double v) { return static_cast<int64_t>(std::floor(v / kCell)); }
  static int64_t Key(int64_t cx, int64_t cy) { return cx * 1000003 + cy; }

  std::vector<glmc::Point> points_;
  std::unordered_map<int64_t, std::vector<size_t>> cells_;
};

// Both ways: the farthest any sample of one curve lies from the other.
double Hausdorff(const std::vector<glmc::Point>& a, const std::vector<glmc::Point>& b) {
  return SampledCurve(a).Hausdorff(SampledCurve(b));
}

std::vector<glmc::Point> SampleQuadratics(glmc::Point start,
                                          const std::vector<glmc::QuadraticPiece>& pieces) {
  std::vector<glmc::Point> points{start};
  glmc::Point from = start;
  for (const glmc::QuadraticPiece& q : pieces) {
    for (int i = 1; i <= 400; ++i) {
      double t = i / 400.0, u = 1 - t;
      points.push_back({u * u * from.x + 2 * u * t * q.control.x + t * t * q.to.x,
                        u * u * from.y + 2 * u * t * q.control.y + t * t * q.to.y});
    }
    from = q.to;
  }
  return points;
}

std::vector<glmc::Point> SampleCubic(const glmc::Point p[4]) {
  std::vector<glmc::Point> points;
  for (int i = 0; i <= 8000; ++i) {
    double t = i / 8000.0, u = 1 - t;
    double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
    points.push_back({w[0] * p[0].x + w[1] * p[1].x + w[2] * p[2].x + w[3] * p[3].x,
                      w[0] * p[0].y + w[1] * p[1].y + w[2] * p[2].y + w[3] * p[3].y});
  }
  return points;
}

// The compiled quadratics of a path, with their whole-twip points.
std::vector<glmc::QuadraticPiece> CompiledPieces(const std::string& data, glmc::Point* start) {
  std::vector<glmc::Contour> contours = glmc::OutlineInTwips(glmc::ParseSvgPath(data), 1);
  EXPECT_EQ(contours.size(), 1u);
  *start = {double(contours[0].start.x), double(contours[0].start.y)};
  std::vector<glmc::QuadraticPiece> pieces;
  for (const glmc::OutlineEdge& e : contours[0].edges) {
    glmc::Point to{double(e.to.x), double(e.to.y)};
    pieces.push_back({e.curved ? glmc::Point{double(e.control.x), double(e.control.y)} : to, to});
  }
  return pieces;
}

TEST(GlmcCurves, CubicsStayWithinTolerance) {
  const glmc::Point cubics[][4] = {
      {{0, 0}, {1000, 3000}, {4000, 3000}, {5000, 0}},              // arch
      {{0, 0}, {3000, 3000}, {-1000, 3000}, {2000, 0}},             // loop
      {{0, 0}, {2000, 2000}, {0, 2000}, {2000, 0}},                 // cusp
      {{0, 0}, {1000, 4000}, {3000, -4000}, {4000, 0}},             // inflection
      {{-60000, 0}, {-20000, 90000}, {20000, -90000}, {60000, 0}},  // long enough to be cut
      {{3, 7}, {10, 12}, {16, 2}, {25, 9}},                         // tiny: one piece
  };
  for (const auto& cubic : cubics) {
    std::vector<glmc::QuadraticPiece> pieces;
    glmc::AppendCubicAsQuadratics(cubic[0], cubic[1], cubic[2], cubic[3], glmc::kCurveTolerance,
                                  &pieces);
    ASSERT_EQ(int(pieces.size()),
              glmc::CubicPieceCount(cubic[0], cubic[1], cubic[2], cubic[3], glmc::kCurveTolerance));
    EXPECT_EQ(pieces.back().to, cubic[3]);
    std::vector<glmc::Point> exact = SampleCubic(cubic);
    double error = Hausdorff(exact, SampleQuadratics(cubic[0], pieces));
    EXPECT_LE(error, glmc::kCurveTolerance) << cubic[1].x;
    // Not split more than needed: with many pieces the error comes close to the tolerance.
    if (pieces.size() >= 8) {
      EXPECT_GT(error, glmc::kCurveTolerance / 3) << cubic[1].x;
    }

    // The compiled path, with every point rounded to whole twips: within 2 twips.
    char data[256];
    std::snprintf(data, sizeof data, "M%g %g C%g %g %g %g %g %g", cubic[0].x, cubic[0].y,
                  cubic[1].x, cubic[1].y, cubic[2].x, cubic[2].y, cubic[3].x, cubic[3].y);
    glmc::Point start;
    std::vector<glmc::QuadraticPiece> compiled = CompiledPieces(data, &start);
    EXPECT_LE(Hausdorff(exact, SampleQuadratics(start, compiled)), 2.0) << data;
  }
  // One piece is exact for a cubic that is a quadratic.
  EXPECT_EQ(glmc::CubicPieceCount({0, 0}, {20, 20}, {40, 20}, {60, 0}, 0.001), 1);
}

TEST(GlmcCurves, ArcsStayWithinTolerance) {
  struct Case {
    const char* data;
    glmc::Point center;
    double rx, ry, degrees;
  };
  const Case cases[] = {
      {"M-20000 0 A20000 20000 0 1 1 20000 0", {0, 0}, 20000, 20000, 0},  // half circle
      {"M0 -300 A300 300 0 1 0 300 0", {0, 0}, 300, 300, 0},              // three quarters
      {"M-5000 0 A5000 2000 30 0 1 5000 0", {0, 0}, 0, 0, 30},            // tilted, grown radii
      {"M0 0 A40000 10000 0 0 0 50000 20000", {0, 0}, 0, 0, 0},           // long and flat
  };
  for (const Case& c : cases) {
    std::vector<glmc::SubPath> path = glmc::ParseSvgPath(c.data);
    ASSERT_EQ(path.size(), 1u);
    const glmc::PathSegment& segment = path[0].segments[0];
    ASSERT_EQ(segment.kind, glmc::SegmentKind::Arc) << c.data;
    const glmc::ArcGeometry& arc = segment.arc;
    if (c.rx > 0) {
      EXPECT_NEAR(arc.center.x, c.center.x, 1e-6);
      EXPECT_NEAR(arc.center.y, c.center.y, 1e-6);
      EXPECT_NEAR(arc.rx, c.rx, 1e-6);
    }
    // The arc starts and ends on the given points.
    glmc::Point from = glmc::ArcPoint(arc, arc.startAngle),
                to = glmc::ArcPoint(arc, arc.startAngle + arc.sweep);
    EXPECT_NEAR(from.x, path[0].start.x, 1e-6) << c.data;
    EXPECT_NEAR(from.y, path[0].start.y, 1e-6) << c.data;
    EXPECT_NEAR(to.x, segment.to.x, 1e-6) << c.data;
    EXPECT_NEAR(to.y, segment.to.y, 1e-6) << c.data;
    std::vector<glmc::Point> exact;
    for (int i = 0; i <= 20000; ++i)
      exact.push_back(glmc::ArcPoint(arc, arc.startAngle + arc.sweep * i / 20000));
    std::vector<glmc::QuadraticPiece> pieces;
    glmc::AppendArcAsQuadratics(arc, segment.to, glmc::kCurveTolerance, &pieces);
    EXPECT_LE(Hausdorff(exact, SampleQuadratics(path[0].start, pieces)), glmc::kCurveTolerance)
        << c.data;
    glmc::Point start;
    std::vector<glmc::QuadraticPiece> compiled = CompiledPieces(c.data, &start);
    EXPECT_LE(Hausdorff(exact, SampleQuadratics(start, compiled)), 2.0) << c.data;
  }
  // The sweep flag picks the side: from (0, 0) to (20, 0) on a circle of radius 10.
  glmc::ArcGeometry up = glmc::ParseSvgPath("M0 0 A10 10 0 0 1 20 0")[0].segments[0].arc;
  glmc::ArcGeometry down = glmc::ParseSvgPath("M0 0 A10 10 0 0 0 20 0")[0].segments[0].arc;
  EXPECT_NEAR(glmc::ArcPoint(up, up.startAngle + up.sweep / 2).y, -10, 1e-9);  // y points down
  EXPECT_NEAR(glmc::ArcPoint(down, down.startAngle + down.sweep / 2).y, 10, 1e-9);
}

}  // namespace
}  // namespace glim
