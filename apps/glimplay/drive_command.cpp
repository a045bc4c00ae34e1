#include "drive_command.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <vector>

#include "control/activation.h"
#include "control/member_table.h"
#include "control/page_parameters.h"
#include "drive_host.h"
#include "drive_script.h"
#include "frame_renderer.h"
#include "movie_file.h"
#include "platform/location.h"
#include "png_writer.h"

namespace glimplay {
namespace {

constexpr int32_t kDefaultWidth = 550, kDefaultHeight = 400;

// A menu item by id, by its text (case-insensitive, the closing dots optional), or by the first
// words of exactly one item; 0 if none.
uint16_t FindMenuItem(const glim::PopupMenu& menu, const std::string& wanted) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    while (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  };
  uint16_t startsWith = 0;
  int32_t starting = 0;
  for (const glim::MenuItem& item : menu.items) {
    if (item.IsSeparator()) continue;
    if (std::to_string(item.id) == wanted || lower(item.text) == lower(wanted)) return item.id;
    if (lower(item.text).rfind(lower(wanted) + " ", 0) == 0) {
      startsWith = item.id;
      ++starting;
    }
  }
  return starting == 1 ? startsWith : 0;  // "About" for "About Glimmora...", when only one starts so
}

// Runs the commands of a script against the host.
class ScriptRunner {
 public:
  explicit ScriptRunner(DriveHost* host) : host_(host), window_(host->Window()) {}

  // False with "line N: ..." for a command that cannot be done.
  // Whether the command that failed was one whose output could not be written (exit 1, not 2).
  bool OutputFailed() const { return outputFailed_; }

  bool Run(const std::vector<DriveCommand>& commands, std::string* error) {
    for (size_t i = 0; i < commands.size(); ++i) {
      if (commands[i].verb != DriveVerb::Menu) window_.CloseMenu();
      if (!RunOne(commands, &i, error)) {
        *error = "line " + std::to_string(commands[i].line) + ": " + *error;
        return false;
      }
      host_->PumpDownloads();
    }
    return true;
  }

 private:
  static glim::SPoint Point(const DriveCommand& c) { return glim::SPoint{c.a, c.b}; }
  bool outputFailed_ = false;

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

  // An automation call's result: a name the control does not know is the script's mistake;
  // any other failure is the control's answer, printed.
  bool Answer(const char* verb, const std::string& name, glim::HResult hr, std::string* error) {
    if (hr == glim::DISP_E_UNKNOWNNAME) {
      *error = "the player has no property or method '" + name + "'";
      return false;
    }
    if (hr == glim::DISP_E_BADPARAMCOUNT || hr == glim::DISP_E_TYPEMISMATCH || hr == glim::DISP_E_MEMBERNOTFOUND) {
      *error = std::string("'") + verb + " " + name + "' does not fit it (" + glim::ResultText(hr) + ")";
      glim::MemberKind kind = verb == std::string("set")   ? glim::MemberKind::PropertyPut
                              : verb == std::string("get") ? glim::MemberKind::PropertyGet
                                                           : glim::MemberKind::Method;
      std::string takes = host_->DescribeMember(name, kind);
      if (!takes.empty()) *error += ": " + takes;
      return false;
    }
    if (glim::Failed(hr)) host_->Print({{"event", verb}, {"name", name}, {"result", glim::ResultText(hr)}});
    return true;
  }

  bool RunOne(const std::vector<DriveCommand>& commands, size_t* at, std::string* error) {
    const DriveCommand& c = commands[*at];
    switch (c.verb) {
      case DriveVerb::Wait: host_->Wait(static_cast<uint32_t>(c.a)); return true;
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
      case DriveVerb::Snapshot:
        // A file that cannot be written is the machine's refusal, not a mistake in the script.
        outputFailed_ = !WriteSurfacePng(window_.Pixels(), c.text, error);
        return !outputFailed_;
      case DriveVerb::State: host_->Print(host_->State()); return true;
      case DriveVerb::Set: return Answer("set", c.text, host_->Set(c.text, c.values.at(0)), error);
      case DriveVerb::Get: {
        Json value;
        glim::HResult hr = host_->Get(c.text, &value);
        if (glim::Succeeded(hr)) host_->Print({{"event", "get"}, {"name", c.text}, {"value", value}});
        return Answer("get", c.text, hr, error);
      }
      case DriveVerb::Call: return Answer("call", c.text, host_->Call(c.text, c.values), error);
      case DriveVerb::SaveBag: host_->Print({{"event", "bag"}, {"values", host_->SaveBag()}}); return true;
      case DriveVerb::SaveBinary:
      case DriveVerb::LoadBinary: {
        bool save = c.verb == DriveVerb::SaveBinary;
        glim::HResult hr = save ? host_->SaveBinary(c.text) : host_->LoadBinary(c.text);
        if (glim::Succeeded(hr)) return true;
        *error = c.text + ": cannot " + (save ? "save" : "load") + " the settings (" + glim::ResultText(hr) + ")";
        return false;
      }
    }
    return true;
  }

