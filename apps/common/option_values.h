// Checks for option values, shared by the tools so that options read the same way everywhere:
// names of modes in any case, numbers within their limits, every refusal a sentence that
// follows the option's name ("--width must be a whole number from 1 to 16384, not '0'").
//
// Usage: command->add_option("--quality", quality)->transform(OneOf({"low", "high", "best"}));
// A check that accepts a value may rewrite it into its canonical form (names in lower case), so
// the code after parsing compares plain strings. Add those with ->transform(): ->check() keeps
// the value as typed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace glimcli {

// A whole number from `min` to `max` (decimal digits, a leading minus sign allowed).
CLI::Validator WholeNumber(int64_t min, int64_t max);
// One of `names` (lower case), in any case; the value becomes the lower-case name.
CLI::Validator OneOf(std::vector<std::string> names);
// Any of the letters L, R, T, B in any case and order, but not both L and R nor both T and B;
// the value becomes upper case.
CLI::Validator AlignLetters();
// Six hexadecimal digits RRGGBB, with an optional leading '#'.
CLI::Validator HexColour();

// "a, b or c".
std::string ListOfChoices(const std::vector<std::string>& names);

}  // namespace glimcli
