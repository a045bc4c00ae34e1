/*
 * Builds the benchmark scenes from a scene kind and a frame size in pixels, turns them into movie
 * bytes, and renders and hashes them. BuildScene seeds one Random from the kind and runs the
 * generators, which append SceneShapes (fills, lines and paths in twips) and bitmaps to the Scene;
 * the order of the generator calls fixes both the random sequence and the stacking order.
 * WriteMovie writes the JPEG tables and bitmaps first with ids 1..n, then each shape with the next
 * id at the next depth, and for a moving movie a disc that is placed again in every frame.
 * SceneRenderer opens such a movie onto a surface and steps its frames, and SurfaceRgbHash reduces
 * the rendered pixels to one number.
 */
#include "scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "author/jpeg_writer.h"
#include "author/movie_writer.h"
#include "display/view_transform.h"
#include "scene_paths.h"

namespace glim::bench {
namespace {

// A frame of W x H pixels is W*20 x H*20 twips; ShapeBounds also uses this as a one-pixel margin.
constexpr int32_t kTwipsPerPixel = 20;
constexpr int kJpegQuality = 85;
// Written as literals so that the matrices built from them do not depend on a library's
// trigonometric functions.
constexpr double kCos30 = 0.86602540378443865, kSin30 = 0.5;
constexpr double kCos15 = 0.96592582628906829, kSin15 = 0.25881904510252076;

// A rectangle of the frame in twips, as doubles.
struct Area {
  double x0, y0, x1, y1;
  double Width() const { return x1 - x0; }
  double Height() const { return y1 - y0; }
  // Maps fractions of the area to a point, e.g. an area from x 0 to 800 gives x 400 for fx = 0.5.
  DPoint At(double fx, double fy) const { return {x0 + fx * Width(), y0 + fy * Height()}; }
};

// What every generator needs: the scene it adds to, the random source, and the size of one
// design pixel in twips (height / 20: one pixel of a 400-pixel-high frame).
//
// Random numbers are drawn one per statement (or in braced lists, which evaluate in order):
// function arguments are evaluated in an unspecified order, which would make the scenes depend
// on the compiler.
struct Builder {
  Scene& scene;
  Random random;
  double unit;
  // The design pixel scales with the frame height: 400 pixels high gives unit 20 twips (one real
  // pixel), 1080 high gives 54 twips.
  double Px(double designPixels) const { return designPixels * unit; }
};

// Style matrix entries of the scenes stay far inside 16.16 (the largest, a bitmap scale at
// 1920 x 1080, is 160).
Fixed ToFixed(double v) { return static_cast<Fixed>(std::lround(v * kFixedOne)); }

// a, b, c and d become 16.16 fixed-point values and the translation is rounded to whole twips.
Matrix2D MakeMatrix(double a, double b, double c, double d, DPoint t) {
  SPoint tw = Twips(t);
  return {ToFixed(a), ToFixed(b), ToFixed(c), ToFixed(d), tw.x, tw.y};
}

// Each pair is a ratio from 0 to 255 along the ramp and the colour there.
std::vector<GradientEntry> Stops(std::initializer_list<std::pair<uint8_t, Rgba>> stops) {
  std::vector<GradientEntry> entries;
  for (const auto& [ratio, colour] : stops) entries.push_back({ratio, colour});
  return entries;
}

// Styles {1, 0, 0} name the shape's first fill; fill index 0 means no fill on that side.
void AddSolid(Builder& b, const Area& area) {
  SceneShape shape;
  shape.fills = {SolidFill(MakeRgba(60, 120, 200))};
  AddRect(shape.paths, {area.x0, area.y0}, {area.x1, area.y1}, {1, 0, 0});
  b.scene.shapes.push_back(std::move(shape));
}

// `count` small curved shapes, each its own object: ellipses, rounded rectangles and flowers.
void AddBlobs(Builder& b, const Area& area, int count, bool outlined) {
  // The draws for each blob follow a fixed order (colour, line colour when outlined, radius,
  // centre, kind, then the kind's own values), so an outlined run uses a different sequence than
  // an unoutlined one.
  for (int i = 0; i < count; ++i) {
    SceneShape shape;
    shape.fills = {SolidFill(b.random.Colour())};
    PathStyles styles{1, 0, 0};
    if (outlined) {
      // The outline is 2 design pixels wide, rounded to whole twips.
      shape.lines = {{static_cast<uint32_t>(std::lround(b.Px(2))), b.random.Colour(0, 80)}};
      styles.line = 1;
    }
    double r = b.Px(b.random.Between(8, 26));
    DPoint c{b.random.Real(area.x0, area.x1), b.random.Real(area.y0, area.y1)};
    int kind = b.random.Between(0, 2);
    if (kind == 0) {
      double ry = r * b.random.Real(0.55, 1.0);
      AddEllipse(shape.paths, c, r, ry, styles);
    } else if (kind == 1) {
      double h = r * b.random.Real(0.6, 1.2);
      // Half width r, half height h in 0.6r..1.2r, with corners of 0.35r.
      AddRoundRect(shape.paths, {c.x - r, c.y - h}, {c.x + r, c.y + h}, r * 0.35, styles);
    } else {
      int petals = b.random.Between(0, 1) ? 8 : 4;
      int turn = b.random.Between(0, 15);
      AddFlower(shape.paths, c, r * 0.55, r * 1.1, petals, turn, styles);
    }
    b.scene.shapes.push_back(std::move(shape));
  }
}

// One shape: a grid of `rows` rows of cells whose borders are wavy quadratic curves, each border
// stored once with the fills of both neighbouring cells (no edge where both are the same), and
// in a third of the cells an elliptic hole (fill on one side only) or island (another fill).
void AddMosaic(Builder& b, const Area& area, int rows) {
  constexpr int kStyles = 12;
  static const Rgba kPalette[kStyles] = {
      MakeRgba(231, 76, 60),  MakeRgba(241, 196, 15), MakeRgba(46, 204, 113),
      MakeRgba(52, 152, 219), MakeRgba(155, 89, 182), MakeRgba(230, 126, 34),
      MakeRgba(26, 188, 156), MakeRgba(52, 73, 94),   MakeRgba(236, 240, 241),
      MakeRgba(192, 57, 43),  MakeRgba(127, 140, 141), MakeRgba(39, 174, 96)};
  SceneShape shape;
  for (Rgba c : kPalette) shape.fills.push_back(SolidFill(c));

  // Rows fix the cell height, and the column count keeps cells near square: a 38400 x 21600 twip
  // frame with 12 rows gives ch 1800, cols lround(21.33) = 21, cw about 1828.6.
  double ch = area.Height() / rows;
  int cols = std::max(1, static_cast<int>(std::lround(area.Width() / ch)));
  double cw = area.Width() / cols;
  // (rows + 1) x (cols + 1) corner points, stored row by row.
  std::vector<DPoint> v(static_cast<size_t>((rows + 1) * (cols + 1)));
  auto vertex = [&](int i, int j) -> DPoint& { return v[static_cast<size_t>(j * (cols + 1) + i)]; };
  for (int j = 0; j <= rows; ++j) {
    for (int i = 0; i <= cols; ++i) {
      DPoint p{area.x0 + i * cw, area.y0 + j * ch};
      // Only inner vertices are jittered, by up to 15% of a cell, so the outer corners stay on the
      // area's edges.
      if (i > 0 && i < cols) p.x += b.random.Real(-0.15, 0.15) * cw;
      if (j > 0 && j < rows) p.y += b.random.Real(-0.15, 0.15) * ch;
      vertex(i, j) = p;
    }
  }
  std::vector<uint32_t> style(static_cast<size_t>(rows * cols));
  // Cell styles are 1..12, never 0, so cell() can use 0 for outside the grid.
  for (uint32_t& s : style) s = static_cast<uint32_t>(b.random.Between(1, kStyles));
  auto cell = [&](int i, int j) -> uint32_t {
    // Outside the grid the style is 0, so borders on the grid's edge carry a fill on one side
    // only.
    return i < 0 || j < 0 || i >= cols || j >= rows ? 0 : style[static_cast<size_t>(j * cols + i)];
  };
  // A border between two cells of the same style is not stored at all; when one side is outside,
  // the swap puts the cell's style in fill0 and leaves fill1 at 0.
  auto border = [&](DPoint p, DPoint q, uint32_t a, uint32_t c, bool wavy) {
    if (a == c) return;
    if (a == 0) std::swap(a, c);
    PathBuilder path(p, a, c, 0);
    if (!wavy) {
      path.LineTo(q);
    } else {
      // The border turned 90 degrees, so every offset below scales with the border's length.
      DPoint n{p.y - q.y, q.x - p.x};  // the normal, as long as the border
      double m = b.random.Real(-0.1, 0.1);
      // The midpoint moves along the normal by up to 10% of the length; e.g. p (0,0), q (1000,0)
      // gives n (0,1000), and m = 0.05 puts mid at (500,50).
      DPoint mid{(p.x + q.x) / 2 + n.x * m, (p.y + q.y) / 2 + n.y * m};
      double k1 = b.random.Real(-0.25, 0.25);
      double k2 = b.random.Real(-0.25, 0.25);
      // Each half is one quadratic whose control sits off that half's midpoint by up to 25% of the
      // whole length.
      path.CurveTo({(p.x + mid.x) / 2 + n.x * k1, (p.y + mid.y) / 2 + n.y * k1}, mid);
      path.CurveTo({(mid.x + q.x) / 2 + n.x * k2, (mid.y + q.y) / 2 + n.y * k2}, q);
    }
    shape.paths.push_back(path.Take());
  };
  // Horizontal borders between the cell above (j - 1) and below (j); the top and bottom rows stay
  // straight, so the grid's outline is the area's rectangle.
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i < cols; ++i)
      border(vertex(i, j), vertex(i + 1, j), cell(i, j - 1), cell(i, j), j > 0 && j < rows);
  // Vertical borders between the left (i - 1) and right (i) cells; the outer columns stay
  // straight.
  for (int i = 0; i <= cols; ++i)
    for (int j = 0; j < rows; ++j)
      border(vertex(i, j), vertex(i, j + 1), cell(i - 1, j), cell(i, j), i > 0 && i < cols);
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < cols; ++i) {
      // One draw in three (value 0) gives the cell an ellipse.
      if (b.random.Between(0, 2) != 0) continue;
      bool hole = b.random.Between(0, 1) == 0;
      DPoint c{(vertex(i, j).x + vertex(i + 1, j).x + vertex(i, j + 1).x + vertex(i + 1, j + 1).x) / 4,
               (vertex(i, j).y + vertex(i + 1, j).y + vertex(i, j + 1).y + vertex(i + 1, j + 1).y) / 4};
      uint32_t own = cell(i, j);
      // An island takes the next palette style (12 wraps to 1), which always differs from own; a
      // hole leaves the inner side unfilled.
      uint32_t other = hole ? 0 : own % kStyles + 1;
      AddEllipse(shape.paths, c, 0.24 * cw, 0.24 * ch, {own, other, 0});
    }
  }
  b.scene.shapes.push_back(std::move(shape));
}

