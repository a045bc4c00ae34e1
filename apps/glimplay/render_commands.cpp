/*
 * Implements the render and export commands. RunRender checks the output, opens a FrameRenderer,
 * renders one frame under a ProgressTicker and writes it as a PNG. RunExport sends outputs with a
 * video container's extension to ExportToVideo. Other outputs are checked by CheckExportTarget and
 * then follow one of two paths: the as-played path through PlayedFrames, or a frame range through
 * FrameRenderer. Both paths build a PictureSequence whose next callback feeds WritePictures, which
 * writes PNG files or a y4m stream. Cut-short and limit warnings come after rendering, unless
 * --quiet is given.
 */
#include "render_commands.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cctype>
#include <iostream>

#include "common/exit_status.h"
#include "common/option_values.h"
#include "common/output_file.h"
#include "common/output_target.h"
#include "frame_pattern.h"
#include "limit_warnings.h"
#include "played_frames.h"
#include "png_writer.h"
#include "progress.h"
#include "video_export.h"
#include "y4m_writer.h"

namespace glimplay {
namespace {

using glimcli::kExitFailed;
using glimcli::kExitOk;
using glimcli::kExitUsage;

int Report(int status, const std::string& message) {
  std::cerr << "glimplay: " << message << "\n";
  return status;
}

void Warn(const MovieFile& file, const std::string& message) {
  std::cerr << "glimplay: " << file.path << ": warning: " << message << "\n";
}

// A file shorter than its header's total length (bytes 4..7, the 8-byte file header included)
// was cut short: what is drawn is only what arrived, and the user is told so once.
void WarnIfCutShort(const MovieFile& file, bool quiet) {
  const std::vector<uint8_t>& b = file.bytes;
  if (quiet || b.size() < 8 || b[0] != 'G' || b[1] != 'M' || b[2] != 'V') return;
  // Bytes 4..7 are little-endian; for example, 00 10 00 00 announces 4096 bytes, so a 3000-byte
  // file is warned about. b[7] is widened first, so that shifting it by 24 cannot reach an int's
  // sign bit.
  uint32_t announced = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<uint32_t>(b[7]) << 24);
  if (b.size() >= announced) return;
  Warn(file, "the movie is cut short: its data ends at byte " + std::to_string(b.size()) + " of the " +
                 std::to_string(announced) + " its header announces; only the frames that arrived are shown");
}

bool OpenRenderer(const std::string& path, const ViewArguments& view, FrameRenderer* renderer,
                  MovieFile* file, std::string* error) {
  // The renderer is opened only when the file was read.
  return ReadMovieFile(path, file, error) && renderer->Open(*file, ToViewOptions(view), error);
}

std::string SizeText(const glim::RenderSurface& surface) {
  return std::to_string(surface.width) + " x " + std::to_string(surface.height) + " pixels";
}

std::string NoCompleteFrame(const MovieFile& file, const char* job) {
  return file.path + ": the movie has no complete frame, so there is nothing to " + job;
}

// Where `export` writes: checked before any work. Video goes to standard output when no -o is
// given and standard output is not a terminal.
bool CheckExportTarget(const ExportArguments& arguments, const glimcli::FileIdentity& movie,
                       std::string* output, FramePattern* pattern, std::string* error) {
  bool y4m = arguments.format == "y4m";
  *output = arguments.output.empty() && y4m ? "-" : arguments.output;
  if (output->empty()) {
    *error = "export: -o is required for PNG frames: a file pattern such as frame%04d.png, or - "
             "for standard output";
    return false;
  }
  // A single output, y4m or standard output, is checked against the movie itself. A PNG pattern is
  // checked with no inputs, because the frame names are compared with the movie later, in
  // PatternHitsMovie, once the range is known.
  if (y4m || *output == "-")
    return glimcli::CheckOutputTarget(*output, y4m ? glimcli::kY4mOutput : glimcli::kPngOutput,
                                      {movie}, error);
  // A .y4m name without --format y4m would be read as a PNG pattern, so it is refused here.
  if (glimcli::HasExtension(*output, glimcli::kY4mOutput.extension)) {
    *error = "-o " + *output + ": PNG frames need a pattern such as frame%04d.png; add "
             "--format y4m to write video";
    return false;
  }
  return ParseFramePattern(*output, pattern, error) &&
         glimcli::CheckOutputTarget(*output, glimcli::kPngOutput, {}, error);
}

// True when the name of a frame in the range is the movie itself.
bool PatternHitsMovie(const FramePattern& pattern, int32_t from, int32_t last,
                      const glimcli::FileIdentity& movie, std::string* error) {
  if (!movie.exists) return false;
  // Both ends are included, so every name the export could write is compared.
  for (int32_t frame = from; frame <= last; ++frame) {
    std::string name = FrameFileName(pattern, frame);
    if (glimcli::IsOneOf(name, {movie})) {
      *error = glimcli::OverwritesInput(name);
      return true;
    }
  }
  return false;
}

// Pictures to write one after the other: numbers first..first+count-1, each produced by `next`
// (nullptr ends the sequence early).
struct PictureSequence {
  int32_t width, height;
  // Fixed point with 8 fraction bits: 25 frames per second is 6400.
  uint32_t framesPerSecond;  // 8.8
  int32_t first, count;
  // Called once per number, in increasing order.
  std::function<const glim::RenderSurface*(int32_t number)> next;
};

// Writes the pictures as PNG files after the pattern (or back to back to standard output) or
// as one y4m video, with a progress bar.
int WritePictures(const ExportArguments& arguments, const std::string& output, const FramePattern& pattern,
                  const PictureSequence& pictures) {
  bool y4m = arguments.format == "y4m";
  std::string error;
  glimcli::OutputFile video;  // y4m only
  // The video file is opened before any frame is rendered. For PNG it stays unopened, and the
  // writer built next is never used.
  if (y4m && !video.Open(output, &error)) return Report(kExitFailed, error);
  Y4mWriter writer(video.Stream(), pictures.width, pictures.height, pictures.framesPerSecond);
  // A false value here stops the loop before the first picture.
  bool written = !y4m || writer.WriteHeader();
  ProgressBar progress(ProgressWanted(arguments.quiet), pictures.count);
  for (int32_t k = 0; written && k < pictures.count; ++k) {
    int32_t number = pictures.first + k;
    const glim::RenderSurface* picture = pictures.next(number);
    // A shortened sequence is not a failure: the loop stops, the bar's line is ended, and the
    // status stays OK.
    if (!picture) {
      progress.Interrupt();
      break;
    }
    written = y4m ? writer.WriteFrame(*picture)
                  : WriteSurfacePng(*picture, output == "-" ? output : FrameFileName(pattern, number), &error);
    if (written) progress.Update(k + 1);
  }
  // The partly written video file is dropped, so no incomplete video is left behind.
  if (!written && y4m) video.Abandon(errno, &error);  // right after the failed write
  if (written) progress.Finish();
  else progress.Interrupt();
  // The video is committed only after every frame was written; a failed commit still makes the
  // command fail.
  if (written && y4m && !video.Commit(&error)) written = false;
  if (!written) return Report(kExitFailed, error);
  return kExitOk;
}

// What the player shows, picture after picture at the movie's rate; pictures are numbered from 0.
int ExportAsPlayed(const ExportArguments& arguments, const std::string& output, const FramePattern& pattern,
                   const glimcli::FileIdentity& movie) {
  std::string error;
  // Frame numbers have no meaning when pictures follow playback time.
  if (arguments.from != 0 || arguments.to >= 0)
    return Report(kExitUsage, "export: --from and --to do not apply to --as-played (use --seconds)");
  MovieFile file;
  PlayedFrames played;
  if (!ReadMovieFile(arguments.movie, &file, &error) ||
      !played.Open(file, ToViewOptions(arguments.view), arguments.seconds, &error))
    return Report(kExitFailed, error);
  const glim::RenderSurface* first = played.Next();
  // The first picture is fetched before anything is written, so a movie with no complete frame
  // produces no output.
  if (!first || played.ShownFrame() < 0) return Report(kExitFailed, NoCompleteFrame(file, "export"));
  WarnIfCutShort(file, arguments.quiet);
  // Without --seconds, count is only a cap; the sequence ends earlier once played.Next returns
  // nullptr.
  int32_t count = arguments.seconds > 0 ? played.PictureCount() : PlayedFrames::kMaxOpenEndedFrames;
  bool y4m = arguments.format == "y4m";
  // As-played pictures are numbered from 0, so names 0 to count-1 are compared with the movie.
  if (!y4m && output != "-" && PatternHitsMovie(pattern, 0, count - 1, movie, &error))
    return Report(kExitUsage, error);
  PictureSequence pictures{played.Width(), played.Height(),
                           static_cast<uint32_t>(played.FramesPerSecondTimes256()), 0, count,
                           [&](int32_t number) { return number == 0 ? first : played.Next(); }};
  int status = WritePictures(arguments, output, pattern, pictures);
  // Limit warnings are printed even when writing failed.
  if (!arguments.quiet) PrintLimitWarnings(file.path, played.Limits());
  return status;
}

// A compressed video, chosen by the output's extension (video_export.h).
int ExportToVideo(const ExportArguments& arguments, const VideoContainer& container,
                  const glimcli::FileIdentity& movie) {
  std::string error;
  if (arguments.format == "y4m")
    return Report(kExitUsage, "-o " + arguments.output + ": y4m video goes to a .y4m file");
  // The same as-played check as in ExportAsPlayed, made before the output is examined.
  if (arguments.asPlayed && (arguments.from != 0 || arguments.to >= 0))
    return Report(kExitUsage, "export: --from and --to do not apply to --as-played (use --seconds)");
  if (!glimcli::CheckOutputTarget(arguments.output, {container.extension, container.what}, {movie}, &error))
    return Report(kExitUsage, error);
  VideoExportJob job;
  job.settings.crf = arguments.crf;
  // The bitrate is optional. Its parse error is prefixed with "--" so that it names the option.
  if (!arguments.bitrate.empty() && !ParseBitrate(arguments.bitrate, &job.settings.bitrate, &error))
    return Report(kExitUsage, "export: --" + error);
  if (!CheckVideoSettings(container, job.settings, &error)) return Report(kExitUsage, "export: " + error);
  MovieFile file;
  if (!ReadMovieFile(arguments.movie, &file, &error)) return Report(kExitFailed, error);
  job.file = &file;
  job.view = ToViewOptions(arguments.view);
  job.output = arguments.output;
  job.from = arguments.from;
  job.to = arguments.to;
  job.asPlayed = arguments.asPlayed;
  job.seconds = arguments.seconds;
  job.progress = !arguments.quiet;
  if (!arguments.quiet) job.warn = [&file](const std::string& message) { Warn(file, message); };
  // Done exits OK after the cut-short check, BadRequest exits with a usage error, and Failed falls
  // through to the general failure below.
  switch (ExportVideo(job, &error)) {
    case VideoExportStatus::Done: WarnIfCutShort(file, arguments.quiet); return kExitOk;
    case VideoExportStatus::BadRequest: return Report(kExitUsage, "export: " + error);
    case VideoExportStatus::Failed: break;
  }
  return Report(kExitFailed, error);
}

}  // namespace

