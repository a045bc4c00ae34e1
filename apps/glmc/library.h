// The library: named definitions, their character ids and their tags.
//
// Source: "library" is an object from names to definitions, each with a "type":
//   "shape"   see shape.h
//   "bitmap"  {"file": "photo.png", "matte": "#RRGGBB"}: a PNG or JPEG file, relative to the
//             source file; transparent parts are laid on the matte (default white)
//   "button"  {"records": [RECORD, ...], "actions": [ACTION, ...]}, where a record is
//             {"character": name, "states": ["up", "over", "down", "hit"], "depth": offset,
//              transform}: the character (a shape or text) shown in the listed states, "hit"
//             making it part of the clickable area; the depth offset (default: the record's
//             position, counted from 1) is added to the button's depth; actions run on a click
//             (actions.h)
//   "font", "text"  see text.h
// An entry without a type, {"svg": "art/logo.svg", "groups": true}, imports an SVG drawing (a
// file relative to the source file) as one shape, or with "groups" as one shape per top-level
// element named ENTRY/ID (svg_import.h).
//
// Character ids follow the library's order, from 1. Tags are written in an order that has
// every character defined before anything that uses it: the JPEG tables and bitmaps first,
// then fonts, shapes, texts and buttons. Every bitmap is re-encoded through one JPEG encoder of the
// movie's quality, so the movie carries one tables-only stream and abbreviated images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "author/movie_writer.h"
#include "glmc/actions.h"
#include "glmc/json_reader.h"
#include "glmc/shape.h"
#include "glmc/style.h"
#include "glmc/text.h"

namespace glmc {

struct BitmapDef {
  std::string file;
  Pointer fileWhere;
  glim::Rgba matte = glim::MakeRgba(255, 255, 255);
};

struct ButtonRecordSpec {
  Pointer where;
  std::string character;
  uint8_t states = 0;  // Up 0x01, Over 0x02, Down 0x04, HitTest 0x08
  uint16_t depthOffset = 0;
  Affine transform;
};

struct ButtonDef {
  std::vector<ButtonRecordSpec> records;
  std::vector<ActionSpec> actions;
};

// In the order of the variant below.
enum class DefinitionKind { Shape, Bitmap, Button, Font, Text };
const char* KindName(DefinitionKind kind);

struct Definition {
  std::string name;
  Pointer where;
  std::variant<ShapeDef, BitmapDef, ButtonDef, FontDef, TextDef> body;

  DefinitionKind Kind() const { return static_cast<DefinitionKind>(body.index()); }
};

// Something the source asks for that can only be done approximately; the source still compiles.
struct SourceWarning {
  std::string pointer;  // JSON pointer of the value concerned
  std::string message;
};

// Reads the definitions; SVG files are imported from `directory` here, since their parts
// become definitions of their own. Their warnings are appended to `warnings`. Lengths are
// read with `twipsPerUnit` twips per source unit (units.h); SVG drawings are in pixels.
std::vector<Definition> ReadLibrary(const Json& value, const Pointer& where,
                                    double twipsPerUnit,
                                    const std::filesystem::path& directory,
                                    std::vector<SourceWarning>* warnings);

// What compiling the library needs to know of the rest of the movie.
struct LibrarySettings {
  double twipsPerUnit = 20;
  std::filesystem::path directory;  // where relative files are found
  int jpegQuality = 75;
};

class Library {
 public:
  explicit Library(std::vector<Definition> definitions);

  // The character id of `name`, which must be of one of the `allowed` kinds (`role` says what
  // it is used as, for the message). Throws a SourceError at `where` otherwise.
  uint16_t Resolve(const std::string& name, const Pointer& where,
                   std::initializer_list<DefinitionKind> allowed, const char* role) const;

  void Write(glim::MovieWriter& movie, const LibrarySettings& settings,
             const FrameIndex& frames) const;

 private:
  void WriteBitmaps(glim::MovieWriter& movie, const LibrarySettings& settings) const;

  std::vector<Definition> definitions_;
  std::map<std::string, size_t> index_;  // name -> position in definitions_
};

}  // namespace glmc
