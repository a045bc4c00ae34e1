// PlayerView: the player of one movie in one window.
//
// It owns the movie stream, the display list and the off-screen surface, and serves the window:
// the frame clock with automatic quality (playback_clock.cpp), button tracking and actions
// (button_actions.cpp), the view transform with zoom and pan (view_zoom.cpp), and the window
// procedure, context menu, cursors and painting (window_proc.cpp, view_paint.cpp).
//
// Usage:
//   PlayerView view(&clock, &host);        // host: where GetURL and modeless switches go
//   view.stream.Append(bytes, n);          // as data arrives (the control does this)
//   view.CheckFirstFrame();                // after each batch, until FirstFrameReady()
//   view.AttachWindow(&window);            // the window sends its messages to view.WindowProc
//   ... messages and timers drive it; automation calls StartPlay, GotoFrame, ZoomBy ...
//   view.AttachWindow(nullptr) or destruction before the window goes.
//
// Threads: everything runs on the window's thread. Re-entry is bounded: while frame actions run
// (ActionDepth() > 0) ticks do nothing, and the press and drag loops poll the pointer themselves.
//
// Units: window points and rectangles in client pixels; ZoomRect() and the frame rectangle in
// twips; the display's device units are pixels, or quarter pixels while anti-aliased. Times
// are 31-bit milliseconds (platform/clock.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "display/display_list.h"
#include "movie/movie_stream.h"
#include "platform/clock.h"
#include "platform/platform_window.h"
#include "platform/resources.h"
#include "platform/window_messages.h"
#include "surface/render_surface.h"

namespace glim {

// What the view asks of whoever embeds it (the control, or a test's recorder).
class PlayerHost {
 public:
  virtual ~PlayerHost() = default;
  // A movie asks to open a location in a target frame (the control turns "GMCommand:" locations
  // into events and navigates the rest). Returns a result code the view ignores.
  virtual int32_t GetURL(const std::string& location, const std::string& target) = 0;
  // Around the context menu: the container's frame is told that a modal interface is up.
  virtual void EnableModeless(bool enable) { (void)enable; }
  // The current frame changed (a tick, a seek, an action): for observers such as `drive`.
  virtual void FrameChanged(int32_t frame) { (void)frame; }
  // Playback started or stopped (told on a change of the view's stopped state only).
  virtual void PlayStateChanged(bool playing) { (void)playing; }
};

// What UpdateView does after recomputing the view transform.
enum class ViewRefresh : uint8_t {
  Recompute,   // nothing more (the caller paints later)
  PaintNow,    // paint the changed area at once
  Invalidate,  // invalidate the changed area: the window's next paint shows it
};

class PlayerView : public MessageHandler {
 public:
  static constexpr uint32_t kFrameTimer = 1;
  static constexpr uint32_t kHoverTimer = 2;
  static constexpr uint32_t kHoverInterval = 250;    // ms
  static constexpr int32_t kMinTimerPeriod = 10;     // ms asked of the system at least
  static constexpr int32_t kMaxActionDepth = 4;      // nested frame-action levels
  static constexpr int32_t kDragRestTime = 100;      // ms of rest before a drag re-renders
  static constexpr int32_t kMaxPrintBytes = 800000;  // temporary 24-bit image of a container draw

  PlayerView(Clock* clock, PlayerHost* host);  // neither owned; both outlive the view
  ~PlayerView() override;
  PlayerView(const PlayerView&) = delete;
  PlayerView& operator=(const PlayerView&) = delete;

  // ---- Clock and frame advance (playback_clock.cpp) ----
  void AttachWindow(PlatformWindow* window);
  void StartPlay();
  void StopPlay();
  void GotoFrame(int32_t frame);
  int32_t CurrentFrame() const { return stream.CurrentFrame(); }
  // One advance: `polled` from the press loop (advances only when the frame is due), not polled
  // from the frame timer.
  void Tick(bool polled);
  void ToggleHighQuality();
  // After each batch of data until FirstFrameReady(): once frame 0 is complete (or all data
  // is in) it starts playing, runs frame 0's actions and shows it.
  void CheckFirstFrame();
  // A new movie location: stops, empties the stream, shows all, and waits for a first frame.
  void ResetForNewMovie();

