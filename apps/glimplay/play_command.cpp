/*
 * Defines the `play` subcommand's options. When the command runs, it checks any --param settings
 * against the names the player reads, then replaces the current process with the desktop player
 * binary from the same directory, rebuilding its command line from the parsed arguments.
 * AddPlayCommand binds the PlayArguments before parsing, and RunPlay reads them afterwards.
 * RunPlay returns only on a usage error or when exec fails.
 */
#include "play_command.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>

#include "base/ascii.h"
#include "common/desktop_keys.h"
#include "common/exit_status.h"
#include "common/option_values.h"
#include "control/page_parameters.h"

namespace glimplay {
namespace {

constexpr char kDesktopPlayer[] = "glimplay-desktop";
// The desktop player's name for itself in its messages when this command starts it.
constexpr char kCommandName[] = "glimplay play";

// The directory of the running glimplay binary, with its trailing slash ("" when unknown).
std::string OwnDirectory() {
  // readlink does not terminate the string, so one byte is held back and the length is copied
  // explicitly. A failure gives an empty directory, leaving execv to resolve the bare name against
  // the current directory.
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string self(path, static_cast<size_t>(length));
  // With no slash, rfind returns npos, and npos + 1 wraps to 0, giving an empty string.
  return self.substr(0, self.rfind('/') + 1);
}

std::vector<std::string> DesktopArguments(const PlayArguments& play) {
  std::vector<std::string> args{kCommandName};
  // Each option is passed on only when set: a zero width or height, an empty on-command or a
  // cleared flag leaves the desktop player's default.
  for (const std::string& param : play.params) args.insert(args.end(), {"--param", param});
  if (play.width > 0) args.insert(args.end(), {"--width", std::to_string(play.width)});
  if (play.height > 0) args.insert(args.end(), {"--height", std::to_string(play.height)});
  if (play.fullScreen) args.push_back("--fullscreen");
  if (!play.onCommand.empty()) args.insert(args.end(), {"--on-command", play.onCommand});
  if (play.noDbus) args.push_back("--no-dbus");
  args.insert(args.end(), {"--", play.location});  // a location may start with '-'
  return args;
}

// A parameter is NAME=VALUE with a name the player reads from a page (any case, as pages
// give them); false with the message otherwise.
bool CheckParam(const std::string& param, const std::vector<std::string>& known, std::string* error) {
  // A leading '=' (an empty name) or no '=' at all is rejected. Everything after the first '=' is
  // the value, which may itself contain '=' or be empty.
  size_t equals = param.find('=');
  if (equals == 0 || equals == std::string::npos) {
    *error = "--param takes NAME=VALUE, not '" + param + "'";
    return false;
  }
  std::string name = param.substr(0, equals);
  for (const std::string& k : known)
    if (glim::EqualsIgnoringAsciiCase(name, k)) return true;
  // For an unknown name, the message lists every known setting, comma-separated, in the order
  // PageParameterNames gives.
  std::string list;
  for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
  *error = "--param " + param + ": the player has no setting " + name + " (its settings: " + list + ")";
  return false;
}

}  // namespace

CLI::App* AddPlayCommand(CLI::App* app, PlayArguments* play) {
  CLI::App* command = app->add_subcommand("play", "Play a movie in a desktop window");
  command->add_option("LOCATION", play->location, "A movie file, or an http:, https: or file: location")->required();
  command->add_option("--param", play->params, "A setting as a web page gives it: NAME=VALUE (repeatable)");
  command->add_option("--width", play->width, "Width of the movie area, 1 to 16384 pixels (default: the movie's)")
      ->type_name("PIXELS")
      ->check(glimcli::WholeNumber(1, 16384));
  command->add_option("--height", play->height, "Height of the movie area, 1 to 16384 pixels (default: the movie's)")
      ->type_name("PIXELS")
      ->check(glimcli::WholeNumber(1, 16384));
  command->add_flag("--fullscreen", play->fullScreen, "Start in full screen");
  command->add_option("--on-command", play->onCommand,
                      "Run PROGRAM with two arguments (command, args) for every GMCommand of the movie");
  command->add_flag("--no-dbus", play->noDbus, "Leave the session bus alone: no remote control over D-Bus");
  command->footer(
      "The window's keys and mouse actions, with the menu items they choose:\n\n" + glimcli::DesktopInputHelp() +
      "\n"
      "Scripts, media keys, panels and playerctl drive the player over the session bus: as a media "
      "player (MPRIS 2.2, bus name org.mpris.MediaPlayer2.glimplay, object /org/mpris/MediaPlayer2) and "
      "through its own interface org.glimplay.Player1 (bus name org.glimplay.Player, object "
      "/org/glimplay/Player), which has every property and method of the player control, OpenLocation, "
      "and its events as signals. A second player adds .instance<PID> to both names. For example:\n"
      "\n"
      "  playerctl -p glimplay play-pause\n"
      "  playerctl -p glimplay position 2.5\n"
      "  playerctl -p glimplay metadata\n"
      "  busctl --user get-property org.glimplay.Player /org/glimplay/Player org.glimplay.Player1 TotalFrames\n"
      "  busctl --user set-property org.glimplay.Player /org/glimplay/Player org.glimplay.Player1 Loop b false\n"
      "  busctl --user call org.glimplay.Player /org/glimplay/Player org.glimplay.Player1 Zoom i 50\n"
      "  gdbus monitor --session --dest org.glimplay.Player");
  return command;
}

int RunPlay(const PlayArguments& play) {
  // Every parameter is checked before any warning prints, and the first bad one ends the command
  // with the usage exit status.
  if (!play.params.empty()) {
    std::vector<std::string> known = glim::PageParameterNames();
    std::string error;
    std::vector<std::pair<std::string, std::string>> params;
    for (const std::string& param : play.params) {
      if (!CheckParam(param, known, &error)) {
        std::cerr << kCommandName << ": " << error << "\n";
        return glimcli::kExitUsage;
      }
      // CheckParam has already guaranteed an '=' after a non-empty name, so this split always
      // finds one.
      size_t equals = param.find('=');
      params.emplace_back(param.substr(0, equals), param.substr(equals + 1));
    }
    // Values the player reads other than as given still play: a warning says how they are read.
    for (const std::string& warning : glim::PageParameterWarnings(params))
      std::cerr << kCommandName << ": " << warning << "\n";
  }
  std::string program = OwnDirectory() + kDesktopPlayer;
  std::vector<std::string> args = DesktopArguments(play);
  std::vector<char*> argv;
  // execv takes mutable, null-terminated char pointers; these point into args, which must outlive
  // the call.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // On success execv does not return: the desktop player takes over this process and its standard
  // streams. Reaching the next line means it failed, and errno says why.
  execv(program.c_str(), argv.data());
  std::cerr << "glimplay: cannot start the desktop player " << program << ": " << std::strerror(errno)
            << " (it is built with Qt 6; see the README)\n";
  return 1;
}

}  // namespace glimplay