// The whole area under a linear gradient turned 30 degrees; the gradient square (32768 units
// wide) is scaled to span the area along that direction.
void AddLinearBackdrop(Builder& b, const Area& area) {
  SceneShape shape;
  // Length of the area measured along the 30-degree direction, divided by the gradient's 32768
  // units; e.g. 8000 x 6000 twips gives 6928 + 3000 = 9928 and k about 0.303.
  double k = (area.Width() * kCos30 + area.Height() * kSin30) / 32768.0;
  // Rotation by 30 degrees scaled by k, centred on the area, so the ramp runs from one end of the
  // area to the other.
  Matrix2D m = MakeMatrix(k * kCos30, k * kSin30, -k * kSin30, k * kCos30, area.At(0.5, 0.5));
  shape.fills = {LinearGradientFill(m, Stops({{0, MakeRgba(255, 236, 210)},
                                              {90, MakeRgba(252, 182, 159)},
                                              {170, MakeRgba(161, 196, 253)},
                                              {255, MakeRgba(194, 233, 251)}}))};
  AddRect(shape.paths, {area.x0, area.y0}, {area.x1, area.y1}, {1, 0, 0});
  b.scene.shapes.push_back(std::move(shape));
}

void AddGradients(Builder& b, const Area& area) {
  AddLinearBackdrop(b, area);
  // A large ellipse under a radial gradient that reaches its rim.
  SceneShape ellipse;
  DPoint centre = area.At(0.62, 0.45);
  double rx = 0.30 * area.Width(), ry = 0.40 * area.Height();
  // The gradient's half-size of 16384 units is scaled to rx and ry, so ratio 255 falls on the
  // ellipse's rim.
  ellipse.fills = {RadialGradientFill(MakeMatrix(rx / 16384, 0, 0, ry / 16384, centre),
                                      Stops({{0, MakeRgba(255, 255, 240)},
                                             {120, MakeRgba(250, 120, 60)},
                                             {255, MakeRgba(90, 20, 60)}}))};
  AddEllipse(ellipse.paths, centre, rx, ry, {1, 0, 0});
  b.scene.shapes.push_back(std::move(ellipse));
  // A rounded rectangle under a vertical linear gradient.
  SceneShape box;
  DPoint min = area.At(0.06, 0.52), max = area.At(0.48, 0.94);
  // The matrix (0, k, -k, 0) turns the ramp by 90 degrees, so it runs down the box over its full
  // height.
  double k = (max.y - min.y) / 32768.0;
  box.fills = {LinearGradientFill(MakeMatrix(0, k, -k, 0, {(min.x + max.x) / 2, (min.y + max.y) / 2}),
                                  Stops({{0, MakeRgba(40, 200, 120)},
                                         {128, MakeRgba(20, 90, 160)},
                                         {255, MakeRgba(10, 20, 60)}}))};
  AddRoundRect(box.paths, min, max, 0.05 * area.Height(), {1, 0, 0});
  b.scene.shapes.push_back(std::move(box));
  // A circle whose radial gradient is larger than it (the ramp is cut at the rim).
  SceneShape circle;
  DPoint c = area.At(0.2, 0.28);
  double r = 0.22 * area.Height();
  // Scaled to 1.4r, the rim lies at 1 / 1.4 of the ramp, about ratio 182, so the colours past it
  // are not seen.
  circle.fills = {RadialGradientFill(MakeMatrix(1.4 * r / 16384, 0, 0, 1.4 * r / 16384, c),
                                     Stops({{0, MakeRgba(255, 250, 200)},
                                            {60, MakeRgba(250, 220, 90)},
                                            {160, MakeRgba(120, 180, 40)},
                                            {255, MakeRgba(0, 60, 30)}}))};
  AddEllipse(circle.paths, c, r, r, {1, 0, 0});
  b.scene.shapes.push_back(std::move(circle));
}

