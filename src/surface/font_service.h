// FontService: the system's font and text output, as device-font text uses it.
//
// The player draws texts whose fonts are installed on the system with the system's own text
// output, straight into the pixels of a RenderSurface, between two rasterizer passes. This
// interface is everything that path asks of the system:
//   FamilyInstalled(face)   is a font family with this face name installed?
//   CreateFont(description) a font made from a logical-font description
//   font->AverageCharWidth() the average character width of that font, in pixels
//   font->DrawCodes(...)    character codes drawn at a baseline origin, one pixel advance per
//                           character, in a colour, into a surface's pixels
// The fontconfig and FreeType implementation is platform/fontconfig_font_service.h; tests use
// recording fakes.
//
// Encodings: face names are bytes in the system code page (Windows-1252), zero-terminated within
// their 32-byte field. Single-byte character codes are Windows-1252; two-byte codes are UTF-16
// code units stored little-endian (first byte low), one unit per character.
//
// Usage order for one run of text: CreateFont, optionally AverageCharWidth (to compute the width
// of a stretched font, after which that font is dropped and another created), DrawCodes, then
// the font is dropped (a font lives only for one run).
#pragma once

#include <cstdint>
#include <memory>

#include "base/code_page.h"
#include "base/geometry.h"

namespace glim {

struct RenderSurface;

// A logical-font description, field for field as the system's logical-font record has it.
struct LogicalFont {
  static constexpr int32_t kFaceNameBytes = 32;  // 31 name bytes and a terminator

  // Pixels. Negative: the em height (character height) is -height; positive: the cell height
  // (ascent + descent) is height; 0: a default size.
  int32_t height = 0;
  // Average character width in pixels; 0: the font's own proportions for the height.
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;  // 400 normal, 700 bold
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;          // 0: ANSI
  uint8_t outPrecision = 3;     // stroke
  uint8_t clipPrecision = 2;    // stroke
  uint8_t quality = 2;          // proof
  uint8_t pitchAndFamily = 0;
  char faceName[kFaceNameBytes] = {};  // zero-terminated

  friend bool operator==(const LogicalFont&, const LogicalFont&) = default;
};

// Text colours: 0x00BBGGRR, and the palette-relative form 0x02BBGGRR, which on a palette
// surface takes the nearest palette entry.
constexpr uint32_t kPaletteRelativeColour = 0x02000000;
constexpr uint32_t PaletteRelativeColour(uint32_t red, uint32_t green, uint32_t blue) {
  return kPaletteRelativeColour | (blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF);
}

// One text output: `byteCount` code bytes (1 per character, or 2 when `wideCodes`), and one
// advance per character: the distance in pixels from its origin to the next character's.
struct TextRunOutput {
  const uint8_t* codes = nullptr;
  int32_t byteCount = 0;
  bool wideCodes = false;
  const int32_t* advances = nullptr;
  int32_t advanceCount = 0;  // characters: byteCount, or byteCount / 2 with wide codes
};

// Where a text output lands: the surface's pixels (with its palette), limited to `clip`
// (pixels, half-open: xmin <= x < xmax, ymin <= y < ymax).
struct TextTarget {
  RenderSurface* surface = nullptr;
  SRect clip{};
};

class SystemFont {
 public:
  virtual ~SystemFont() = default;
  // The average width of a character of this font, in pixels (the text metrics' value).
  virtual int32_t AverageCharWidth() const = 0;
  // Draws the run with its first character's origin at `origin` (x, baseline y, pixels) in
  // `colour` (0x00BBGGRR or its palette-relative form), transparently over what the surface
  // holds.
  virtual void DrawCodes(const TextTarget& target, const SPoint& origin, const TextRunOutput& run,
                         uint32_t colour) = 0;
};

// ---- Two-byte codes of the text output ----

// The Unicode character of a two-byte code: the UTF-16 unit stored little-endian (a lone
// surrogate stays a surrogate; the text output draws nothing for it).
inline uint32_t WideCodeToUnicode(const uint8_t bytes[2]) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8;
}
// Characters the text output draws nothing for: C0 and C1 controls, DEL and surrogates.
constexpr bool IsControlCharacter(uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF);
}

class FontService {
 public:
  virtual ~FontService() = default;
  // True when a family with this face name is installed (an empty name never is).
  virtual bool FamilyInstalled(const char* faceName) = 0;
  // A font for the description (the system substitutes the nearest installed face), or nullptr
  // when none can be made.
  virtual std::unique_ptr<SystemFont> CreateFont(const LogicalFont& description) = 0;
};

// The process's system fonts: the service a platform installed, else the default one, which the
// library's platform layer provides where it has system fonts: fontconfig and FreeType (started
// on first use and kept for the life of the process). Builds without them
// (GLIMPLAY_NO_SYSTEM_FONTS) have none until one is installed, and device-font text declines.
FontService* SystemFontService();
// Installs a platform's own service (not owned; it must outlive its use); nullptr: the default.
void SetSystemFontService(FontService* service);
// The function that gives the default service (made on its first call); the platform layer sets
// it while the library loads (platform/fontconfig_font_service.cpp), so the layers below the
// platform name no implementation.
using DefaultFontServiceFunction = FontService* (*)();
void SetDefaultFontService(DefaultFontServiceFunction function);

}  // namespace glim
