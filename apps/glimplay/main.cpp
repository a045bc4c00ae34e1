// glimplay: the command line of the Glimmora movie player.
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "bench_command.h"
#include "drive_command.h"
#include "movie_file.h"
#include "movie_summary.h"
#include "register_command.h"
#include "render_commands.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct InfoOptions {
  std::string movie;
  bool json = false;
  bool tags = false;
};

int RunInfo(const InfoOptions& options) {
  glimplay::MovieFile file;
  std::string error;
  glim::MovieStream stream;
  if (!glimplay::ReadMovieFile(options.movie, &file, &error) ||
      !glimplay::OpenMovie(file, &stream, &error)) {
    std::cerr << "glimplay: " << error << "\n";
    return kExitFailed;
  }
  glimplay::MovieSummary summary =
      glimplay::SummarizeMovie(&stream, static_cast<int64_t>(file.bytes.size()));
  if (options.json) {
    std::cout << glimplay::SummaryToJsonText(summary, options.tags) << "\n";
  } else {
    std::cout << glimplay::SummaryToText(file.path, summary, options.tags);
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"glimplay: plays, inspects and renders Glimmora movies (.glm)", "glimplay"};
  app.require_subcommand(1);

  InfoOptions info;
  CLI::App* infoCommand = app.add_subcommand("info", "Show a movie's header, frames and tags");
  infoCommand->add_option("MOVIE", info.movie, "The movie file")->required();
  infoCommand->add_flag("--json", info.json, "Print one JSON object");
  infoCommand->add_flag("--tags", info.tags, "List every tag with its decoded fields");

  glimplay::RenderArguments render;
  CLI::App* renderCommand = app.add_subcommand("render", "Render one frame of a movie to a PNG image");
  renderCommand->add_option("MOVIE", render.movie, "The movie file")->required();
  renderCommand->add_option("-o,--output", render.output, "The PNG file to write")->required();
  renderCommand->add_option("--frame", render.frame, "Frame number, from 0 (default 0)");
  glimplay::AddViewOptions(renderCommand, &render.view);

  glimplay::ExportArguments exportArgs;
  CLI::App* exportCommand = app.add_subcommand(
      "export", "Render consecutive frames, as playback does, to PNG files or a YUV4MPEG2 stream");
  exportCommand->add_option("MOVIE", exportArgs.movie, "The movie file")->required();
  exportCommand->add_option("-o,--output", exportArgs.output,
                            "File pattern with one %d for the frame number, such as frame%04d.png");
  exportCommand->add_option("--from", exportArgs.from, "First frame (default 0)");
  exportCommand->add_option("--to", exportArgs.to, "Last frame (default: the movie's last)");
  exportCommand->add_option("--format", exportArgs.format,
                            "png (default), or y4m: a YUV4MPEG2 stream on standard output");
  glimplay::AddViewOptions(exportCommand, &exportArgs.view);

  glimplay::DriveArguments drive;
  CLI::App* driveCommand = app.add_subcommand(
      "drive", "Play a movie in a headless window, driven by a script of pointer, menu and time steps");
  driveCommand->add_option("MOVIE", drive.movie, "The movie file")->required();
  driveCommand->add_option("--width", drive.width, "Window width in pixels (default: the movie's)");
  driveCommand->add_option("--height", drive.height, "Window height in pixels (default: the movie's)");
  driveCommand->add_option("--script", drive.script, "The script file (default: standard input)");

  glimplay::BenchArguments bench;
  CLI::App* benchCommand = app.add_subcommand("bench", "Measure how fast a movie plays here");
  benchCommand->add_option("MOVIE", bench.movie, "The movie file")->required();
  benchCommand->add_option("--width", bench.width, "Window width in pixels (default: the movie's)");
  benchCommand->add_option("--height", bench.height, "Window height in pixels (default: the movie's)");
  benchCommand->add_option("--quality", bench.quality, "low, high (default) or best");
  benchCommand->add_option("--frames", bench.frames, "Frames to play, looping (default: one pass)");
  benchCommand->add_flag("--full", bench.full, "Repaint the whole window every frame");
  benchCommand->add_flag("--json", bench.json, "Print one JSON object");

  glimplay::RegisterArguments registration;
  CLI::App* registerCommand = app.add_subcommand(
      "register", "Register the player's control, and make the desktop open movies with it");
  CLI::App* unregisterCommand = app.add_subcommand(
      "unregister", "Remove the control's registration and the desktop's files of the player");
  for (CLI::App* command : {registerCommand, unregisterCommand}) {
    command->add_option("--registry", registration.registry,
                        "The registry file (default: $GLIMPLAY_REGISTRY, else under $XDG_DATA_HOME)");
    CLI::Option* user =
        command->add_flag("--user")->description("Desktop files for this user, under $XDG_DATA_HOME (default)");
    CLI::Option* system = command->add_flag("--system", registration.system,
                                            "Desktop files for every user, under the installation's share folder");
    user->excludes(system);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }
  if (*infoCommand) return RunInfo(info);
  if (*renderCommand) return glimplay::RunRender(render);
  if (*exportCommand) return glimplay::RunExport(exportArgs);
  if (*driveCommand) return glimplay::RunDrive(drive);
  if (*benchCommand) return glimplay::RunBench(bench);
  if (*registerCommand) return glimplay::RunRegister(registration);
  if (*unregisterCommand) return glimplay::RunUnregister(registration);
  return kExitUsage;
}
