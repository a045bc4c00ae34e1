#include "drive_command.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "drive_script.h"
#include "movie_file.h"
#include "platform/headless/headless_window.h"
#include "png_writer.h"
#include "view/player_view.h"

namespace glimplay {
namespace {

using Json = nlohmann::ordered_json;
constexpr int32_t kMaxSide = 16384;

// Prints the player's events as JSON lines, stamped with the headless clock.
class EventPrinter : public glim::PlayerHost {
 public:
  explicit EventPrinter(glim::HeadlessClock* clock) : clock_(clock) {}

  void Print(Json line) {
    Json stamped{{"event", line["event"]}, {"time", clock_->Milliseconds()}};
    for (auto& [key, value] : line.items())
      if (key != "event") stamped[key] = value;
    std::cout << stamped.dump() << "\n";
  }
  int32_t GetURL(const std::string& url, const std::string& target) override {
    Print({{"event", "getURL"}, {"url", url}, {"target", target}});
    return 0;
  }
  void FrameChanged(int32_t frame) override { Print({{"event", "frame"}, {"frame", frame}}); }

 private:
  glim::HeadlessClock* clock_;
};

Json MenuJson(const glim::PopupMenu& menu) {
  Json items = Json::array();
  for (const glim::MenuItem& item : menu.items) {
    if (item.IsSeparator()) continue;
    items.push_back({{"id", item.id}, {"text", item.text}, {"checked", item.checked},
                     {"grayed", item.grayed}});
  }
  return {{"event", "menu"}, {"menu", menu.resourceId}, {"items", items}};
}

Json StateJson(const glim::PlayerView& view, const glim::HeadlessWindow& window) {
  return {{"event", "state"},
          {"frame", view.CurrentFrame()},
          {"playing", !view.stopped},
          {"loop", view.loop != 0},
          {"quality", view.highQuality ? "high" : "low"},
          {"autoQuality", view.autoQuality != 0},
          {"zoomed", !glim::RectIsEmpty(view.zoomRect)},
          {"cursor", glim::CursorName(window.Cursor())}};
}

// A menu item by id or by its text (case-insensitive); 0 when the open menu has none.
uint16_t FindMenuItem(const glim::PopupMenu& menu, const std::string& wanted) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  for (const glim::MenuItem& item : menu.items) {
    if (item.IsSeparator()) continue;
    if (std::to_string(item.id) == wanted || lower(item.text) == lower(wanted)) return item.id;
    std::string bare = item.text;  // "About Glimmora..." also answers to "About Glimmora"
    while (!bare.empty() && bare.back() == '.') bare.pop_back();
    if (lower(bare) == lower(wanted)) return item.id;
  }
  return 0;
}

class Driver {
 public:
  Driver(int32_t width, int32_t height) : window_(&clock_, width, height), printer_(&clock_), view_(&clock_, &printer_) {
    window_.SetHandler(&view_);
    window_.onCursorChange = [this](glim::CursorShape shape) {
      printer_.Print({{"event", "cursor"}, {"cursor", glim::CursorName(shape)}});
    };
    window_.onMenuOpened = [this](const glim::PopupMenu& menu) { printer_.Print(MenuJson(menu)); };
    view_.AttachWindow(&window_);
  }
  ~Driver() { view_.AttachWindow(nullptr); }

  void Load(const MovieFile& file) {
    view_.stream.Append(file.bytes.data(), static_cast<int32_t>(file.bytes.size()));
    view_.CheckFirstFrame();
    window_.PumpPaint();
  }

  // Runs the commands; false with "line N: ..." for a command that cannot be done.
  bool Run(const std::vector<DriveCommand>& commands, std::string* error) {
    for (size_t i = 0; i < commands.size(); ++i) {
      const DriveCommand& command = commands[i];
      if (command.verb != DriveVerb::Menu) window_.CloseMenu();
      if (!RunOne(commands, &i, error)) {
        *error = "line " + std::to_string(command.line) + ": " + *error;
        return false;
      }
      window_.PumpPaint();
    }
    return true;
  }

 private:
  glim::SPoint Point(const DriveCommand& c) { return glim::SPoint{c.a, c.b}; }