void AddViewOptions(CLI::App* command, ViewArguments* view) {
  // --width and --height: "Width", "width", "--height".
  auto addSide = [command](const char* option, int32_t* value, const std::string& side,
                           const char* other) {
    // Capitalises the first letter for the help text: "width" becomes "Width".
    std::string name(1, static_cast<char>(std::toupper(static_cast<unsigned char>(side[0]))));
    command
        ->add_option(option, *value,
                     name + side.substr(1) + " of the picture, 1 to " +
                         std::to_string(kMaxRenderSide) + " pixels (default: the movie's; with " +
                         other + " alone, the " + side + " follows the movie's aspect ratio)")
        ->type_name("PIXELS")
        ->check(glimcli::WholeNumber(1, kMaxRenderSide));
  };
  addSide("--width", &view->width, "width", "--height");
  addSide("--height", &view->height, "height", "--width");
  command
      ->add_option("--quality", view->quality,
                   "low: not anti-aliased; high: anti-aliased, bitmaps smoothed only in movies of "
                   "one frame; best: anti-aliased, bitmaps always smoothed (default: high)")
      ->type_name("low|high|best")
      ->transform(glimcli::OneOf({"low", "high", "best"}));
  command
      ->add_option("--scale", view->scale,
                   "How the movie fills a picture of another shape. showall: all of the movie, "
                   "its aspect ratio kept, borders in the background colour; noborder: the "
                   "picture filled, aspect ratio kept, the movie's edges cut off; exactfit: the "
                   "picture filled, the movie stretched (default: showall)")
      ->type_name("showall|noborder|exactfit")
      ->transform(glimcli::OneOf({"showall", "noborder", "exactfit"}));
  command
      ->add_option("--align", view->align,
                   "Where the movie sits in a larger picture: L or R, T or B, or one of each, in "
                   "any case (default: centred)")
      ->type_name("LETTERS")
      ->transform(glimcli::AlignLetters());
  command
      ->add_option("--surface-format", view->surfaceFormat,
                   "Pixel format rendered into before the PNG is written: 1, 2, 4 or 8 bits with a "
                   "palette, 555, 565, 24 or 32 bits (default: 32)")
      ->type_name("BITS")
      ->transform(glimcli::OneOf({"1", "2", "4", "8", "555", "565", "24", "32"}));
  command
      ->add_option("--bgcolor", view->background,
                   "Background colour RRGGBB (an optional leading #), in place of the movie's "
                   "(default: the movie's)")
      ->type_name("RRGGBB")
      ->check(glimcli::HexColour());
}

