// The system's fonts through fontconfig (which families are installed, which file a logical
// font comes from) and FreeType (metrics and drawing).
//
// FamilyInstalled asks fontconfig for the families whose name matches the face name (case and
// blanks ignored, as fontconfig compares family names); the name is converted from the system
// code page (Windows-1252) to UTF-8 first, and an empty name is never installed.
//
// CreateFont matches the face name, weight (600 and above: bold) and italic flag with fontconfig
// and opens the matched file with FreeType (faces are kept open between runs, a handful at a
// time, each with the hinted outlines of the glyphs it drew, per size). A bold or italic request that only matches a regular face is emboldened or slanted
// synthetically, as the system's text output does. Sizes:
//   em height (pixels) = -height for a negative height; height * units per em / (OS/2 Windows
//                        ascent + descent) for a positive one (the cell height); 16 for 0.
//   em width           = the em height when width is 0; otherwise width * units per em /
//                        the font's average character width (OS/2 xAvgCharWidth, or the mean
//                        advance of the printable ASCII characters), so that the font's average
//                        character width becomes `width`.
// Ems above kMaxEmPixels make no font.
//
// DrawCodes renders each character's outline with FreeType's anti-aliasing rasterizer straight
// into the surface (no glyph bitmaps), clipped to the target's clip and the surface, and blends
// the coverage c (0..255) of every pixel with the colour: (colour * c + pixel * (255 - c) + 127)
// / 255 per channel, stored in the surface's own format; palette surfaces take the nearest
// palette entry (through the palette's inverse table). Character origins are the run's origin
// plus the advances of the characters before; each origin is a whole pixel, as the system's
// text output places characters. Codes: single bytes are Windows-1252, two-byte codes UTF-16
// units stored little-endian; controls and surrogates draw nothing.
#pragma once

#include <memory>

#include "surface/font_service.h"

namespace glim {

class FontconfigFontService : public FontService {
 public:
  static constexpr int32_t kMaxEmPixels = 16384;

  FontconfigFontService();
  ~FontconfigFontService() override;
  FontconfigFontService(const FontconfigFontService&) = delete;
  FontconfigFontService& operator=(const FontconfigFontService&) = delete;

  // False when fontconfig or FreeType could not be started: no family is then installed.
  bool Ready() const;

  bool FamilyInstalled(const char* faceName) override;
  std::unique_ptr<SystemFont> CreateFont(const LogicalFont& description) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace glim
