// Colours written as in CSS, for the source's colours and for imported SVG drawings.
//
// Forms (white space around them and case do not matter):
//   #RGB  #RRGGBB                      each digit of #RGB doubled (#F80 is #FF8800)
//   #RGBA #RRGGBBAA                    the same with alpha
//   red, cornflowerblue, ...           the 148 named colours of CSS (grey and gray alike)
//   transparent                        black with alpha 0
//   rgb(255, 128, 0)  rgb(100% 50% 0%) integers 0..255 or percentages, separated by commas or
//                                      by spaces; values beyond the range are clamped
//   rgba(255, 128, 0, 0.5)  rgb(255 128 0 / 50%)   with alpha, a number 0..1 or a percentage
// Fractional channel values are rounded. Movies hold opaque colours only: the source refuses
// any colour with alpha below 1; the SVG import warns and drops it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "movie/stream_reader.h"

namespace glmc {

struct CssColour {
  glim::Rgba rgb = 0;  // alpha byte 255
  double alpha = 1;    // 0..1
};

// The colour, or nothing with `*error` saying what is wrong ("unknown colour name 'gren'").
std::optional<CssColour> ParseCssColour(std::string_view text, std::string* error);

// The colour name closest to a misspelt one, for messages.
std::optional<std::string> ClosestColourName(std::string_view word);

}  // namespace glmc