  // ---- Buttons and actions (button_actions.cpp) ----
  void UpdateButtonHover(const SPoint& point);
  bool TrackButtonPress(const SPoint& point);
  bool PollInput(SPoint* point);
  void OnHoverTimer();
  void ExecuteFrameActions();

  // ---- View transform, zoom and pan (view_zoom.cpp) ----
  // Recomputes the view transform from the settings and the zoom, then refreshes the window as
  // `refresh` says.
  void UpdateView(ViewRefresh refresh);
  void ShowAll();
  void ZoomBy(Fixed factor, const SPoint* point);  // 16.16: 0x8000 zooms in, 0x20000 out
  void ZoomToSize(int32_t width, int32_t height, int32_t centreX, int32_t centreY);  // twips
  // Left < right and top < bottom: show that part of the movie (twips); otherwise show all.
  void SetZoomRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Pan a zoomed view by pixels (mode 0) or percent of the window (mode 1). Returns 0 (S_OK).
  int32_t PanBy(int32_t x, int32_t y, int32_t mode);
  void DragPan(const SPoint& start);
  // Moves the XOR feedback rectangle (inset by 2) to `rect`, or removes it (nullptr); true when
  // it changed.
  bool DrawPanFeedback(const SRect* rect);

  // ---- Window procedure, menu, cursor (window_proc.cpp) ----
  intptr_t WindowProc(PlatformWindow* window, uint32_t message, uintptr_t wParam,
                      intptr_t lParam) override;
  void UpdateMenuState(PopupMenu* menu);
  // The menu the context menu shows now (resource id).
  int32_t ContextMenuId();
  bool SetViewCursor();
  void RunCommand(uint16_t id);

  // ---- Painting (view_paint.cpp) ----
  void Paint(DeviceContext* dc);
  bool PrepareSurface();
  void DropSurface();
  void InvalidateDirty();
  void PaintNow();
  // The container's draw: on screen (`windowBounds` null and no target device) the window's
  // pixels; into a metafile or printer the whole frame rendered afresh at 24 bits and stretched
  // onto the bounds (halved until the image stays under 800,000 bytes); a cross before the
  // movie's header is known. Returns 0 (S_OK).
  int32_t DrawForContainer(DeviceContext* dc, const SRect& bounds, const SRect* windowBounds,
                           bool targetDevice);

  // ---- Settings (the control's properties and saved values; each setter does what the change
  // needs, so callers never refresh by hand) ----
  // Quality: high (anti-aliased) and automatic (the clock switches it by frame rate). Refreshes.
  void SetQuality(bool high, bool automatic);
  bool HighQuality() const { return highQuality_ != 0; }
  bool AutoQuality() const { return autoQuality_ != 0; }
  // Best quality: no animation shortcuts while a movie of several frames plays. Refreshes.
  void SetBestQuality(bool best);
  bool BestQuality() const { return bestQuality_ != 0; }
  // The scale mode (low 4 bits) and align flags (above): display/view_transform.h. Refreshes.
  void SetScaleAlign(uint32_t scaleAlign);
  uint32_t ScaleAlign() const { return scaleAlign_; }
  // The control's own background colour (priority kBackgroundPriorityControl), or none (the
  // movie's own or white again). Refreshes.
  void SetControlBackground(Rgba colour);
  void ClearControlBackground();
  void SetLoop(bool loop) { loop_ = loop ? 1 : 0; }
  bool Loop() const { return loop_ != 0; }
  // Whether the next movie starts playing once its first frame is in.
  void SetPlayOnLoad(bool play) { playOnLoad_ = play ? 1 : 0; }
  bool PlayOnLoad() const { return playOnLoad_ != 0; }
  bool Stopped() const { return stopped_ != 0; }
  // The context menu's full form (on) or only its About item (off).
  void SetMenuEnabled(bool enabled) { menuEnabled_ = enabled ? 1 : 0; }
  bool MenuEnabled() const { return menuEnabled_ != 0; }
  // Where "About Glimmora..." leads (target "_top"); a product setting, see DefaultAboutLocation.
  void SetAboutLocation(std::string location) { aboutLocation_ = std::move(location); }
  const std::string& AboutLocation() const { return aboutLocation_; }

