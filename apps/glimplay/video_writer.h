// Compressed video files through FFmpeg's libraries: H.264 in MP4, VP9 in WebM, and GIF.
//
// Colours are those of the y4m stream: full-range BT.601 4:2:0 (yuv_planes.h), and the stream
// says so (colour range "pc"/full, matrix BT.601, chroma at the centre), so players do not
// stretch 16..235 again. GIF takes the pictures as RGB: one palette of 256 colours is chosen from
// every picture of the video (FFmpeg's palettegen) and the pictures are dithered to it
// (paletteuse, Sierra-2-4A error diffusion), as GIF encoders do.
//
// The frame rate is kept exactly: a movie's 8.8 frames per second become the rational rate/256,
// reduced, and each picture lasts one frame (GIF can only count hundredths of a second: its
// delays alternate so that their average is the rate).
//
// Usage: const VideoContainer* kind = VideoContainerFor(path);   // by the extension
//        VideoWriter video;  if (!video.Open(path, *kind, width, height, rate, settings, &error)) fail;
//        per picture: if (!video.WriteFrame(surface, &error)) fail;
//        if (!video.Finish(&error)) fail;
// Open writes under a temporary name (common/output_file.h); Finish puts the file in place. A
// writer destroyed before Finish leaves nothing behind. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "surface/render_surface.h"

namespace glimplay {

struct VideoContainer {
  const char* extension;  // ".mp4"
  const char* what;       // "H.264 video in MP4", for messages
  const char* muxer;      // FFmpeg's name of the container
  const char* encoder;    // FFmpeg's name of the encoder
  bool evenSize;          // the codec's 4:2:0 pictures need even sides
  int defaultCrf;         // constant quality when neither crf nor bit rate is given; -1: none
  int maxCrf;
};

// The container the file's extension names (any case); nullptr for none.
const VideoContainer* VideoContainerFor(const std::string& path);
// ".mp4, .webm or .gif", for messages.
std::string VideoExtensions();

struct VideoSettings {
  int crf = -1;          // constant quality; -1: the container's default
  int64_t bitrate = 0;   // bits per second in place of crf; 0: not given
};

// "2M", "800k", "1500000" (k and M are 1000 and 1000000) to bits per second; false with a message.
bool ParseBitrate(const std::string& text, int64_t* bitsPerSecond, std::string* error);
// False with a message when the settings do not fit the container (crf out of range, GIF with a rate).
bool CheckVideoSettings(const VideoContainer& container, const VideoSettings& settings, std::string* error);

class VideoWriter {
 public:
  VideoWriter();
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // `rate` is frames per second in 8.8, as movies store it (0 counts as 1). Sides must be even
  // when the container says so. False with a message naming the file.
  [[nodiscard]] bool Open(const std::string& path, const VideoContainer& container, int32_t width, int32_t height,
                          uint32_t rate, const VideoSettings& settings, std::string* error);
  // The next picture; its size must be the size given to Open.
  [[nodiscard]] bool WriteFrame(const glim::RenderSurface& surface, std::string* error);
  // Ends the video and puts the file in place.
  [[nodiscard]] bool Finish(std::string* error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace glimplay
