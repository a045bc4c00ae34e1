/*
 * Turns source lengths into numbers in the source's unit. A JSON number is taken as it stands. A
 * string is split by std::from_chars into a leading number and a unit suffix; the suffix is looked
 * up in kUnits for its twips, and the result is divided by the twips per source unit.
 */
#include "glmc/units.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace glmc {
namespace {

constexpr double kTwipsPerInch = 1440;

// Each unit's size in twips. The pixel value comes from units.h.
constexpr std::array<std::pair<std::string_view, double>, 6> kUnits = {{
    {"px", kTwipsPerPixel},
    {"twips", 1},
    {"pt", kTwipsPerInch / 72},
    {"in", kTwipsPerInch},
    {"cm", kTwipsPerInch / 2.54},
    {"mm", kTwipsPerInch / 25.4},
}};

[[noreturn]] void NotALength(const std::string& text, const Pointer& where) {
  throw SourceError(where, "expected a length such as 12, \"12px\" or \"3mm\" (units px, twips, "
                           "pt, mm, cm, in), found '" + text + "'");
}

}  // namespace

std::optional<double> TwipsPerNamedUnit(std::string_view unit) {
  for (const auto& [name, twips] : kUnits)
    if (name == unit) return twips;
  return std::nullopt;
}

double ReadLength(const Json& value, const Pointer& where, double twipsPerUnit) {
  // Plain numbers are already in the source unit and are not converted.
  if (!value.is_string()) return ReadNumber(value, where);
  std::string text = value.get<std::string>();
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;  // from_chars takes no plus sign
  double number = 0;
  auto [unitStart, error] = std::from_chars(begin, end, number);
  // unitStart == begin rejects a string with no digits, such as "px". isfinite refuses values like
  // "inf" that from_chars accepts.
  if (error != std::errc() || unitStart == begin || !std::isfinite(number)) NotALength(text, where);
  // A string with no suffix, such as "12", looks up an empty unit and is refused, so a string
  // always names its unit.
  std::optional<double> twips = TwipsPerNamedUnit(std::string_view(unitStart, end - unitStart));
  if (!twips) NotALength(text, where);
  // With "3mm" and a pixel source (20 twips per unit): 3 × 1440 / 25.4 ≈ 170.08 twips, divided by
  // 20 ≈ 8.50 units.
  return number * *twips / twipsPerUnit;
}

}  // namespace glmc
