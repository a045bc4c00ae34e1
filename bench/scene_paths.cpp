/*
 * Builds the vector outlines used by the benchmark scenes. PathBuilder keeps a start point and a
 * list of line or quadratic segments, rounding each point to integer twips as it is added. The
 * shape helpers derive their points from sixteen directions 22.5 degrees apart, scaled separately
 * on x and y around a centre. Letter outlines are drawn on a 1000-unit em with the baseline at y =
 * 0 and ascenders at negative y; they are built once into a 128-entry table and scaled and rounded
 * again by PlaceGlyph. Random is an xorshift64* generator that supplies integers, reals and
 * colours for scene layouts.
 */
#include "scene_paths.h"

#include <array>
#include <cmath>
#include <utility>

namespace glim::bench {
namespace {

// cos(k * 22.5 degrees) for k = 0..4; the other directions follow by symmetry.
constexpr double kCos[5] = {1.0, 0.92387953251128674, 0.70710678118654752, 0.38268343236508977,
                            0.0};

// Scaling a unit direction by rx and ry separately turns a circle into an ellipse: centre (220,
// -250), rx 220, ry 260 and unit (1, 0) give (440, -250).
DPoint Offset(DPoint centre, double rx, double ry, DPoint unit) {
  return {centre.x + rx * unit.x, centre.y + ry * unit.y};
}

// Anchor k (0..8) and the control between anchors k and k + 1 of the eight-arc ellipse.
DPoint Anchor(int k) { return Direction(2 * k); }
DPoint Control(int k) {
  // The control lies on direction 2k + 1 at distance 1 / cos(22.5 degrees), where the tangents at
  // the two anchors meet (for anchors (1, 0) and (cos 45, sin 45) that is (1, tan 22.5)).
  DPoint d = Direction(2 * k + 1);
  double scale = 1.0 / kCos[1];
  return {d.x * scale, d.y * scale};
}

// A tiny outline language for the letters: "M x y", "L x y", "Q cx cy x y", "Z", integers.
ScenePath ParseOutline(std::string_view text) {
  // Two passes: the text is first split into operator letters and integers, then the operators
  // consume the numbers two per point (M and L take one point, Q two, Z none).
  std::vector<double> numbers;
  std::vector<char> ops;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == 'M' || c == 'L' || c == 'Q' || c == 'Z') {
      ops.push_back(c);
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      // A minus sign applies to the digits that follow it, so "-510" yields -510; spaces and any
      // other character are skipped.
      bool negative = c == '-';
      if (negative) ++i;
      int value = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
      numbers.push_back(negative ? -value : value);
    } else {
      ++i;
    }
  }
  // n is the shared cursor into numbers, so each call to point() takes the next pair.
  size_t n = 0;
  auto point = [&] {
    DPoint p{numbers[n], numbers[n + 1]};
    n += 2;
    return p;
  };
  // ops[0] owns the first point, so the loop starts at k = 1. The path gets fill0 = 1 and no fill1
  // or line.
  PathBuilder path(point(), 1, 0, 0);  // the first op is M
  for (size_t k = 1; k < ops.size(); ++k) {
    if (ops[k] == 'L') {
      path.LineTo(point());
    } else if (ops[k] == 'Q') {
      // The control is read into its own variable because the order in which function arguments
      // are evaluated is unspecified, and point() advances n.
      DPoint control = point();
      path.CurveTo(control, point());
    } else if (ops[k] == 'Z') {
      path.Close();
    }
  }
  return path.Take();
}

// Shifts every stored point in place, including the unused control of line segments.
void Translate(std::vector<ScenePath>& paths, int32_t dx, int32_t dy) {
  auto move = [&](SPoint& p) {
    p.x += dx;
    p.y += dy;
  };
  for (ScenePath& path : paths) {
    move(path.start);
    for (PathSegment& s : path.segments) {
      move(s.control);
      move(s.to);
    }
  }
}

// Glyph contours fill with style 1 only, with no fill1 and no line.
constexpr PathStyles kGlyphFill{1, 0, 0};

// The bowl shared by o, a, b, d, p, q: a ring 440 wide, 520 high, centred on x.
void AddBowl(std::vector<ScenePath>& out, double cx) {
  // Both ellipses share a centre, so the band between them is 220 - 130 = 90 units thick at the
  // sides and 260 - 170 = 90 at the top and bottom.
  AddEllipse(out, {cx, -250}, 220, 260, kGlyphFill);
  AddEllipse(out, {cx, -250}, 130, 170, kGlyphFill);
}

