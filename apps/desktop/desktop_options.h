// The desktop player's command line:
//   glimplay-desktop [LOCATION] [--param NAME=VALUE ...] [--width W] [--height H]
//                    [--fullscreen] [--on-command PROGRAM] [--no-dbus]
// LOCATION is a movie file or an http:, https: or file: location; without one the window opens
// empty, ready for Open File.
#pragma once

#include <QStringList>
#include <string>
#include <utility>
#include <vector>

namespace desktop {

constexpr int kMaxWindowSide = 16384;

struct DesktopOptions {
  std::string location;                                   // empty: none
  std::vector<std::pair<std::string, std::string>> params;  // --param, in order
  int width = 0;   // 0: the movie's frame width (or 550)
  int height = 0;  // 0: the movie's frame height (or 400)
  bool fullScreen = false;
  std::string onCommand;  // a program run for every GMCommand; empty: none
  bool noDbus = false;    // leave the session bus alone (no remote control)
  bool recent = true;     // the location joins Open Recent once it plays (not a temporary copy)
};

enum class ParseOutcome { kRun, kExit, kUsageError };

// The name messages start with: "glimplay play" when that command started the player (it
// passes its own name as argument 0), else "glimplay-desktop".
std::string ToolName(const QString& argument0);

// Parses the arguments (arguments[0] is the program). kExit after --help or --version (the text
// is in `message`), kUsageError with the message for a mistake.
ParseOutcome ParseDesktopOptions(const QStringList& arguments, DesktopOptions* options, std::string* message);

}  // namespace desktop
