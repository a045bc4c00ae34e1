// BrowserFontService: device-font text in a web page, drawn by the browser's font engine (a 2D
// canvas of the page) behind the player's FontService interface (surface/font_service.h).
//
// - FamilyInstalled: the face is one the page can draw: text measured in it differs from the
//   same text in each of two generic families (a face the browser lacks falls back to them).
// - CreateFont: the face at an em size in pixels: -height for a negative height; for a positive
//   (cell) height, height scaled by em / (ascent + descent) as the browser measures the face;
//   16 for 0. Weight 600 and above is bold, italic as asked; the system's substitute for a
//   missing face is the browser's sans-serif. A width narrows or widens the glyphs by
//   width / average character width.
// - AverageCharWidth: the mean advance of the printable ASCII characters, rounded.
// - DrawCodes: the characters are drawn by the page at their pen positions into a coverage mask
//   of the clip area, which is blended in the ink colour into the surface (any format; palette
//   surfaces take the nearest entry).
//
// Face names come from movies: they reach the page's font description only as a quoted CSS
// string with quotes, backslashes and control characters escaped or dropped.
#pragma once

#include "surface/font_service.h"

namespace web {

class BrowserFontService : public glim::FontService {
 public:
  static constexpr int32_t kDefaultEmPixels = 16;
  static constexpr int32_t kMaxEmPixels = 2048;

  bool FamilyInstalled(const char* faceName) override;
  std::unique_ptr<glim::SystemFont> CreateFont(const glim::LogicalFont& description) override;
};

// The face name (system code page bytes) as a quoted CSS string.
std::string CssFamily(const char* faceName);

}  // namespace web
