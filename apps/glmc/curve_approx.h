// Quadratic curves for the curves a movie cannot store: cubic Beziers and elliptical arcs.
//
// Movies hold straight and quadratic edges only. A cubic is cut into n pieces of equal parameter
// length, and each piece is replaced by the quadratic with the same ends whose control point is
// (3 (P1 + P2) - P0 - P3) / 4. For that quadratic the difference from the cubic at the same
// parameter is D t (t - 1/2) (t - 1), D = P3 - 3 P2 + 3 P1 - P0, at most |D| sqrt(3) / 36; cutting
// into n pieces divides D by n^3, so n = ceil(cbrt(|D| sqrt(3) / 36 / tolerance)) keeps every
// piece within the tolerance.
//
// An arc is the image of a unit-circle arc under the ellipse's linear map (largest stretch
// max(rx, ry)). A circle arc of angle 2h is replaced by the quadratic whose control point is
// where the end tangents meet; it bulges out by (1 - cos h)^2 / (2 cos h) at its middle and
// nowhere more, so pieces are made small enough that max(rx, ry) times that stays within the
// tolerance (and never wider than 90 degrees).
//
// Coordinates are those of the caller (glmc works in twips); the tolerance is in the same unit.
// The last piece always ends exactly at the given end point.
#pragma once

#include <vector>

#include "glmc/svg_path.h"

namespace glmc {

// The distance, in twips, that the quadratic pieces may stray from the true curve before their
// points are rounded to whole twips. Rounding the three points of a quadratic moves each by at
// most half a twip on each axis, and so the curve by at most sqrt(2) / 2: every compiled point
// lies within kCurveTolerance + 0.71 < 2 twips (a tenth of a pixel) of the curve in the source.
constexpr double kCurveTolerance = 1.0;

struct QuadraticPiece {
  Point control;
  Point to;
};

// Pieces a cubic needs to stay within `tolerance` (at least 1).
int CubicPieceCount(Point p0, Point p1, Point p2, Point p3, double tolerance);
void AppendCubicAsQuadratics(Point p0, Point p1, Point p2, Point p3, double tolerance,
                             std::vector<QuadraticPiece>* out);

// Pieces an arc needs to stay within `tolerance` (at least 1).
int ArcPieceCount(const ArcGeometry& arc, double tolerance);
void AppendArcAsQuadratics(const ArcGeometry& arc, Point end, double tolerance,
                           std::vector<QuadraticPiece>* out);

// The point of the arc at angle t (radians, in the arc's own parameter).
Point ArcPoint(const ArcGeometry& arc, double t);

}  // namespace glmc
