// MprisService: the desktop's standard remote control of media players (MPRIS 2.2) for the
// player: media keys, panels, playerctl. Object /org/mpris/MediaPlayer2 with the interfaces
// org.mpris.MediaPlayer2 (identity, raise, quit, full screen, what the player opens) and
// org.mpris.MediaPlayer2.Player (playback, loop, position, metadata).
//
// A movie is one track; there is no playlist (CanGoNext and CanGoPrevious are false, Next and
// Previous do nothing), no sound (Volume 1.0, ignored when set) and one speed (Rate, MinimumRate
// and MaximumRate 1.0; another rate is ignored).
//
// PlaybackStatus:
//   "Playing"  the movie plays (the control's Playing is true);
//   "Stopped"  no frame is shown (no movie, its header still arriving, or it cannot be shown),
//              or Stop was called and the movie has not played or moved since: Stop halts it
//              and rewinds to frame 0, so Play starts from the beginning;
//   "Paused"   otherwise: a frame is shown and the movie stands still (Pause, the end of a movie
//              that does not loop, a movie's own stop action, the context menu).
// LoopStatus is the control's Loop: "None" or "Track" ("Playlist", one movie, loops it too).
//
// Time: frame f begins at f x 1 000 000 / rate microseconds, rounded up (FrameStartMicroseconds),
// so a position always lies inside the frame it names; a position maps to the frame shown at
// that time, rounded down (FrameAtMicroseconds). mpris:length is the frame count's time.
// Position reads the frame shown; SetPosition and Seek go to the frame of the new position
// (Seek below 0 goes to frame 0; past the end, like a Next that is not there, it does nothing).
// Seeked(x) is sent when the frame jumps other than by playing: a seek from here, a frame
// action, a page's or a remote's call, a person's step or rewind.
//
// Metadata: mpris:trackid (an object path of our own per opened movie), xesam:url (the
// location), xesam:title (the file name), mpris:length once the frame count and rate are known,
// mpris:artUrl a PNG poster of frame 0 in the user's cache folder (glimplay/posters/ under
// $XDG_CACHE_HOME), written when frame 0 is first shown.
//
// Usage: MprisService service(&remote); service.Attach(connection); then hand it the window's
// notifications and call Poll() now and then. GUI thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "bus_object.h"
#include "remote_player.h"

namespace desktop {

inline constexpr char kMprisObjectPath[] = "/org/mpris/MediaPlayer2";
inline constexpr char kMprisRootInterface[] = "org.mpris.MediaPlayer2";
inline constexpr char kMprisPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
inline constexpr char kMprisIdentity[] = "GlimPlay";
inline constexpr char kMprisDesktopEntry[] = "glimplay";  // the entry `glimplay register` installs
inline constexpr char kMovieMimeType[] = "application/glimmora";

// The start of frame `frame` in microseconds at `rate` frames per second (16.16, > 0), rounded
// up; 0 for frames before the first.
int64_t FrameStartMicroseconds(int32_t frame, glim::Fixed rate);
// The frame shown at `microseconds` (>= 0) at `rate` (> 0), rounded down, at most INT32_MAX.
int32_t FrameAtMicroseconds(int64_t microseconds, glim::Fixed rate);

class MprisService final : public PlayerNotifications {
 public:
  explicit MprisService(RemotePlayer* player);
  [[nodiscard]] bool Attach(const QDBusConnection& connection);
  void Poll();

  void ReadyStateChanged(int32_t state) override;
  void Progress(int32_t) override {}
  void Command(const std::string&, const std::string&) override {}
  void FrameChanged(int32_t frame) override;
  void PlayStateChanged(bool playing) override;
  void OpenLocation(const std::string&, const std::string&) override {}
  void LocationRefused(const std::string&, const std::string&) override {}
  void DownloadEnded(bool ok, const std::string& message) override;
  void MovieProblemFound(const std::string&) override { Poll(); }
  void MovieChanged(const std::string& location) override;

 private:
  std::vector<BusInterface> Interfaces();
  BusInterface RootInterface();
  BusInterface PlayerInterface();
  QString PlaybackStatus();
  QVariantMap Metadata();
  QString TrackId() const;
  int64_t LengthMicroseconds();
  int64_t PositionMicroseconds();
  void Stop();
  void SeekTo(int64_t microseconds);
  void WritePoster();

  RemotePlayer* player_;
  std::unique_ptr<BusObject> object_;
  uint32_t movieNumber_ = 0;       // names the current movie's track id
  int32_t lastFrame_ = -1;         // the frame last reported
  bool stopped_ = false;           // Stop was called and nothing has moved since
  bool posterPending_ = false;     // a poster is to be written on the next turn
  QString posterPath_;             // the current movie's poster, "" until written
};

}  // namespace desktop
