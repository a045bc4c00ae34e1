// The script language of `glimplay drive`: one command a line, what a person would do to a
// player, checked before anything runs.
//
// The commands, their arguments and what they do are one table (drive_script.cpp), which both
// the parser and DriveScriptHelp read: `glimplay drive --help` lists them.
// Blank lines and lines starting with # are ignored.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace glimplay {

enum class DriveVerb {
  Wait, Move, Down, Up, Click, RightClick, Menu, Resize, Snapshot, State,
  Set, Get, Call, SaveBag, SaveBinary, LoadBinary,
};

struct DriveCommand {
  DriveVerb verb = DriveVerb::State;
  int32_t line = 0;       // 1-based line of the script
  int32_t a = 0, b = 0;   // MS; X Y; W H
  std::string text;       // menu item text or id; a file; a property or method name
  std::vector<std::string> values;  // set: the value; call: the arguments
};

// The commands, one a line indented by two spaces: "  wait MS   time passes ...".
std::string DriveScriptHelp();

// Parses the whole script; false with "LINE: message" in `error` at the first mistake.
bool ParseDriveScript(std::istream& in, std::vector<DriveCommand>* commands, std::string* error);

}  // namespace glimplay
