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

  // `seconds` 0: until the movie stops, or until playback goes back (the loop to the start, or a
  // jump back), at most kMaxOpenEndedFrames. The options' surface format is not used: the
  // window shows true colour.
  bool Open(const MovieFile& file, const ViewOptions& options, double seconds, std::string* error);
  // The next picture, one frame interval after the last; nullptr when the recording is over.
  const glim::RenderSurface* Next();
  int32_t FramesPerSecondTimes256() const;
  // With a duration: the pictures it takes.
  int32_t PictureCount() const { return pictureCount_; }
  int32_t Width() const;
  int32_t Height() const;
  // The movie frame the last picture shows.
  int32_t ShownFrame() const { return view_.CurrentFrame(); }
  // What the movie and the pictures so far dropped at the engine's limits.
  glim::LimitReport Limits() const;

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
  int32_t pictureCount_ = 0;
  bool openEnded_ = false;
  bool started_ = false;
  int32_t previousFrame_ = -1;
};

}  // namespace glimplay
