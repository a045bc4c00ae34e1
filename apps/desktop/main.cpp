// glimplay-desktop: the desktop player. `glimplay play` starts it from beside the command line.
#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "common/render_threads.h"
#include "desktop_options.h"
#include "player_window.h"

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

}  // namespace

int main(int argc, char** argv) {
  QApplication::setApplicationName(QStringLiteral("glimplay-desktop"));
  QApplication::setApplicationDisplayName(QStringLiteral("GlimPlay"));
  QApplication::setApplicationVersion(QStringLiteral(GLIMPLAY_VERSION));

  // The options first, so that --help and mistakes need no display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]));
  desktop::DesktopOptions options;
  std::string message;
  switch (desktop::ParseDesktopOptions(arguments, &options, &message)) {
    case desktop::ParseOutcome::kExit:
      std::cout << message;
      return 0;
    case desktop::ParseOutcome::kUsageError:
      std::cerr << "glimplay-desktop: " << message << "\nRun glimplay-desktop --help for the options.\n";
      return 2;
    case desktop::ParseOutcome::kRun:
      break;
  }
  if (!DisplayAvailable()) {
    std::cerr << "glimplay-desktop: no display to show a window on (DISPLAY and WAYLAND_DISPLAY are not set)\n";
    return 1;
  }

  glimcli::ApplyRenderThreads("glimplay-desktop", 0);  // GLIMPLAY_THREADS, else one per core
  QApplication app(argc, argv);
  desktop::DesktopPlatform platform;
  desktop::PlayerWindow window(&platform, options);
  if (options.fullScreen) {
    window.SetFullScreen(true);
  } else {
    window.show();
  }
  return QApplication::exec();
}