// A 240 x 160 picture with smooth ramps, a checkerboard and a disc: edges and gradients for the
// JPEG coder and the sampler.
SceneBitmap MakePicture() {
  // Rows of 3 RGB bytes per pixel, top row first.
  SceneBitmap bitmap{240, 160, {}};
  bitmap.rgb.resize(240 * 160 * 3);
  uint8_t* p = bitmap.rgb.data();
  for (int32_t y = 0; y < 160; ++y) {
    for (int32_t x = 0; x < 240; ++x) {
      // Red ramps 0..255 across x (x 239 gives 255), green down y, and blue alternates 50 and 210
      // in 16-pixel squares.
      int32_t r = x * 255 / 239, g = y * 255 / 159, b = ((x / 16 + y / 16) & 1) ? 210 : 50;
      int32_t dx = x - 150, dy = y - 75;
      // Inside the disc of radius 48 around (150, 75), red and green are inverted.
      if (dx * dx + dy * dy < 48 * 48) {
        r = 255 - r;
        g = 255 - g;
      }
      *p++ = static_cast<uint8_t>(r);
      *p++ = static_cast<uint8_t>(g);
      *p++ = static_cast<uint8_t>(b);
    }
  }
  return bitmap;
}

// The picture scaled over the whole area, and a copy turned 15 degrees on top of it.
void AddBitmaps(Builder& b, const Area& area) {
  b.scene.bitmaps.push_back(MakePicture());
  // The reference is only read before anything else is added to bitmaps.
  const SceneBitmap& picture = b.scene.bitmaps.back();
  // Taken after push_back, so the id is the picture's 1-based position, matching the ids
  // WriteMovie gives bitmaps.
  auto id = static_cast<uint16_t>(b.scene.bitmaps.size());
  double w = picture.width, h = picture.height;

  SceneShape full;
  // Bitmap pixels are scaled to the area's twips and the top-left corner is placed at the area's
  // corner.
  full.fills = {BitmapFill(id, MakeMatrix(area.Width() / w, 0, 0, area.Height() / h, {area.x0, area.y0}))};
  AddRect(full.paths, {area.x0, area.y0}, {area.x1, area.y1}, {1, 0, 0});
  b.scene.shapes.push_back(std::move(full));

  SceneShape turned;
  // The turned copy is 40% of the area's width.
  double s = 0.4 * area.Width() / w;
  double a = s * kCos15, bb = s * kSin15, c = -s * kSin15, d = s * kCos15;
  DPoint centre = area.At(0.6, 0.55);
  // t is chosen so that the picture's centre (w/2, h/2) maps to `centre`.
  DPoint t{centre.x - (a * w / 2 + c * h / 2), centre.y - (bb * w / 2 + d * h / 2)};
  turned.fills = {BitmapFill(id, MakeMatrix(a, bb, c, d, t))};
  auto map = [&](double x, double y) { return DPoint{a * x + c * y + t.x, bb * x + d * y + t.y}; };
  // The outline is the picture's rectangle mapped through the same matrix, so the shape covers
  // exactly the turned picture.
  AddPolygon(turned.paths, {map(0, 0), map(w, 0), map(w, h), map(0, h)}, {1, 0, 0});
  b.scene.shapes.push_back(std::move(turned));
}

