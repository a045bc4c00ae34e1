// DesktopBus: the desktop player on the session bus. It owns the player's own interface
// (DbusPlayer, /org/glimplay/Player) and the media-player remote (MprisService,
// /org/mpris/MediaPlayer2), takes the bus names and passes the window's notifications to both.
//
// Names: org.mpris.MediaPlayer2.glimplay and org.glimplay.Player; when another player holds one,
// this one takes it with ".instance<PID>" added, as the media-player standard asks.
//
// Every 200 ms it looks for changes that nobody announces (the playing state, the context menu's
// Loop and Quality), so PropertiesChanged follows them too; comparing a dozen values costs
// nothing next to a frame.
//
// Usage: DesktopBus bus(&remote); if (!bus.Start(&warning)) say the warning and play on;
// window.SetNotifications(&bus). Destroy it before the window. GUI thread only.
#pragma once

#include <QString>
#include <QTimer>
#include <memory>

#include "dbus_player.h"
#include "mpris_service.h"
#include "remote_player.h"

namespace desktop {

inline constexpr char kMprisBusName[] = "org.mpris.MediaPlayer2.glimplay";
inline constexpr char kPlayerBusName[] = "org.glimplay.Player";
inline constexpr int kBusPollMs = 200;

class DesktopBus final : public PlayerNotifications {
 public:
  explicit DesktopBus(RemotePlayer* player);
  ~DesktopBus() override;
  DesktopBus(const DesktopBus&) = delete;
  DesktopBus& operator=(const DesktopBus&) = delete;

  // Connects to the session bus, publishes the objects and takes the names. False with a
  // `warning` when there is no session bus or a name cannot be had; the player plays anyway.
  [[nodiscard]] bool Start(std::string* warning);
  // The names taken, "" before Start.
  const QString& MprisName() const { return mprisName_; }
  const QString& PlayerName() const { return playerName_; }

  void ReadyStateChanged(int32_t state) override;
  void Progress(int32_t percent) override;
  void Command(const std::string& command, const std::string& args) override;
  void FrameChanged(int32_t frame) override;
  void PlayStateChanged(bool playing) override;
  void OpenLocation(const std::string& location, const std::string& target) override;
  void LocationRefused(const std::string& location, const std::string& reason) override;
  void DownloadEnded(bool ok, const std::string& message) override;
  void MovieProblemFound(const std::string& message) override;
  void MovieChanged(const std::string& location) override;

 private:
  // Takes `name`, or `name`.instance<PID> when it is held; "" when neither can be had.
  QString TakeName(const QString& name);

  DbusPlayer player_;
  MprisService mpris_;
  QTimer poll_;
  QString mprisName_;
  QString playerName_;
  bool started_ = false;
};

}  // namespace desktop
