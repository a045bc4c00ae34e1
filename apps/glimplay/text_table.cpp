/*
 * Lays rows out in fixed-width columns. Format first measures every row, headings included, then
 * pads each cell to its column's width on the left or right.
 */
#include "text_table.h"

#include <algorithm>
#include <utility>

namespace glimplay {

TextTable::TextTable(std::vector<std::string> headings, std::vector<bool> alignRight)
    : rows_{std::move(headings)}, alignRight_(std::move(alignRight)) {}

void TextTable::Add(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

std::string TextTable::Format(const std::string& indent) const {
  // The column count comes from alignRight_, so cells beyond it are neither measured nor printed;
  // short rows simply end early.
  std::vector<size_t> widths(alignRight_.size(), 0);
  for (const auto& row : rows_)
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
      widths[i] = std::max(widths[i], row[i].size());
  std::string text;
  for (const auto& row : rows_) {
    std::string line = indent;
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      std::string padding(widths[i] - row[i].size(), ' ');
      if (i > 0) line += "  ";
      line += alignRight_[i] ? padding + row[i] : row[i] + padding;
    }
    // Trims the padding after a left-aligned last cell. An all-space line keeps nothing, since
    // npos + 1 wraps to 0.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

}  // namespace glimplay
