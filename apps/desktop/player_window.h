// PlayerWindow: the desktop player's main window. It hosts one control (ControlHost) in a
// PlayerWidget and adds what a person needs around it:
// - the title (the movie's name) and a default size (the movie's frame size, read from the
//   header of a local file; 550 x 400 otherwise, or --width/--height);
// - menus and shortcuts (all made in BuildMenus): Open File (Ctrl+O), Open Location (Ctrl+L),
//   Open Recent (the last movies opened, kept by RecentFiles in the user's configuration
//   folder, and Clear Recent), Export Frame as PNG (Ctrl+E, the control's draw for a container
//   at the window's size), Properties (Alt+Return: the control's property page in a
//   PropertiesDialog, applied to the running control; a movie location applied there opens
//   like Open File), Quit (Ctrl+Q); Full Screen (F11, Esc leaves it), Zoom In, Zoom Out and
//   Show All (Ctrl+=, Ctrl+-, Ctrl+0), Best Quality (anti-aliased with bitmaps smoothed while
//   the movie plays, as the command line's --quality best; off, the quality before it comes
//   back); Play / Pause (Space), Rewind (Home), Step Forward and Back (Right, Left), Loop (L, a
//   check of the control's Loop); Help > About GlimPlay (the version and libraries, in a
//   dialog). Playing, stepping, zooming and looping are the player's own methods and properties,
//   as a page's script uses them;
// - drops: a .glm file, or an http: or https: location (a link dragged from a browser), opens;
// - a position bar below the picture (PositionBar: play / pause and a slider over the frames
//   that seeks through FrameNum, frame by frame while dragged, playback held meanwhile and
//   resumed after);
// - a status bar: where the movie is ("Playing · Frame 10 of 24 · 0:00.7 / 0:02.0") and the
//   download's progress and the frame count on its right, what went wrong (refused locations, a
//   broken download, a movie cut short or that cannot be shown) as its message;
// - errors: a movie that cannot be shown at all (missing file, refused location, broken
//   download before the first frame, data that is not a movie) replaces the picture with the
//   message; a download that breaks later keeps what is shown and says so in the status bar;
//   either way the message also goes to standard error;
// - the movie's requests: GMCommand events are printed as JSON lines on standard output and, with
//   --on-command, run that program with exactly two arguments (command, args), never through a
//   shell; allowed locations open with the desktop's handler; refused ones are printed as JSON
//   lines and shown in the status bar.
//
// Usage: DesktopPlatform platform; PlayerWindow window(&platform, options); window.show() (or
// showFullScreen). One window per platform at a time. GUI thread only.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "about_dialog.h"
#include "control_host.h"
#include "desktop_options.h"
#include "position_bar.h"
#include "properties_dialog.h"
#include "recent_files.h"
#include "remote_player.h"

class QLabel;
class QMenu;
class QStackedWidget;
class QAction;

namespace desktop {

// Where a player window reports: JSON lines, messages, and how allowed locations are opened.
struct WindowOutput {
  std::ostream* out = nullptr;  // nullptr: standard output
  std::ostream* err = nullptr;  // nullptr: standard error
  std::function<bool(const QUrl&)> openUrl;  // empty: the desktop's default handler
};

// The window is the control's container client: everything the control reports arrives here.
class PlayerWindow : public QMainWindow, private glim::ContainerClient {
 public:
  PlayerWindow(DesktopPlatform* platform, const DesktopOptions& options, WindowOutput output = {});
  ~PlayerWindow() override;

