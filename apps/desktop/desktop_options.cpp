/*
 * Turns the desktop player's command line into DesktopOptions with QCommandLineParser.
 * ParseDesktopOptions declares the options and parses, handling --help and --version before
 * anything else. It then fills the options field by field, stopping at the first mistake with a
 * message; fields filled before that mistake stay set. ParseSide checks the window sides, and
 * ToolName picks the name messages start with.
 */
#include "desktop_options.h"

#include <QCommandLineParser>

namespace desktop {
namespace {

// A window side in pixels, or false.
bool ParseSide(const QString& text, int* side) {
  // Example: "640" sets 640, while "0", "-5", "abc" and "20000" (above kMaxWindowSide) return
  // false and leave *side unchanged.
  bool ok = false;
  int value = text.toInt(&ok);
  if (!ok || value < 1 || value > kMaxWindowSide) return false;
  *side = value;
  return true;
}

}  // namespace

std::string ToolName(const QString& argument0) {
  // Only an argument 0 of exactly "glimplay play" is recognised; any other, including an empty
  // one, gives "glimplay-desktop".
  return argument0 == QStringLiteral("glimplay play") ? "glimplay play" : "glimplay-desktop";
}

ParseOutcome ParseDesktopOptions(const QStringList& arguments, DesktopOptions* options, std::string* message) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Plays a Glimmora movie (.glm) in a window."));
  QCommandLineOption help = parser.addHelpOption();
  QCommandLineOption version = parser.addVersionOption();
  QCommandLineOption param(QStringLiteral("param"),
                           QStringLiteral("A setting of the player as a web page gives it (Loop, Play, "
                                          "Quality, Scale, SAlign, BGColor, Menu, DeviceFont)."),
                           QStringLiteral("NAME=VALUE"));
  QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width of the movie area in pixels."),
                           QStringLiteral("W"));
  QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Height of the movie area in pixels."),
                            QStringLiteral("H"));
  QCommandLineOption fullScreen(QStringLiteral("fullscreen"), QStringLiteral("Start in full screen."));
  QCommandLineOption onCommand(QStringLiteral("on-command"),
                               QStringLiteral("Run PROGRAM with two arguments (command, args) for every "
                                              "GMCommand the movie sends."),
                               QStringLiteral("PROGRAM"));
  QCommandLineOption noDbus(QStringLiteral("no-dbus"),
                            QStringLiteral("Leave the session bus alone: the player cannot be driven over D-Bus "
                                           "(its own interface and the media-player remote)."));
  parser.addOptions({param, width, height, fullScreen, onCommand, noDbus});
  parser.addPositionalArgument(QStringLiteral("LOCATION"),
                               QStringLiteral("A movie file, or an http:, https: or file: location."),
                               QStringLiteral("[LOCATION]"));

  // Unknown options and options missing their value fail here, with QCommandLineParser's own
  // message.
  if (!parser.parse(arguments)) {
    *message = parser.errorText().toStdString();
    return ParseOutcome::kUsageError;
  }
  // --help wins over --version when both are given, and neither touches the options.
  if (parser.isSet(help)) {
    *message = parser.helpText().toStdString() + "\n";
    return ParseOutcome::kExit;
  }
  if (parser.isSet(version)) {
    *message = "glimplay-desktop " + QCoreApplication::applicationVersion().toStdString() + "\n";
    return ParseOutcome::kExit;
  }
  const QStringList positional = parser.positionalArguments();
  // More than one positional argument is a mistake; none leaves the location empty.
  if (positional.size() > 1) {
    *message = "only one LOCATION may be given";
    return ParseOutcome::kUsageError;
  }
  if (!positional.isEmpty()) options->location = positional.front().toStdString();
  for (const QString& text : parser.values(param)) {
    qsizetype equals = text.indexOf(QLatin1Char('='));
    // A missing '=' (index -1) and an empty name (index 0) are both rejected. Only the first '='
    // splits, so "a=b=c" gives the name "a" and the value "b=c", and "Loop=" gives an empty value.
    if (equals <= 0) {
      *message = "--param takes NAME=VALUE, not '" + text.toStdString() + "'";
      return ParseOutcome::kUsageError;
    }
    options->params.emplace_back(text.left(equals).toStdString(), text.mid(equals + 1).toStdString());
  }
  // A side that is not given keeps its default of 0. A bad value for either side produces the same
  // message, naming both options.
  if ((parser.isSet(width) && !ParseSide(parser.value(width), &options->width)) ||
      (parser.isSet(height) && !ParseSide(parser.value(height), &options->height))) {
    *message = "--width and --height take a number of pixels from 1 to " + std::to_string(kMaxWindowSide);
    return ParseOutcome::kUsageError;
  }
  options->fullScreen = parser.isSet(fullScreen);
  // Empty when --on-command was not given, which the options read as no program.
  options->onCommand = parser.value(onCommand).toStdString();
  options->noDbus = parser.isSet(noDbus);
  return ParseOutcome::kRun;
}

}  // namespace desktop
