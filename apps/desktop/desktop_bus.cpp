/*
 * Puts the desktop player on the session bus. It publishes the DbusPlayer and MprisService
 * objects, takes a well-known name for each and passes every window notification to both,
 * DbusPlayer first. A QTimer drives both objects' Poll every kBusPollMs, but only once Start has
 * published them. The destructor releases only the names Start actually took.
 */
#include "desktop_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

namespace desktop {

DesktopBus::DesktopBus(RemotePlayer* player) : player_(player), mpris_(player) {
  poll_.setInterval(kBusPollMs);
  // The timer is only configured here; Start starts it once the objects are published.
  QObject::connect(&poll_, &QTimer::timeout, [this] {
    player_.Poll();
    mpris_.Poll();
  });
}

DesktopBus::~DesktopBus() {
  // Nothing was registered when Start never got as far as publishing. An empty name means that
  // name was never taken.
  if (!started_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!mprisName_.isEmpty()) bus.unregisterService(mprisName_);
  if (!playerName_.isEmpty()) bus.unregisterService(playerName_);
}

bool DesktopBus::Start(std::string* warning) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    *warning = "no session bus (" + bus.lastError().message().toStdString() + "): the player cannot be driven over D-Bus";
    return false;
  }
  // Both objects are attached before any name is taken, so a client that finds a name also finds
  // the objects behind it.
  if (!player_.Attach(bus) || !mpris_.Attach(bus)) {
    *warning = "the player's objects could not be published on the session bus";
    return false;
  }
  // From here on the objects are published, so polling runs and the destructor cleans up even when
  // taking a name fails below.
  started_ = true;
  poll_.start();
  mprisName_ = TakeName(QLatin1String(kMprisBusName));
  playerName_ = TakeName(QLatin1String(kPlayerBusName));
  if (mprisName_.isEmpty() || playerName_.isEmpty()) {
    *warning = "the player's names on the session bus could not be taken: " + bus.lastError().message().toStdString();
    return false;
  }
  return true;
}

// Example: with org.glimplay.Player already held and process id 4242, the name taken is
// org.glimplay.Player.instance4242.
QString DesktopBus::TakeName(const QString& name) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.registerService(name)) return name;
  QString instance = name + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
  return bus.registerService(instance) ? instance : QString();
}

// Each notification goes to both objects in the same order: the player interface first, then
// MPRIS.
void DesktopBus::ReadyStateChanged(int32_t state) {
  player_.ReadyStateChanged(state);
  mpris_.ReadyStateChanged(state);
}

void DesktopBus::Progress(int32_t percent) {
  player_.Progress(percent);
  mpris_.Progress(percent);
}

void DesktopBus::Command(const std::string& command, const std::string& args) {
  player_.Command(command, args);
  mpris_.Command(command, args);
}

void DesktopBus::FrameChanged(int32_t frame) {
  player_.FrameChanged(frame);
  mpris_.FrameChanged(frame);
}

void DesktopBus::PlayStateChanged(bool playing) {
  player_.PlayStateChanged(playing);
  mpris_.PlayStateChanged(playing);
}

void DesktopBus::OpenLocation(const std::string& location, const std::string& target) {
  player_.OpenLocation(location, target);
  mpris_.OpenLocation(location, target);
}

void DesktopBus::LocationRefused(const std::string& location, const std::string& reason) {
  player_.LocationRefused(location, reason);
  mpris_.LocationRefused(location, reason);
}

void DesktopBus::DownloadEnded(bool ok, const std::string& message) {
  player_.DownloadEnded(ok, message);
  mpris_.DownloadEnded(ok, message);
}

void DesktopBus::MovieProblemFound(const std::string& message) {
  player_.MovieProblemFound(message);
  mpris_.MovieProblemFound(message);
}

void DesktopBus::MovieChanged(const std::string& location) {
  player_.MovieChanged(location);
  mpris_.MovieChanged(location);
}

}  // namespace desktop