// `count` thick strokes, each its own object: open zigzags of straight and curved segments
// (round caps), closed curved flowers and closed star polygons (round joins).
void AddStrokes(Builder& b, const Area& area, int count) {
  // No fills, only the shape's first line style.
  const PathStyles line{0, 0, 1};
  for (int i = 0; i < count; ++i) {
    SceneShape shape;
    double width = b.Px(b.random.Between(4, 16));
    shape.lines = {{static_cast<uint32_t>(std::lround(width)), b.random.Colour(0, 220)}};
    DPoint c{b.random.Real(area.x0, area.x1), b.random.Real(area.y0, area.y1)};
    double size = b.Px(b.random.Between(20, 60));
    int kind = b.random.Between(0, 2);
    if (kind == 0) {
      int n = b.random.Between(3, 6);
      DPoint previous{c.x - size, c.y};
      PathBuilder path(previous, 0, 0, 1);
      for (int k = 1; k <= n; ++k) {
        // Points are evenly spaced from c.x - size to c.x + size over n segments, each at a random
        // height.
        DPoint next{c.x - size + 2 * size * k / n, c.y + b.random.Real(-size, size)};
        if (b.random.Between(0, 1)) {
          double bend = b.random.Real(-size, size);
          // The control is the segment's midpoint moved up or down by `bend`.
          path.CurveTo({(previous.x + next.x) / 2, (previous.y + next.y) / 2 + bend}, next);
        } else {
          path.LineTo(next);
        }
        previous = next;
      }
      shape.paths.push_back(path.Take());
    } else if (kind == 1) {
      int turn = b.random.Between(0, 15);
      AddFlower(shape.paths, c, size * 0.5, size, 8, turn, line);
    } else {
      std::vector<DPoint> star;
      for (int k = 0; k < 8; ++k) {
        // Eight corners 45 degrees apart alternating between full and 0.45 size: a four-pointed
        // star.
        double r = k % 2 ? size * 0.45 : size;
        DPoint d = Direction(2 * k);
        star.push_back({c.x + r * d.x, c.y + r * d.y});
      }
      AddPolygon(shape.paths, star, line);
    }
    b.scene.shapes.push_back(std::move(shape));
  }
}

