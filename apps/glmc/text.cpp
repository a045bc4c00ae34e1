/*
 * Reads font and text definitions from the JSON source and writes them as font and text tags.
 * FontSet keeps one Entry per font id. Add registers a definition, Collect gathers the characters
 * each text draws with it, and WriteFonts imports just those glyphs. WriteText comes last because
 * LayOut measures with the imported glyphs. Run settings such as font, size and colour carry from
 * run to run; LayOut cuts runs into pieces at line breaks and aligns each line, and WriteText
 * stores only what changes between records.
 */
#include "glmc/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "author/text_writer.h"
#include "common/input_file.h"
#include "glmc/font_lookup.h"
#include "glmc/units.h"

namespace glmc {
namespace {

// Decodes UTF-8 (the JSON parser has already checked it) into code points.
std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte gives the number of continuation bytes, and the mask keeps its payload bits.
    // For C3 A9: extra is 1, c is C3 & 1F = 3, then 3 << 6 | 29 = E9. The i + k bound stops at a
    // cut-off sequence.
    int extra = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? byte : byte & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// "'é' (U+00E9)"; a control character by its number alone.
std::string CharacterName(char32_t c) {
  // %04X pads to at least four digits (U+00E9, U+1F600). Control characters go by number only, so
  // the message stays printable.
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c));
  return c < 0x20 || c == 0x7F ? number : "'" + EncodeUtf8(c) + "' (" + number + ")";
}

constexpr double kDefaultLineHeight = 1.2;  // times the size

// Starts with one empty line, so "" gives {""} and "a\n" gives {"a", ""}.
std::vector<std::u32string> SplitLines(const std::u32string& text) {
  std::vector<std::u32string> lines(1);
  for (char32_t c : text) {
    if (c == U'\n')
      lines.emplace_back();
    else
      lines.back().push_back(c);
  }
  return lines;
}

TextAlign ReadAlign(const Json& value, const Pointer& where) {
  std::string name = ReadString(value, where);
  if (name == "left") return TextAlign::Left;
  if (name == "center") return TextAlign::Center;
  if (name == "right") return TextAlign::Right;
  throw SourceError(where, "unknown alignment '" + name + "'; expected left, center or right");
}

// Absent settings stay empty so that LayOut carries over the previous run's values. size and
// lineHeight must come out of ReadLength above zero.
TextRun ReadRun(const Json& value, const Pointer& where, double twipsPerUnit) {
  ObjectReader object(value, where);
  TextRun run;
  run.where = where;
  run.lines = SplitLines(DecodeUtf8(ReadString(object.Required("text"), object.At("text"))));
  if (const Json* font = object.Find("font")) run.font = ReadString(*font, object.At("font"));
  auto positive = [&](const char* key) -> std::optional<double> {
    const Json* member = object.Find(key);
    if (!member) return std::nullopt;
    double length = ReadLength(*member, object.At(key), twipsPerUnit);
    if (length <= 0) throw SourceError(object.At(key), std::string("the ") + key + " must be positive");
    return length;
  };
  run.size = positive("size");
  run.lineHeight = positive("lineHeight");
  if (const Json* color = object.Find("color")) run.color = ReadColor(*color, object.At("color"));
  if (const Json* x = object.Find("x")) run.x = ReadLength(*x, object.At("x"), twipsPerUnit);
  if (const Json* y = object.Find("y")) run.y = ReadLength(*y, object.At("y"), twipsPerUnit);
  if (const Json* align = object.Find("align")) run.align = ReadAlign(*align, object.At("align"));
  object.Finish();
  return run;
}

}  // namespace

