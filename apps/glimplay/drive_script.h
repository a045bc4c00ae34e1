// The script language of `glimplay drive`: one command a line, what a person would do to a
// player, checked before anything runs.
//
//   wait MS                 time passes (timers fire, frames advance at the movie's rate)
//   move X Y                the pointer moves to client pixel (X, Y)
//   down X Y / up X Y       the primary button goes down / up there
//   click X Y               down then up
//   rclick X Y              a right click: opens the context menu
//   menu TEXT-OR-ID         chooses an item of the open menu, by id or by its text (quoted when
//                           it has spaces: menu "Zoom In"); a grayed or absent item is an error
//   resize W H              the window's client size
//   snapshot FILE.png       the window's pixels as they are
//   state                   one JSON line of the player's state
//   set NAME VALUE          a property, by its automation name (late-bound, as a script sets it)
//   get NAME                prints a property's value, or the result code of the call
//   call NAME [ARG...]      a method, by its automation name
//   save-bag                prints the settings as a page would store them (one JSON object)
//   save-binary FILE        saves the settings as a document stores them
//   load-binary FILE        loads settings saved that way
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

// Parses the whole script; false with "LINE: message" in `error` at the first mistake.
bool ParseDriveScript(std::istream& in, std::vector<DriveCommand>* commands, std::string* error);

}  // namespace glimplay