// Lines of random words in an 11-pixel font (design pixels) on a 14-pixel pitch, one object per
// line; every sixth line blue, the others near black.
void AddText(Builder& b, const Area& area) {
  // All sizes are in design pixels; a word space is 0.3 em.
  const double em = b.Px(11), pitch = b.Px(14), margin = b.Px(6), space = 0.3 * em;
  int index = 0;
  // The first baseline is 10 pixels below the top margin, and a line is kept only if 3 pixels
  // below its baseline stays inside the bottom margin.
  for (double y = area.y0 + margin + b.Px(10); y + b.Px(3) <= area.y1 - margin; y += pitch) {
    SceneShape line;
    line.fills = {SolidFill(index++ % 6 == 0 ? MakeRgba(20, 60, 170) : MakeRgba(25, 25, 30))};
    double x = area.x0 + margin;
    for (;;) {
      std::string word(static_cast<size_t>(b.random.Between(2, 9)), ' ');
      double advance = 0;
      for (char& letter : word) {
        // Advances are in 1000ths of an em, e.g. an advance of 500 at em 220 twips is 110 twips.
        letter = kGlyphLetters[static_cast<size_t>(b.random.Between(0, int32_t(kGlyphLetters.size()) - 1))];
        advance += GlyphFor(letter).advance * em / 1000;
      }
      // A word that does not fit ends the line; its letters were already drawn from the random
      // source.
      if (x + advance > area.x1 - margin) break;
      for (char letter : word) {
        PlaceGlyph(line.paths, GlyphFor(letter), {x, y}, em);
        x += GlyphFor(letter).advance * em / 1000;
      }
      x += space;
    }
    b.scene.shapes.push_back(std::move(line));
  }
}

