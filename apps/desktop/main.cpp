// glimplay-desktop: the desktop player. `glimplay play` starts it from beside the command line.
#include <QApplication>
#include <iostream>

#include "desktop_options.h"
#include "player_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("glimplay-desktop"));
  QApplication::setApplicationDisplayName(QStringLiteral("GlimPlay"));
  QApplication::setApplicationVersion(QStringLiteral(GLIMPLAY_VERSION));

  desktop::DesktopOptions options;
  std::string message;
  switch (desktop::ParseDesktopOptions(QApplication::arguments(), &options, &message)) {
    case desktop::ParseOutcome::kExit:
      std::cout << message;
      return 0;
    case desktop::ParseOutcome::kUsageError:
      std::cerr << "glimplay-desktop: " << message << "\nRun glimplay-desktop --help for the options.\n";
      return 2;
    case desktop::ParseOutcome::kRun:
      break;
  }

  desktop::DesktopPlatform platform;
  desktop::PlayerWindow window(&platform, options);
  if (options.fullScreen) {
    window.SetFullScreen(true);
  } else {
    window.show();
  }
  return QApplication::exec();
}
