/*
 * Parses an output pattern into the literal text before and after its single frame-number
 * conversion, then formats frame numbers into that pattern. ParseFramePattern walks the text once,
 * adding to `before` until the conversion is found and to `after` from then on. FrameFileName only
 * pads the number and joins the three parts.
 */
#include "frame_pattern.h"

#include <cctype>

namespace glimplay {
namespace {

constexpr int kMaxWidth = 10;  // the digits of the largest frame number

std::string NeedsOneNumber(const std::string& text) {
  return "-o " + text + ": the file pattern needs exactly one %d for the frame number " +
         "(such as frame%04d.png; %% stands for a percent sign)";
}

}  // namespace

bool ParseFramePattern(const std::string& text, FramePattern* pattern, std::string* error) {
  *pattern = FramePattern{};
  bool haveNumber = false;
  for (size_t at = 0; at < text.size(); ++at) {
    // The target switches to `after` once the conversion has been read.
    std::string& literal = haveNumber ? pattern->after : pattern->before;
    if (text[at] != '%') {
      literal += text[at];
      continue;
    }
    if (at + 1 < text.size() && text[at + 1] == '%') {
      literal += '%';
      ++at;
      continue;
    }
    size_t digits = at + 1;
    size_t end = digits;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    // This refuses a second conversion, a '%' at the very end, anything other than 'd' after the
    // digits, and more than two digits. The digit limit also keeps std::stoi far within range.
    if (haveNumber || end >= text.size() || text[end] != 'd' || end - digits > 2) {
      *error = NeedsOneNumber(text);
      return false;
    }
    // For example, "%04d" gives zeroPad true and width 4, "%4d" gives width 4 padded with spaces,
    // and "%d" gives width 0. "%0d" sets zeroPad but width 0, so it pads nothing.
    pattern->zeroPad = end > digits && text[digits] == '0';
    pattern->width = end > digits ? std::stoi(text.substr(digits, end - digits)) : 0;
    if (pattern->width > kMaxWidth) {
      *error = "-o " + text + ": the frame number is at most " + std::to_string(kMaxWidth) +
               " digits wide";
      return false;
    }
    haveNumber = true;
    // The loop's ++at then steps past the 'd'.
    at = end;
  }
  if (!haveNumber) {
    *error = NeedsOneNumber(text);
    return false;
  }
  return true;
}

std::string FrameFileName(const FramePattern& pattern, int32_t frame) {
  std::string number = std::to_string(frame);
  // Frame 7 with "%04d" becomes "0007". A number wider than the width is never cut.
  if (static_cast<int>(number.size()) < pattern.width)
    number.insert(0, static_cast<size_t>(pattern.width) - number.size(), pattern.zeroPad ? '0' : ' ');
  return pattern.before + number + pattern.after;
}

}  // namespace glimplay
