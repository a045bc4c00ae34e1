#include "glmc/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "author/text_writer.h"
#include "common/input_file.h"

namespace glmc {
namespace {

// Decodes UTF-8 (the JSON parser has already checked it) into code points.
std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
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
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c));
  return c < 0x20 || c == 0x7F ? number : "'" + EncodeUtf8(c) + "' (" + number + ")";
}

TextRun ReadRun(const Json& value, const Pointer& where) {
  ObjectReader object(value, where);
  TextRun run;
  run.where = where;
  std::string text = ReadString(object.Required("text"), object.At("text"));
  if (text.find('\n') != std::string::npos)
    throw SourceError(object.At("text"),
                      "a run is one line; start the next line with a run of "
                      "its own, with its x and y");
  run.text = DecodeUtf8(text);
  if (const Json* font = object.Find("font")) run.font = ReadString(*font, object.At("font"));
  if (const Json* size = object.Find("size")) {
    run.size = ReadNumber(*size, object.At("size"));
    if (*run.size <= 0) throw SourceError(object.At("size"), "the size must be positive");
  }
  if (const Json* color = object.Find("color")) run.color = ReadColor(*color, object.At("color"));
  if (const Json* x = object.Find("x")) run.x = ReadNumber(*x, object.At("x"));
  if (const Json* y = object.Find("y")) run.y = ReadNumber(*y, object.At("y"));
  object.Finish();
  return run;
}

}  // namespace

FontDef ReadFont(ObjectReader& object) {
  FontDef font;
  font.fileWhere = object.At("file");
  font.file = ReadString(object.Required("file"), font.fileWhere);
  if (const Json* face = object.Find("face"))
    font.face = static_cast<int32_t>(ReadInteger(*face, object.At("face"), 0, 0xFFFF));
  if (const Json* system = object.Find("systemFont"))
    font.systemFont = ReadBool(*system, object.At("systemFont"));
  return font;
}

TextDef ReadText(ObjectReader& object) {
  TextDef text;
  text.where = object.Where();
  Pointer at = object.At("runs");
  const Json& runs = ReadArray(object.Required("runs"), at, 1);
  for (size_t i = 0; i < runs.size(); ++i) text.runs.push_back(ReadRun(runs[i], at / i));
  if (!text.runs[0].font || !text.runs[0].size)
    throw SourceError(at / 0, "the first run needs a 'font' and a 'size'");
  text.transform = ReadTransform(object);
  return text;
}

void FontSet::Add(uint16_t id, const std::string& name, const FontDef& font) {
  fonts_[id].name = name;
  fonts_[id].font = &font;
}

void FontSet::Collect(const TextDef& text, const FontResolver& resolve) {
  Entry* entry = nullptr;
  for (const TextRun& run : text.runs) {
    if (run.font) entry = &fonts_.at(resolve(*run.font, run.where / "font"));
    for (char32_t c : run.text)
      if (entry->characters.find(c) == std::u32string::npos) entry->characters.push_back(c);
  }
}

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

std::string FontSet::MissingGlyph(const Entry& entry, const std::u32string& text) {
  for (char32_t c : text)
    if (entry.imported.GlyphIndex(c) < 0)
      return "the font '" + entry.name + "' (" + entry.font->file + ") has no glyph for " +
             CharacterName(c);
  return "the run does not fit its font";
}

void FontSet::WriteText(glim::MovieWriter& movie, uint16_t id, const TextDef& text,
                        double twipsPerUnit, const FontResolver& resolve) const {
  glim::TextSource source;
  source.matrix = PlacementMatrix(text.transform, twipsPerUnit, text.where);
  uint16_t fontId = 0;
  uint32_t height = 0;
  std::optional<glim::Rgba> color;
  int32_t penX = 0, penY = 0;
  bool anyBounds = false;
  glim::SRect bounds;
  for (const TextRun& run : text.runs) {
    glim::TextRecordSource record;
    uint16_t runFont = run.font ? resolve(*run.font, run.where / "font") : fontId;
    uint32_t runHeight =
        run.size ? HeightTwips(*run.size, twipsPerUnit, run.where / "size") : height;
    if (runFont != fontId || runHeight != height)
      record.font = glim::TextFontChange{runFont, runHeight};
    fontId = runFont;
    height = runHeight;
    glim::Rgba runColor = run.color.value_or(color.value_or(glim::MakeRgba(0, 0, 0)));
    if (!color || *color != runColor) record.color = runColor;
    color = runColor;
    if (run.x) record.x = penX = PenTwips(*run.x, twipsPerUnit, run.where / "x");
    if (run.y) record.y = penY = PenTwips(*run.y, twipsPerUnit, run.where / "y");
    glim::TextLine line;
    if (!glim::LayOutLine(fonts_.at(fontId).imported, run.text, height, &line))
      throw SourceError(run.where / "text", MissingGlyph(fonts_.at(fontId), run.text));
    record.glyphs = line.glyphs;
    if (line.bounds.xmin != glim::kEmptyMarker) {
      glim::SRect placed{line.bounds.xmin + penX, line.bounds.xmax + penX, line.bounds.ymin + penY,
                         line.bounds.ymax + penY};
      bounds =
          anyBounds
              ? glim::SRect{std::min(bounds.xmin, placed.xmin), std::max(bounds.xmax, placed.xmax),
                            std::min(bounds.ymin, placed.ymin), std::max(bounds.ymax, placed.ymax)}
              : placed;
      anyBounds = true;
    }
    penX += line.width;
    source.records.push_back(std::move(record));
  }
  source.bounds = anyBounds ? Transformed(bounds, source.matrix) : glim::SRect{};
  glim::DefineText(movie, id, source);
}

}  // namespace glmc
