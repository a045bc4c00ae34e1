#include "register_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "base/code_page.h"
#include "control/automation_table.h"
#include "control/registration.h"
#include "desktop_files.h"
#include "platform/component/result.h"
#include "platform/file_lock.h"
#include "platform/registry.h"

extern char** environ;

namespace glimplay {
namespace {

namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

struct DesktopFile {
  const char* relativePath;  // under the data folder
  std::string contents;
};

constexpr char kMimePackagePath[] = "mime/packages/glimplay.xml";
constexpr char kDesktopEntryPath[] = "applications/glimplay.desktop";
constexpr char kAppIconPath[] = "icons/hicolor/scalable/apps/glimplay.svg";
// The icon a desktop shows for application/glimmora files: the type's name with '-' for '/'.
constexpr char kTypeIconPath[] = "icons/hicolor/scalable/mimetypes/application-glimmora.svg";

std::string ExecutablePath() {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::string UserDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return dataHome;  // a relative one is ignored, as the rules say
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/.local/share" : std::string();
}

// <prefix>/share for a program installed as <prefix>/bin/glimplay.
std::string SystemDataFolder(const std::string& program) {
  return (fs::path(program).parent_path() / GLIMPLAY_BIN_TO_DATADIR).lexically_normal().string();
}

bool IsUtf8(const std::string& text) {
  std::string again;
  for (size_t at = 0; at < text.size();) glim::AppendUtf8(glim::DecodeUtf8(text, &at), &again);
  return again == text;
}

// A desktop entry's string value: backslashes doubled (the only escape a path can need, once
// line breaks are refused).
std::string EntryString(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// One argument of an Exec line: quoted when it holds a reserved character (then '"', '`', '$'
// and '\' take a backslash), '%' doubled, and written as a string value. Nothing for text a
// desktop entry cannot hold (control characters, not UTF-8).
std::optional<std::string> ExecArgument(const std::string& argument) {
  if (!IsUtf8(argument)) return std::nullopt;
  bool quote = argument.empty();
  std::string body;
  for (char c : argument) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    if (std::string_view(" \t\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos) quote = true;
    if (c == '"' || c == '`' || c == '$' || c == '\\') body += '\\';
    body += c == '%' ? std::string("%%") : std::string(1, c);
  }
  return EntryString(quote ? "\"" + body + "\"" : body);
}

std::optional<std::string> DesktopEntry(const std::string& program) {
  std::optional<std::string> exec = ExecArgument(program);
  if (!exec) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=GlimPlay\n"
         "GenericName=Movie Player\n"
         "Comment=Play Glimmora movies\n"
         "Icon=glimplay\n"
         "TryExec=" + EntryString(program) + "\n"
         "Exec=" + *exec + " play %u\n"
         "Terminal=false\n"
         "MimeType=application/glimmora;\n"
         "Categories=AudioVideo;Video;Player;\n"
         "Keywords=movie;animation;Glimmora;\n";
}

// Written whole to a temporary file, synced and renamed into place, so that no desktop reads
// half and a crash leaves the old file or the new one. The temporary file's name is fixed: only
// the holder of the desktop files' lock writes it, and a killed writer's is truncated by the next.
bool WriteFileAtomically(const fs::path& path, const std::string& contents, std::string* error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) {
    *error = path.parent_path().string() + ": " + ec.message();
    return false;
  }
  fs::path temp = path;
  temp += ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  for (size_t done = 0; ok && done < contents.size();) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) {
    *error = temp.string() + ": cannot write: " + std::strerror(errno);
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, path, ec);
  if (ec) {
    *error = path.string() + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

// Registrations of the same data folder take turns: an exclusive flock on
// "<data>/glimplay/desktop-files.lock" held while the desktop files are written or removed and
// the databases refreshed. Without it two registers write the same temporary files, and
// update-mime-database run twice at once fails on its own. The kernel releases the lock of a
// process that dies, so a killed register never blocks the next. The folder is made first, so the
// first registration of a data folder can lock.
glim::FileLock LockDesktopFiles(const fs::path& data, std::string* error) {
  fs::path folder = data / "glimplay";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    // Locking would then only say the lock file is missing; the folder's reason is the real one.
    *error = folder.string() + ": cannot create the folder: " + ec.message();
    return glim::FileLock();
  }
  return glim::FileLock((folder / "desktop-files.lock").string(), error);
}

// Runs a program found through PATH: nullopt when it is not installed, else whether it
// succeeded.
std::optional<bool> RunTool(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc == ENOENT) return std::nullopt;
  if (rc != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Refreshes the MIME and desktop databases under `data`. False when a tool failed.
bool RefreshDatabases(const fs::path& data) {
  struct Tool {
    std::vector<std::string> command;
    const char* what;
  };
  const Tool tools[] = {
      {{"update-mime-database", (data / "mime").string()}, "the MIME database"},
      {{"update-desktop-database", "-q", (data / "applications").string()}, "the desktop database"},
  };
  bool ok = true;
  for (const Tool& tool : tools) {
    std::optional<bool> ran = RunTool(tool.command);
    if (!ran) {
      std::cerr << "glimplay: note: " << tool.command[0] << " is not installed; " << tool.what
                << " sees the change when it is next refreshed\n";
    } else if (!*ran) {
      std::cerr << "glimplay: " << tool.command[0] << " failed; " << tool.what << " may not show the change\n";
      ok = false;
    }
  }
  return ok;
}

bool DataFolder(const RegisterArguments& arguments, const std::string& program, std::string* folder) {
  *folder = arguments.system ? SystemDataFolder(program) : UserDataFolder();
  if (folder->empty()) std::cerr << "glimplay: no folder for the desktop files: set XDG_DATA_HOME or HOME\n";
  return !folder->empty();
}

void UseRegistry(const RegisterArguments& arguments) {
  if (!arguments.registry.empty()) setenv("GLIMPLAY_REGISTRY", arguments.registry.c_str(), 1);
}

bool ReportFailure(const char* doing, glim::HResult hr) {
  if (glim::Succeeded(hr)) return false;
  std::cerr << "glimplay: " << doing << " failed: " << glim::LastRegistrationError() << " ("
            << glim::ResultText(hr) << ")\n";
  return true;
}

}  // namespace

int RunRegister(const RegisterArguments& arguments) {
  UseRegistry(arguments);
  std::string program = ExecutablePath();
  std::string data;
  if (program.empty()) {
    std::cerr << "glimplay: cannot tell where this program is\n";
    return kExitFailed;
  }
  std::optional<std::string> entry = DesktopEntry(program);
  if (!entry) {
    std::cerr << "glimplay: the program's path " << program << " cannot be written in a desktop entry\n";
    return kExitFailed;
  }
  if (!DataFolder(arguments, program, &data)) return kExitFailed;
  if (ReportFailure("registration", DllRegisterServer())) return kExitFailed;
  std::cout << "registered " << glim::LoadedModulePath() << " in " << glim::RegistryFilePath() << "\n";

  const DesktopFile files[] = {
      {kMimePackagePath, kMimePackageXml},
      {kDesktopEntryPath, *entry},
      {kAppIconPath, kIconSvg},
      {kTypeIconPath, kIconSvg},
  };
  std::string error;
  glim::FileLock lock = LockDesktopFiles(data, &error);
  if (!lock.Held()) {
    std::cerr << "glimplay: " << error << "\n";
    return kExitFailed;
  }
  for (const DesktopFile& file : files) {
    if (!WriteFileAtomically(fs::path(data) / file.relativePath, file.contents, &error)) {
      std::cerr << "glimplay: " << error << "\n";
      return kExitFailed;
    }
  }
  if (!RefreshDatabases(data)) return kExitFailed;
  std::cout << "movies (*.glm, application/glimmora) open with " << program << " play; desktop files in "
            << data << "\n";
  return kExitOk;
}

int RunUnregister(const RegisterArguments& arguments) {
  UseRegistry(arguments);
  std::string data;
  if (!DataFolder(arguments, ExecutablePath(), &data)) return kExitFailed;
  // Whether the player was registered before, so that a second unregister says there was none.
  glim::Registry before;
  std::string unread;
  bool wasRegistered = glim::LoadRegistryFile(glim::RegistryFilePath(), &before, &unread) &&
                       before.KeyExists(std::string(glim::kClassesRoot) + "\\" + glim::kProgIdGlimmora);
  if (ReportFailure("unregistration", DllUnregisterServer())) return kExitFailed;
  if (wasRegistered) {
    std::cout << "unregistered the player from " << glim::RegistryFilePath() << "\n";
  } else {
    std::cout << "the player was not registered in " << glim::RegistryFilePath() << "\n";
  }
  std::string error;
  glim::FileLock lock = LockDesktopFiles(data, &error);
  if (!lock.Held()) {
    std::cerr << "glimplay: " << error << "\n";
    return kExitFailed;
  }
  int removed = 0;
  for (const char* relative : {kMimePackagePath, kDesktopEntryPath, kAppIconPath, kTypeIconPath}) {
    std::error_code ec;
    fs::path temp = fs::path(data) / relative;
    temp += ".new";
    fs::remove(temp, ec);  // what a register killed while writing left
    if (fs::remove(fs::path(data) / relative, ec)) ++removed;
    if (ec) {
      std::cerr << "glimplay: " << (fs::path(data) / relative).string() << ": " << ec.message() << "\n";
      return kExitFailed;
    }
  }
  if (removed == 0) {  // a second unregister: there was nothing to remove
    std::cout << "no desktop files of the player were in " << data << "\n";
    return kExitOk;
  }
  if (!RefreshDatabases(data)) return kExitFailed;
  std::cout << "removed the desktop files from " << data << "\n";
  return kExitOk;
}

}  // namespace glimplay
