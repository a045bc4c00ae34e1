#include "glmc/svg_fill_rule.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace glmc {
namespace {

// Sub-paths beyond this count, or more point tests than kMaxPointTests, are filled even-odd as
// they stand: the analysis compares every pair, and an imported drawing is untrusted input.
constexpr size_t kMaxSubPaths = 256;
constexpr double kMaxPointTests = 5e7;
// Points of a sub-path tested against the others.
constexpr size_t kSamplesPerSubPath = 64;
// Points per curve segment of the flattened outline.
constexpr int kPointsPerCurve = 8;

Point Lerp(Point a, Point b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

double SignedArea(const Polygon& p) {
  double twice = 0;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    twice += (p[j].x - p[i].x) * (p[j].y + p[i].y);
  return twice / 2;
}

enum class Relation { Outside, Inside, Crossing };

// Where polygon `a` lies relative to polygon `b`, judged by a sample of its points.
Relation RelationOf(const Polygon& a, const Polygon& b) {
  size_t step = std::max<size_t>(1, a.size() / kSamplesPerSubPath);
  size_t inside = 0, tested = 0;
  for (size_t i = 0; i < a.size(); i += step, ++tested) inside += InsidePolygon(b, a[i]) ? 1 : 0;
  if (inside == 0) return Relation::Outside;
  return inside == tested ? Relation::Inside : Relation::Crossing;
}

FillLayers EvenOdd(size_t count, bool approximate) {
  FillLayers result;
  result.layers.emplace_back(count);
  std::iota(result.layers[0].begin(), result.layers[0].end(), size_t{0});
  result.approximate = approximate;
  return result;
}

}  // namespace

Polygon Flattened(const SubPath& sub) {
  Polygon poly{sub.start};
  Point at = sub.start;
  for (const PathSegment& s : sub.segments) {
    for (int i = 1; s.kind != SegmentKind::Line && i < kPointsPerCurve; ++i) {
      double t = double(i) / kPointsPerCurve;
      if (s.kind == SegmentKind::Quadratic) {
        poly.push_back(Lerp(Lerp(at, s.control1, t), Lerp(s.control1, s.to, t), t));
      } else {
        Point a = Lerp(at, s.control1, t), b = Lerp(s.control1, s.control2, t),
              c = Lerp(s.control2, s.to, t);
        poly.push_back(Lerp(Lerp(a, b, t), Lerp(b, c, t), t));
      }
    }
    poly.push_back(s.to);
    at = s.to;
  }
  return poly;
}

bool InsidePolygon(const Polygon& p, Point q) {
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    if ((p[i].y > q.y) != (p[j].y > q.y) &&
        q.x < (p[j].x - p[i].x) * (q.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
      in = !in;
  }
  return in;
}

FillLayers NonzeroFillLayers(const std::vector<SubPath>& path) {
  size_t n = path.size();
  if (n <= 1) return EvenOdd(n, false);
  std::vector<Polygon> polys;
  double points = 0;
  for (const SubPath& sub : path) {
    polys.push_back(Flattened(sub));
    points += double(polys.back().size());
  }
  if (n > kMaxSubPaths || double(n) * kSamplesPerSubPath * points > kMaxPointTests)
    return EvenOdd(n, true);

  std::vector<double> area(n);
  std::vector<int> direction(n);
  for (size_t i = 0; i < n; ++i) {
    area[i] = SignedArea(polys[i]);
    direction[i] = area[i] > 0 ? 1 : area[i] < 0 ? -1 : 0;
  }
  // Parents first: a sub-path can only lie inside a larger one.
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return std::fabs(area[a]) > std::fabs(area[b]); });

  bool approximate = false;
  std::vector<std::optional<size_t>> parent(n);
  std::vector<std::vector<bool>> crosses(n, std::vector<bool>(n, false));
  for (size_t oi = 0; oi < n; ++oi) {
    size_t i = order[oi];
    for (size_t oj = 0; oj < oi; ++oj) {  // only larger ones can hold it
      size_t j = order[oj];
      Relation r = RelationOf(polys[i], polys[j]);
      if (r == Relation::Crossing) crosses[i][j] = crosses[j][i] = true;
      if (r == Relation::Inside && (!parent[i] || std::fabs(area[j]) < std::fabs(area[*parent[i]])))
        parent[i] = j;
    }
  }
  std::vector<int> winding(n, 0);   // just inside each sub-path
  std::vector<size_t> root(n);      // the outermost sub-path of its nest
  std::vector<bool> keep(n, false);
  for (size_t i : order) {
    int outside = parent[i] ? winding[*parent[i]] : 0;
    winding[i] = outside + direction[i];
    root[i] = parent[i] ? root[*parent[i]] : i;
    keep[i] = (winding[i] != 0) != (outside != 0);
  }
  // Nests whose outermost outlines overlap in the same direction go into different layers;
  // any other crossing is left to even-odd.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (crosses[i][j] && (parent[i] || parent[j] || direction[i] != direction[j] ||
                            direction[i] == 0))
        approximate = true;
  std::vector<int> layerOf(n, -1);
  int layerCount = 0;
  for (size_t i : order) {
    if (parent[i]) continue;
    std::vector<bool> taken(n, false);
    for (size_t j = 0; j < n; ++j)
      if (crosses[i][j] && !parent[j] && layerOf[j] >= 0) taken[layerOf[j]] = true;
    int layer = 0;
    while (taken[layer]) ++layer;
    layerOf[i] = layer;
    layerCount = std::max(layerCount, layer + 1);
  }
  FillLayers result;
  result.approximate = approximate;
  result.layers.resize(layerCount);
  for (size_t i = 0; i < n; ++i)
    if (keep[i]) result.layers[layerOf[root[i]]].push_back(i);
  std::erase_if(result.layers, [](const std::vector<size_t>& l) { return l.empty(); });
  return result;
}

}  // namespace glmc
