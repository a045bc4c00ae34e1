// PlayedFrames: what the player shows over time, frame by frame at the movie's frame rate, for
// `glimplay export --as-played`. Unlike a frame-by-frame render it honours frame actions (a
// Stop holds the frame, a GotoFrame jumps) and loops as the player loops.
//
// Usage: PlayedFrames played; played.Open(file, options, seconds, &error);
//        while (const glim::RenderSurface* picture = played.Next()) { ... }
// Each picture is the headless window's 32-bit pixels, valid until the next call.
#pragma once

#include <cstdint>
#include <string>

#include "frame_renderer.h"
#include "platform/headless/headless_window.h"
#include "view/player_view.h"

namespace glimplay {

class PlayedFrames {
 public:
  // Without a duration, a movie that never stops and never loops is cut after this many frames.
  static constexpr int32_t kMaxOpenEndedFrames = 3600;

  PlayedFrames();
  ~PlayedFrames();

  // `seconds` 0: until the movie stops, or one pass when it loops. The options' surface format
  // is not used: the window shows true colour.
  bool Open(const MovieFile& file, const ViewOptions& options, double seconds, std::string* error);
  // The next picture, one frame interval after the last; nullptr when the recording is over.
  const glim::RenderSurface* Next();
  int32_t FramesPerSecondTimes256() const;
  int32_t Width() const;
  int32_t Height() const;
  // The movie frame the last picture shows.
  int32_t ShownFrame() const { return view_.CurrentFrame(); }

 private:
  struct Quiet : glim::PlayerHost {
    int32_t GetURL(const std::string&, const std::string&) override { return 0; }
  };
  bool PassComplete();

  glim::HeadlessClock clock_;
  Quiet host_;
  glim::PlayerView view_{&clock_, &host_};
  glim::HeadlessWindow* window_ = nullptr;
  int32_t picturesLeft_ = 0;
  bool openEnded_ = false;
  bool started_ = false;
  int32_t previousFrame_ = -1;
  bool sawEnd_ = false;
};

}  // namespace glimplay