// The outline is closed by Z, which adds a line back to (0, 0) only because the last point (90, 0)
// differs from it. h repeats n with its stem raised from -500 to -720.
constexpr std::string_view kOutlineN =
    "M0 0 L0 -500 L90 -500 L90 -430 Q140 -510 250 -510 Q410 -510 410 -350 L410 0 L320 0 "
    "L320 -340 Q320 -420 230 -420 Q130 -420 90 -330 L90 0 Z";
constexpr std::string_view kOutlineH =
    "M0 0 L0 -720 L90 -720 L90 -430 Q140 -510 250 -510 Q410 -510 410 -350 L410 0 L320 0 "
    "L320 -340 Q320 -420 230 -420 Q130 -420 90 -330 L90 0 Z";
// n turned half a turn around (205, -250).
constexpr std::string_view kOutlineU =
    "M410 -500 L410 0 L320 0 L320 -70 Q270 10 160 10 Q0 10 0 -150 L0 -500 L90 -500 "
    "L90 -160 Q90 -80 180 -80 Q280 -80 320 -170 L320 -500 Z";
constexpr std::string_view kOutlineR =
    "M0 0 L0 -500 L90 -500 L90 -430 Q150 -510 280 -510 L280 -420 Q140 -420 90 -330 L90 0 Z";
constexpr std::string_view kOutlineT =
    "M60 -650 L150 -650 L150 -500 L260 -500 L260 -420 L150 -420 L150 0 L60 0 L60 -420 "
    "L0 -420 L0 -500 L60 -500 Z";
constexpr std::string_view kOutlineV =
    "M0 -500 L95 -500 L200 -110 L305 -500 L400 -500 L250 0 L150 0 Z";

Glyph MakeGlyph(char letter) {
  Glyph g;
  std::vector<ScenePath>& c = g.contours;
  switch (letter) {
    case 'o': AddBowl(c, 220); g.advance = 440; break;
    // The band runs from anchor 1 (45 degrees) to anchor 7 (315 degrees), which leaves the
    // 90-degree opening on the +x side.
    case 'c': AddBand(c, {220, -250}, 220, 260, 130, 170, kGlyphFill); g.advance = 420; break;
    case 'a':
    case 'd':
    case 'q':
      AddBowl(c, 220);  // the stem touches the bowl's right end
      // The stem spans x 440 to 530; d raises its top to -720, and q lowers its bottom to 230 for
      // a descender.
      AddRect(c, {440, letter == 'd' ? -720.0 : -500.0}, {530, letter == 'q' ? 230.0 : 0.0},
              kGlyphFill);
      g.advance = 530;
      break;
    case 'b':
    case 'p':
      AddRect(c, {0, letter == 'b' ? -720.0 : -500.0}, {90, letter == 'p' ? 230.0 : 0.0},
              kGlyphFill);
      // Centred at 310, the bowl's left edge lies at 310 - 220 = 90, the stem's right side.
      AddBowl(c, 310);
      g.advance = 530;
      break;
    case 'l': AddRect(c, {0, -720}, {90, 0}, kGlyphFill); g.advance = 90; break;
    case 'i':
      AddRect(c, {0, -500}, {90, 0}, kGlyphFill);
      AddRect(c, {0, -690}, {90, -600}, kGlyphFill);
      g.advance = 90;
      break;
    case 'n': c.push_back(ParseOutline(kOutlineN)); g.advance = 410; break;
    case 'h': c.push_back(ParseOutline(kOutlineH)); g.advance = 410; break;
    case 'u': c.push_back(ParseOutline(kOutlineU)); g.advance = 410; break;
    case 'r': c.push_back(ParseOutline(kOutlineR)); g.advance = 280; break;
    case 't': c.push_back(ParseOutline(kOutlineT)); g.advance = 260; break;
    case 'v': c.push_back(ParseOutline(kOutlineV)); g.advance = 400; break;
    // Unknown letters return before the side bearings are added, so they have no contours and keep
    // Glyph's default advance.
    default: return g;
  }
  // Each side gets 50 units, so 'l' spans x 50 to 140 and its advance grows from 90 to 190.
  Translate(c, 50, 0);  // side bearings of 50 units
  g.advance += 100;
  return g;
}

}  // namespace

