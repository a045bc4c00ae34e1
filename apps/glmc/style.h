// Colours, transforms, fills and lines of a source, and their stored forms.
//
// Colour      any opaque CSS colour: "#RRGGBB", "#RGB", a name ("teal"), "rgb(0, 128, 128)",
//             "rgb(0% 50% 50%)" (css_colour.h); a colour with alpha below 1 is refused.
// Transform   members of the object that carries it, any of
//               "translate": [x, y]   "scale": s or [sx, sy]   "rotate": degrees (clockwise on
//               screen, y pointing down)   "skew": ax or [ax, ay] degrees (x' = x + tan(ax) y,
//               y' = y + tan(ay) x)
//             applied in the order scale, skew, rotate, translate; or instead
//               "matrix": [a, b, c, d, tx, ty]   x' = a x + c y + tx, y' = b x + d y + ty.
//             Translations are lengths (units.h).
// Fill        "#RRGGBB" (solid), or an object with "type":
//               "solid"   "color"
//               "linear"  "stops" and either "from": [x, y] and "to": [x, y], or a transform
//                         that maps the gradient's run, x from -1 to 1, into the shape
//               "radial"  "stops" and either "center": [x, y] and "radius": r or [rx, ry], or
//                         a transform that maps the unit circle into the shape
//               "bitmap"  "bitmap": library name, and a transform mapping bitmap pixels into
//                         the shape (none: one bitmap pixel per unit, the top-left corner at
//                         the origin)
//             "stops" is an array of 1 to 8 [offset, "#RRGGBB"] pairs, offsets from 0 to 1 in
//             increasing order.
// Line        {"color": "#RRGGBB", "width": w}; the width defaults to one pixel.
//
// Stored forms: a gradient matrix maps the square -16384..16384 into the shape's twips, a bitmap
// matrix maps bitmap pixels into twips; their factors are 16.16 and must stay within the
// MATRIX record (below 16384 in magnitude), and a map that flattens the plane is refused
// because the player inverts it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "author/shape_writer.h"
#include "base/geometry.h"
#include "glmc/json_reader.h"
#include "glmc/svg_path.h"
#include "movie/stream_reader.h"

namespace glmc {

glim::Rgba ReadColor(const Json& value, const Pointer& where);
// [x, y], two lengths, in source units.
Point ReadPoint(const Json& value, const Pointer& where, double twipsPerUnit);

// An affine map with lengths in source units: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};
// outer after inner.
Affine Multiply(const Affine& outer, const Affine& inner);
Affine Rotation(double degrees);  // exact at multiples of 90 degrees

// A transform by its parts, which keyframes interpolate one by one. Angles in degrees.
struct TransformParts {
  Point translate{0, 0};  // source units
  Point scale{1, 1};
  double rotate = 0;
  Point skew{0, 0};
};
// scale, then skew, then rotate, then translate.
Affine Compose(const TransformParts& parts);

// The parts `object` gives, each absent one taken from `base`.
TransformParts ReadTransformParts(ObjectReader& object, const TransformParts& base,
                                  double twipsPerUnit);
// The transform members of `object` (identity when none is present).
Affine ReadTransform(ObjectReader& object, double twipsPerUnit);
// Whether `object` has any transform member.
bool HasTransform(const ObjectReader& object);

// A factor as 16.16, refused beyond what a MATRIX record holds.
glim::Fixed ToFixed(double value, const Pointer& where);
// A length in source units to twips, refused beyond what a MATRIX record holds.
int32_t ToTwips(double length, double twipsPerUnit, const Pointer& where);
// The matrix of a placement or a button record: the factors as given, translations in twips.
glim::Matrix2D PlacementMatrix(const Affine& transform, double twipsPerUnit, const Pointer& where);

enum class FillKind { None, Solid, Linear, Radial, Bitmap };

struct FillSpec {
  FillKind kind = FillKind::None;
  Pointer where;
  glim::Rgba color = 0;
  // Linear and radial: the unit gradient (x from -1 to 1, or the unit circle) into the shape.
  // Bitmap: bitmap pixels into the shape.
  Affine geometry;
  std::vector<glim::GradientEntry> stops;
  std::string bitmap;  // library name
};

struct LineSpec {
  bool present = false;
  Pointer where;
  std::optional<double> width;  // source units; none: one pixel
  glim::Rgba color = 0;
};

FillSpec ReadFill(const Json& value, const Pointer& where, double twipsPerUnit);
LineSpec ReadLine(const Json& value, const Pointer& where, double twipsPerUnit);

// The stored styles. `bitmapId` is the id of the fill's bitmap (bitmap fills only).
glim::ShapeFill StoredFill(const FillSpec& fill, double twipsPerUnit, uint16_t bitmapId);
glim::ShapeLine StoredLine(const LineSpec& line, double twipsPerUnit);

}  // namespace glmc