ViewOptions ToViewOptions(const ViewArguments& view) {
  ViewOptions options;
  options.width = view.width;
  options.height = view.height;
  // Any value other than "low" or "best", the empty default included, gives High.
  options.quality = view.quality == "low" ? Quality::Low : view.quality == "best" ? Quality::Best : Quality::High;
  uint32_t align = 0;
  AlignFromLetters(view.align, &align);
  // The scale mode and the alignment letters are combined into one value by OR; align starts at 0
  // and AlignFromLetters fills it in.
  options.scaleAlign = static_cast<uint32_t>(ScaleModeFromName(view.scale)) | align;
  options.surfaceFormat = SurfaceFormatFromName(view.surfaceFormat);
  glim::Rgba colour;
  // An empty or unparsed colour leaves the movie's own background.
  if (!view.background.empty() && ColourFromHex(view.background, &colour)) options.background = colour;
  return options;
}

int RunRender(const RenderArguments& arguments) {
  std::string error;
  glimcli::FileIdentity movie = glimcli::IdentifyFile(arguments.movie);
  // The output is checked before the movie is read, and the movie's identity is passed so the
  // movie cannot be chosen as the output.
  if (!glimcli::CheckOutputTarget(arguments.output, glimcli::kPngOutput, {movie}, &error))
    return Report(kExitUsage, error);
  FrameRenderer renderer;
  MovieFile file;
  if (!OpenRenderer(arguments.movie, arguments.view, &renderer, &file, &error))
    return Report(kExitFailed, error);
  int32_t reached = -1;
  bool written = false;
  {
    ProgressTicker ticker(ProgressWanted(arguments.quiet),
                          "rendering frame " + std::to_string(arguments.frame) + " (" +
                              SizeText(renderer.Surface()) + ")");
    // Returns the frame actually reached: negative when none is complete, and smaller than asked
    // when the movie ends first, in which case its last frame is rendered.
    reached = renderer.RenderFrame(arguments.frame);
    written = reached >= 0 && WriteSurfacePng(renderer.Surface(), arguments.output, &error);
  }
  if (reached < 0) return Report(kExitFailed, NoCompleteFrame(file, "render"));
  if (!written) return Report(kExitFailed, error);
  WarnIfCutShort(file, arguments.quiet);
  if (reached < arguments.frame && !arguments.quiet)
    Warn(file, "the movie has no frame " + std::to_string(arguments.frame) +
                   "; rendered its last one (" + std::to_string(reached) + ")");
  if (!arguments.quiet) PrintLimitWarnings(file.path, renderer.Limits());
  return kExitOk;
}

