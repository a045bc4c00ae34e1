/*
 * Reads the source's JSON into a Source and compiles it with MovieWriter. ReadSource reads the
 * movie settings first because their twipsPerUnit scales every length in the library and timeline;
 * CompileSource writes the header fields, then the library, then the timeline, both using one
 * FrameIndex built from the timeline, and ReferencedFiles lists the files a Source depends on.
 */
#include "glmc/compiler.h"

#include <cmath>

#include "author/movie_writer.h"
#include "glmc/units.h"

namespace glmc {
namespace {

// The stage is a RECT of 31-bit fields.
constexpr double kMaxStageTwips = (1 << 30) - 1;

// A side of the stage in source units.
double ReadStageSide(ObjectReader& object, const char* key, double twipsPerUnit) {
  double side = ReadLength(object.Required(key), object.At(key), twipsPerUnit);
  // Written as a negated test so that NaN is refused too. In px (20 twips each), the largest side
  // is 1073741823 / 20, about 53687091 units.
  if (!(side >= 0 && side * twipsPerUnit <= kMaxStageTwips))
    throw SourceError(object.At(key), "the stage side is out of range (0 to 1073741823 twips)");
  return side;
}

MovieSettings ReadMovieSettings(const Json& value, const Pointer& where) {
  ObjectReader object(value, where);
  MovieSettings settings;
  // Units are read before the sides, which are converted with them.
  if (const Json* units = object.Find("units")) {
    std::string name = ReadString(*units, object.At("units"));
    std::optional<double> twips = TwipsPerNamedUnit(name);
    if (!twips)
      throw SourceError(object.At("units"),
                        "unknown units '" + name + "'; expected px, twips, pt, mm, cm or in");
    settings.twipsPerUnit = *twips;
  }
  double width = ReadStageSide(object, "width", settings.twipsPerUnit);
  double height = ReadStageSide(object, "height", settings.twipsPerUnit);
  settings.frameRect = {0, static_cast<int32_t>(std::lround(width * settings.twipsPerUnit)), 0,
                        static_cast<int32_t>(std::lround(height * settings.twipsPerUnit))};
  // Sides are rounded to whole twips, so one under half a twip, such as 0.02 px (0.4 twips),
  // becomes 0 and is refused here.
  if (settings.frameRect.xmax == 0 || settings.frameRect.ymax == 0)
    throw SourceError(where, "the stage needs a width and a height of at least one twip");
  if (const Json* rate = object.Find("frameRate")) {
    double fps = ReadNumber(*rate, object.At("frameRate"), 1.0 / 256, 0xFFFF / 256.0);
    // Stored in 8.8: 12 fps gives 3072 and 29.97 gives 7672; the accepted range keeps the result
    // between 1 and 65535.
    settings.frameRate = static_cast<uint32_t>(std::lround(fps * 256));
  }
  if (const Json* background = object.Find("background"))
    settings.background = ReadColor(*background, object.At("background"));
  if (const Json* quality = object.Find("jpegQuality"))
    settings.jpegQuality =
        static_cast<int>(ReadInteger(*quality, object.At("jpegQuality"), 1, 100));
  object.Finish();
  return settings;
}

}  // namespace

Source ReadSource(const Json& root, const std::filesystem::path& directory) {
  ObjectReader object(root, Pointer());
  Source source;
  source.directory = directory;
  source.movie = ReadMovieSettings(object.Required("movie"), object.At("movie"));
  if (const Json* library = object.Find("library"))
    source.library = ReadLibrary(*library, object.At("library"), source.movie.twipsPerUnit,
                                 directory, &source.warnings);
  source.timeline =
      ReadTimeline(object.Required("timeline"), object.At("timeline"), source.movie.twipsPerUnit);
  object.Finish();
  return source;
}

std::vector<uint8_t> CompileSource(const Source& source) {
  glim::MovieWriter movie;
  movie.SetFrameRect(source.movie.frameRect);
  movie.SetFrameRate(source.movie.frameRate);
  if (source.movie.background) movie.SetBackgroundColor(*source.movie.background);

  // The index is built before the library is written, since the library's writing takes it as well
  // as the timeline's.
  FrameIndex frames = IndexFrames(source.timeline);
  Library library(source.library);
  LibrarySettings settings{source.movie.twipsPerUnit, source.directory, source.movie.jpegQuality};
  library.Write(movie, settings, frames);
  WriteTimeline(source.timeline, library, source.movie.twipsPerUnit, frames, movie);
  movie.End();
  std::vector<uint8_t> bytes = movie.Finish();
  // Every value was checked against its field on the way; a failure here is a compiler fault.
  if (movie.Failed()) throw SourceError(Pointer(), "internal error: a value did not fit its field");
  return bytes;
}

std::vector<std::filesystem::path> ReferencedFiles(const Source& source) {
  std::vector<std::filesystem::path> files;
  // Bitmaps and fonts are listed once per definition with no check for repeats; SVG shapes are
  // compared only with the last path pushed, so parts of one drawing that follow each other are
  // listed once.
  for (const Definition& definition : source.library) {
    if (const auto* bitmap = std::get_if<BitmapDef>(&definition.body))
      files.push_back(source.directory / bitmap->file);
    else if (const auto* font = std::get_if<FontDef>(&definition.body))
      files.push_back(source.directory / font->file);
    else if (const auto* shape = std::get_if<ShapeDef>(&definition.body);
             shape && !shape->importedFrom.empty() &&
             (files.empty() || files.back() != source.directory / shape->importedFrom))
      files.push_back(source.directory / shape->importedFrom);  // once for all its parts
  }
  return files;
}

}  // namespace glmc
