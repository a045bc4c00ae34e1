// DbusPlayer: the player's own interface on the bus, org.glimplay.Player1 at /org/glimplay/Player.
//
// It is made from the control's type information, not from a list of its own: every property of
// the automation interface becomes a D-Bus property (writable where the control has a put),
// every method a method, each with the D-Bus type of its parameters (long and int "i",
// booleans "b", strings "s") and its help string as documentation. A call goes through the
// control's late-bound dispatch, as a page's script calls it; a failed result becomes an error
// of our own (AutomationError) with a readable message. One method of the window is added:
// OpenLocation(s), which opens a movie as File > Open Location does.
//
// Signals: the control's events (ReadyStateChanged, Progress, Command) and the container's
// notifications (FrameChanged, PlayStateChanged, LocationOpened, LocationRefused, DownloadEnded,
// MovieProblemFound); PropertiesChanged for every property whose value changed (the control's
// setters, playing, the context menu, a new movie), found by comparing values (BusObject).
//
// Usage: DbusPlayer player(&remote); player.Attach(connection); then hand it the window's
// notifications, and call Poll() now and then for changes nobody announces. GUI thread only.
#pragma once

#include <memory>

#include "bus_object.h"
#include "platform/component/result.h"
#include "remote_player.h"

namespace desktop {

inline constexpr char kPlayerInterfaceName[] = "org.glimplay.Player1";
inline constexpr char kPlayerObjectPath[] = "/org/glimplay/Player";

// The D-Bus error of a failed automation result: org.glimplay.Error.Pending for E_PENDING (the
// movie's header has not arrived), .Failed, .OutOfMemory, .InvalidArgument, .NotImplemented,
// .NoPlayer; `member` names the property or method in the message.
BusError AutomationError(glim::HResult hr, const QString& member);

// The interface made from the automation object's type information (see above).
BusInterface MakePlayerInterface(RemotePlayer* player);

class DbusPlayer final : public PlayerNotifications {
 public:
  explicit DbusPlayer(RemotePlayer* player);
  [[nodiscard]] bool Attach(const QDBusConnection& connection);
  // Looks for changes nobody announced (the playing state, the context menu's settings).
  void Poll();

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
  void Emit(const char* signal, const QVariantList& args);

  RemotePlayer* player_;
  std::unique_ptr<BusObject> object_;
  bool playing_ = false;  // as last announced by PlayStateChanged
};

}  // namespace desktop
