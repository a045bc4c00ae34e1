#include "glmc/curve_approx.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glmc {
namespace {

// More pieces than any curve within the coordinate range needs (a full circle of radius 2^30
// twips takes about 1200); a cap keeps a forged input from asking for millions.
constexpr int kMaxPieces = 4096;

Point Lerp(Point a, Point b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The blossom of the cubic: de Casteljau's steps with a different parameter at each level. The
// piece of the cubic between parameters u and v has the points B(u,u,u), B(u,u,v), B(u,v,v) and
// B(v,v,v).
Point Blossom(const Point p[4], double u, double v, double w) {
  Point q[3] = {Lerp(p[0], p[1], u), Lerp(p[1], p[2], u), Lerp(p[2], p[3], u)};
  Point r[2] = {Lerp(q[0], q[1], v), Lerp(q[1], q[2], v)};
  return Lerp(r[0], r[1], w);
}

// How far the tangent-point quadratic of a unit-circle arc of angle 2h strays from the circle.
double CircleQuadraticError(double halfAngle) {
  double c = std::cos(halfAngle);
  return (1 - c) * (1 - c) / (2 * c);
}

}  // namespace

int CubicPieceCount(Point p0, Point p1, Point p2, Point p3, double tolerance) {
  double dx = p3.x - 3 * p2.x + 3 * p1.x - p0.x;
  double dy = p3.y - 3 * p2.y + 3 * p1.y - p0.y;
  double error = std::hypot(dx, dy) * std::numbers::sqrt3 / 36;
  double pieces = std::ceil(std::cbrt(error / tolerance));
  return static_cast<int>(std::clamp(pieces, 1.0, double{kMaxPieces}));
}

void AppendCubicAsQuadratics(Point p0, Point p1, Point p2, Point p3, double tolerance,
                             std::vector<QuadraticPiece>* out) {
  const Point p[4] = {p0, p1, p2, p3};
  int n = CubicPieceCount(p0, p1, p2, p3, tolerance);
  for (int i = 0; i < n; ++i) {
    double u = double(i) / n, v = double(i + 1) / n;
    Point a = Blossom(p, u, u, u), b = Blossom(p, u, u, v), c = Blossom(p, u, v, v);
    Point d = i + 1 == n ? p3 : Blossom(p, v, v, v);
    Point control{(3 * (b.x + c.x) - a.x - d.x) / 4, (3 * (b.y + c.y) - a.y - d.y) / 4};
    out->push_back({control, d});
  }
}

Point ArcPoint(const ArcGeometry& arc, double t) {
  double x = arc.rx * std::cos(t), y = arc.ry * std::sin(t);
  double c = std::cos(arc.rotation), s = std::sin(arc.rotation);
  return {arc.center.x + c * x - s * y, arc.center.y + s * x + c * y};
}

int ArcPieceCount(const ArcGeometry& arc, double tolerance) {
  double sweep = std::fabs(arc.sweep);
  double radius = std::max(arc.rx, arc.ry);
  int n = std::max(1, static_cast<int>(std::ceil(sweep / (std::numbers::pi / 2) - 1e-9)));
  while (n < kMaxPieces && radius * CircleQuadraticError(sweep / (2 * n)) > tolerance) ++n;
  return n;
}

void AppendArcAsQuadratics(const ArcGeometry& arc, Point end, double tolerance,
                           std::vector<QuadraticPiece>* out) {
  int n = ArcPieceCount(arc, tolerance);
  double step = arc.sweep / n;
  // The control point of a piece lies on the middle direction at 1 / cos(h) of the radius,
  // where the tangents at both ends meet; the ellipse's map carries that over unchanged.
  double reach = 1 / std::cos(step / 2);
  for (int i = 0; i < n; ++i) {
    double middle = arc.startAngle + step * (i + 0.5);
    double x = arc.rx * reach * std::cos(middle), y = arc.ry * reach * std::sin(middle);
    double c = std::cos(arc.rotation), s = std::sin(arc.rotation);
    Point control{arc.center.x + c * x - s * y, arc.center.y + s * x + c * y};
    Point to = i + 1 == n ? end : ArcPoint(arc, arc.startAngle + step * (i + 1));
    out->push_back({control, to});
  }
}

}  // namespace glmc