// A family is looked up at once and gives the file and face. 'file' or 'face' beside a family is
// refused, and 'weight' or 'style' only go with a family, so the 'face' read below applies to a
// file only. fileWhere marks the member that named the font, for later import errors.
FontDef ReadFont(ObjectReader& object) {
  FontDef font;
  if (object.Has("family")) {
    for (const char* key : {"file", "face"})
      if (object.Has(key))
        throw SourceError(object.At(key), std::string("give either 'family' or '") + key +
                                              "', not both");
    font.fileWhere = object.At("family");
    FontRequest request = ReadFontRequest(object);
    std::string error;
    InstalledFont found;
    if (!FindInstalledFont(request, &found, &error)) throw SourceError(font.fileWhere, error);
    font.file = found.file;
    font.face = found.face;
  } else {
    for (const char* key : {"weight", "style"})
      if (object.Has(key))
        throw SourceError(object.At(key),
                          std::string("'") + key + "' picks a face of a 'family', not of a file");
    font.fileWhere = object.At("file");
    font.file = ReadString(object.Required("file"), font.fileWhere);
  }
  if (const Json* face = object.Find("face"))
    font.face = static_cast<int32_t>(ReadInteger(*face, object.At("face"), 0, 0xFFFF));
  if (const Json* system = object.Find("systemFont"))
    font.systemFont = ReadBool(*system, object.At("systemFont"));
  return font;
}

// The first run must name a font and a size because later runs inherit them, and Collect and
// LayOut have no other starting font.
TextDef ReadText(ObjectReader& object, double twipsPerUnit) {
  TextDef text;
  text.where = object.Where();
  Pointer at = object.At("runs");
  const Json& runs = ReadArray(object.Required("runs"), at, 1);
  for (size_t i = 0; i < runs.size(); ++i) text.runs.push_back(ReadRun(runs[i], at / i, twipsPerUnit));
  if (!text.runs[0].font || !text.runs[0].size)
    throw SourceError(at / 0, "the first run needs a 'font' and a 'size'");
  text.transform = ReadTransform(object, twipsPerUnit);
  return text;
}

// Only a pointer to the definition is kept, so the definition must outlive the set. A repeated id
// replaces the name and definition but keeps the characters already collected.
void FontSet::Add(uint16_t id, const std::string& name, const FontDef& font) {
  fonts_[id].name = name;
  fonts_[id].font = &font;
}

// Runs without a font use the last entry named; the first run always names one, as ReadText
// checks. Each character is appended once, in order of first use. fonts_.at throws for an id that
// was never added.
void FontSet::Collect(const TextDef& text, const FontResolver& resolve) {
  Entry* entry = nullptr;
  for (const TextRun& run : text.runs) {
    if (run.font) entry = &fonts_.at(resolve(*run.font, run.where / "font"));
    for (const std::u32string& line : run.lines)
      for (char32_t c : line)
        if (entry->characters.find(c) == std::u32string::npos) entry->characters.push_back(c);
  }
}

// skipMissingGlyphs lets the import succeed when a font lacks a character, so WriteText can report
// it at the run. An absolute file replaces `directory`, as std::filesystem's operator/ does.
void FontSet::WriteFonts(glim::MovieWriter& movie, const std::filesystem::path& directory) {
  for (auto& [id, entry] : fonts_) {
    glim::TrueTypeImportOptions options;
    options.faceIndex = entry.font->face;
    options.allowSystemFont = entry.font->systemFont;
    options.skipMissingGlyphs = true;
    std::string error;
    std::string path = (directory / entry.font->file).string();
    // FreeType opens what it is given: a directory or a pipe is refused here first.
    if (!glimcli::CheckReadableFile(path, &error) ||
        !glim::ImportTrueTypeFont(path, entry.characters, options, &entry.imported, &error))
      throw SourceError(entry.font->fileWhere, error);
    glim::DefineImportedFont(movie, id, entry.imported);
  }
}

