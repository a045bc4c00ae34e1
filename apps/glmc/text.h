// Fonts and texts: glyph outlines imported from TrueType files, and runs of text set in them.
//
// Source:
//   "sans":  {"type": "font", "file": "DejaVuSans.ttf", "face": 0, "systemFont": false}
//   "bold":  {"type": "font", "family": "DejaVu Sans", "weight": "bold", "style": "normal"}
//   "title": {"type": "text", "runs": [RUN, ...], transform}
// A font is a TrueType or OpenType file (relative to the source file, or absolute), or an
// installed family found through fontconfig (font_lookup.h); "face" picks a face of a
// collection file (default 0); "systemFont" lets a player draw the text with an installed font
// of the same name instead of the outlines (default false: the outlines, exactly as compiled,
// everywhere). Only the glyphs the movie's texts use are stored.
//
// A run is {"text": "Hello", "font": name, "size": s, "color": "#RRGGBB", "x": x, "y": y,
// "lineHeight": h, "align": "left"}: "font" and "size" (the em height) are needed on the first
// run and carry on to the next ones until changed, and so do "color" (default black),
// "lineHeight" (default 1.2 times the size) and "align" (left, center or right; default left).
// "x" and "y" place the run's pen on its baseline and start a line there; without them a run
// goes on where the previous one ended (the first starts at (0, 0)). A "\n" in the text starts
// a line one line height lower, at the x where the current line started. A line's alignment is
// the one in effect where it starts: its start x is its left end, its middle or its right end.
// Advances come from the font. A text's transform maps it into its character space.
//
// Stored form: DefineFont and DefineFontInfo per font, then DefineText per text, with a record
// per line piece of a run (font and height, colour and position only when they change) and the
// glyph entries of the piece. The text's bounds hold the outlines of every glyph drawn.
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

enum class TextAlign { Left, Center, Right };

struct TextRun {
  Pointer where;
  std::vector<std::u32string> lines;  // the text cut at its line breaks
  std::optional<std::string> font;  // library name
  std::optional<double> size;       // source units
  std::optional<glim::Rgba> color;
  std::optional<double> x, y;  // source units
  std::optional<double> lineHeight;  // source units
  std::optional<TextAlign> align;
};

struct TextDef {
  Pointer where;
  std::vector<TextRun> runs;
  Affine transform;
};

// The members of a font or text definition ("type" already taken).
// A family is looked up in the installed fonts at once; lengths are read with `twipsPerUnit`
// twips per source unit.
FontDef ReadFont(ObjectReader& object);
TextDef ReadText(ObjectReader& object, double twipsPerUnit);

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
  struct Piece;
  // Names the first character of `text` that the font lacks, and the font.
  static std::string MissingGlyph(const Entry& entry, const std::u32string& text);
  // The pieces of every run, laid out and aligned, in twips.
  std::vector<Piece> LayOut(const TextDef& text, double twipsPerUnit,
                            const FontResolver& resolve) const;

  std::map<uint16_t, Entry> fonts_;
};

}  // namespace glmc
