// The desktop player's keys and mouse actions, as one table that `glimplay play --help` (and so
// its manual page) lists. The window defines its own shortcuts (apps/desktop/player_window.cpp);
// the desktop's tests compare every shortcut the window has with the rows here, so a key added
// there without a row here, or a row that names a key the window lacks, fails them.
// No toolkit: keys are Qt's portable texts ("Ctrl+O"), which QKeySequence::toString gives.
#pragma once

#include <span>
#include <string>

namespace glimcli {

struct DesktopBinding {
  const char* keys;      // a shortcut's portable text ("Ctrl+O"), or a mouse action ("Right click")
  const char* menuItem;  // the menu and item it chooses ("File > Open File..."); nullptr: none
  const char* help;      // what it does
  // The desktop's standard key for the command (Qt's standard keys: Open, Quit), which the
  // platform chooses: `keys` is the usual one, and a platform may have another or none.
  bool standard = false;
};

// Shortcuts of menu items, in menu order.
std::span<const DesktopBinding> DesktopShortcuts();
// Keys handled outside the menus, and mouse actions.
std::span<const DesktopBinding> DesktopOtherInput();

// Both lists, one binding a line indented by two spaces, for a command's help.
std::string DesktopInputHelp();

}  // namespace glimcli