  bool RunOne(const std::vector<DriveCommand>& commands, size_t* at, std::string* error) {
    const DriveCommand& c = commands[*at];
    switch (c.verb) {
      case DriveVerb::Wait: window_.Advance(static_cast<uint32_t>(c.a)); return true;
      case DriveVerb::Move: window_.Move(Point(c)); return true;
      case DriveVerb::Down: PressAt(commands, at); return true;
      case DriveVerb::Up: window_.Release(Point(c)); return true;
      case DriveVerb::Click:
        window_.QueueHeldInput({{0, Point(c), false}});
        window_.Press(Point(c));
        window_.FlushHeldInput();
        return true;
      case DriveVerb::RightClick: window_.RightClick(Point(c)); return true;
      case DriveVerb::Menu: return ChooseMenu(c.text, error);
      case DriveVerb::Resize:
        if (!window_.Resize(c.a, c.b)) {
          *error = "cannot make a window of that size";
          return false;
        }
        return true;
      case DriveVerb::Snapshot: return WriteSurfacePng(window_.Pixels(), c.text, error);
      case DriveVerb::State: printer_.Print(StateJson(view_, window_)); return true;
    }
    return true;
  }

  // A press holds until the script's next `up`: the waits and moves in between are what the
  // press (or drag) loop sees while it polls. Any other command first releases the button
  // where the pointer is, after the waits before it.
  void PressAt(const std::vector<DriveCommand>& commands, size_t* at) {
    glim::SPoint start = Point(commands[*at]);
    std::vector<glim::HeadlessWindow::HeldStep> held;
    int32_t wait = 0;
    glim::SPoint where = start;
    bool released = false;
    size_t i = *at + 1;
    for (; i < commands.size() && !released; ++i) {
      const DriveCommand& c = commands[i];
      if (c.verb == DriveVerb::Wait) {
        wait += c.a;
      } else if (c.verb == DriveVerb::Move || c.verb == DriveVerb::Up) {
        where = Point(c);
        released = c.verb == DriveVerb::Up;
        held.push_back({wait, where, !released});
        wait = 0;
      } else {
        break;
      }
    }
    if (!released) held.push_back({wait, where, false});
    *at = i - 1;
    window_.QueueHeldInput(held);
    window_.Press(start);
    window_.FlushHeldInput();
  }

  bool ChooseMenu(const std::string& wanted, std::string* error) {
    const auto& menu = window_.OpenMenu();
    if (!menu) {
      *error = "no menu is open (use rclick first)";
      return false;
    }
    uint16_t id = FindMenuItem(*menu, wanted);
    if (id == 0) {
      *error = "the menu has no item '" + wanted + "'";
      return false;
    }
    if (!window_.ChooseMenuItem(id)) {
      *error = "the menu item '" + wanted + "' is grayed";
      return false;
    }
    return true;
  }

  glim::HeadlessClock clock_;
  glim::HeadlessWindow window_;
  EventPrinter printer_;
  glim::PlayerView view_;
};

}  // namespace

int RunDrive(const DriveArguments& arguments) {
  MovieFile file;
  std::string error;
  glim::MovieStream probe;
  if (!ReadMovieFile(arguments.movie, &file, &error) || !OpenMovie(file, &probe, &error)) {
    std::cerr << "glimplay: " << error << "\n";
    return 1;
  }

  std::vector<DriveCommand> commands;
  bool parsed;
  std::string scriptName = arguments.script.empty() ? "standard input" : arguments.script;
  if (arguments.script.empty()) {
    parsed = ParseDriveScript(std::cin, &commands, &error);
  } else {
    std::ifstream in(arguments.script);
    if (!in) {
      std::cerr << "glimplay: " << arguments.script << ": cannot open the script\n";
      return 1;
    }
    parsed = ParseDriveScript(in, &commands, &error);
  }
  if (!parsed) {
    std::cerr << "glimplay: " << scriptName << ": " << error << "\n";
    return 2;
  }

  const glim::SRect& frame = probe.FrameRect();
  auto side = [](int64_t twips) { return static_cast<int32_t>(std::clamp<int64_t>(twips / 20, 1, kMaxSide)); };
  int32_t width = arguments.width > 0 ? arguments.width : side(int64_t{frame.xmax} - frame.xmin);
  int32_t height = arguments.height > 0 ? arguments.height : side(int64_t{frame.ymax} - frame.ymin);

  Driver driver(width, height);
  driver.Load(file);
  if (!driver.Run(commands, &error)) {
    std::cout.flush();
    std::cerr << "glimplay: " << scriptName << ": " << error << "\n";
    return 2;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}

}  // namespace glimplay