namespace {

// Rounds to whole twips: 12.5 units at 20 twips per unit is 250. The negated test also refuses
// NaN. Called with a factor of 1, it range-checks sums that are already in twips.
int32_t PenTwips(double value, double twipsPerUnit, const Pointer& where) {
  double twips = std::round(value * twipsPerUnit);
  if (!(std::fabs(twips) <= 0x7FFF))
    throw SourceError(where,
                      "the pen position is out of range (at most 32767 twips from the origin)");
  return static_cast<int32_t>(twips);
}

uint32_t HeightTwips(double size, double twipsPerUnit, const Pointer& where) {
  double twips = std::round(size * twipsPerUnit);
  if (twips < 1 || twips > 0xFFFF) throw SourceError(where, "the size must be 1 to 65535 twips");
  return static_cast<uint32_t>(twips);
}

// The corners of `r` through the matrix, bounded again.
glim::SRect Transformed(const glim::SRect& r, const glim::Matrix2D& m) {
  // a, b, c and d are 16.16 fixed point, hence the division. All four corners are mapped because a
  // rotation or skew can make any one of them the extreme; floor and ceil keep the box enclosing
  // them.
  glim::SRect out{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  for (int32_t x : {r.xmin, r.xmax}) {
    for (int32_t y : {r.ymin, r.ymax}) {
      double tx = (double(m.a) * x + double(m.c) * y) / 65536 + m.tx;
      double ty = (double(m.b) * x + double(m.d) * y) / 65536 + m.ty;
      out.xmin = std::min(out.xmin, static_cast<int32_t>(std::floor(tx)));
      out.xmax = std::max(out.xmax, static_cast<int32_t>(std::ceil(tx)));
      out.ymin = std::min(out.ymin, static_cast<int32_t>(std::floor(ty)));
      out.ymax = std::max(out.ymax, static_cast<int32_t>(std::ceil(ty)));
    }
  }
  return out;
}

}  // namespace

// A GlyphIndex below zero marks a missing glyph. If every character has a glyph, the failure is
// reported for the run as a whole.
std::string FontSet::MissingGlyph(const Entry& entry, const std::u32string& text) {
  for (char32_t c : text)
    if (entry.imported.GlyphIndex(c) < 0)
      return "the font '" + entry.name + "' (" + entry.font->file + ") has no glyph for " +
             CharacterName(c);
  return "the run does not fit its font";
}

// A line piece of a run: what one text record draws.
struct FontSet::Piece {
  const TextRun* run = nullptr;
  bool first = false;  // the run's first piece, which takes the run's own x and y
  uint16_t font = 0;
  uint32_t height = 0;  // twips
  glim::Rgba color = 0;
  glim::TextLine line;
  int32_t x = 0, y = 0;  // pen on the baseline, twips, after alignment
};

namespace {

// Where a line starts and how far its pieces go; pieces [begin, end) of the layout.
struct LaidLine {
  size_t begin = 0, end = 0;
  TextAlign align = TextAlign::Left;
  int32_t width = 0;
};

// The shift that puts a line of `width` twips, anchored at its start, to its alignment.
int32_t AlignShift(TextAlign align, int32_t width) {
  // Integer division truncates: a centred line of 101 twips moves by -50.
  switch (align) {
    case TextAlign::Left: return 0;
    case TextAlign::Center: return -(width / 2);
    case TextAlign::Right: return -width;
  }
  return 0;
}

}  // namespace

// A run with x or y opens a new laid line only when the current line already holds pieces, and a y
// alone keeps lineStartX. While a line is empty its alignment follows the current setting, so it
// ends up with the alignment in effect at its first piece.
std::vector<FontSet::Piece> FontSet::LayOut(const TextDef& text, double twipsPerUnit,
                                            const FontResolver& resolve) const {
  std::vector<Piece> pieces;
  std::vector<LaidLine> lines;
  uint16_t fontId = 0;
  uint32_t height = 0;
  glim::Rgba color = glim::MakeRgba(0, 0, 0);
  std::optional<int32_t> lineHeight;  // twips; none: from the size
  TextAlign align = TextAlign::Left;
  int32_t penX = 0, penY = 0, lineStartX = 0;
  auto startLine = [&] { lines.push_back({pieces.size(), pieces.size(), align, 0}); };
  startLine();
  for (const TextRun& run : text.runs) {
    if (run.font) fontId = resolve(*run.font, run.where / "font");
    if (run.size) height = HeightTwips(*run.size, twipsPerUnit, run.where / "size");
    if (run.color) color = *run.color;
    if (run.lineHeight)
      lineHeight = PenTwips(*run.lineHeight, twipsPerUnit, run.where / "lineHeight");
    if (run.align) align = *run.align;
    if (run.x || run.y) {
      if (run.x) lineStartX = penX = PenTwips(*run.x, twipsPerUnit, run.where / "x");
      if (run.y) penY = PenTwips(*run.y, twipsPerUnit, run.where / "y");
      if (lines.back().begin != pieces.size()) startLine();
    }
    if (lines.back().begin == pieces.size()) lines.back().align = align;  // nothing on it yet
    for (size_t i = 0; i < run.lines.size(); ++i) {
      if (i > 0) {
        // The default advance is the size times 1.2, rounded: 240 twips gives 288. The pen goes
        // back to the x where the line started.
        int32_t advance = lineHeight.value_or(static_cast<int32_t>(
            std::lround(height * kDefaultLineHeight)));
        penX = lineStartX;
        penY = PenTwips(double(penY) + advance, 1, run.where / "text");
        startLine();
      }
      // A run's text between two line breaks may be empty: it draws nothing, but a run that
      // is empty as a whole keeps its record.
      if (run.lines[i].empty() && run.lines.size() > 1) continue;
      // first is true only for the run's first line. If that line is empty and skipped, no piece
      // of the run is marked first.
      Piece piece{&run, i == 0, fontId, height, color, {}, penX, penY};
      // LayOutLine fails when the imported font lacks a glyph, and MissingGlyph names that glyph.
      if (!glim::LayOutLine(fonts_.at(fontId).imported, run.lines[i], height, &piece.line))
        throw SourceError(run.where / "text", MissingGlyph(fonts_.at(fontId), run.lines[i]));
      penX = PenTwips(double(penX) + piece.line.width, 1, run.where / "text");
      lines.back().width += piece.line.width;
      lines.back().end = pieces.size() + 1;
      pieces.push_back(std::move(piece));
    }
  }
  // Alignment waits until every line's width is known, and each shifted x is range-checked again.
  for (const LaidLine& line : lines) {
    int32_t shift = AlignShift(line.align, line.width);
    for (size_t i = line.begin; i < line.end; ++i)
      pieces[i].x = PenTwips(double(pieces[i].x) + shift, 1, pieces[i].run->where / "align");
  }
  return pieces;
}

// The pen state starts at font 0 and height 0, and HeightTwips never returns 0, so the first
// record always sets font and height. Colour starts unset, so the first record sets it too.
void FontSet::WriteText(glim::MovieWriter& movie, uint16_t id, const TextDef& text,
                        double twipsPerUnit, const FontResolver& resolve) const {
  glim::TextSource source;
  source.matrix = PlacementMatrix(text.transform, twipsPerUnit, text.where);
  uint16_t fontId = 0;
  uint32_t height = 0;
  std::optional<glim::Rgba> color;
  int32_t penX = 0, penY = 0;  // where the records' pen stands
  bool anyBounds = false;
  glim::SRect bounds;
  for (Piece& piece : LayOut(text, twipsPerUnit, resolve)) {
    glim::TextRecordSource record;
    if (piece.font != fontId || piece.height != height)
      record.font = glim::TextFontChange{piece.font, piece.height};
    fontId = piece.font;
    height = piece.height;
    if (!color || *color != piece.color) record.color = piece.color;
    color = piece.color;
    // Positions are stored where the run gives them, and wherever the pen would stand
    // elsewhere.
    if ((piece.first && piece.run->x) || piece.x != penX) record.x = piece.x;
    if ((piece.first && piece.run->y) || piece.y != penY) record.y = piece.y;
    const glim::TextLine& line = piece.line;
    // Lines whose bounds are unset add nothing. Other lines are moved by the piece's pen and
    // joined into one box in text space.
    if (line.bounds.xmin != glim::kUnsetMarker) {
      glim::SRect placed{line.bounds.xmin + piece.x, line.bounds.xmax + piece.x,
                         line.bounds.ymin + piece.y, line.bounds.ymax + piece.y};
      bounds =
          anyBounds
              ? glim::SRect{std::min(bounds.xmin, placed.xmin), std::max(bounds.xmax, placed.xmax),
                            std::min(bounds.ymin, placed.ymin), std::max(bounds.ymax, placed.ymax)}
              : placed;
      anyBounds = true;
    }
    penX = piece.x + line.width;
    penY = piece.y;
    // The glyphs can be moved out because the pieces are LayOut's temporary result.
    record.glyphs = std::move(piece.line.glyphs);
    source.records.push_back(std::move(record));
  }
  // The box is mapped into character space; a text without bounds gets a default SRect.
  source.bounds = anyBounds ? Transformed(bounds, source.matrix) : glim::SRect{};
  glim::DefineText(movie, id, source);
}

}  // namespace glmc
