/*
 * Loads one face with FreeType and, for each requested character, walks its unscaled outline
 * through callbacks that feed an OutlineBuilder. The builder rounds each point to em units, writes
 * move, line and curve edges to a per-glyph ShapeRecordWriter, and tracks the glyph's bounds.
 * Cubic segments are first split into quadratics by repeated halving. Once every glyph is read,
 * ChooseCodes fills the font info's name, style flags and code table. LayOutLine later scales the
 * stored advances and bounds to a height in twips, so it must follow a successful import.
 */
#include "author/truetype_import.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "movie/font_definition.h"
#include "surface/font_service.h"

namespace glim {
namespace {

// Stops the halving even when the tolerance is never met, so one cubic yields at most 2^10 pieces.
constexpr int kMaxCubicDepth = 10;

std::string CharacterName(char32_t c) {
  char text[16];
  // For example 0x41 prints "U+0041"; code points above 0xFFFF print five or six hex digits, which
  // still fit the buffer.
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// FreeType's family names are ASCII; anything else cannot be named in the code page reliably.
std::string CodePageName(const char* name) {
  std::string out;
  // A null name yields an empty string, and each byte of 0x80 or above becomes '?'.
  for (const char* p = name ? name : ""; *p; ++p) {
    auto byte = static_cast<unsigned char>(*p);
    out.push_back(byte < 0x80 ? static_cast<char>(byte) : '?');
  }
  return out;
}

// Converts one glyph outline while FreeType walks it (font units in, em units out).
struct OutlineBuilder {
  double scale = 1;  // em units per font unit
  ShapeRecordWriter* writer = nullptr;
  bool firstContour = true;
  EmPoint current;      // unrounded, for cubic approximation
  SPoint written;       // the writer's current point
  // Starts unset, so a glyph with no outline points (a space) keeps unset bounds, which LayOutLine
  // skips.
  SRect bounds = UnsetRect();

  // Negating y turns FreeType's y-up units into y-down em units; with 2048 units per em (scale
  // 0.5), (100, 700) becomes (50, -350).
  EmPoint ToEm(const FT_Vector* v) const {
    return EmPoint{static_cast<double>(v->x) * scale, -static_cast<double>(v->y) * scale};
  }
  static SPoint Round(const EmPoint& p) {
    return SPoint{static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
  }
  void Note(const SPoint& p) { RectAddPoint(p, &bounds); }

  // Every contour starts with a move-to; only the first goes through ChangeStyle, which also
  // selects fill 1 for the glyph.
  void MoveTo(const EmPoint& p) {
    SPoint to = Round(p);
    if (firstContour) {
      writer->ChangeStyle({.moveTo = to, .fill0 = 1u});
      firstContour = false;
    } else {
      writer->MoveTo(to.x, to.y);
    }
    current = p;
    written = to;
    Note(to);
  }
  void LineTo(const EmPoint& p) {
    SPoint to = Round(p);
    // The unrounded position is kept even when the edge is dropped, so a following cubic starts
    // from the exact point.
    current = p;
    // An edge that rounds onto the point already written would have zero length.
    if (to == written) return;  // nothing left after rounding
    writer->LineTo(to.x, to.y);
    written = to;
    Note(to);
  }
  void CurveTo(const EmPoint& c, const EmPoint& p) {
    SPoint control = Round(c);
    SPoint to = Round(p);
    current = p;
    // The curve is dropped only when both its control and its end collapse onto the written point.
    if (control == written && to == written) return;
    writer->CurveTo(control.x, control.y, to.x, to.y);
    written = to;
    // The control point goes into the bounds too, so they can be wider than the drawn outline.
    Note(control);
    Note(to);
  }
};

int MoveToCallback(const FT_Vector* to, void* user) {
  auto* b = static_cast<OutlineBuilder*>(user);
  b->MoveTo(b->ToEm(to));
  // Returning 0 lets FT_Outline_Decompose continue with the next segment.
  return 0;
}
int LineToCallback(const FT_Vector* to, void* user) {
  auto* b = static_cast<OutlineBuilder*>(user);
  b->LineTo(b->ToEm(to));
  return 0;
}
int ConicToCallback(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* b = static_cast<OutlineBuilder*>(user);
  b->CurveTo(b->ToEm(control), b->ToEm(to));
  return 0;
}
int CubicToCallback(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* b = static_cast<OutlineBuilder*>(user);
  // The cubic starts at the builder's unrounded current point, not at the rounded point the writer
  // holds.
  for (const QuadraticPiece& piece :
       CubicToQuadratics(b->current, b->ToEm(c1), b->ToEm(c2), b->ToEm(to), kCubicTolerance))
    b->CurveTo(piece.control, piece.to);
  return 0;
}

EmPoint Mid(const EmPoint& a, const EmPoint& b) { return EmPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; }

void AppendQuadratics(const EmPoint& p0, const EmPoint& c1, const EmPoint& c2, const EmPoint& p3,
                      double tolerance, int depth, std::vector<QuadraticPiece>* out) {
  // This is the cubic's third difference. For p0 (0,0), c1 (0,10), c2 (10,10), p3 (10,0) it is
  // (-20, 0), so the error is about 0.96 and the curve is split. Each half has an eighth of that
  // difference, about 0.12, so two pieces are enough at tolerance 0.5.
  double dx = p3.x - 3 * c2.x + 3 * c1.x - p0.x;
  double dy = p3.y - 3 * c2.y + 3 * c1.y - p0.y;
  double error = std::sqrt(3.0) / 36 * std::hypot(dx, dy);
  if (error <= tolerance || depth >= kMaxCubicDepth) {
    EmPoint control{(3 * (c1.x + c2.x) - p0.x - p3.x) / 4, (3 * (c1.y + c2.y) - p0.y - p3.y) / 4};
    out->push_back(QuadraticPiece{control, p3});
    return;
  }
  // De Casteljau at t = 1/2.
  EmPoint a = Mid(p0, c1), b = Mid(c1, c2), c = Mid(c2, p3);
  EmPoint ab = Mid(a, b), bc = Mid(b, c);
  EmPoint middle = Mid(ab, bc);
  // The left half is appended before the right, so the pieces follow the curve in order.
  AppendQuadratics(p0, a, ab, middle, tolerance, depth + 1, out);
  AppendQuadratics(middle, bc, c, p3, tolerance, depth + 1, out);
}

// Owns the library and the face. The destructor frees the face before the library it belongs to,
// so every early return in the import releases both.
struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

int32_t ToEmUnits(FT_Pos units, double scale) {
  return static_cast<int32_t>(std::lround(static_cast<double>(units) * scale));
}

// Codes in the writer's form: one Windows-1252 byte each, or UTF-16 units stored little-endian
// (first byte << 8 | second byte, so the low byte of the unit comes first).
void ChooseCodes(const TrueTypeImportOptions& options, ImportedFont* font) {
  FontInfoSource& info = font->info;
  info.name = font->familyName;
  info.flags = (font->bold ? kFontInfoBold : 0) | (font->italic ? kFontInfoItalic : 0);
  info.codes.clear();
  // narrow means every character has a Windows-1252 byte, and wide means every character fits in
  // 16 bits. An empty character set counts as narrow and gets an empty code table.
  bool narrow = true, wide = true;
  for (char32_t c : font->characters) {
    uint8_t byte = 0;
    if (!UnicodeToCodePage(c, &byte)) narrow = false;
    if (c > 0xFFFF) wide = false;
  }
  if (narrow) {
    for (char32_t c : font->characters) {
      uint8_t byte = 0;
      UnicodeToCodePage(c, &byte);
      info.codes.push_back(byte);
    }
  } else if (wide) {
    info.flags |= kFontInfoWide;
    for (char32_t c : font->characters)
      info.codes.push_back((static_cast<uint32_t>(c) & 0xFF) << 8 | static_cast<uint32_t>(c) >> 8);
  } else {
    // This path returns before the system-font bit is set, and it leaves the wide flag clear.
    info.codes.assign(font->characters.size(), 0);
    return;  // no system font can show a character without a code
  }
  if (options.allowSystemFont) info.flags |= kFontInfoSystemAllowed;
}

}  // namespace

int32_t ImportedFont::GlyphIndex(char32_t character) const {
  // Linear search; the position in characters is the glyph index shared by glyphs, advances and
  // bounds.
  size_t at = characters.find(character);
  return at == std::u32string::npos ? -1 : static_cast<int32_t>(at);
}

std::vector<QuadraticPiece> CubicToQuadratics(const EmPoint& p0, const EmPoint& c1,
                                              const EmPoint& c2, const EmPoint& p3,
                                              double tolerance) {
  std::vector<QuadraticPiece> pieces;
  AppendQuadratics(p0, c1, c2, p3, tolerance, 0, &pieces);
  return pieces;
}

bool ImportTrueTypeFont(const std::string& path, std::u32string_view characters,
                        const TrueTypeImportOptions& options, ImportedFont* out,
                        std::string* error) {
  *out = ImportedFont{};
  FreeTypeFace ft;
  if (FT_Init_FreeType(&ft.library) != 0) {
    *error = "cannot start FreeType";
    return false;
  }
  if (FT_New_Face(ft.library, path.c_str(), options.faceIndex, &ft.face) != 0) {
    *error = path + ": not a font file FreeType can read";
    return false;
  }
  FT_Face face = ft.face;
  // A zero units_per_EM would make the scale below a division by zero.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    *error = path + ": not a scalable font";
    return false;
  }
  // For example, 2048 units per em gives a scale of 0.5.
  double scale = static_cast<double>(kGlyphEmUnits) / face->units_per_EM;
  out->familyName = CodePageName(face->family_name);
  out->bold = face->style_flags & FT_STYLE_FLAG_BOLD;
  out->italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
  out->ascent = ToEmUnits(face->ascender, scale);
  // FreeType's descender is negative below the baseline, so negating it gives the positive
  // descent.
  out->descent = ToEmUnits(-face->descender, scale);

  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveToCallback;
  funcs.line_to = LineToCallback;
  funcs.conic_to = ConicToCallback;
  funcs.cubic_to = CubicToCallback;
  for (char32_t c : characters) {
    // A repeated character is read only once, in the order of its first appearance.
    if (out->GlyphIndex(c) >= 0) continue;
    FT_UInt index = FT_Get_Char_Index(face, c);
    // Glyph index 0 means the font has no glyph; skipping it leaves the character out, so
    // GlyphIndex answers -1 for it.
    if (index == 0 && options.skipMissingGlyphs) continue;
    // FT_LOAD_NO_SCALE keeps the outline and metrics in font units, which is what the scale
    // expects.
    if (index == 0 ||
        FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      *error = path + ": no outline glyph for " + CharacterName(c);
      return false;
    }
    // Each character gets a fresh writer and builder, so firstContour is true again for every
    // glyph.
    ShapeRecordWriter writer(1, 0);
    OutlineBuilder builder;
    builder.scale = scale;
    builder.writer = &writer;
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &builder) != 0) {
      *error = path + ": cannot read the outline of " + CharacterName(c);
      return false;
    }
    // End must come before Failed, so that the whole record, its end included, is checked.
    writer.End();
    if (writer.Failed()) {
      *error = path + ": the outline of " + CharacterName(c) + " does not fit a glyph record";
      return false;
    }
    // The four vectors grow together and only after every check has passed, so index i refers to
    // the same glyph in each.
    out->characters.push_back(c);
    out->glyphs.push_back(std::move(writer));
    out->advances.push_back(ToEmUnits(face->glyph->metrics.horiAdvance, scale));
    out->bounds.push_back(builder.bounds);
  }
  // The code choice needs the complete character set, so it runs only after every glyph is read.
  ChooseCodes(options, out);
  return true;
}

