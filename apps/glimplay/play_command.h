// `glimplay play`: opens a movie in the desktop player. The command line itself does not link
// the window toolkit: it starts glimplay-desktop, which lives beside the glimplay binary, in
// its place (same process, same standard streams), with the same options.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace glimplay {

struct PlayArguments {
  std::string location;
  std::vector<std::string> params;  // NAME=VALUE
  int width = 0;
  int height = 0;
  bool fullScreen = false;
  std::string onCommand;
  bool noDbus = false;
};

CLI::App* AddPlayCommand(CLI::App* app, PlayArguments* arguments);

// Only returns when a parameter is not one the player reads (2) or the desktop player could not
// be started (1): the exit status.
int RunPlay(const PlayArguments& arguments);

}  // namespace glimplay
