// Lengths of a source: plain numbers in the source's unit, or strings that name their unit.
//
// A length is a number, taken in the source's unit (the movie's "units": px by default, or
// twips), or a string of a number and a unit with nothing between them: "12px", "240twips",
// "9pt", "12mm", "1.5cm", "0.5in". A pixel is 20 twips and a twip is 1/1440 inch, so a point is
// one pixel (20 twips), an inch 1440 twips, a centimetre 1440 / 2.54 twips and a millimetre a
// tenth of that. Lengths are stage sizes, translations, path-free geometry of fills, line widths,
// text sizes, pen positions and line heights; path data and factors (scale, rotate, skew) take
// plain numbers only.
#pragma once

#include <optional>
#include <string_view>

#include "glmc/json_reader.h"

namespace glmc {

constexpr double kTwipsPerPixel = 20;

// Twips per one of the named units ("px", "twips", "pt", "mm", "cm", "in"); none for others.
std::optional<double> TwipsPerNamedUnit(std::string_view unit);

// A length in source units (`twipsPerUnit` twips each); throws a SourceError at `where` for a
// value that is neither a number nor a string of a number and a known unit.
double ReadLength(const Json& value, const Pointer& where, double twipsPerUnit);

}  // namespace glmc
