/*
 * Reads fill styles, line styles and transforms from the JSON source, and converts them into
 * stored forms. Transforms are Affine values {a, b, c, d, tx, ty} that map (x, y) to (a·x + c·y +
 * tx, b·x + d·y + ty), with translations in source units. PlacementMatrix turns the factors into
 * 16.16 fixed point and the translation into twips. Gradients map the unit square from -1 to 1
 * through their geometry, which StoredFill rescales to the stored square of ±16384. Line widths
 * are kept in source units until StoredLine converts them, using one pixel when no width is given.
 */
#include "glmc/style.h"

#include <cmath>
#include <numbers>

#include "glmc/css_colour.h"
#include "glmc/units.h"

namespace glmc {
namespace {

// Largest magnitude of a MATRIX field: 31 signed bits.
constexpr double kMaxMatrixField = (1 << 30) - 1;
// The gradient square of the stored form runs from -16384 to 16384 twips-like units; the
// source's unit gradient runs from -1 to 1.
constexpr double kGradientHalfSide = 16384;
constexpr uint32_t kMaxLineWidth = 0xFFFF;
constexpr size_t kMaxStops = glim::kMaxGradientEntries;

Affine Translation(Point p) {
  return {1, 0, 0, 1, p.x, p.y};
}
Affine Scaling(double sx, double sy) {
  return {sx, 0, 0, sy, 0, 0};
}

// Stops: [[offset, "#RRGGBB"], ...] with offsets 0..1, increasing.
std::vector<glim::GradientEntry> ReadStops(const Json& value, const Pointer& where) {
  // Between one stop and the gradient's maximum entry count are accepted.
  const Json& stops = ReadArray(value, where, 1, kMaxStops);
  std::vector<glim::GradientEntry> entries;
  double previous = 0;
  for (size_t i = 0; i < stops.size(); ++i) {
    Pointer at = where / i;
    const Json& stop = ReadArray(stops[i], at, 2, 2);
    double offset = ReadNumber(stop[0], at / 0, 0, 1);
    // Equal offsets are allowed, which gives a hard colour edge; the first stop has no predecessor
    // to compare with.
    if (i > 0 && offset < previous) throw SourceError(at / 0, "stop offsets must not decrease");
    previous = offset;
    glim::GradientEntry entry;
    // The 0..1 offset becomes a 0..255 ratio; for example, 0.5 gives 127.5, which lround rounds
    // away from zero to 128.
    entry.ratio = static_cast<uint8_t>(std::lround(offset * 255));
    entry.color = ReadColor(stop[1], at / 1);
    entries.push_back(entry);
  }
  return entries;
}

// s or [sx, sy], plain numbers.
Point ReadPair(const Json& value, const Pointer& where) {
  if (!value.is_array()) {
    // A single number scales or skews both axes alike.
    double v = ReadNumber(value, where);
    return {v, v};
  }
  ReadArray(value, where, 2, 2);
  return {ReadNumber(value[0], where / 0), ReadNumber(value[1], where / 1)};
}

void RefuseTransformBeside(ObjectReader& object, const char* key) {
  if (HasTransform(object))
    throw SourceError(object.At(key), std::string("give either '") + key +
                                          "' or translate/scale/rotate/matrix, not both");
}

// A gradient without any geometry would span two units: surely a forgotten key.
Affine GradientTransform(ObjectReader& object, const char* keys, double twipsPerUnit) {
  if (!HasTransform(object))
    throw SourceError(object.Where(), std::string("the gradient needs ") + keys +
                                          " or a transform (translate/scale/rotate/matrix)");
  return ReadTransform(object, twipsPerUnit);
}

Affine LinearGeometry(ObjectReader& object, double twipsPerUnit) {
  // When neither key is given, the geometry must come from a transform; when only one is given,
  // Required below reports the missing one.
  if (!object.Has("from") && !object.Has("to"))
    return GradientTransform(object, "'from' and 'to'", twipsPerUnit);
  RefuseTransformBeside(object, object.Has("from") ? "from" : "to");
  Point from = ReadPoint(object.Required("from"), object.At("from"), twipsPerUnit);
  Point to = ReadPoint(object.Required("to"), object.At("to"), twipsPerUnit);
  if (from == to) throw SourceError(object.At("to"), "the gradient needs 'from' and 'to' apart");
  // x = -1 at `from`, x = 1 at `to`; the y axis turned with it, same length.
  double hx = (to.x - from.x) / 2, hy = (to.y - from.y) / 2;
  return {hx, hy, -hy, hx, (from.x + to.x) / 2, (from.y + to.y) / 2};
}

Affine RadialGeometry(ObjectReader& object, double twipsPerUnit) {
  if (!object.Has("center") && !object.Has("radius"))
    return GradientTransform(object, "'center' and 'radius'", twipsPerUnit);
  RefuseTransformBeside(object, object.Has("center") ? "center" : "radius");
  Point center = ReadPoint(object.Required("center"), object.At("center"), twipsPerUnit);
  const Json& radius = object.Required("radius");
  Pointer at = object.At("radius");
  double rx, ry;
  if (radius.is_array()) {
    ReadArray(radius, at, 2, 2);
    // An array gives separate x and y radii, which makes an ellipse.
    rx = ReadLength(radius[0], at / 0, twipsPerUnit);
    ry = ReadLength(radius[1], at / 1, twipsPerUnit);
  } else {
    rx = ry = ReadLength(radius, at, twipsPerUnit);
  }
  if (rx <= 0 || ry <= 0) throw SourceError(at, "the radius must be positive");
  // The unit circle is scaled to the radii first, then moved to the centre.
  return Multiply(Translation(center), Scaling(rx, ry));
}

void CheckInvertible(const glim::Matrix2D& m, const Pointer& where) {
  // Uses the determinant of the stored fixed-point factors, computed in 64 bits; a zero here can
  // also come from rounding very small factors.
  if (int64_t{m.a} * m.d - int64_t{m.b} * m.c == 0)
    throw SourceError(where, "the transform flattens the fill to a line or a point");
}

}  // namespace

glim::Rgba ReadColor(const Json& value, const Pointer& where) {
  std::string text = ReadString(value, where);
  std::string error;
  std::optional<CssColour> colour = ParseCssColour(text, &error);
  if (!colour) throw SourceError(where, "'" + text + "': " + error);
  if (colour->alpha < 1)
    throw SourceError(where, "'" + text +
                                 "' is not opaque: movies hold opaque colours only, give it "
                                 "without alpha");
  return colour->rgb;
}

Point ReadPoint(const Json& value, const Pointer& where, double twipsPerUnit) {
  const Json& pair = ReadArray(value, where, 2, 2);
  return {ReadLength(pair[0], where / 0, twipsPerUnit),
          ReadLength(pair[1], where / 1, twipsPerUnit)};
}

// Returns `o` applied after `i`: the result maps p to o(i(p)).
Affine Multiply(const Affine& o, const Affine& i) {
  Affine r;
  r.a = o.a * i.a + o.c * i.b;
  r.b = o.b * i.a + o.d * i.b;
  r.c = o.a * i.c + o.c * i.d;
  r.d = o.b * i.c + o.d * i.d;
  r.tx = o.a * i.tx + o.c * i.ty + o.tx;
  r.ty = o.b * i.tx + o.d * i.ty + o.ty;
  return r;
}

Affine Rotation(double degrees) {
  // Normalises to 0..360, so -90 becomes 270, where cos rounds to 0 and sin to -1.
  double turned = std::fmod(degrees, 360.0);
  if (turned < 0) turned += 360;
  double radians = turned * std::numbers::pi / 180;
  double c = std::cos(radians), s = std::sin(radians);
  // Quarter turns exactly: 90 degrees gives 0 and 1, not 6e-17 and 1.
  if (turned == 0 || turned == 90 || turned == 180 || turned == 270) {
    c = std::round(c);
    s = std::round(s);
  }
  // The x axis goes to (cos, sin), and the y axis to (-sin, cos).
  return {c, s, -s, c, 0, 0};
}

bool HasTransform(const ObjectReader& object) {
  return object.Has("translate") || object.Has("scale") || object.Has("rotate") ||
         object.Has("skew") || object.Has("matrix");
}

Affine Compose(const TransformParts& parts) {
  // x' = x + tan(skew.x)·y and y' = tan(skew.y)·x + y.
  Affine skew{1, std::tan(parts.skew.y * std::numbers::pi / 180),
              std::tan(parts.skew.x * std::numbers::pi / 180), 1, 0, 0};
  // Applied to a point in this order: scale, skew, rotate, translate.
  Affine result = Multiply(skew, Scaling(parts.scale.x, parts.scale.y));
  result = Multiply(Rotation(parts.rotate), result);
  return Multiply(Translation(parts.translate), result);
}

TransformParts ReadTransformParts(ObjectReader& object, const TransformParts& base,
                                  double twipsPerUnit) {
  // Keys that are absent keep the values of `base`.
  TransformParts parts = base;
  if (const Json* translate = object.Find("translate"))
    parts.translate = ReadPoint(*translate, object.At("translate"), twipsPerUnit);
  if (const Json* scale = object.Find("scale")) parts.scale = ReadPair(*scale, object.At("scale"));
  if (const Json* rotate = object.Find("rotate"))
    parts.rotate = ReadNumber(*rotate, object.At("rotate"));
  if (const Json* skew = object.Find("skew")) {
    Pointer at = object.At("skew");
    // A single number skews along x only.
    parts.skew = skew->is_array() ? ReadPair(*skew, at) : Point{ReadNumber(*skew, at), 0};
    // tan grows without bound towards 90 degrees, where the plane flattens.
    if (!(std::fabs(parts.skew.x) < 90 && std::fabs(parts.skew.y) < 90))
      throw SourceError(at, "a skew angle must lie between -90 and 90 degrees");
  }
  return parts;
}

Affine ReadTransform(ObjectReader& object, double twipsPerUnit) {
  if (const Json* matrix = object.Find("matrix")) {
    for (const char* key : {"translate", "scale", "rotate", "skew"})
      if (object.Has(key))
        throw SourceError(object.At("matrix"),
                          "give either 'matrix' or translate/scale/rotate/skew, not both");
    Pointer at = object.At("matrix");
    const Json& six = ReadArray(*matrix, at, 6, 6);
    double v[6];
    // The four factors are plain numbers; only the translation is a length.
    for (size_t i = 0; i < 4; ++i) v[i] = ReadNumber(six[i], at / i);
    for (size_t i = 4; i < 6; ++i) v[i] = ReadLength(six[i], at / i, twipsPerUnit);
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
  }
  // TransformParts{} supplies the defaults for the keys that are absent.
  return Compose(ReadTransformParts(object, TransformParts{}, twipsPerUnit));
}

glim::Fixed ToFixed(double value, const Pointer& where) {
  // 16.16 fixed point: 2.5 becomes 163840. The limit of 31 signed bits gives factors of magnitude
  // below 16384, and the negated test also rejects NaN.
  double raw = std::round(value * 65536);
  if (!(std::fabs(raw) <= kMaxMatrixField))
    throw SourceError(
        where, "a factor of the transform is out of range (its magnitude must stay below 16384)");
  return static_cast<glim::Fixed>(raw);
}

int32_t ToTwips(double length, double twipsPerUnit, const Pointer& where) {
  // Converts source units to whole twips; for example, 12.5 px at 20 twips per unit gives 250.
  double twips = std::round(length * twipsPerUnit);
  if (!(std::fabs(twips) <= kMaxMatrixField))
    throw SourceError(where, "a translation is out of range (beyond 1073741823 twips)");
  return static_cast<int32_t>(twips);
}

glim::Matrix2D PlacementMatrix(const Affine& t, double twipsPerUnit, const Pointer& where) {
  glim::Matrix2D m;
  m.a = ToFixed(t.a, where);
  m.b = ToFixed(t.b, where);
  m.c = ToFixed(t.c, where);
  m.d = ToFixed(t.d, where);
  m.tx = ToTwips(t.tx, twipsPerUnit, where);
  m.ty = ToTwips(t.ty, twipsPerUnit, where);
  return m;
}

FillSpec ReadFill(const Json& value, const Pointer& where, double twipsPerUnit) {
  FillSpec fill;
  fill.where = where;
  // null leaves the kind at its default, which BuildShape treats as no fill.
  if (value.is_null()) return fill;
  // A bare colour string is shorthand for a solid fill.
  if (value.is_string()) {
    fill.kind = FillKind::Solid;
    fill.color = ReadColor(value, where);
    return fill;
  }
  ObjectReader object(value, where);
  std::string type = ReadString(object.Required("type"), object.At("type"));
  if (type == "solid") {
    fill.kind = FillKind::Solid;
    fill.color = ReadColor(object.Required("color"), object.At("color"));
  } else if (type == "linear" || type == "radial") {
    fill.kind = type == "linear" ? FillKind::Linear : FillKind::Radial;
    fill.stops = ReadStops(object.Required("stops"), object.At("stops"));
    if (fill.kind == FillKind::Linear) {
      object.Find("from");
      object.Find("to");
      fill.geometry = LinearGeometry(object, twipsPerUnit);
    } else {
      object.Find("center");
      object.Find("radius");
      fill.geometry = RadialGeometry(object, twipsPerUnit);
    }
  } else if (type == "bitmap") {
    fill.kind = FillKind::Bitmap;
    fill.bitmap = ReadString(object.Required("bitmap"), object.At("bitmap"));
    // Without transform keys, ReadTransform gives the identity, which StoredFill below scales by
    // twipsPerUnit.
    fill.geometry = ReadTransform(object, twipsPerUnit);
  } else {
    throw SourceError(object.At("type"),
                      "unknown fill type '" + type + "'; expected solid, linear, radial or bitmap");
  }
  object.Finish();
  return fill;
}

LineSpec ReadLine(const Json& value, const Pointer& where, double twipsPerUnit) {
  LineSpec line;
  line.where = where;
  if (value.is_null()) return line;
  ObjectReader object(value, where);
  line.present = true;
  // The colour is required even when a width is given.
  line.color = ReadColor(object.Required("color"), object.At("color"));
  if (const Json* width = object.Find("width")) {
    line.width = ReadLength(*width, object.At("width"), twipsPerUnit);
    // The negated test also rejects NaN.
    if (!(*line.width >= 0 && *line.width <= 1e9))
      throw SourceError(object.At("width"), "the line width must be 0 or more");
  }
  object.Finish();
  return line;
}

glim::ShapeFill StoredFill(const FillSpec& fill, double twipsPerUnit, uint16_t bitmapId) {
  switch (fill.kind) {
    // None shares the solid branch; BuildShape calls this only for fills that are not None.
    case FillKind::None:
    case FillKind::Solid: return glim::SolidFill(fill.color);
    case FillKind::Linear:
    case FillKind::Radial: {
      // Gradient square to source units to twips: the factors scale by twipsPerUnit / 16384.
      Affine g = fill.geometry;
      // Example: a linear fill from (0, 0) to (100, 0) px at 20 twips per unit has a = 50, so the
      // stored factor is 50·20/16384, which is 4000 in fixed point, and tx becomes 1000 twips. The
      // square of ±16384 then spans 0..2000 twips.
      double k = twipsPerUnit / kGradientHalfSide;
      Affine stored{g.a * k, g.b * k, g.c * k, g.d * k, g.tx, g.ty};
      glim::Matrix2D m = PlacementMatrix(stored, twipsPerUnit, fill.where);
      CheckInvertible(m, fill.where);
      return fill.kind == FillKind::Linear ? glim::LinearGradientFill(m, fill.stops)
                                           : glim::RadialGradientFill(m, fill.stops);
    }
    case FillKind::Bitmap: {
      Affine g = fill.geometry;
      // The factors are scaled by twipsPerUnit alone; an identity geometry at 20 twips per unit
      // stores a factor of 20, which is 1310720 in fixed point.
      Affine stored{g.a * twipsPerUnit,
                    g.b * twipsPerUnit,
                    g.c * twipsPerUnit,
                    g.d * twipsPerUnit,
                    g.tx,
                    g.ty};
      glim::Matrix2D m = PlacementMatrix(stored, twipsPerUnit, fill.where);
      CheckInvertible(m, fill.where);
      return glim::BitmapFill(bitmapId, m);
    }
  }
  // Reached only for a kind outside the switch.
  return glim::SolidFill(fill.color);
}

glim::ShapeLine StoredLine(const LineSpec& line, double twipsPerUnit) {
  // The width is in source units; 4 px at 20 twips per unit gives 80 twips. No width means one
  // pixel.
  double twips = line.width ? std::round(*line.width * twipsPerUnit) : kTwipsPerPixel;
  if (twips > kMaxLineWidth)
    throw SourceError(line.where / "width", "the line is too wide (at most 65535 twips)");
  return {static_cast<uint32_t>(twips), line.color};
}

}  // namespace glmc