void AddMixed(Builder& b, const Area& frame) {
  AddLinearBackdrop(b, frame);
  // The frame is cut into four quarters, each inset by m and m/2 from the middle; the backdrop is
  // below them and 60 outlined blobs over the whole frame end up on top.
  double m = b.Px(8);
  double mx = (frame.x0 + frame.x1) / 2, my = (frame.y0 + frame.y1) / 2;
  AddMosaic(b, {frame.x0 + m, frame.y0 + m, mx - m / 2, my - m / 2}, 6);
  AddBitmaps(b, {mx + m / 2, frame.y0 + m, frame.x1 - m, my - m / 2});
  AddText(b, {frame.x0 + m, my + m / 2, mx - m / 2, frame.y1 - m});
  AddStrokes(b, {mx + m / 2, my + m / 2, frame.x1 - m, frame.y1 - m}, 12);
  AddBlobs(b, frame, 60, true);
}

void WriteShape(MovieWriter& movie, uint32_t id, const SceneShape& shape) {
  // The writer is told how many fills and lines the shape has.
  ShapeRecordWriter records(static_cast<int>(shape.fills.size()), static_cast<int>(shape.lines.size()));
  for (const ScenePath& path : shape.paths) {
    // Every path starts with a move to its start; fill and line indices are only set when the
    // shape has fills or lines.
    ShapeStyleChange change{.moveTo = path.start};
    if (!shape.fills.empty()) {
      change.fill0 = path.fill0;
      change.fill1 = path.fill1;
    }
    if (!shape.lines.empty()) change.line = path.line;
    records.ChangeStyle(change);
    for (const PathSegment& s : path.segments) {
      if (s.curved)
        records.CurveTo(s.control.x, s.control.y, s.to.x, s.to.y);
      else
        records.LineTo(s.to.x, s.to.y);
    }
  }
  records.End();
  // The bounds come from ShapeBounds, which includes line widths.
  DefineShape(movie, id, ShapeBounds(shape), shape.fills, shape.lines, records);
}

