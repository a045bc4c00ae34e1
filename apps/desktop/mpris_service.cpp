/*
 * Publishes a RemotePlayer on D-Bus as an MPRIS player. Interfaces() describes the two interfaces
 * as BusProperty and BusMethod entries whose lambdas read from or call into the player, and the
 * constructor hands them to a BusObject together with the player's Busy check. The window's
 * notifications update a small amount of state (movie number, last frame, the stopped flag, the
 * poster) and then ask the BusObject to Refresh. FrameChanged also decides which frame jumps count
 * as seeks and sends Seeked for them, and it schedules a PNG of frame 0 that WritePoster saves
 * once the player is not busy. Times cross between frames and microseconds through the two 16.16
 * fixed-point helpers.
 */
#include "mpris_service.h"

#include <QCryptographicHash>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace desktop {
namespace {

// The track id reported while movieNumber_ is 0, meaning no movie has been opened.
constexpr char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr int64_t kMicroseconds = 1000000;

// Properties whose value never changes.
BusProperty Constant(const char* name, const char* signature, QVariant value) {
  // Passes true in the slot that ReadOnly fills with emitsChange, and leaves the set slot empty,
  // so the property is read-only unless set is assigned afterwards, as ignored() does.
  return {QLatin1String(name), QLatin1String(signature), [value] { return BusReply::Value(value); }, {}, true, {}};
}

// read runs each time the property is asked for. Only Position passes emitsChange false.
BusProperty ReadOnly(const char* name, const char* signature, std::function<QVariant()> read, bool emitsChange = true) {
  return {QLatin1String(name), QLatin1String(signature), [read = std::move(read)] { return BusReply::Value(read()); },
          {}, emitsChange, {}};
}

// A method that takes no arguments and gives no reply; the argument list is ignored.
BusMethod Action(const char* name, std::function<void()> run) {
  return {QLatin1String(name), {}, {}, [run = std::move(run)](const QVariantList&) {
            run();
            return BusReply::None();
          }, {}};
}

QStringList OpenableSchemes() {
  QStringList schemes;
  for (const char* scheme : kOpenableSchemes) schemes.push_back(QLatin1String(scheme));
  return schemes;
}

// Clamps instead of overflowing, because Seek's offset comes from the client. For example, a = max
// - 5 and b = 10 give max.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
  if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
  return a + b;
}

}  // namespace

// frame x 10^6 x 65536 / rate, rounded up. frame < 2^31 and 10^6 x 65536 < 2^36 keep the
// product below 2^67: it is formed in 128 bits.
int64_t FrameStartMicroseconds(int32_t frame, glim::Fixed rate) {
  // A negative frame (nothing shown) and an unset rate both give 0, and so does frame 0.
  if (frame <= 0 || rate <= 0) return 0;
  __int128 numerator = static_cast<__int128>(frame) * kMicroseconds * 65536;
  // At 12 fps (rate 786432), frame 1 gives 65536000000 / 786432 = 83333.33, rounded up to 83334,
  // so FrameAtMicroseconds(83334) maps back to frame 1.
  return static_cast<int64_t>((numerator + rate - 1) / rate);
}

// microseconds x rate / (10^6 x 65536), rounded down: below 2^63 x 2^31 in 128 bits.
int32_t FrameAtMicroseconds(int64_t microseconds, glim::Fixed rate) {
  if (microseconds <= 0 || rate <= 0) return 0;
  // At 12 fps, 83333 µs gives 83333 x 12 / 10^6 = 0.99 and rounds down to frame 0.
  __int128 frame = static_cast<__int128>(microseconds) * rate / (static_cast<__int128>(kMicroseconds) * 65536);
  return frame > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(frame);
}

MprisService::MprisService(RemotePlayer* player)
    : player_(player),
      object_(std::make_unique<BusObject>(QLatin1String(kMprisObjectPath), Interfaces(),
                                          [player] { return player->Busy(); })) {
  // Seeds lastFrame_ with the current frame, so the first FrameChanged compares against what is
  // really shown.
  lastFrame_ = player_->Frame();
  // Without a location, movieNumber_ stays 0 and the track id is kNoTrack until MovieChanged.
  if (!player_->Location().empty()) movieNumber_ = 1;  // the movie the window started with
}

