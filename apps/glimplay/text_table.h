// Columns of text that line up: each column as wide as its widest cell, numbers aligned right.
//
// Usage: TextTable table({"code", "name"}, {true, false});  table.Add({"1", "ShowFrame"});
//        std::string text = table.Format("    ");   // heading and rows, each line indented
#pragma once

#include <string>
#include <vector>

namespace glimplay {

class TextTable {
 public:
  // One heading and one alignment (true: right) per column.
  TextTable(std::vector<std::string> headings, std::vector<bool> alignRight);
  // A row with one cell per column.
  void Add(std::vector<std::string> cells);
  // Every line starts with `indent` and ends with a newline; no line ends in spaces.
  std::string Format(const std::string& indent) const;

 private:
  std::vector<std::vector<std::string>> rows_;  // the headings first
  std::vector<bool> alignRight_;
};

}  // namespace glimplay
