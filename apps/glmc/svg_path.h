// SVG path data ("M 10 10 L 50 10 Q 60 30 50 50 Z") parsed into sub-paths of lines, quadratic
// and cubic curves and elliptical arcs, in the units of the source.
//
// The whole SVG grammar is taken: the commands M L H V C S Q T A Z in absolute (upper case) and
// relative (lower case) form; numbers with signs, fractions and exponents, separated by white
// space and/or commas or simply by the next sign or decimal point ("10-5.5.5" is 10, -5.5, .5);
// implicit repeats (further coordinate groups repeat the command; after M they are line-tos,
// after m relative line-tos); S and T reflect the previous control point when the previous
// command was of their kind, and use the current point otherwise; Z closes the sub-path with a
// straight line back to its start when it is not there already, and a command after Z without
// a move starts a new sub-path at that start. Arc flags may be written without separators
// ("a5 5 0 1110 0"). Arcs follow the SVG rules: zero radii make a straight line, radii too small
// to reach the end point are scaled up, an arc to its own start point is dropped.
//
// Mistakes throw PathSyntaxError with the message to show, naming the character (counted from
// 1) where the parser stopped: "unknown command 'X' at character 14".
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace glmc {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// An elliptical arc by its centre: the points center + R(rotation) * (rx cos t, ry sin t) for t
// from startAngle to startAngle + sweep (radians; a positive sweep turns from +x towards +y).
struct ArcGeometry {
  Point center;
  double rx = 0;
  double ry = 0;
  double rotation = 0;
  double startAngle = 0;
  double sweep = 0;
};

enum class SegmentKind { Line, Quadratic, Cubic, Arc };

// One piece of a sub-path, starting where the previous one ended. Quadratic uses control1,
// Cubic control1 and control2, Arc its geometry; every kind ends exactly at `to`.
struct PathSegment {
  SegmentKind kind = SegmentKind::Line;
  Point control1;
  Point control2;
  Point to;
  ArcGeometry arc;
};

struct SubPath {
  Point start;
  std::vector<PathSegment> segments;
  bool closed = false;  // ended by Z (its last segment, if any was needed, returns to start)
};

class PathSyntaxError : public std::runtime_error {
 public:
  PathSyntaxError(size_t atCharacter, const std::string& message)
      : std::runtime_error(message), character(atCharacter) {}
  size_t character;  // from 1
};

// Sub-paths without segments (a lone move) are dropped. Throws PathSyntaxError.
std::vector<SubPath> ParseSvgPath(std::string_view data);

}  // namespace glmc
