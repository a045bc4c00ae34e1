// The whole source: movie settings, library and timeline, compiled into a movie file.
//
// Source:
//   {
//     "movie": {"width": 550, "height": 400, "units": "px", "frameRate": 12,
//               "background": "#203050", "jpegQuality": 75},
//     "library": {...},     see library.h
//     "timeline": [...]     see timeline.h
//   }
// "units" is "px" (the default; 20 twips each) or "twips": the unit of every length in the
// source (stage size, path coordinates, translations, line widths, gradient geometry).
// "width" and "height" give the stage; "frameRate" is frames per second (default 12, stored in
// 8.8, so 1/256 to 255.99); "background" is optional; "jpegQuality" (1..100, default 75) is
// the quality every bitmap is re-encoded with.
//
// Usage: Source source = ReadSource(ParseSourceJson(text), directoryOfTheFile);
//        std::vector<uint8_t> movie = CompileSource(source);
// Both throw SourceError for any mistake in the source.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/geometry.h"
#include "glmc/json_reader.h"
#include "glmc/library.h"
#include "glmc/timeline.h"

namespace glmc {

struct MovieSettings {
  double twipsPerUnit = 20;
  glim::SRect frameRect;        // twips
  uint32_t frameRate = 0x0C00;  // 8.8 frames per second
  std::optional<glim::Rgba> background;
  int jpegQuality = 75;
};

struct Source {
  MovieSettings movie;
  std::vector<Definition> library;
  std::vector<FrameSpec> timeline;
  std::filesystem::path directory;  // relative files are found here
  std::vector<SourceWarning> warnings;
};

Source ReadSource(const Json& root, const std::filesystem::path& directory);
std::vector<uint8_t> CompileSource(const Source& source);
// The files the source reads (bitmaps, fonts and SVG drawings), found from its directory.
std::vector<std::filesystem::path> ReferencedFiles(const Source& source);

}  // namespace glmc
