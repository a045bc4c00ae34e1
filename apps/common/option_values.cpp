/*
 * Builds CLI11 validators whose refusals complete a sentence after the option's name, plus a
 * helper that joins names into an English list. Each validator wraps a lambda through Check. The
 * lambda returns an empty string to accept a value, or the refusal text to reject it. OneOf and
 * AlignLetters also overwrite the accepted value with its canonical case, which is why every
 * lambda takes the value by reference.
 */
#include "common/option_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace glimcli {
namespace {

std::string Quoted(const std::string& value) { return "'" + value + "'"; }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A check with no description of its own: the option's type name says what it takes.
CLI::Validator Check(std::function<std::string(std::string&)> check) {
  return CLI::Validator(std::move(check), "");
}

}  // namespace

std::string ListOfChoices(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // The last name gets " or " and the others ", ": {"a","b","c"} gives "a, b or c", {"a"} gives
    // "a", and an empty list gives an empty string.
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

CLI::Validator WholeNumber(int64_t min, int64_t max) {
  return Check([min, max](std::string& value) -> std::string {
    int64_t number = 0;
    const char* end = value.data() + value.size();
    auto [stop, failure] = std::from_chars(value.data(), end, number);
    // The whole string must be consumed, so "12x" stops before 'x' and is refused. An empty value,
    // a leading '+' or a number beyond int64_t fails too.
    if (failure == std::errc() && stop == end && !value.empty() && number >= min && number <= max)
      return {};
    // A maximum of INT32_MAX is worded as no upper limit: WholeNumber(1, INT32_MAX) says "1 or
    // more".
    if (max == INT32_MAX)
      return "must be a whole number, " + std::to_string(min) + " or more, not " + Quoted(value);
    return "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
           ", not " + Quoted(value);
  });
}

CLI::Validator OneOf(std::vector<std::string> names) {
  return Check([names = std::move(names)](std::string& value) -> std::string {
    std::string lower = Lower(value);
    // Only the lower-cased value is compared, so `names` must be lower case to match at all;
    // "HIGH" matches "high" and is rewritten to it.
    if (std::find(names.begin(), names.end(), lower) == names.end())
      return "must be " + ListOfChoices(names) + ", not " + Quoted(value);
    value = lower;
    return {};
  });
}

CLI::Validator AlignLetters() {
  return Check([](std::string& value) -> std::string {
    std::string upper = value;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // An empty value, or any letter outside LRTB, is refused before the contradiction check.
    if (upper.empty() || upper.find_first_not_of("LRTB") != std::string::npos)
      return "takes the letters L, R, T and B (leave it out to centre), not " + Quoted(value);
    auto has = [&](char c) { return upper.find(c) != std::string::npos; };
    // Repeated letters pass this check: "ll" is accepted and becomes "LL".
    if ((has('L') && has('R')) || (has('T') && has('B')))
      return "cannot hold both L and R, nor both T and B: " + Quoted(value) + " contradicts itself";
    value = upper;
    return {};
  });
}

CLI::Validator HexColour() {
  return Check([](std::string& value) -> std::string {
    // Only one leading '#' is stripped for the check, and the value is never rewritten, so the '#'
    // and the digits' case stay as typed.
    std::string hex = !value.empty() && value[0] == '#' ? value.substr(1) : value;
    bool ok = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c));
              });
    return ok ? std::string() : "must be six hexadecimal digits RRGGBB, not " + Quoted(value);
  });
}

}  // namespace glimcli
