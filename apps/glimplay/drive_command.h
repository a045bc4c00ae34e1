// `glimplay drive`: plays a movie in a headless window and runs a script of what a person would
// do (drive_script.h), printing one JSON object a line: the answers to `state` and an event for
// every frame change, location request, cursor change and menu shown, in the order they happen.
#pragma once

#include <cstdint>
#include <string>

namespace glimplay {

struct DriveArguments {
  std::string movie;
  int32_t width = 0;   // 0: the movie's frame size
  int32_t height = 0;
  std::string script;  // empty: standard input
};

// The process exit status: 0 done, 1 the movie cannot be read, 2 a mistake in the script.
int RunDrive(const DriveArguments& arguments);

}  // namespace glimplay
