// Fonts and texts: glyph outlines imported from TrueType files, and runs of text set in them.
//
// Source:
//   "sans":  {"type": "font", "file": "DejaVuSans.ttf", "face": 0, "systemFont": false}
//   "title": {"type": "text", "runs": [RUN, ...], transform}
// A font is a TrueType or OpenType file (relative to the source file, or absolute); "face"
// picks a face of a collection (default 0); "systemFont" lets a player draw the text with an
// installed font of the same name instead of the outlines (default false: the outlines, exactly
// as compiled, everywhere). Only the glyphs the movie's texts use are stored.
//
// A run is {"text": "Hello", "font": name, "size": s, "color": "#RRGGBB", "x": x, "y": y}:
// "font" and "size" (the em height) are needed on the first run and carry on to the next ones
// until changed, "color" likewise (default black); "x" and "y" place the run's pen on its
// baseline, and without them a run goes on where the previous one ended (the first starts at
// (0, 0)). Advances come from the font. A text's transform maps it into its character space.
//
// Stored form: DefineFont and DefineFontInfo per font, then DefineText per text, with a record
// per run (font and height, colour and position only when they change) and the glyph entries of
// the run. The text's bounds hold the outlines of every glyph drawn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "author/movie_writer.h"
#include "author/truetype_import.h"
#include "glmc/json_reader.h"
#include "glmc/style.h"

namespace glmc {

struct FontDef {
  std::string file;
  Pointer fileWhere;
  int32_t face = 0;
  bool systemFont = false;
};

struct TextRun {
  Pointer where;
  std::u32string text;
  std::optional<std::string> font;  // library name
  std::optional<double> size;       // source units
  std::optional<glim::Rgba> color;
  std::optional<double> x, y;  // source units
};

struct TextDef {
  Pointer where;
  std::vector<TextRun> runs;
  Affine transform;
};

// The members of a font or text definition ("type" already taken).
FontDef ReadFont(ObjectReader& object);
TextDef ReadText(ObjectReader& object);

// The character id of the font a run names; throws a SourceError at `where` when there is none.
using FontResolver = std::function<uint16_t(const std::string& name, const Pointer& where)>;

// The movie's fonts, each with the characters its texts use.
// Usage: Add every font, Collect every text, WriteFonts, then WriteText for each text.
class FontSet {
 public:
  // `name` is the font's name in the library, for messages.
  void Add(uint16_t id, const std::string& name, const FontDef& font);
  void Collect(const TextDef& text, const FontResolver& resolve);
  // Imports the glyphs of every font from its file and writes DefineFont and DefineFontInfo.
  // A character a font lacks is reported by WriteText, at the run that uses it.
  void WriteFonts(glim::MovieWriter& movie, const std::filesystem::path& directory);
  void WriteText(glim::MovieWriter& movie, uint16_t id, const TextDef& text, double twipsPerUnit,
                 const FontResolver& resolve) const;

 private:
  struct Entry {
    std::string name;
    const FontDef* font = nullptr;
    std::u32string characters;  // in order of first use, no repeats
    glim::ImportedFont imported;
  };
  // Names the first character of `text` that the font lacks, and the font.
  static std::string MissingGlyph(const Entry& entry, const std::u32string& text);

  std::map<uint16_t, Entry> fonts_;
};

}  // namespace glmc
