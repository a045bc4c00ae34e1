// Text split into lines, for reading the output of programs (help texts, reports).
#pragma once

#include <string>
#include <vector>

namespace glimcli {

// The lines of `text` without their line ends; a last line without one counts too.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace glimcli
