#include "glmc/compiler.h"

#include <cmath>

#include "author/movie_writer.h"

namespace glmc {
namespace {

constexpr double kTwipsPerPixel = 20;
// The stage is a RECT of 31-bit fields.
constexpr double kMaxStageTwips = (1 << 30) - 1;

MovieSettings ReadMovieSettings(const Json& value, const Pointer& where) {
  ObjectReader object(value, where);
  MovieSettings settings;
  if (const Json* units = object.Find("units")) {
    std::string name = ReadString(*units, object.At("units"));
    if (name == "px")
      settings.twipsPerUnit = kTwipsPerPixel;
    else if (name == "twips")
      settings.twipsPerUnit = 1;
    else
      throw SourceError(object.At("units"), "unknown units '" + name + "'; expected px or twips");
  }
  double limit = kMaxStageTwips / settings.twipsPerUnit;
  double width = ReadNumber(object.Required("width"), object.At("width"), 0, limit);
  double height = ReadNumber(object.Required("height"), object.At("height"), 0, limit);
  settings.frameRect = {0, static_cast<int32_t>(std::lround(width * settings.twipsPerUnit)), 0,
                        static_cast<int32_t>(std::lround(height * settings.twipsPerUnit))};
  if (settings.frameRect.xmax == 0 || settings.frameRect.ymax == 0)
    throw SourceError(where, "the stage needs a width and a height of at least one twip");
  if (const Json* rate = object.Find("frameRate")) {
    double fps = ReadNumber(*rate, object.At("frameRate"), 1.0 / 256, 0xFFFF / 256.0);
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
    source.library = ReadLibrary(*library, object.At("library"), directory, &source.warnings);
  source.timeline = ReadTimeline(object.Required("timeline"), object.At("timeline"));
  object.Finish();
  return source;
}

std::vector<uint8_t> CompileSource(const Source& source) {
  glim::MovieWriter movie;
  movie.SetFrameRect(source.movie.frameRect);
  movie.SetFrameRate(source.movie.frameRate);
  if (source.movie.background) movie.SetBackgroundColor(*source.movie.background);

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
