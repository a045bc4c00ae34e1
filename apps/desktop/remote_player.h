// What the desktop player offers to the programs that drive it from outside (the bus), and what
// it tells them.
//
// RemotePlayer is the window as a remote sees it: the control's automation object (its type
// information names every property and method), the few operations a media remote needs
// (play, pause, loop, frame, open, full screen, raise, quit) and the movie's facts (frames, frame
// rate, location, title). WindowRemote implements it over a PlayerWindow.
//
// PlayerNotifications is what the window calls when something happened: the control's events,
// the frames it shows, the locations a movie asks for, and a movie that cannot be shown.
//
// GUI thread only: every call and notification runs on it.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "base/geometry.h"
#include "platform/component/dispatch.h"

namespace desktop {

class RemotePlayer {
 public:
  virtual ~RemotePlayer() = default;

  // The control's automation object, nullptr when the control could not be made.
  virtual glim::Dispatch* Automation() = 0;
  // True while the player runs a modal loop of its own (a button held, a drag): calls wait.
  virtual bool Busy() = 0;

  virtual bool Playing() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual bool Loop() = 0;
  virtual void SetLoop(bool loop) = 0;
  // The frame shown, -1 before the first one.
  virtual int32_t Frame() = 0;
  virtual void GotoFrame(int32_t frame) = 0;
  // The movie's frame count, 0 while its header has not arrived (or it is not a movie).
  virtual int32_t TotalFrames() = 0;
  // Frames per second (16.16), 0 while the header has not arrived or when it gives none.
  virtual glim::Fixed FrameRate() = 0;

  // The movie's location as given to the control, "" when there is none.
  virtual std::string Location() = 0;
  // The movie's name as the window's title shows it.
  virtual QString Title() = 0;
  // Opens a movie as File > Open Location does; false with `error` for a location the player
  // does not open (a scheme other than file, http and https, or a relative path).
  [[nodiscard]] virtual bool Open(const std::string& location, std::string* error) = 0;

  virtual bool FullScreen() = 0;
  virtual void SetFullScreen(bool on) = 0;
  virtual void Raise() = 0;
  virtual void Quit() = 0;

  // Writes the frame shown as a PNG image (the picture's size) to `path`; false with `error`.
  [[nodiscard]] virtual bool SaveFrame(const QString& path, std::string* error) = 0;
};

// The schemes the player opens, in the order remotes are told of them.
inline constexpr const char* kOpenableSchemes[] = {"file", "http", "https"};

class PlayerNotifications {
 public:
  virtual ~PlayerNotifications() = default;

  // The control's events.
  virtual void ReadyStateChanged(int32_t state) = 0;
  virtual void Progress(int32_t percent) = 0;
  virtual void Command(const std::string& command, const std::string& args) = 0;
  // The container's notifications.
  virtual void FrameChanged(int32_t frame) = 0;
  virtual void PlayStateChanged(bool playing) = 0;
  virtual void OpenLocation(const std::string& location, const std::string& target) = 0;
  virtual void LocationRefused(const std::string& location, const std::string& reason) = 0;
  virtual void DownloadEnded(bool ok, const std::string& message) = 0;
  virtual void MovieProblemFound(const std::string& message) = 0;
  // A new movie was given to the control (Open, the property page, a remote).
  virtual void MovieChanged(const std::string& location) = 0;
};

}  // namespace desktop
