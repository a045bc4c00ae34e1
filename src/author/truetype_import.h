// Font import: glyphs of chosen characters from a TrueType or OpenType file, as a movie stores
// them (DefineFont outlines, DefineFontInfo name, flags and code table, and the advances a
// text's glyph entries need).
//
// Outlines are read in font units and converted to the 1024-unit em square of glyph outlines,
// y downwards (the baseline at y = 0, ascenders negative):
//   x_em = round(x * 1024 / units per em),  y_em = round(-y * 1024 / units per em)
// with every point rounded on its own (halves away from zero), so rounding never accumulates
// along a contour. TrueType's quadratic curves are kept as they are (the implied on-curve points
// between two off-curve points become anchors); cubic curves (CFF outlines) are approximated by
// quadratics that stay within kCubicTolerance em units of the cubic before rounding. Each
// contour starts with a move-to; the first selects fill 1 (the text colour). Advances are the
// horizontal advances rounded the same way.
//
// Codes: the font info gets one-byte Windows-1252 codes when every character has one, else
// two-byte codes (UTF-16 units, stored little-endian). A character beyond the 16-bit range has
// no two-byte code: a font holding one is marked as not drawable with a system font (its codes
// are then 0), and it is always drawn from its outlines. The system-font bit (0x10) is set
// unless the options turn it off, and the bold and italic bits follow the face's style.
//
// Usage:
//   ImportedFont font;  std::string error;
//   if (!ImportTrueTypeFont("/usr/share/fonts/.../DejaVuSans.ttf", U"Hello", {}, &font, &error))
//     report error;
//   DefineImportedFont(movie, fontId, font);        // DefineFont and DefineFontInfo
//   TextLine line;  LayOutLine(font, U"Hello", 240, &line);   // glyph entries for DefineText
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "author/font_writer.h"
#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "base/geometry.h"
#include "movie/text_definition.h"

namespace glim {

constexpr int32_t kGlyphEmUnits = 1024;
// Largest distance, in em units, between a cubic curve and the quadratics replacing it.
constexpr double kCubicTolerance = 0.5;

struct TrueTypeImportOptions {
  int32_t faceIndex = 0;         // face of a font collection
  bool allowSystemFont = true;   // set the font info's system-font bit (0x10)
  // Leave out the characters the font has no glyph for (GlyphIndex answers -1 for them), so
  // that the caller can name the text that uses one; by default such a character fails the
  // import.
  bool skipMissingGlyphs = false;
};

struct ImportedFont {
  std::string familyName;  // as the font info stores it (Windows-1252 bytes)
  bool bold = false;
  bool italic = false;
  std::u32string characters;               // glyph i shows characters[i]; no repeats
  std::vector<ShapeRecordWriter> glyphs;   // outlines, em units, y down
  std::vector<int32_t> advances;           // em units
  std::vector<SRect> bounds;               // outline bounds (control points included), em units
  int32_t ascent = 0;                      // em units above the baseline (positive)
  int32_t descent = 0;                     // em units below the baseline (positive)
  FontInfoSource info;                     // name, flags, codes (in the writer's form)

  // The glyph index of a character, or -1 when the font does not hold it.
  int32_t GlyphIndex(char32_t character) const;
};

// Reads the glyphs of `characters` (repeats are taken once, in order of first appearance).
// False, with a message in *error, when the file cannot be read as a scalable font, a character
// has no glyph in it (unless the options skip those), or an outline does not fit the glyph
// format.
bool ImportTrueTypeFont(const std::string& path, std::u32string_view characters,
                        const TrueTypeImportOptions& options, ImportedFont* out,
                        std::string* error);

// DefineFont with the outlines, then DefineFontInfo with the name, flags and codes.
void DefineImportedFont(MovieWriter& movie, uint32_t id, const ImportedFont& font);

// One line of text at a height in twips: glyph entries whose advances are the glyph advances
// scaled to the height (round(advance * height / 1024), halves away from zero), and the bounds
// of the drawn outlines relative to the pen start on the baseline (empty for a line without
// outlines). False when a character is not in the font.
struct TextLine {
  std::vector<TextGlyphEntry> glyphs;
  int32_t width = 0;  // twips: the sum of the advances
  SRect bounds = UnsetRect();
};
bool LayOutLine(const ImportedFont& font, std::u32string_view text, uint32_t height,
                TextLine* out);

// ---- Cubic curves ----

struct EmPoint {
  double x = 0;
  double y = 0;
};
struct QuadraticPiece {
  EmPoint control;
  EmPoint to;
};
// Quadratic pieces from p0 through the returned anchors that stay within `tolerance` of the
// cubic p0, c1, c2, p3: the cubic is halved until one quadratic per piece, with the control
// (3 (c1 + c2) - p0 - p3) / 4, is close enough (its largest distance from the cubic is
// sqrt(3) / 36 * |p3 - 3 c2 + 3 c1 - p0|), at most 2^10 pieces.
std::vector<QuadraticPiece> CubicToQuadratics(const EmPoint& p0, const EmPoint& c1,
                                              const EmPoint& c2, const EmPoint& p3,
                                              double tolerance);

}  // namespace glim
