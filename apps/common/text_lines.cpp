/*
 * Splits text into its lines with no line ends kept; empty text gives no lines, and a final
 * newline adds no empty line.
 */
#include "common/text_lines.h"

namespace glimcli {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace glimcli
