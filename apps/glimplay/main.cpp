// glimplay: the command line of the Glimmora movie player.
#include <climits>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "bench_command.h"
#include "common/command_line.h"
#include "common/exit_status.h"
#include "common/option_values.h"
#include "common/render_threads.h"
#include "common/standard_output.h"
#include "drive_command.h"
#include "limit_warnings.h"
#include "movie_file.h"
#include "movie_summary.h"
#include "play_command.h"
#include "register_command.h"
#include "render_commands.h"

namespace {

using glimcli::kExitFailed;
using glimcli::kExitOk;
using glimcli::kExitUsage;

// Filled by the info subcommand's options.
struct InfoOptions {
  std::string movie;
  bool json = false;
  bool tags = false;
};

// Reads the file, opens its stream attached to a display, and summarizes it. Limit warnings go to
// standard error, and the summary goes to standard output as text or as one JSON object. A read or
// open failure prints the error and returns kExitFailed.
int RunInfo(const InfoOptions& options) {
  glimplay::MovieFile file;
  std::string error;
  // Placing reaches the display's limits too (objects, buttons); nothing is drawn. The display
  // outlives the stream, which clears it.
  glim::DisplayList display;
  // It is declared after `display`, so as locals are destroyed in reverse order the stream goes
  // first.
  glim::MovieStream stream;
  stream.AttachDisplay(&display);
  if (!glimplay::ReadMovieFile(options.movie, &file, &error) ||
      !glimplay::OpenMovie(file, &stream, &error)) {
    std::cerr << "glimplay: " << error << "\n";
    return kExitFailed;
  }
  glimplay::MovieSummary summary =
      glimplay::SummarizeMovie(&stream, static_cast<int64_t>(file.bytes.size()));
  summary.limits = glimplay::MovieLimits(stream, display);
  // The warnings go to standard error, so the --json output on standard output stays a single JSON
  // object.
  glimplay::PrintLimitWarnings(file.path, summary.limits);
  if (options.json) {
    std::cout << glimplay::SummaryToJsonText(summary, options.tags) << "\n";
  } else {
    std::cout << glimplay::SummaryToText(file.path, summary, options.tags);
  }
  return kExitOk;
}

// The help shared by the MOVIE positional of info, render and export.
constexpr char kMovieHelp[] = "The movie file (- reads it from standard input)";

}  // namespace

