// WindowRemote: a PlayerWindow as the programs that drive it from outside see it (RemotePlayer).
// Playing, pausing, the loop and the frame are the control's automation members, the same calls
// a page's script and the window's own menus make; opening, full screen, raising and quitting
// are the window's.
//
// Usage: WindowRemote remote(&window); it must not outlive the window. GUI thread only.
#pragma once

#include "player_window.h"
#include "remote_player.h"

namespace desktop {

// Whether a remote may open `location`: an absolute path, or a file:, http: or https: location
// (schemes without case). A relative path is refused: it would be taken from the player's
// directory, not the caller's. False with `error` saying why.
[[nodiscard]] bool RemoteMayOpen(const std::string& location, std::string* error);

class WindowRemote final : public RemotePlayer {
 public:
  explicit WindowRemote(PlayerWindow* window) : window_(window) {}

  glim::Dispatch* Automation() override;
  bool Busy() override;
  bool Playing() override;
  void Play() override;
  void Pause() override;
  bool Loop() override;
  void SetLoop(bool loop) override;
  int32_t Frame() override;
  void GotoFrame(int32_t frame) override;
  int32_t TotalFrames() override;
  glim::Fixed FrameRate() override;
  std::string Location() override;
  QString Title() override;
  bool Open(const std::string& location, std::string* error) override;
  bool FullScreen() override;
  void SetFullScreen(bool on) override;
  void Raise() override;
  void Quit() override;
  bool SaveFrame(const QString& path, std::string* error) override;

 private:
  PlayerWindow* window_;
};

}  // namespace desktop