int RunExport(const ExportArguments& arguments) {
  // A negative --to means none was given.
  if (arguments.to >= 0 && arguments.to < arguments.from)
    return Report(kExitUsage, "export: --to " + std::to_string(arguments.to) + " lies before --from " +
                                  std::to_string(arguments.from));
  std::string error;
  std::string output;
  FramePattern pattern;
  glimcli::FileIdentity movie = glimcli::IdentifyFile(arguments.movie);
  // A video container's extension decides the path before --format is looked at.
  if (const VideoContainer* video = VideoContainerFor(arguments.output)) return ExportToVideo(arguments, *video, movie);
  if (!CheckExportTarget(arguments, movie, &output, &pattern, &error)) return Report(kExitUsage, error);

  if (arguments.asPlayed) return ExportAsPlayed(arguments, output, pattern, movie);

  FrameRenderer renderer;
  MovieFile file;
  if (!OpenRenderer(arguments.movie, arguments.view, &renderer, &file, &error))
    return Report(kExitFailed, error);
  // Without --to, the range ends at the movie's last frame but never before --from. For example,
  // --from 5 in a 3-frame movie gives last 5, and the check below then reports frame 2 as the
  // last.
  int32_t last = arguments.to >= 0 ? arguments.to : std::max(arguments.from, renderer.FrameCount() - 1);
  bool y4m = arguments.format == "y4m";
  if (!y4m && output != "-" && PatternHitsMovie(pattern, arguments.from, last, movie, &error))
    return Report(kExitUsage, error);

  // Nothing is written unless the first frame exists.
  int32_t reached = renderer.RenderFrame(arguments.from);
  if (reached < 0) return Report(kExitFailed, NoCompleteFrame(file, "export"));
  WarnIfCutShort(file, arguments.quiet);
  // The renderer stopped at an earlier frame, so the first frame asked for does not exist.
  if (reached < arguments.from)
    return Report(kExitFailed, file.path + ": --from " + std::to_string(arguments.from) +
                                   " lies past the movie's last frame (" + std::to_string(reached) + ")");

  PictureSequence frames{renderer.Surface().width, renderer.Surface().height,
                         static_cast<uint32_t>(renderer.Stream().FrameRate()) >> 8, arguments.from,
                         last - arguments.from + 1,
                         [&](int32_t frame) -> const glim::RenderSurface* {
                           // The first frame was rendered above and is reused rather than rendered
                           // again.
                           if (frame == arguments.from) return &renderer.Surface();
                           if (renderer.RenderFrame(frame) >= frame) return &renderer.Surface();  // one forward seek
                           // The renderer fell short, so the movie has ended: the rest of the
                           // range is reported and the sequence stops.
                           if (!arguments.quiet)
                             Warn(file, "the movie ends at frame " + std::to_string(frame - 1) + "; frames " +
                                            std::to_string(frame) + " to " + std::to_string(last) +
                                            " are not exported");
                           return nullptr;
                         }};
  int status = WritePictures(arguments, output, pattern, frames);
  // Printed after writing, whatever the status.
  if (!arguments.quiet) PrintLimitWarnings(file.path, renderer.Limits());
  return status;
}

}  // namespace glimplay