// Builds the command line: each subcommand's options are bound to that subcommand's argument
// struct. main then parses the arguments and runs the one subcommand that was chosen. The exit
// code is the status passed through FinishStandardOutput.
int main(int argc, char** argv) {
  CLI::App app{"glimplay: plays, inspects and renders Glimmora movies (.glm)", "glimplay"};
  // Exactly one subcommand must be given.
  app.require_subcommand(1);
  glimcli::SetUpCommandLine(&app);
  app.footer("Exit status: 0 on success, 1 when the job fails (a file cannot be read or written, "
             "the movie is damaged), 2 on bad usage.");

  InfoOptions info;
  CLI::App* infoCommand = app.add_subcommand("info", "Show a movie's header, frames and tags");
  infoCommand->add_option("MOVIE", info.movie, kMovieHelp)->required();
  infoCommand->add_flag("--json", info.json, "Print one JSON object instead of text");
  infoCommand->add_flag("--tags", info.tags, "List every tag with its decoded fields");

  glimplay::RenderArguments render;
  CLI::App* renderCommand = app.add_subcommand("render", "Render one frame of a movie to a PNG image");
  renderCommand->add_option("MOVIE", render.movie, kMovieHelp)->required();
  renderCommand->add_option("-o,--output", render.output, "The PNG file to write (- for standard output)")
      ->required()
      ->type_name("FILE.png");
  // The frame must be a whole number from 0 to INT32_MAX. A frame beyond the end is handled by the
  // render command, as the help describes.
  renderCommand->add_option("--frame", render.frame, "Frame number, from 0 (default: 0); beyond the "
                            "movie's last frame, the last is rendered with a warning")
      ->type_name("N")
      ->check(glimcli::WholeNumber(0, INT32_MAX));
  renderCommand->add_flag("-q,--quiet", render.quiet, "Show no progress and no warnings");
  // render and export share one set of view options: size, quality, format, scale, alignment and
  // background.
  glimplay::AddViewOptions(renderCommand, &render.view);

  glimplay::ExportArguments exportArgs;
  CLI::App* exportCommand = app.add_subcommand(
      "export", "Render consecutive frames, as playback does, to PNG files or a YUV4MPEG2 video");
  exportCommand->add_option("MOVIE", exportArgs.movie, kMovieHelp)->required();
  exportCommand->add_option("-o,--output", exportArgs.output,
                            "PNG frames: a file pattern with one %d for the frame number, such as "
                            "frame%04d.png (%% is a percent sign). y4m: a .y4m file. - writes to "
                            "standard output (default for y4m when it is not a terminal). A .mp4 "
                            "(H.264), .webm (VP9) or .gif file: a video, chosen by the extension, "
                            "in full-range BT.601 colours at the movie's exact frame rate")
      ->type_name("PATTERN|FILE");
  exportCommand->add_option("--from", exportArgs.from, "First frame (default: 0)")
      ->type_name("N")
      ->check(glimcli::WholeNumber(0, INT32_MAX));
  exportCommand->add_option("--to", exportArgs.to, "Last frame (default: the movie's last)")
      ->type_name("N")
      ->check(glimcli::WholeNumber(0, INT32_MAX));
  exportCommand->add_option("--format", exportArgs.format,
                            "png: one PNG image per frame; y4m: one YUV4MPEG2 video stream, full-range "
                            "BT.601 colours (default: png)")
      ->type_name("png|y4m")
      ->transform(glimcli::OneOf({"png", "y4m"}));
  // The option is kept so --bitrate can exclude it. The single check runs from 0 up to VP9's 63,
  // covering both encoders' ranges.
  CLI::Option* crf = exportCommand->add_option(
      "--crf", exportArgs.crf,
      "Video: constant quality, lower is better and larger; H.264 0 to 51 (default 23), VP9 0 to 63 "
      "(default 31)")
      ->type_name("N")
      ->check(glimcli::WholeNumber(0, 63));
  exportCommand->add_option("--bitrate", exportArgs.bitrate,
                            "Video: an average bit rate in place of --crf, such as 2M or 800k "
                            "(default: constant quality)")
      ->type_name("RATE")
      ->excludes(crf);
  exportCommand->add_flag("-q,--quiet", exportArgs.quiet, "Show no progress and no warnings");
  glimplay::AddViewOptions(exportCommand, &exportArgs.view);

  // Switches export from every frame in order to recording playback over time.
  exportCommand->add_flag("--as-played", exportArgs.asPlayed,
                          "Record what the player shows over time, at the movie's frame rate: frame "
                          "actions honoured (a Stop holds the frame, a jump jumps), looping as the "
                          "player loops (default: every frame in order)");
  exportCommand->add_option("--seconds", exportArgs.seconds,
                            "With --as-played: how long to record (default: until the movie stops, "
                            "or one pass when it loops)")
      ->type_name("S")
      ->check(CLI::Range(0.0, 86400.0));

  glimplay::DriveArguments drive;
  CLI::App* driveCommand = app.add_subcommand(
      "drive", "Host the player in a headless window, driven by a script of what a person and a "
               "page's script would do");
  driveCommand->add_option("LOCATION", drive.location, "The movie: a path, or a file:, http: or https: location")
      ->required();
  // The 16384 upper bound matches the drive script's resize limit and kMaxRenderSide.
  driveCommand->add_option("--width", drive.width, "Window width in pixels (default: a local movie's, else 550)")
      ->type_name("W")
      ->check(glimcli::WholeNumber(1, 16384));
  driveCommand->add_option("--height", drive.height, "Window height in pixels (default: a local movie's, else 400)")
      ->type_name("H")
      ->check(glimcli::WholeNumber(1, 16384));
  driveCommand->add_option("--script", drive.script, "The script file (default: standard input)")->type_name("FILE");
  driveCommand->add_option("--param", drive.params, "A page parameter, such as Loop=false (repeatable)")
      ->type_name("NAME=VALUE");
  driveCommand->add_option("--base", drive.base,
                           "The document location relative locations resolve against (default: the "
                           "current directory)")
      ->type_name("LOCATION");
  // The default 0 delivers the file all at once, as DriveHostOptions reads it.
  driveCommand->add_option("--download-chunk", drive.downloadChunk,
                           "A local movie arrives in pieces of this many bytes (default: all at once)")
      ->type_name("BYTES")
      ->check(glimcli::WholeNumber(0, INT32_MAX));
  driveCommand->add_option("--progid", drive.progId,
                           "Create the player by this registered name, such as Glimmora.Glimmora, "
                           "as a container does (default: the player built into this program)")
      ->type_name("NAME");
  driveCommand->add_option("--download-interval", drive.downloadInterval,
                           "Milliseconds of play between two pieces (default: 0)")
      ->type_name("MS")
      ->check(glimcli::WholeNumber(0, INT32_MAX));
  driveCommand->footer(glimplay::DriveHelpFooter());

  glimplay::BenchArguments bench;
  CLI::App* benchCommand = app.add_subcommand("bench", "Measure how fast a movie plays here");
  benchCommand->add_option("MOVIE", bench.movie, "The movie file")->required();
  benchCommand->add_option("--width", bench.width, "Window width in pixels (default: the movie's)")
      ->type_name("W")
      ->check(glimcli::WholeNumber(1, 16384));
  benchCommand->add_option("--height", bench.height, "Window height in pixels (default: the movie's)")
      ->type_name("H")
      ->check(glimcli::WholeNumber(1, 16384));
  benchCommand->add_option("--quality", bench.quality,
                           "low (not anti-aliased), high or best (anti-aliased; best also smooths "
                           "bitmaps); never switched automatically (default: high)")
      ->type_name("low|high|best")
      ->transform(glimcli::OneOf({"low", "high", "best"}));
  benchCommand->add_option("--frames", bench.frames, "Frames to play, looping (default: one pass)")
      ->type_name("N")
      ->check(glimcli::WholeNumber(1, INT32_MAX));
  benchCommand->add_flag("--full", bench.full, "Repaint the whole window every frame");
  benchCommand->add_flag("--json", bench.json, "Print one JSON object");

  // Every command that renders frames takes the render thread count.
  int32_t threads = 0;
  // All four commands bind the same variable. Only one subcommand runs, so no two values compete.
  for (CLI::App* command : {renderCommand, exportCommand, driveCommand, benchCommand}) {
    glimcli::AddThreadsOption(command, &threads);
  }

  glimplay::PlayArguments play;
  // The play command is defined elsewhere; the returned pointer is kept only to test whether play
  // was chosen.
  CLI::App* playCommand = glimplay::AddPlayCommand(&app, &play);

  glimplay::RegisterArguments registration;
  CLI::App* registerCommand = app.add_subcommand(
      "register", "Register the player's control, and make the desktop open movies with it");
  CLI::App* unregisterCommand = app.add_subcommand(
      "unregister", "Remove the control's registration and the desktop's files of the player");
  // register and unregister fill the same struct, which is safe because only one of them runs.
  for (CLI::App* command : {registerCommand, unregisterCommand}) {
    command->add_option("--registry", registration.registry,
                        "The registry file (default: $GLIMPLAY_REGISTRY, else under $XDG_DATA_HOME)");
    // --user binds no variable. It exists so it can exclude --system; leaving out both gives the
    // same result as --user.
    CLI::Option* user =
        command->add_flag("--user")->description("Desktop files for this user, under $XDG_DATA_HOME (default)");
    CLI::Option* system = command->add_flag("--system", registration.system,
                                            "Desktop files for every user, under the installation's share folder");
    user->excludes(system);
  }

  // kExitUsage remains the status only if no branch below sets one.
  int status = kExitUsage;
  // A value means the run ends with that status and no command runs; an empty result means the
  // chosen command runs.
  std::optional<int> parsed = glimcli::ParseCommandLine(app, argc, argv);
  // The thread count is applied only when a command will run, and only after parsing has stored
  // the option value.
  if (!parsed) glimcli::ApplyRenderThreads("glimplay", threads);
  if (parsed) status = *parsed;
  else if (*infoCommand) status = RunInfo(info);
  else if (*renderCommand) status = glimplay::RunRender(render);
  else if (*exportCommand) status = glimplay::RunExport(exportArgs);
  else if (*driveCommand) status = glimplay::RunDrive(drive);
  else if (*benchCommand) status = glimplay::RunBench(bench);
  else if (*playCommand) status = glimplay::RunPlay(play);
  else if (*registerCommand) status = glimplay::RunRegister(registration);
  else if (*unregisterCommand) status = glimplay::RunUnregister(registration);
  // The exit code is what FinishStandardOutput returns for the status.
  return glimcli::FinishStandardOutput("glimplay", status);
}