bool MprisService::Attach(const QDBusConnection& connection) { return object_->Attach(connection); }

std::vector<BusInterface> MprisService::Interfaces() { return {RootInterface(), PlayerInterface()}; }

BusInterface MprisService::RootInterface() {
  BusInterface root{QLatin1String(kMprisRootInterface), {}, {}, {}};
  BusProperty fullScreen = ReadOnly("Fullscreen", "b", [this] { return player_->FullScreen(); });
  // Every value is accepted; the setter never returns an error.
  fullScreen.set = [this](const QVariant& value) -> std::optional<BusError> {
    player_->SetFullScreen(value.toBool());
    return std::nullopt;
  };
  root.properties = {
      Constant("CanQuit", "b", true),
      fullScreen,
      Constant("CanSetFullscreen", "b", true),
      Constant("CanRaise", "b", true),
      Constant("HasTrackList", "b", false),
      Constant("Identity", "s", QLatin1String(kMprisIdentity)),
      Constant("DesktopEntry", "s", QLatin1String(kMprisDesktopEntry)),
      Constant("SupportedUriSchemes", "as", OpenableSchemes()),
      Constant("SupportedMimeTypes", "as", QStringList{QLatin1String(kMovieMimeType)}),
  };
  root.methods = {Action("Raise", [this] { player_->Raise(); }), Action("Quit", [this] { player_->Quit(); })};
  return root;
}

BusInterface MprisService::PlayerInterface() {
  BusInterface player{QLatin1String(kMprisPlayerInterface), {}, {}, {}};
  BusProperty loop = ReadOnly("LoopStatus", "s", [this] {
    return player_->Loop() ? QStringLiteral("Track") : QStringLiteral("None");
  });
  loop.set = [this](const QVariant& value) -> std::optional<BusError> {
    QString status = value.toString();
    // "Playlist" is accepted and means looping, since there is one track. Any other string returns
    // InvalidArgs.
    if (status != QLatin1String("None") && status != QLatin1String("Track") && status != QLatin1String("Playlist")) {
      return BusError{QLatin1String(kErrorInvalidArgs), QStringLiteral("LoopStatus is None, Track or Playlist")};
    }
    player_->SetLoop(status != QLatin1String("None"));
    return std::nullopt;
  };
  // One speed and no sound: what is set is ignored, as the standard allows.
  auto ignored = [](const char* name) {
    BusProperty property = Constant(name, "d", 1.0);
    property.set = [](const QVariant&) -> std::optional<BusError> { return std::nullopt; };
    return property;
  };
  player.properties = {
      ReadOnly("PlaybackStatus", "s", [this] { return PlaybackStatus(); }),
      loop,
      ignored("Rate"),
      ReadOnly("Metadata", "a{sv}", [this] { return Metadata(); }),
      ignored("Volume"),
      // Changes all the time while playing: clients ask, and hear of jumps through Seeked.
      ReadOnly("Position", "x", [this] { return static_cast<qlonglong>(PositionMicroseconds()); }, false),
      Constant("MinimumRate", "d", 1.0),
      Constant("MaximumRate", "d", 1.0),
      Constant("CanGoNext", "b", false),
      Constant("CanGoPrevious", "b", false),
      Constant("CanPlay", "b", true),
      Constant("CanPause", "b", true),
      Constant("CanSeek", "b", true),
      Constant("CanControl", "b", true),
  };
  BusMethod seek{QStringLiteral("Seek"), {{QStringLiteral("Offset"), QStringLiteral("x")}}, {}, {}, {}};
  seek.call = [this](const QVariantList& args) {
    // While the length is 0 (frame count or rate still unknown), every seek is ignored.
    if (LengthMicroseconds() > 0) {
      // Position 2000000 with offset -5000000 gives -3000000, which is clamped to 0. A target past
      // the length is dropped.
      int64_t target = SaturatingAdd(PositionMicroseconds(), args[0].toLongLong());
      if (target <= LengthMicroseconds()) SeekTo(std::max<int64_t>(target, 0));
    }
    return BusReply::None();
  };
  BusMethod setPosition{QStringLiteral("SetPosition"),
                        {{QStringLiteral("TrackId"), QStringLiteral("o")}, {QStringLiteral("Position"), QStringLiteral("x")}},
                        {}, {}, {}};
  setPosition.call = [this](const QVariantList& args) {
    int64_t position = args[1].toLongLong();
    // A stale track id or a position outside the movie is ignored, as the standard asks.
    if (args[0].value<QDBusObjectPath>().path() == TrackId() && position >= 0 && position <= LengthMicroseconds()) {
      SeekTo(position);
    }
    return BusReply::None();
  };
  BusMethod openUri{QStringLiteral("OpenUri"), {{QStringLiteral("Uri"), QStringLiteral("s")}}, {}, {}, {}};
  openUri.call = [this](const QVariantList& args) {
    std::string error;
    // The player's error text becomes the message of the NotSupported error.
    if (!player_->Open(args[0].toString().toStdString(), &error)) {
      return BusReply::Fail(QLatin1String(kErrorNotSupported), QString::fromStdString(error));
    }
    return BusReply::None();
  };
  player.methods = {
      Action("Next", [] {}),
      Action("Previous", [] {}),
      Action("Pause", [this] { player_->Pause(); }),
      Action("PlayPause", [this] { player_->Playing() ? player_->Pause() : player_->Play(); }),
      Action("Stop", [this] { Stop(); }),
      Action("Play", [this] { player_->Play(); }),
      seek,
      setPosition,
      openUri,
  };
  // Declares the signal that FrameChanged emits.
  player.signalList = {{QStringLiteral("Seeked"), {{QStringLiteral("Position"), QStringLiteral("x")}}, {}}};
  return player;
}