  DriveHost* host_;
  glim::HeadlessWindow& window_;
};

// The window size: as given, else a local movie's frame size, else 550 x 400.
void ChooseWindowSize(const DriveArguments& arguments, const std::string& base, int32_t* width, int32_t* height) {
  *width = arguments.width > 0 ? arguments.width : kDefaultWidth;
  *height = arguments.height > 0 ? arguments.height : kDefaultHeight;
  if (arguments.width > 0 && arguments.height > 0) return;
  glim::DownloadTarget target = glim::ResolveDownloadTarget(arguments.location, base);
  MovieFile file;
  std::string ignored;
  glim::MovieStream probe;
  if (target.kind != glim::DownloadTarget::kFile || !ReadMovieFile(target.where, &file, &ignored) ||
      !OpenMovie(file, &probe, &ignored))
    return;
  int32_t movieWidth = 0, movieHeight = 0;  // the movie's frame size, in pixels
  ChooseSurfaceSize(probe.FrameRect(), 0, 0, &movieWidth, &movieHeight, &ignored);
  if (arguments.width <= 0) *width = movieWidth;
  if (arguments.height <= 0) *height = movieHeight;
}

bool ParseParams(const std::vector<std::string>& raw, std::vector<std::pair<std::string, std::string>>* params,
                 std::string* error) {
  for (const std::string& param : raw) {
    size_t equals = param.find('=');
    if (equals == std::string::npos || equals == 0) {
      *error = "--param takes NAME=VALUE, not '" + param + "'";
      return false;
    }
    params->emplace_back(param.substr(0, equals), param.substr(equals + 1));
  }
  return true;
}

// The names of the rows of one kind, comma-separated.
std::string MemberNames(std::initializer_list<glim::MemberRowKind> kinds) {
  std::string names;
  for (const glim::MemberRow& row : glim::MemberRows()) {
    if (std::find(kinds.begin(), kinds.end(), row.kind) == kinds.end()) continue;
    names += (names.empty() ? "" : ", ") + std::string(row.name);
  }
  return names;
}

}  // namespace

std::string DriveHelpFooter() {
  using Kind = glim::MemberRowKind;
  return "The script holds one command a line (blank lines and lines starting with # are skipped), "
         "read from --script or standard input; a quoted word may hold blanks:\n\n" +
         DriveScriptHelp() +
         "\nA press holds until the next up: the waits and moves in between happen while the button is "
         "held. The automation names of get and set are the properties " +
         MemberNames({Kind::Property, Kind::ReadOnlyProperty}) + " (ReadyState and TotalFrames read only); call "
         "takes the methods " + MemberNames({Kind::Method}) + ".\n\n"
         "One JSON object is printed a line, each with the clock's time in milliseconds: the answers to "
         "state and get, and an event for every frame change, control event, location opened or refused, "
         "failed download, cursor change and menu shown. A mistake in the script is reported with its line "
         "number (exit status 2); a movie that cannot be read exits with 1. For example:\n\n"
         "  printf 'wait 500\\nget FrameNum\\nclick 100 80\\nsnapshot shot.png\\n' | glimplay drive demo.glm";
}

int RunDrive(const DriveArguments& arguments) {
  std::vector<std::pair<std::string, std::string>> params;
  std::string error;
  if (!ParseParams(arguments.params, &params, &error)) {
    std::cerr << "glimplay: " << error << "\n";
    return 2;
  }
  // Values the player reads other than as given: a warning says how they are read.
  for (const std::string& warning : glim::PageParameterWarnings(params))
    std::cerr << "glimplay drive: " << warning << "\n";
  std::vector<DriveCommand> commands;
  std::string scriptName = arguments.script.empty() ? "standard input" : arguments.script;
  bool parsed;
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

  DriveHostOptions options{arguments.base, arguments.downloadChunk, arguments.downloadInterval};
  DriveHost host(options);
  // By name, as a container creates it: the registry names the module, which is loaded and asked
  // for the class. Otherwise the control linked into this program.
  glim::RefPtr<glim::Unknown> named;
  if (!arguments.progId.empty()) {
    void* raw = nullptr;
    std::string why;
    glim::HResult hr = glim::CreateObjectByProgId(arguments.progId, glim::Unknown::kIid, &raw, &why);
    named = glim::RefPtr<glim::Unknown>::Adopt(static_cast<glim::Unknown*>(raw));
    if (glim::Failed(hr)) {
      std::cerr << "glimplay: cannot create '" << arguments.progId << "': " << (why.empty() ? glim::ResultText(hr) : why)
                << "\n";
      return 1;
    }
  }
  if (!host.Create(named.Get(), &error) || !host.LoadParams(params, &error)) {
    std::cerr << "glimplay: " << error << "\n";
    return 1;
  }
  // The control takes any location (it fails only when memory runs out, and then the header
  // check below reports the movie as missing); whether it downloads is told by DownloadError.
  if (!arguments.location.empty()) (void)host.Open(arguments.location);
  int32_t width = 0, height = 0;
  ChooseWindowSize(arguments, arguments.base, &width, &height);
  host.Activate(width, height);
  if (!host.HeaderKnown() && !host.DownloadError().empty()) {
    std::cout.flush();
    std::cerr << "glimplay: " << host.DownloadError() << "\n";
    return 1;
  }
  if (host.NotAMovie()) {
    std::cout.flush();
    std::cerr << "glimplay: " << arguments.location << ": not a Glimmora movie\n";
    return 1;
  }

  ScriptRunner runner(&host);
  if (!runner.Run(commands, &error)) {
    std::cout.flush();
    std::cerr << "glimplay: " << scriptName << ": " << error << "\n";
    return runner.OutputFailed() ? 1 : 2;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}

}  // namespace glimplay
