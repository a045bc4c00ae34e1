// Building blocks of the benchmark scenes: a deterministic random source, paths of lines and
// quadratic curves (ellipses, bands, rounded rectangles, flowers) and a small glyph set.
//
// Points are computed in doubles and rounded to the nearest twip (std::lround). Only +, -, *, /
// and constants are used (directions come from a table of multiples of 22.5 degrees, not from
// sin and cos), so the twips are the same on every machine.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "scenes.h"

namespace glim::bench {

// xorshift64*: the same sequence everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed ? seed : 1) {}
  uint32_t Next();
  // Uniform in lo..hi, both included (hi >= lo).
  int32_t Between(int32_t lo, int32_t hi);
  // Uniform in [lo, hi).
  double Real(double lo, double hi);
  Rgba Colour(uint32_t lo = 30, uint32_t hi = 230);

 private:
  uint64_t state_;
};

// A point of double coordinates, rounded to twips when it becomes part of a path.
struct DPoint {
  double x = 0;
  double y = 0;
};
SPoint Twips(DPoint p);

// Unit vector of direction k * 22.5 degrees (k taken modulo 16); y grows downwards.
DPoint Direction(int k);

// Appends edges to a path that starts at `start` with the given styles.
class PathBuilder {
 public:
  PathBuilder(DPoint start, uint32_t fill0, uint32_t fill1, uint32_t line);
  PathBuilder& LineTo(DPoint to);
  PathBuilder& CurveTo(DPoint control, DPoint to);
  // Ends the path where it started (a straight edge when it is not there already).
  PathBuilder& Close();
  ScenePath Take() { return std::move(path_); }

 private:
  ScenePath path_;
};

struct PathStyles {
  uint32_t fill0 = 0;
  uint32_t fill1 = 0;
  uint32_t line = 0;
};

// Closed outlines, appended to `out`. Ellipses and bands use eight quadratic arcs per turn, each
// control point on the tangents of its anchors.
void AddEllipse(std::vector<ScenePath>& out, DPoint centre, double rx, double ry, PathStyles s);
// The ring between two ellipses around `centre` without its right-hand eighth on each side: the
// outer arc from 45 degrees below the right through the left to 45 degrees above, back along
// the inner arc (a letter c).
void AddBand(std::vector<ScenePath>& out, DPoint centre, double rxOuter, double ryOuter,
             double rxInner, double ryInner, PathStyles s);
void AddRect(std::vector<ScenePath>& out, DPoint min, DPoint max, PathStyles s);
void AddRoundRect(std::vector<ScenePath>& out, DPoint min, DPoint max, double radius,
                  PathStyles s);
// Eight (`petals`) curved petals: anchors on the inner radius, controls on the outer one;
// `turn` rotates by multiples of 22.5 degrees. petals is 4 or 8.
void AddFlower(std::vector<ScenePath>& out, DPoint centre, double inner, double outer, int petals,
               int turn, PathStyles s);
// A closed polygon through `points`.
void AddPolygon(std::vector<ScenePath>& out, const std::vector<DPoint>& points, PathStyles s);

// The glyph set of the text scene: the letters "abcdhilnopqrtuv" (others give nothing), drawn
// in 1000 units to the em with the baseline at y = 0 and y growing downwards (the x-height is at
// -500). Every contour takes fill 0 = 1.
struct Glyph {
  int32_t advance = 0;  // em units
  std::vector<ScenePath> contours;
};
const Glyph& GlyphFor(char letter);
inline constexpr std::string_view kGlyphLetters = "abcdhilnopqrtuv";

// The glyph's contours scaled to `emTwips` and moved to `origin` (the baseline start), appended
// to `out`.
void PlaceGlyph(std::vector<ScenePath>& out, const Glyph& glyph, DPoint origin, double emTwips);

}  // namespace glim::bench