// xorshift64*: three xor-shifts of the 64-bit state, then a multiply, keeping the high 32 bits of
// the product.
uint32_t Random::Next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1DULL) >> 32);
}

int32_t Random::Between(int32_t lo, int32_t hi) {
  // The span is computed unsigned and is inclusive of both ends: Between(10, 149) gives span 140
  // and a result from 10 to 149.
  uint32_t span = static_cast<uint32_t>(hi - lo) + 1;
  return lo + static_cast<int32_t>(Next() % span);
}

// Dividing by 2^32 gives a fraction in [0, 1), so the result lies in [lo, hi).
double Random::Real(double lo, double hi) { return lo + (hi - lo) * (Next() / 4294967296.0); }

Rgba Random::Colour(uint32_t lo, uint32_t hi) {
  auto channel = [&] { return static_cast<uint32_t>(Between(static_cast<int32_t>(lo), static_cast<int32_t>(hi))); };
  // Comma-separated declarators are initialised in order, so r, g and b draw in a fixed sequence
  // and a given seed yields the same colours.
  uint32_t r = channel(), g = channel(), b = channel();
  return MakeRgba(r, g, b);
}

SPoint Twips(DPoint p) {
  // lround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  return {static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
}

DPoint Direction(int k) {
  // The mask wraps any k into 0..15, so -1 becomes 15 and 16 becomes 0.
  k &= 15;
  // Quadrant q turns (c, s) by q * 90 degrees: (c, s) -> (-s, c).
  int q = k / 4, r = k % 4;
  // Within a quadrant, sin at r steps equals cos at 4 - r steps. For k = 6: q = 1 and r = 2 give
  // (0.7071, 0.7071), and one turn gives (-0.7071, 0.7071), which is 135 degrees.
  double c = kCos[r], s = kCos[4 - r];
  for (int i = 0; i < q; ++i) {
    double t = c;
    c = -s;
    s = t;
  }
  return {c, s};
}

PathBuilder::PathBuilder(DPoint start, uint32_t fill0, uint32_t fill1, uint32_t line) {
  path_.start = Twips(start);
  path_.fill0 = fill0;
  path_.fill1 = fill1;
  path_.line = line;
}

PathBuilder& PathBuilder::LineTo(DPoint to) {
  path_.segments.push_back({false, {}, Twips(to)});
  return *this;
}

PathBuilder& PathBuilder::CurveTo(DPoint control, DPoint to) {
  path_.segments.push_back({true, Twips(control), Twips(to)});
  return *this;
}

PathBuilder& PathBuilder::Close() {
  // A closing line is added only when End() differs from start, so a path that already ends there
  // gains no zero-length segment.
  if (!(path_.End() == path_.start)) path_.segments.push_back({false, {}, path_.start});
  return *this;
}

void AddEllipse(std::vector<ScenePath>& out, DPoint centre, double rx, double ry, PathStyles s) {
  PathBuilder path(Offset(centre, rx, ry, Anchor(0)), s.fill0, s.fill1, s.line);
  // Anchor(8) is Direction(16), which wraps to Direction(0), so the eight arcs end exactly at the
  // start without Close.
  for (int k = 0; k < 8; ++k)
    path.CurveTo(Offset(centre, rx, ry, Control(k)), Offset(centre, rx, ry, Anchor(k + 1)));
  out.push_back(path.Take());
}

void AddBand(std::vector<ScenePath>& out, DPoint centre, double rxOuter, double ryOuter,
             double rxInner, double ryInner, PathStyles s) {
  // The outer edge runs through six arcs from anchor 1 to 7, then a line moves in to the inner
  // ellipse, which is traced back from anchor 7 to 1. Close then joins the inner anchor 1 to the
  // outer one, leaving the sector between anchors 7 and 1 open.
  PathBuilder path(Offset(centre, rxOuter, ryOuter, Anchor(1)), s.fill0, s.fill1, s.line);
  for (int k = 1; k < 7; ++k)
    path.CurveTo(Offset(centre, rxOuter, ryOuter, Control(k)),
                 Offset(centre, rxOuter, ryOuter, Anchor(k + 1)));
  path.LineTo(Offset(centre, rxInner, ryInner, Anchor(7)));
  for (int k = 6; k >= 1; --k)
    path.CurveTo(Offset(centre, rxInner, ryInner, Control(k)),
                 Offset(centre, rxInner, ryInner, Anchor(k)));
  path.Close();
  out.push_back(path.Take());
}