// Where the moving disc is in frame k: sweeping right (wrapping round) while bouncing up and
// down. Twips, int64 so that no frame number overflows.
Matrix2D DiscPlacement(const Scene& scene, double unit, int32_t k) {
  // With unit 20: margin 400 twips, x steps 100 twips per frame modulo spanX, y steps 60 twips,
  // folded into a bounce between margin and margin + spanY.
  int64_t margin = std::lround(unit * 20);
  int64_t spanX = scene.frame.xmax - 2 * margin, spanY = scene.frame.ymax - 2 * margin;
  int64_t t = k * std::lround(unit * 3) % (2 * spanY);
  int64_t x = margin + k * std::lround(unit * 5) % spanX;
  // A triangle wave: e.g. spanY 7200 and t 7800 give y = 400 + 14400 - 7800 = 7000.
  int64_t y = margin + (t < spanY ? t : 2 * spanY - t);
  // Scale 1 and only a translation; the disc is drawn around (0, 0).
  return {kFixedOne, 0, 0, kFixedOne, static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

std::vector<uint8_t> WriteMovie(const Scene& scene, int32_t frames) {
  MovieWriter movie;
  movie.SetFrameRect(scene.frame);
  movie.SetBackgroundColor(scene.background);
  // The tables are written once, then each bitmap as id i + 1, the ids AddBitmaps expects.
  if (!scene.bitmaps.empty()) {
    JpegEncoder encoder(kJpegQuality);
    WriteJpegTables(movie, encoder);
    for (size_t i = 0; i < scene.bitmaps.size(); ++i) {
      const SceneBitmap& bitmap = scene.bitmaps[i];
      WriteDefineBits(movie, static_cast<uint32_t>(i + 1), encoder,
                      {bitmap.rgb.data(), bitmap.width, bitmap.height, 3});
    }
  }
  // Shape ids follow the bitmap ids, and each shape goes at the next depth, so later shapes are
  // drawn on top.
  auto id = static_cast<uint32_t>(scene.bitmaps.size() + 1);
  uint32_t depth = 1;
  for (const SceneShape& shape : scene.shapes) {
    WriteShape(movie, id, shape);
    movie.PlaceObject(id++, depth++, {});
  }
  // The disc takes the next id and the depth above every shape; each later frame removes it and
  // places it again at the new position.
  if (frames > 1) {
    double unit = scene.height / 20.0;
    SceneShape disc;
    disc.fills = {SolidFill(MakeRgba(220, 40, 40))};
    disc.lines = {{static_cast<uint32_t>(std::lround(2 * unit)), MakeRgba(60, 0, 0)}};
    AddEllipse(disc.paths, {0, 0}, 12 * unit, 12 * unit, {1, 0, 1});
    WriteShape(movie, id, disc);
    movie.PlaceObject(id, depth, DiscPlacement(scene, unit, 0));
    movie.ShowFrame();
    for (int32_t k = 1; k < frames; ++k) {
      movie.RemoveObject(id, depth);
      movie.PlaceObject(id, depth, DiscPlacement(scene, unit, k));
      movie.ShowFrame();
    }
  } else {
    movie.ShowFrame();
  }
  movie.End();
  // A value the format cannot hold ends the program instead of returning a partial movie.
  if (movie.Failed()) {
    std::fprintf(stderr, "scene %s: a value did not fit the movie format\n", scene.name.c_str());
    std::abort();
  }
  return movie.Finish();
}

}  // namespace

const char* SceneName(SceneKind kind) {
  switch (kind) {
    case SceneKind::Solid: return "solid";
    case SceneKind::Shapes: return "shapes";
    case SceneKind::Curves: return "curves";
    case SceneKind::Gradients: return "gradients";
    case SceneKind::Bitmap: return "bitmap";
    case SceneKind::Strokes: return "strokes";
    case SceneKind::Text: return "text";
    case SceneKind::Mixed: return "mixed";
  }
  // Reached only for a value outside the listed kinds.
  return "?";
}

Scene BuildScene(SceneKind kind, int32_t width, int32_t height) {
  Scene scene;
  scene.name = SceneName(kind);
  scene.width = width;
  scene.height = height;
  // e.g. 1920 x 1080 pixels gives a frame of 38400 x 21600 twips.
  scene.frame = {0, width * kTwipsPerPixel, 0, height * kTwipsPerPixel};
  // The seed depends on the kind alone, so a kind draws the same random sequence at every frame
  // size.
  Builder b{scene, Random(0x9E3779B97F4A7C15ULL * (static_cast<uint64_t>(kind) + 1)), height / 20.0};
  const Area frame{0, 0, double(scene.frame.xmax), double(scene.frame.ymax)};
  switch (kind) {
    case SceneKind::Solid: AddSolid(b, frame); break;
    case SceneKind::Shapes: AddBlobs(b, frame, 300, false); break;
    case SceneKind::Curves: AddMosaic(b, frame, 12); break;
    case SceneKind::Gradients: AddGradients(b, frame); break;
    case SceneKind::Bitmap: AddBitmaps(b, frame); break;
    case SceneKind::Strokes: AddStrokes(b, frame, 60); break;
    case SceneKind::Text: AddText(b, frame); break;
    case SceneKind::Mixed: AddMixed(b, frame); break;
  }
  return scene;
}

// A single frame: the still scene with no disc.
std::vector<uint8_t> WriteSceneMovie(const Scene& scene) { return WriteMovie(scene, 1); }

std::vector<uint8_t> WriteMovingMovie(const Scene& scene, int32_t frames) {
  // At least two frames, so the moving disc is always added.
  return WriteMovie(scene, std::max(frames, 2));
}

SRect ShapeBounds(const SceneShape& shape) {
  // Curve controls are included, and a quadratic lies inside the hull of its points, so the box
  // contains every edge.
  SRect bounds = UnsetRect();
  for (const ScenePath& path : shape.paths) {
    RectAddPoint(path.start, &bounds);
    for (const PathSegment& s : path.segments) {
      if (s.curved) RectAddPoint(s.control, &bounds);
      RectAddPoint(s.to, &bounds);
    }
  }
  uint32_t widest = 0;
  for (const ShapeLine& line : shape.lines) widest = std::max(widest, line.width);
  // Grown by half the widest line plus one pixel, e.g. a 80-twip line grows it by 60; a shape with
  // no paths stays unset.
  if (!RectIsUnset(bounds)) RectInset(-static_cast<int32_t>(widest / 2 + kTwipsPerPixel), &bounds);
  return bounds;
}

bool SceneRenderer::Open(std::span<const uint8_t> movie, int32_t width, int32_t height,
                         bool antiAliased) {
  // The whole movie is appended before its header is read.
  stream_.Append(movie.data(), static_cast<int32_t>(movie.size()));
  if (!stream_.EnsureHeader() || !CreateFormatSurface(&surface_, 7, nullptr, width, height, false))
    return false;
  display_.SetAntiAliased(antiAliased);
  // Animation is only switched on for anti-aliased rendering of a movie with more than one frame.
  display_.SetAnimated(antiAliased && stream_.FrameCount() > 1);
  // Maps the movie's frame to the surface's pixels, showing all of it.
  display_.SetViewMatrix(
      ComputeViewMatrix(stream_.FrameRect(), {0, width, 0, height}, antiAliased, kScaleShowAll));
  display_.RetransformAll();
  display_.SetSurface(&surface_);
  // Fails unless frame 0 is fully reached; only then is the first render made.
  if (stream_.Seek(0) != kStepDone) return false;
  display_.Render();
  return true;
}

void SceneRenderer::RenderFull() {
  display_.InvalidateAll();
  display_.Render();
}

bool SceneRenderer::NextFrame(bool repaintAll) {
  int32_t next = stream_.CurrentFrame() + 1;
  // At the last frame nothing changes and false is returned.
  if (next >= stream_.FrameCount()) return false;
  stream_.Seek(next);
  stream_.ActionQueue().Clear();  // frame actions are playback's business
  // Without repaintAll only what changed is drawn again.
  if (repaintAll) display_.InvalidateAll();
  display_.Render();
  return true;
}

// Goes back to frame 0 and renders without invalidating the whole surface.
void SceneRenderer::Rewind() {
  stream_.Seek(0);
  display_.Render();
}

Matrix2D ScenePixelMatrix(const Scene& scene) {
  // The same view matrix Open uses, with anti-aliasing off.
  return ComputeViewMatrix(scene.frame, {0, scene.width, 0, scene.height}, false, kScaleShowAll);
}

uint64_t SurfaceRgbHash(const RenderSurface& surface) {
  // FNV-1a over the pixels' colour bytes, row by row through SurfaceRow.
  uint64_t hash = 0xCBF29CE484222325ULL;  // FNV-1a offset basis and prime
  auto add = [&hash](uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001B3ULL;
  };
  for (int32_t y = 0; y < surface.height; ++y) {
    const uint8_t* row = SurfaceRow(surface, y);
    for (int32_t x = 0; x < surface.width; ++x) {
      // Bytes 2, 1 and 0 of each four-byte pixel are hashed and byte 3 is skipped, so only the
      // colour channels count.
      add(row[4 * x + 2]);
      add(row[4 * x + 1]);
      add(row[4 * x]);
    }
  }
  return hash;
}

}  // namespace glim::bench
