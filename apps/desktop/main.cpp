// glimplay-desktop: the desktop player. `glimplay play` starts it from beside the command line.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <cstdlib>
#include <iostream>
#include <memory>

#include <unistd.h>

#include "common/input_file.h"
#include "common/render_threads.h"
#include "desktop_bus.h"
#include "desktop_options.h"
#include "platform/location.h"
#include "player_window.h"
#include "window_remote.h"

namespace {

// Whether Qt can be expected to find a screen: a platform named, or an X or Wayland display.
// Without one Qt would abort while starting; we say so instead.
bool DisplayAvailable() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// "-" plays standard input, as the command line's other commands read it: its bytes go to a
// temporary file that lives (and is removed) with the window. False with a message.
bool TakeStandardInput(std::unique_ptr<QTemporaryFile>* file, std::string* location, std::string* error) {
  if (isatty(STDIN_FILENO)) {
    *error = "- reads the movie from standard input, which is a terminal";
    return false;
  }
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly)) {
    *error = "standard input cannot be read";
    return false;
  }
  QByteArray bytes = in.readAll();
  *file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/standard-input-XXXXXX.glm"));
  if (!(*file)->open() || (*file)->write(bytes) != bytes.size() || !(*file)->flush()) {
    *error = "no room for standard input's movie in " + QDir::tempPath().toStdString();
    return false;
  }
  *location = (*file)->fileName().toStdString();
  return true;
}

// A movie named as a local file (a path, or a file: location) is there and readable, or the
// job fails at once with the message the command line's other commands give: a window showing
// only that error would keep a script waiting for someone to close it. Remote locations are
// tried by the window, which says in it why one cannot be shown (and the job fails when it is
// closed). False with a message.
bool LocalMovieReadable(const std::string& location, std::string* error) {
  std::string path = location;
  if (glim::IsAbsoluteLocation(location)) {
    if (glim::LocationScheme(location) != "file") return true;
    if (!glim::FileLocationToPath(location, &path, error)) return false;
  }
  return glimcli::CheckReadableFile(path, error);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication::setApplicationName(QStringLiteral("glimplay-desktop"));
  QApplication::setApplicationDisplayName(QStringLiteral("GlimPlay"));
  QApplication::setApplicationVersion(QStringLiteral(GLIMPLAY_VERSION));

  // The options first, so that --help and mistakes need no display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]));
  // `glimplay play` starts this program with its own name as argument 0: messages use it.
  const std::string name = desktop::ToolName(arguments.value(0));
  desktop::DesktopOptions options;
  std::string message;
  switch (desktop::ParseDesktopOptions(arguments, &options, &message)) {
    case desktop::ParseOutcome::kExit:
      std::cout << message;
      return 0;
    case desktop::ParseOutcome::kUsageError:
      std::cerr << name << ": " << message << "\nRun " << name << " --help for the options.\n";
      return 2;
    case desktop::ParseOutcome::kRun:
      break;
  }
  if (!options.location.empty() && options.location != "-" && !LocalMovieReadable(options.location, &message)) {
    std::cerr << name << ": " << message << "\n";
    return 1;
  }
  if (!DisplayAvailable()) {
    std::cerr << name << ": no display to show a window on (DISPLAY and WAYLAND_DISPLAY are not set)\n";
    return 1;
  }

  glimcli::ApplyRenderThreads("glimplay-desktop", 0);  // GLIMPLAY_THREADS, else one per core
  QApplication app(argc, argv);
  std::unique_ptr<QTemporaryFile> standardInput;
  if (options.location == "-") {
    std::string error;
    if (!TakeStandardInput(&standardInput, &options.location, &error)) {
      std::cerr << name << ": " << error << "\n";
      return 1;
    }
    options.recent = false;  // a temporary file, gone with the window
  }
  desktop::DesktopPlatform platform;
  desktop::PlayerWindow window(&platform, options);
  // Remote control over the session bus; without a bus the player plays all the same.
  desktop::WindowRemote remote(&window);
  std::unique_ptr<desktop::DesktopBus> bus;
  if (!options.noDbus) {
    bus = std::make_unique<desktop::DesktopBus>(&remote);
    std::string warning;
    if (!bus->Start(&warning)) std::cerr << name << ": warning: " << warning << "\n";
    window.SetNotifications(bus.get());
  }
  if (options.fullScreen) {
    window.SetFullScreen(true);
  } else {
    window.show();
  }
  int status = QApplication::exec();
  window.SetNotifications(nullptr);  // the bus goes before the window
  // A movie that could not be opened (its error shown when the window closed) fails the job.
  return status == 0 && !window.ErrorText().isEmpty() ? 1 : status;
}