QString MprisService::PlaybackStatus() {
  // Playing is checked before stopped_, so a Play after Stop reports "Playing" even before
  // FrameChanged clears the flag.
  if (player_->Playing()) return QStringLiteral("Playing");
  if (stopped_ || player_->Frame() < 0) return QStringLiteral("Stopped");
  return QStringLiteral("Paused");
}

QString MprisService::TrackId() const {
  // Each opened movie gets a new path, so a SetPosition that carries an older id no longer
  // matches.
  if (movieNumber_ == 0) return QLatin1String(kNoTrack);
  return QStringLiteral("/org/glimplay/Player/Movie/%1").arg(movieNumber_);
}

QVariantMap MprisService::Metadata() {
  QVariantMap metadata{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackId()))}};
  // With no movie, the map holds only the track id.
  if (movieNumber_ == 0) return metadata;
  metadata.insert(QStringLiteral("xesam:url"), QString::fromStdString(player_->Location()));
  metadata.insert(QStringLiteral("xesam:title"), player_->Title());
  // The length is left out while it is 0.
  if (int64_t length = LengthMicroseconds(); length > 0) {
    metadata.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(length));
  }
  if (!posterPath_.isEmpty()) {
    metadata.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(posterPath_).toString(QUrl::FullyEncoded));
  }
  return metadata;
}

int64_t MprisService::LengthMicroseconds() {
  return FrameStartMicroseconds(player_->TotalFrames(), player_->FrameRate());
}

int64_t MprisService::PositionMicroseconds() {
  return FrameStartMicroseconds(player_->Frame(), player_->FrameRate());
}

void MprisService::SeekTo(int64_t microseconds) {
  int32_t frames = player_->TotalFrames();
  // An empty movie has no frame to go to.
  if (frames <= 0) return;
  // A position equal to the length maps to TotalFrames, so it is clamped to the last frame.
  player_->GotoFrame(std::min(FrameAtMicroseconds(microseconds, player_->FrameRate()), frames - 1));
}