void AddRect(std::vector<ScenePath>& out, DPoint min, DPoint max, PathStyles s) {
  // The corners are visited in the order min, (max.x, min.y), max, (min.x, max.y).
  AddPolygon(out, {min, {max.x, min.y}, max, {min.x, max.y}}, s);
}

void AddRoundRect(std::vector<ScenePath>& out, DPoint min, DPoint max, double radius,
                  PathStyles s) {
  double r = radius;
  // Each corner is a quadratic arc whose control is the sharp corner itself. The last arc ends at
  // the start point, so no Close is needed.
  PathBuilder path({min.x + r, min.y}, s.fill0, s.fill1, s.line);
  path.LineTo({max.x - r, min.y}).CurveTo({max.x, min.y}, {max.x, min.y + r});
  path.LineTo({max.x, max.y - r}).CurveTo(max, {max.x - r, max.y});
  path.LineTo({min.x + r, max.y}).CurveTo({min.x, max.y}, {min.x, max.y - r});
  path.LineTo({min.x, min.y + r}).CurveTo(min, {min.x + r, min.y});
  out.push_back(path.Take());
}

void AddFlower(std::vector<ScenePath>& out, DPoint centre, double inner, double outer, int petals,
               int turn, PathStyles s) {
  // Example: 4 petals give step 4 (90 degrees) with tips at 2 steps. The contour ends on
  // Direction(turn + petals * step), which meets the start only when petals * step is 16.
  int step = 16 / petals;  // in 22.5-degree units; petals divides 16
  PathBuilder path(Offset(centre, inner, inner, Direction(turn)), s.fill0, s.fill1, s.line);
  for (int k = 0; k < petals; ++k) {
    int at = turn + k * step;
    // A petal is two quadratic arcs: out to its tip (at 0.8 of the outer radius, halfway
    // between two anchors) and back in, their controls on the outer radius.
    path.CurveTo(Offset(centre, outer, outer, Direction(at)),
                 Offset(centre, outer * 0.8, outer * 0.8, Direction(at + step / 2)));
    path.CurveTo(Offset(centre, outer, outer, Direction(at + step)),
                 Offset(centre, inner, inner, Direction(at + step)));
  }
  out.push_back(path.Take());
}

void AddPolygon(std::vector<ScenePath>& out, const std::vector<DPoint>& points, PathStyles s) {
  // points must not be empty. Close joins the last point back to the first.
  PathBuilder path(points.front(), s.fill0, s.fill1, s.line);
  for (size_t i = 1; i < points.size(); ++i) path.LineTo(points[i]);
  path.Close();
  out.push_back(path.Take());
}

const Glyph& GlyphFor(char letter) {
  // Built once, on the first call, and indexed by character code. Entries for characters outside
  // kGlyphLetters stay default Glyphs.
  static const std::array<Glyph, 128> kGlyphs = [] {
    std::array<Glyph, 128> glyphs;
    for (char c : kGlyphLetters) glyphs[static_cast<size_t>(c)] = MakeGlyph(c);
    return glyphs;
  }();
  // The mask folds codes 128 to 255 onto 0 to 127, so 233 reads entry 105.
  return kGlyphs[static_cast<unsigned char>(letter) & 127];
}

void PlaceGlyph(std::vector<ScenePath>& out, const Glyph& glyph, DPoint origin, double emTwips) {
  // Glyph units are thousandths of an em: with emTwips = 240, k = 0.24, and the point (50, -720)
  // lands at origin + (12, -172.8) before rounding.
  double k = emTwips / 1000.0;
  auto place = [&](SPoint p) {
    return Twips({origin.x + p.x * k, origin.y + p.y * k});
  };
  for (const ScenePath& contour : glyph.contours) {
    // The copy keeps the contour's styles; only its points are scaled and rounded again.
    ScenePath placed = contour;
    placed.start = place(contour.start);
    for (PathSegment& s : placed.segments) {
      s.control = place(s.control);
      s.to = place(s.to);
    }
    out.push_back(std::move(placed));
  }
}

}  // namespace glim::bench