void DefineImportedFont(MovieWriter& movie, uint32_t id, const ImportedFont& font) {
  DefineFont(movie, id, font.glyphs);
  DefineFontInfo(movie, id, font.info);
}

bool LayOutLine(const ImportedFont& font, std::u32string_view text, uint32_t height,
                TextLine* out) {
  *out = TextLine{};
  // The pen is kept as 64 bits, so the sum of many advances cannot overflow before the final
  // narrowing.
  int64_t pen = 0;
  for (char32_t c : text) {
    int32_t index = font.GlyphIndex(c);
    // The output is left partly filled when a character is missing.
    if (index < 0) return false;
    // Em units to twips at this height; both below 2^17, so the product fits easily.
    auto toTwips = [height](int64_t em) {
      // For example, 600 em units at height 240 give 600 * 240 / 1024 = 140.625, which rounds to
      // 141 twips.
      return static_cast<int32_t>(std::lround(static_cast<double>(em) * height / kGlyphEmUnits));
    };
    const SRect& glyph = font.bounds[static_cast<size_t>(index)];
    if (!RectIsUnset(glyph)) {
      SRect placed{static_cast<int32_t>(pen) + toTwips(glyph.xmin),
                   static_cast<int32_t>(pen) + toTwips(glyph.xmax), toTwips(glyph.ymin),
                   toTwips(glyph.ymax)};
      RectUnion(out->bounds, placed, &out->bounds);
    }
    // Each advance is rounded on its own, and the pen adds up the rounded values, so width equals
    // the sum of the entries' advances.
    int32_t advance = toTwips(font.advances[static_cast<size_t>(index)]);
    out->glyphs.push_back(TextGlyphEntry{static_cast<uint32_t>(index), advance});
    pen += advance;
  }
  out->width = static_cast<int32_t>(pen);
  return true;
}

}  // namespace glim