// Halted at the beginning: the next Play starts the movie from frame 0.
void MprisService::Stop() {
  // Pausing first keeps playback from leaving frame 0 again. A frame below 0 means nothing is
  // shown, so there is nothing to rewind.
  player_->Pause();
  if (player_->Frame() >= 0) player_->GotoFrame(0);
  stopped_ = true;
  // Publishes the status change to "Stopped".
  object_->Refresh();
}

void MprisService::Poll() {
  object_->Refresh();
  // Retries a poster that WritePoster put off because the player was busy.
  if (posterPending_) WritePoster();
}

void MprisService::ReadyStateChanged(int32_t) { Poll(); }
void MprisService::DownloadEnded(bool, const std::string&) { Poll(); }

void MprisService::PlayStateChanged(bool) { Poll(); }

void MprisService::FrameChanged(int32_t frame) {
  int32_t previous = lastFrame_;
  lastFrame_ = frame;
  bool playing = player_->Playing();
  // Frame 0 while paused keeps stopped_, because that is where Stop's rewind lands. Any other
  // frame, or playing, clears it.
  if (frame != 0 || playing) stopped_ = false;
  // Scheduled at most once per movie: MovieChanged clears posterPath_ and posterPending_, which
  // reopens this check.
  if (frame == 0 && posterPath_.isEmpty() && !posterPending_) {
    // Drawn on the next turn, outside the player's frame step.
    posterPending_ = true;
    // The timer is tied to object_, so Qt drops the callback if object_ has been destroyed first.
    QTimer::singleShot(0, object_.get(), [this] { WritePoster(); });
  }
  // While playing, 9 to 10 is a step, and so is the loop from TotalFrames - 1 back to 0. A jump
  // from 10 to 50, or a step from 10 to 11 while paused, counts as a seek.
  bool stepOfPlay = playing && (frame == previous + 1 || (frame == 0 && previous == player_->TotalFrames() - 1));
  // lastFrame_ is -1 after MovieChanged, so a new movie's first frame sends no Seeked.
  if (previous >= 0 && frame >= 0 && !stepOfPlay) {
    object_->EmitSignal(QLatin1String(kMprisPlayerInterface), QStringLiteral("Seeked"),
                        {static_cast<qlonglong>(PositionMicroseconds())});
  }
  object_->Refresh();
}

void MprisService::MovieChanged(const std::string&) {
  // The increment gives the new movie a new track id.
  ++movieNumber_;
  lastFrame_ = -1;
  stopped_ = false;
  posterPath_.clear();
  // A queued WritePoster for the old movie now returns at its first check.
  posterPending_ = false;
  object_->Refresh();
}

// The poster goes under a name made from the location, written complete under a temporary name
// and renamed, so that a client never reads half an image.
void MprisService::WritePoster() {
  // The pending check also stops the queued call once Poll has already written the poster.
  if (!posterPending_ || player_->Busy()) return;  // a busy player is asked again at the next poll
  posterPending_ = false;
  // The flag is already cleared, so the next try comes only when FrameChanged schedules frame 0
  // again; posterPath_ stays empty so it can.
  if (player_->Frame() != 0) return;  // moved on: the next time frame 0 is shown
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                   QStringLiteral("/glimplay/posters");
  if (!QDir().mkpath(folder)) return;
  // The SHA-256 hex of the location makes reopening the same location reuse the same file.
  QString name = QString::fromLatin1(
      QCryptographicHash::hash(QByteArray::fromStdString(player_->Location()), QCryptographicHash::Sha256).toHex());
  QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  QString partial = path + QStringLiteral(".part");
  std::string error;
  if (!player_->SaveFrame(partial, &error) ||
      std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
    // On failure posterPath_ stays empty, so a later frame 0 tries again.
    QFile::remove(partial);
    return;
  }
  posterPath_ = path;
  object_->Refresh();
}

}  // namespace desktop
