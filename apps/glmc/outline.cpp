/*
 * Turns parsed sub-paths into contours of straight and quadratic edges whose points are whole
 * twips. OutlineInTwips runs one ContourBuilder per sub-path; Segment scales each segment by the
 * factor, turns cubics and arcs into quadratic pieces, and passes everything to Line or Quadratic.
 * The builder keeps two ends in step: the unrounded end, from which the next curve is approximated
 * or halved, and the rounded end, from which record deltas are measured. StraightEdges cuts long
 * straight edges, and OutlineBounds boxes all stored points.
 */
#include "glmc/outline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "glmc/curve_approx.h"

namespace glmc {
namespace {

using glim::SPoint;

Point Scaled(Point p, double factor) {
  return {p.x * factor, p.y * factor};
}
Point Mid(Point a, Point b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Inclusive on both sides, so a delta of exactly 65000 or -65000 still fits one record.
bool Fits(int64_t delta) {
  return delta >= -kMaxEdgeDelta && delta <= kMaxEdgeDelta;
}

// Builds one contour; tracks the exact point (twips, unrounded) and the rounded one the
// records have reached.
class ContourBuilder {
 public:
  // Round throws OutlineError for an out-of-range start, so no builder exists for such a sub-path.
  explicit ContourBuilder(Point start) : exact_(start), current_(Round(start)) {
    contour_.start = current_;
  }

  // The edges run between rounded points, so each end is rounded once from its exact value; an end
  // that rounds onto the current point yields no edge, because StraightEdges returns none.
  void Line(Point to) {
    SPoint end = Round(to);
    exact_ = to;
    for (const OutlineEdge& edge : StraightEdges(current_, end)) contour_.edges.push_back(edge);
    current_ = end;
  }

  void Quadratic(Point control, Point to) {
    SPoint c = Round(control), end = Round(to);
    // Checked are the two deltas a curve record holds: control from the current point, and end
    // from the control.
    if (!Fits(int64_t{c.x} - current_.x) || !Fits(int64_t{c.y} - current_.y) ||
        !Fits(int64_t{end.x} - c.x) || !Fits(int64_t{end.y} - c.y)) {
      // Too long for one record: the two halves of the exact curve (de Casteljau at 1/2).
      Point from = exact_;
      // The first recursive call sets exact_ to `middle`, so the second half starts there; halving
      // repeats until every piece fits. Example on x: start 0, control 140000, end 140000 gives c0
      // 70000, c1 140000, middle 105000; the halves' deltas are 70000 then 35000, which is still
      // too long, so the first half is split again, and 35000 then 0, which fits.
      Point c0 = Mid(from, control), c1 = Mid(control, to), middle = Mid(c0, c1);
      Quadratic(c0, middle);
      Quadratic(c1, to);
      return;
    }
    exact_ = to;
    // exact_ is still updated before this early return, so the next segment starts from the true
    // point.
    if (c == current_ && end == current_) return;
    contour_.edges.push_back({true, c, end});
    current_ = end;
  }

  void Segment(const PathSegment& segment, double factor) {
    switch (segment.kind) {
      case SegmentKind::Line: Line(Scaled(segment.to, factor)); break;
      case SegmentKind::Quadratic:
        Quadratic(Scaled(segment.control1, factor), Scaled(segment.to, factor));
        break;
      case SegmentKind::Cubic: {
        std::vector<QuadraticPiece> pieces;
        // The cubic starts at the unrounded end, so rounding of earlier points does not bend its
        // approximation; the pieces come out in twips because every input was scaled first.
        AppendCubicAsQuadratics(exact_, Scaled(segment.control1, factor),
                                Scaled(segment.control2, factor), Scaled(segment.to, factor),
                                kCurveTolerance, &pieces);
        for (const QuadraticPiece& piece : pieces) Quadratic(piece.control, piece.to);
        break;
      }
      case SegmentKind::Arc: {
        // The centre and radii are scaled on a copy, leaving the segment unchanged.
        ArcGeometry arc = segment.arc;
        arc.center = Scaled(arc.center, factor);
        arc.rx *= factor;
        arc.ry *= factor;
        std::vector<QuadraticPiece> pieces;
        AppendArcAsQuadratics(arc, Scaled(segment.to, factor), kCurveTolerance, &pieces);
        for (const QuadraticPiece& piece : pieces) Quadratic(piece.control, piece.to);
        break;
      }
    }
  }

  // Moves the contour out; the builder holds no contour afterwards.
  Contour Take(bool closed) {
    contour_.closed = closed;
    return std::move(contour_);
  }

 private:
  static SPoint Round(Point p) {
    // The negated test also rejects NaN. Within the range the rounded value fits int32.
    if (!(std::fabs(p.x) <= kMaxCoordinate) || !(std::fabs(p.y) <= kMaxCoordinate))
      throw OutlineError(
          "a point lies outside the coordinate range (-1073741823 to 1073741823 twips)");
    return {static_cast<int32_t>(std::llround(p.x)), static_cast<int32_t>(std::llround(p.y))};
  }

  Point exact_;
  SPoint current_;
  Contour contour_;
};

}  // namespace

// Cuts into the smallest number of equal parts whose larger axis delta is at most kMaxEdgeDelta.
// Intermediate points are rounded from the exact fraction of the whole, and the last part ends
// exactly at `to`. Example: dx 130001 gives parts (130001 + 64999) / 65000 = 3, points 43334 and
// 86667, and deltas 43334, 43333, 43334. When the points are equal, parts is 0 and the result is
// empty.
std::vector<OutlineEdge> StraightEdges(SPoint from, SPoint to) {
  std::vector<OutlineEdge> edges;
  int64_t dx = int64_t{to.x} - from.x, dy = int64_t{to.y} - from.y;
  int64_t parts = (std::max(std::llabs(dx), std::llabs(dy)) + kMaxEdgeDelta - 1) / kMaxEdgeDelta;
  for (int64_t i = 1; i <= parts; ++i) {
    SPoint p = i == parts
                   ? to
                   : SPoint{static_cast<int32_t>(from.x + std::llround(double(dx) * i / parts)),
                            static_cast<int32_t>(from.y + std::llround(double(dy) * i / parts))};
    edges.push_back({false, {}, p});
  }
  return edges;
}

std::vector<Contour> OutlineInTwips(const std::vector<SubPath>& path, double twipsPerUnit) {
  std::vector<Contour> contours;
  for (const SubPath& subPath : path) {
    ContourBuilder builder(Scaled(subPath.start, twipsPerUnit));
    for (const PathSegment& segment : subPath.segments) builder.Segment(segment, twipsPerUnit);
    Contour contour = builder.Take(subPath.closed);
    // Sub-paths whose edges all vanished, such as a lone move-to, produce no contour.
    if (!contour.edges.empty()) contours.push_back(std::move(contour));
  }
  return contours;
}

glim::SRect OutlineBounds(const std::vector<Contour>& contours) {
  bool any = false;
  glim::SRect r;
  // The first point seeds the box; with no contours at all, r keeps its default value.
  auto add = [&](SPoint p) {
    if (!any) {
      r = {p.x, p.x, p.y, p.y};
      any = true;
      return;
    }
    r.xmin = std::min(r.xmin, p.x);
    r.xmax = std::max(r.xmax, p.x);
    r.ymin = std::min(r.ymin, p.y);
    r.ymax = std::max(r.ymax, p.y);
  };
  for (const Contour& contour : contours) {
    add(contour.start);
    for (const OutlineEdge& edge : contour.edges) {
      // Control points count because a quadratic stays within the triangle of its three points.
      if (edge.curved) add(edge.control);
      add(edge.to);
    }
  }
  return r;
}

}  // namespace glmc