  // Opens a movie: a path (relative to the current directory) or a location.
  void Open(const std::string& pathOrLocation);
  // Writes the current frame as a PNG image of the picture's size; false with `error`.
  bool ExportFrame(const QString& path, std::string* error);
  // The file a name typed in the export dialog stands for: with ".png" added when the name has
  // no extension, as file dialogs add their default suffix ("badge" -> "badge.png").
  static QString ExportPathFor(const QString& typed);
  void SetFullScreen(bool on);
  // Opens the property dialog (or raises the open one); nullptr, said in the status bar and on
  // standard error, when the control's page cannot be shown.
  PropertiesDialog* ShowProperties();
  // Opens Help > About GlimPlay (or raises the open one).
  AboutDialog* ShowAbout();
  // View > Best Quality: on, the control's Quality becomes High and its view smooths bitmaps
  // while the movie plays; off, the Quality from before comes back (AutoLow, the player's
  // default, when best quality was on from the start).
  void SetBestQuality(bool on);

  PlayerWidget* Player() const { return player_; }
  ControlHost& Host() { return host_; }
  // The message shown instead of the picture, or "" while the picture is shown.
  QString ErrorText() const;
  // The status bar's message, and its load state on the right.
  QString StatusText() const;
  QString LoadStateText() const;
  // Where the movie is, as the status bar says it (PositionText), "" before a movie's header.
  QString PositionStatusText() const;
  PositionBar* Position() const { return position_; }
  // Who hears of what the player does beside the window (the bus); nullptr: nobody.
  void SetNotifications(PlayerNotifications* notifications) { notifications_ = notifications; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildMenus();
  void BuildRecentMenu();
  void CallControl(glim::DispId method, std::optional<int32_t> argument = std::nullopt);
  void TogglePlay();
  void ToggleLoop();
  bool Loop();
  // The position bar's seeks: a click or a key plays on if the movie was playing; a drag holds
  // playback while the thumb moves and plays on when it is let go.
  void SeekTo(int32_t frame);
  void HoldForDrag();
  void ResumeAfterDrag();
  void PlayOnAfterSeek();
  void ShowPosition();
  // ContainerClient
  void ReadyStateChanged(int32_t state) override;
  void Progress(int32_t percent) override;
  void FrameChanged(int32_t frame) override;
  void PlayStateChanged(bool playing) override;
  void Command(const std::string& command, const std::string& args) override;
  glim::HResult OpenLocation(const std::string& location, const std::string& target) override;
  void LocationRefused(const std::string& location, const std::string& reason) override;
  void ModelessChanged(bool enable) override;
  void DownloadEnded(const std::string& location, bool ok, const std::string& message) override;
  void MovieProblemFound(const glim::MovieProblem& problem) override;
  void ShowError(const std::string& message);
  void ShowStatus(const QString& text);
  void ShowLoadState(const QString& text);
  void PrintJson(const QJsonObject& line);
  std::ostream& Out() const;
  std::ostream& Err() const;
  void OpenFileDialog();
  void OpenLocationDialog();
  void ExportDialog();
  void ShowMovieLocation();
  void OnPropertiesApplied();

  DesktopPlatform* platform_;
  DesktopOptions options_;
  WindowOutput output_;
  QStackedWidget* pages_ = nullptr;
  PlayerWidget* player_ = nullptr;
  QLabel* errorPage_ = nullptr;
  QLabel* loadState_ = nullptr;  // the download's progress and the movie's frame count
  QAction* fullScreenAction_ = nullptr;
  QAction* propertiesAction_ = nullptr;
  QAction* loopAction_ = nullptr;
  QAction* bestQualityAction_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  PositionBar* position_ = nullptr;
  QLabel* positionText_ = nullptr;  // the status bar's "Playing · Frame 10 of 24 · ..."
  QPointer<PropertiesDialog> properties_;  // while open
  QPointer<AboutDialog> about_;            // while open
  RecentFiles recent_;
  bool resumeAfterDrag_ = false;   // the movie played when the slider's thumb was taken
  int32_t qualityBeforeBest_ = 2;  // the control's Quality before Best Quality (AutoLow)
  std::string location_;  // the movie's location as given to the control
  ControlHost host_;
  PlayerNotifications* notifications_ = nullptr;
};

}  // namespace desktop