  // ---- Running state (read by the control and by tests; only the view changes it) ----
  // Whether frame 0 has been shown since the last new movie.
  bool FirstFrameReady() const { return firstFrameReady_ != 0; }
  // Late ticks in a row (two drop the next tick).
  int32_t OverrunCount() const { return overrunCount_; }
  // Ticks measured by the automatic quality since construction.
  int32_t MeasuredFrames() const { return measuredFrames_; }
  // Levels of frame actions running now.
  int32_t ActionDepth() const { return actionDepth_; }
  // Whether playback resumes when a window is attached again.
  bool ResumesOnAttach() const { return resumeOnAttach_ != 0; }
  // The timer resolution the view holds (ms).
  int32_t TimerPeriod() const { return timerPeriod_; }
  // The part of the movie shown (twips); unset when all of it is.
  const SRect& ZoomRect() const { return zoomRect_; }
  // The XOR feedback rectangle of a drag (client pixels); unset when none is drawn.
  const SRect& PanFeedbackRect() const { return panFeedbackRect_; }

  // The display outlives the stream: the stream clears the display when it rewinds or dies.
  DisplayList display;
  MovieStream stream;
  RenderSurface surface;

 private:
  void AdvanceQualityStatistics(int32_t start, int32_t interval);
  void SeekActionTarget(int32_t frame);
  void ReportFrame();
  void ReportPlayState();
  void RunButtonActions(PlacedObject* object);
  void RunButtonAction(const struct Action& action);
  // Hands a GetURL action to the host; false when the host loaded another movie meanwhile.
  bool OpenLocation(const struct Action& action);
  void RestartHoverTimer();
  // The view matrix as twips to pixels, and its inverse.
  Matrix2D PixelView() const;
  SRect WindowRect();
  SRect VisibleTwips();
  SRect PannedZoomRect(int32_t dx, int32_t dy);
  struct PanLimits {
    int32_t lowX, highX, lowY, highY;
  };
  PanLimits ComputePanLimits();
  void ShowContextMenu(const SPoint& point);
  intptr_t OnQueryNewPalette();
  intptr_t OnPaletteChanged(uintptr_t changedBy);

  Clock* clock_;
  PlayerHost* host_;
  PlatformWindow* window_ = nullptr;
  // Running state (above).
  int32_t timerPeriod_ = kMinTimerPeriod;
  int32_t overrunCount_ = 0;
  int32_t firstFrameReady_ = 0;
  int32_t framesSinceSwitch_ = 1000;
  int32_t slowFrames_ = 0, fastFrames_ = 0, measuredFrames_ = 0;
  int32_t nextFrameDue_ = 0;
  int32_t actionDepth_ = 0;
  int32_t resumeOnAttach_ = 0;
  SRect zoomRect_ = UnsetRect();
  SPoint zoomPoint_;  // where the last right click was: Zoom In centres there
  SRect panFeedbackRect_ = UnsetRect();
  // Settings (above); int32_t as the saved record and the clock's arithmetic take them.
  int32_t playOnLoad_ = 1;
  int32_t highQuality_ = 0;
  int32_t autoQuality_ = 1;
  int32_t bestQuality_ = 0;
  int32_t loop_ = 1;
  int32_t stopped_ = 1;
  uint32_t scaleAlign_ = 0;
  int32_t menuEnabled_ = 1;
  std::string aboutLocation_;
  int32_t reportedFrame_ = -1;
  bool reportedPlaying_ = false;
  // Counts new movies (ResetForNewMovie), so that an action list read from the old movie's body
  // stops when a host loads another movie from inside an action.
  uint32_t movieGeneration_ = 0;
};

// The About item's location unless the embedder sets another: the build's project page
// (GLIMPLAY_ABOUT_URL at configure time), overridden by the environment variable of the same name.
std::string DefaultAboutLocation();

}  // namespace glim
