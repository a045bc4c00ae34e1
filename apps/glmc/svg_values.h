// The values of SVG attributes and style properties: numbers, lengths, transform lists,
// paints, viewBox and preserveAspectRatio, and the declarations of a style attribute.
//
// Every parser takes the text as it stands in the file and answers nothing when it does not
// fit the grammar; the importer then warns and keeps the value the property had. Numbers must
// be finite ("1e999" is refused), so no infinity or NaN reaches the geometry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "glmc/style.h"
#include "movie/stream_reader.h"

namespace glmc {

// Numbers separated by white space and/or one comma ("10,20 30-5"). Nothing when the list holds
// anything else.
std::optional<std::vector<double>> ParseNumberList(std::string_view text);
// One number; a trailing '%' is allowed when `percent` is given, and sets it.
std::optional<double> ParseNumber(std::string_view text, bool* percent = nullptr);

// A length in user units (CSS pixels): a number with an optional unit px, pt, pc, mm, cm, in,
// em, ex (em 16 px, ex 8 px, as without a font) or %, which takes `percentBase` as 100%.
std::optional<double> ParseLength(std::string_view text, double percentBase);

// A transform list: matrix, translate, scale, rotate (with an optional centre), skewX, skewY,
// applied from the right as SVG does (the first is outermost). An empty list is the identity.
std::optional<Affine> ParseTransformList(std::string_view text);

// The largest factor by which the map stretches a length.
double LargestStretch(const Affine& m);

// A fill or stroke.
struct SvgPaint {
  enum class Kind { None, Colour, CurrentColour, Reference };
  Kind kind = Kind::None;
  glim::Rgba rgb = 0;
  double alpha = 1;
  std::string id;  // Reference: the element named by url(#id)
  // Reference: the paint after the url when the element is missing ("none", a colour).
  std::optional<std::pair<Kind, glim::Rgba>> fallback;
  bool external = false;  // Reference: url() to another file
};
// "none", a CSS colour, "currentColor", "url(#id)" with an optional fallback. Nothing, with
// *error set, when it is none of these.
std::optional<SvgPaint> ParsePaint(std::string_view text, std::string* error);

struct ViewBox {
  double x = 0, y = 0, width = 0, height = 0;
};
// Four numbers with a positive width and height.
std::optional<ViewBox> ParseViewBox(std::string_view text);

// The map of a viewBox into a viewport of the given size at the origin, by a
// preserveAspectRatio value ("xMidYMid meet" when empty). `slices` tells whether "slice" cut
// the drawing (parts of it fall outside the viewport). Nothing for a value that is not one.
std::optional<Affine> ViewBoxTransform(const ViewBox& box, double width, double height,
                                       std::string_view preserveAspectRatio, bool* slices);

// The declarations of a style attribute ("fill: red; stroke:blue"), names in lower case.
std::vector<std::pair<std::string, std::string>> ParseStyleDeclarations(std::string_view text);

// White space removed at both ends.
std::string_view Trimmed(std::string_view text);

}  // namespace glmc
