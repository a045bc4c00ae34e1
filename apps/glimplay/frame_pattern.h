// File names of exported frames from a pattern such as "frame%04d.png".
//
// The pattern holds exactly one integer conversion in printf's style that stands for the frame
// number: %d, optionally with a zero flag and a width up to 10 (%04d pads with zeros, %4d with
// spaces). "%%" is a percent sign; any other use of '%' is refused.
//
// Usage: FramePattern pattern;  if (!ParseFramePattern(text, &pattern, &error)) refuse;
//        std::string name = FrameFileName(pattern, frame);
#pragma once

#include <cstdint>
#include <string>

namespace glimplay {

struct FramePattern {
  std::string before;  // literal text ("%%" already turned into '%')
  std::string after;
  int width = 0;       // minimum digits; 0: as many as the number needs
  bool zeroPad = false;
};

// False with a message (starting with the pattern) when the text is not such a pattern.
bool ParseFramePattern(const std::string& text, FramePattern* pattern, std::string* error);
std::string FrameFileName(const FramePattern& pattern, int32_t frame);

}  // namespace glimplay
