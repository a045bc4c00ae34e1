/*
 * Holds the desktop player's input bindings in two fixed arrays and turns them into indented help
 * text. The two accessors hand out views of the arrays without copying them. DesktopInputHelp
 * passes both arrays through one formatter, so every row gets the same column layout.
 */
#include "common/desktop_keys.h"

namespace glimcli {
namespace {

// Only the Open and Quit rows set `standard`; every other row keeps the default false, and the
// help text never prints this flag.
constexpr DesktopBinding kShortcuts[] = {
    {"Ctrl+O", "File > Open File...", "opens a movie file", true},
    {"Ctrl+L", "File > Open Location...", "opens an http:, https: or file: location"},
    {"Ctrl+E", "File > Export Frame as PNG...", "writes the current frame, anti-aliased, at the window's size"},
    {"Alt+Return", "File > Properties...", "the player's settings page"},
    {"Ctrl+Q", "File > Quit", "closes the window", true},
    {"F11", "View > Full Screen", "switches full screen on and off"},
    {"Ctrl+=", "View > Zoom In", "zooms in about the centre"},
    {"Ctrl+-", "View > Zoom Out", "zooms out about the centre"},
    {"Ctrl+0", "View > Show All", "shows the whole movie"},
    {"Space", "Movie > Play / Pause", "plays or pauses"},
    {"Home", "Movie > Rewind", "goes to the first frame"},
    {"Right", "Movie > Step Forward", "goes to the next frame"},
    {"Left", "Movie > Step Back", "goes to the previous frame"},
    {"L", "Movie > Loop", "switches looping on and off"},
};

// Every row here has a null menu item, so AppendLines prints only the key text and the help.
constexpr DesktopBinding kOtherInput[] = {
    {"Esc", nullptr, "leaves full screen"},
    {"Click", nullptr, "presses the movie's buttons (they highlight under the pointer)"},
    {"Drag", nullptr, "moves a zoomed movie with the open hand"},
    {"Right click", nullptr, "the player's menu: zoom, quality, play, loop, step, About"},
    {"Slider", nullptr, "below the picture: dragged, shows each frame it passes; clicked, jumps"},
    {"Drop", nullptr, "a .glm file, or an http: or https: link, dropped on the window opens"},
};

void AppendLines(std::string* text, std::span<const DesktopBinding> bindings) {
  // Pads each line to this column, or adds a single space once the key text reaches it: "  Ctrl+O"
  // (8 characters) gets 8 spaces, "  Alt+Return" (12) gets 4.
  constexpr size_t kColumn = 16;  // where the descriptions start
  for (const DesktopBinding& binding : bindings) {
    std::string line = std::string("  ") + binding.keys;
    line += std::string(line.size() < kColumn ? kColumn - line.size() : 1, ' ');
    // A menu item is printed before the help, followed by a colon and a space.
    if (binding.menuItem) line += std::string(binding.menuItem) + ": ";
    *text += line + binding.help + "\n";
  }
}

}  // namespace

std::span<const DesktopBinding> DesktopShortcuts() { return kShortcuts; }
std::span<const DesktopBinding> DesktopOtherInput() { return kOtherInput; }

std::string DesktopInputHelp() {
  std::string text;
  // Shortcuts come first, then the other input, with no heading or blank line between them.
  AppendLines(&text, kShortcuts);
  AppendLines(&text, kOtherInput);
  return text;
}

}  // namespace glimcli
