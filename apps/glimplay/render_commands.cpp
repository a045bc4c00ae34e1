#include "render_commands.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "png_writer.h"
#include "y4m_writer.h"

namespace glimplay {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

bool OpenRenderer(const std::string& path, const ViewArguments& view, FrameRenderer* renderer,
                  MovieFile* file, int* status) {
  std::string error;
  ViewOptions options;
  if (!CheckViewOptions(view, &options, &error)) {
    std::cerr << "glimplay: " << error << "\n";
    *status = kExitUsage;
    return false;
  }
  if (!ReadMovieFile(path, file, &error) || !renderer->Open(*file, options, &error)) {
    std::cerr << "glimplay: " << error << "\n";
    *status = kExitFailed;
    return false;
  }
  return true;
}

// Only "%d"-style patterns with one integer conversion are taken as file patterns.
bool ValidPattern(const std::string& pattern) {
  size_t at = pattern.find('%');
  if (at == std::string::npos) return false;
  size_t end = pattern.find_first_not_of("0123456789", at + 1);
  if (end == std::string::npos || pattern[end] != 'd') return false;
  return pattern.find('%', end) == std::string::npos;
}

std::string FramePath(const std::string& pattern, int32_t frame) {
  std::vector<char> path(pattern.size() + 32);
  std::snprintf(path.data(), path.size(), pattern.c_str(), frame);
  return path.data();
}

void ShowProgress(int32_t done, int32_t total) {
  constexpr int kBar = 40;
  int filled = total > 0 ? done * kBar / total : kBar;
  std::fprintf(stderr, "\r[%.*s%*s] %d/%d frames", filled, "########################################",
               kBar - filled, "", done, total);
  if (done == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

void AddViewOptions(CLI::App* command, ViewArguments* view) {
  command->add_option("--width", view->width, "Surface width in pixels (default: the movie's)");
  command->add_option("--height", view->height, "Surface height in pixels (default: the movie's)");
  command->add_option("--quality", view->quality,
                      "low (not anti-aliased), high (anti-aliased; bitmaps smoothed in movies of "
                      "one frame) or best (anti-aliased, bitmaps always smoothed)");
  command->add_option("--scale", view->scale, "showall, noborder or exactfit");
  command->add_option("--align", view->align, "Any of the letters L, R, T, B (default: centred)");
  command->add_option("--surface-format", view->surfaceFormat,
                      "Pixel format: 1, 2, 4, 8 (palette), 555, 565, 24 or 32 bits");
  command->add_option("--bgcolor", view->background, "Background colour RRGGBB, over the movie's");
}

bool CheckViewOptions(const ViewArguments& view, ViewOptions* options, std::string* error) {
  if (view.width < 0 || view.width > kMaxRenderSide || view.height < 0 || view.height > kMaxRenderSide) {
    *error = "--width and --height must lie between 1 and " + std::to_string(kMaxRenderSide);
    return false;
  }
  options->width = view.width;
  options->height = view.height;
  if (view.quality == "low") options->quality = Quality::Low;
  else if (view.quality == "high") options->quality = Quality::High;
  else if (view.quality == "best") options->quality = Quality::Best;
  else {
    *error = "--quality must be low, high or best, not '" + view.quality + "'";
    return false;
  }
  int32_t scale = ScaleModeFromName(view.scale);
  uint32_t align = 0;
  if (scale < 0) {
    *error = "--scale must be showall, noborder or exactfit, not '" + view.scale + "'";
    return false;
  }
  if (!AlignFromLetters(view.align, &align)) {
    *error = "--align takes the letters L, R, T and B, not '" + view.align + "'";
    return false;
  }
  options->scaleAlign = static_cast<uint32_t>(scale) | align;
  options->surfaceFormat = SurfaceFormatFromName(view.surfaceFormat);
  if (options->surfaceFormat < 0) {
    *error = "--surface-format must be 1, 2, 4, 8, 555, 565, 24 or 32, not '" + view.surfaceFormat + "'";
    return false;
  }
  if (!view.background.empty()) {
    glim::Rgba colour;
    if (!ColourFromHex(view.background, &colour)) {
      *error = "--bgcolor must be six hex digits RRGGBB, not '" + view.background + "'";
      return false;
    }
    options->background = colour;
  }
  return true;
}

int RunRender(const RenderArguments& arguments) {
  FrameRenderer renderer;
  MovieFile file;
  int status = kExitOk;
  if (!OpenRenderer(arguments.movie, arguments.view, &renderer, &file, &status)) return status;
  if (arguments.frame < 0) {
    std::cerr << "glimplay: --frame must not be negative\n";
    return kExitUsage;
  }
  int32_t reached = renderer.RenderFrame(arguments.frame);
  if (reached < arguments.frame) {
    std::cerr << "glimplay: " << file.path << ": warning: the movie has no frame " << arguments.frame
              << "; rendering the last available one (" << reached << ")\n";
  }
  std::string error;
  if (!WriteSurfacePng(renderer.Surface(), arguments.output, &error)) {
    std::cerr << "glimplay: " << error << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

int RunExport(const ExportArguments& arguments) {
  bool y4m = arguments.format == "y4m";
  if (!y4m && arguments.format != "png") {
    std::cerr << "glimplay: --format must be png or y4m\n";
    return kExitUsage;
  }
  if (!y4m && !ValidPattern(arguments.output)) {
    std::cerr << "glimplay: -o needs a file pattern with one %d, such as frame%04d.png\n";
    return kExitUsage;
  }
  if (arguments.from < 0 || (arguments.to >= 0 && arguments.to < arguments.from)) {
    std::cerr << "glimplay: --from must not be negative nor after --to\n";
    return kExitUsage;
  }
  FrameRenderer renderer;
  MovieFile file;
  int status = kExitOk;
  if (!OpenRenderer(arguments.movie, arguments.view, &renderer, &file, &status)) return status;

  int32_t last = arguments.to >= 0 ? arguments.to : renderer.FrameCount() - 1;
  int32_t total = last - arguments.from + 1;
  bool progress = isatty(STDERR_FILENO);  // the bar goes to stderr, even while video goes out
  std::FILE* out = stdout;
  Y4mWriter video(out, renderer.Surface().width, renderer.Surface().height,
                  static_cast<uint32_t>(renderer.Stream().FrameRate()) >> 8);
  if (y4m && !video.WriteHeader()) return kExitFailed;

  for (int32_t frame = arguments.from; frame <= last; ++frame) {
    int32_t reached = renderer.RenderFrame(frame);  // one forward seek per frame
    if (reached < frame) {
      std::cerr << (progress ? "\n" : "") << "glimplay: " << file.path << ": the movie ends at frame "
                << reached << "\n";
      break;
    }
    std::string error;
    bool written = y4m ? video.WriteFrame(renderer.Surface())
                       : WriteSurfacePng(renderer.Surface(), FramePath(arguments.output, frame), &error);
    if (!written) {
      std::cerr << (progress ? "\n" : "") << "glimplay: "
                << (y4m ? std::string("cannot write the video stream") : error) << "\n";
      return kExitFailed;
    }
    if (progress) ShowProgress(frame - arguments.from + 1, total);
  }
  if (y4m && std::fflush(out) != 0) return kExitFailed;
  return kExitOk;
}

}  // namespace glimplay
