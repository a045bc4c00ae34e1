// `glimplay drive`: a headless container for the player control, driven by a script of what a
// person and a page's script would do (drive_script.h). It prints one JSON object a line: the
// answers to `state` and `get`, and an event for every frame change, control event
// (OnReadyStateChange, OnProgress, GMCommand), navigation and refused navigation, cursor change
// and menu shown, in the order they happen.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace glimplay {

struct DriveArguments {
  std::string location;  // a path, or a file:, http: or https: location
  int32_t width = 0;     // 0: the movie's frame size (a local movie), else 550
  int32_t height = 0;    // 0: the movie's frame size (a local movie), else 400
  std::string script;    // empty: standard input
  std::vector<std::string> params;  // NAME=VALUE, loaded as a page's parameters
  std::string base;                  // the document's location; default: the current directory
  uint32_t downloadChunk = 0;        // a local movie arrives in pieces of this many bytes
  uint32_t downloadInterval = 0;     // one piece every this many clock milliseconds
  std::string progId;                // create the control by this name through the registry
};

// The closing text of `glimplay drive --help`: the script's commands (from the parser's own
// table) and the automation names get, set and call take (from the control's member table).
std::string DriveHelpFooter();

// The process exit status: 0 done, 1 the movie cannot be read, 2 a mistake in the script or
// the arguments.
int RunDrive(const DriveArguments& arguments);

}  // namespace glimplay
