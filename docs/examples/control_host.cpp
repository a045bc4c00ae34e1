// control_host: embeds the player control in a headless window, as a page or the desktop window
// embeds it: settings given as a page's parameters, the movie location, properties read and set
// through the member table's calls, its events heard through a client, time moved by hand.
//
//   control_host MOVIE.glm
//
// The headless platform (a clock that moves when told, a window that keeps its pixels in memory)
// makes the run deterministic; a real host installs its own clock and window instead.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "control/automation_values.h"
#include "control/control_container.h"
#include "control/glimmora_control.h"
#include "control/member_table.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_window.h"
#include "platform/platform_services.h"
#include "platform/standard_download.h"

namespace {

// What the control reports; every call has a default that ignores it.
class PrintingClient final : public glim::ContainerClient {
 public:
  void ReadyStateChanged(int32_t state) override {
    if (state == glim::kReadyStateComplete) std::printf("the whole movie has arrived\n");
  }
  void FrameChanged(int32_t frame) override { lastFrame = frame; }
  int32_t lastFrame = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: control_host MOVIE.glm\n");
    return 2;
  }
  // The services every control of the process uses, installed before the first control is made
  // and removed after the last: the clock and the downloads (files, http and https).
  glim::HeadlessClock clock;
  glim::StandardDownloadService downloads;
  glim::PlatformServices services({.clock = &clock, .downloads = &downloads});

  // Declared after the services and before the container, so it goes after the container.
  PrintingClient client;
  glim::ControlContainer container;
  // A new control of this library; relative locations (the movie's, and those a movie opens)
  // resolve against the document's location, here the current directory.
  const std::string base = std::filesystem::current_path().string() + "/";
  if (glim::Failed(container.Embed(nullptr, base, &client))) return 1;
  // A page's parameters, read as a page's are: texts, before the window exists.
  if (glim::Failed(container.LoadParams({{"Loop", "false"}, {"BGColor", "#FFFFFF"}}))) return 1;
  if (glim::Failed(container.SetMovie(argv[1]))) return 1;

  // The window: its messages go to the control; activating it starts the download.
  constexpr int32_t kWidth = 80, kHeight = 60;
  glim::HeadlessWindow window(&clock, kWidth, kHeight);
  window.SetHandler(&container);
  if (glim::Failed(container.Activate(&window))) return 1;
  downloads.Pump(static_cast<uint32_t>(clock.Now31()), 0);  // a local file arrives at once
  window.PumpPaint();

  // Properties by dispatch id, through Invoke, as a script sets them.
  glim::IGlimmora* control = container.Control();
  if (glim::Failed(glim::PutProperty(control, glim::kDispIdQuality, glim::VariantFromI4(glim::kQualityHigh)))) return 1;
  int32_t frames = 0, quality = 0;
  // TotalFrames is E_PENDING until the movie's header has arrived.
  if (glim::Failed(glim::GetLong(control, glim::kDispIdTotalFrames, &frames)) ||
      glim::Failed(glim::GetLong(control, glim::kDispIdQuality, &quality))) {
    return 1;
  }
  std::printf("TotalFrames %d, Quality %d\n", frames, quality);

  // A second of play: the frame timer fires at the movie's rate; Loop=false stops at the end.
  window.Advance(1000);
  bool playing = true;
  int32_t frame = -1;
  if (glim::Failed(glim::GetBool(control, glim::kDispIdPlaying, &playing)) ||
      glim::Failed(glim::GetLong(control, glim::kDispIdFrameNum, &frame))) {
    return 1;
  }
  std::printf("after a second: FrameNum %d (heard %d), %s\n", frame, client.lastFrame,
              playing ? "playing" : "stopped");

  // Methods take their arguments in declaration order: Zoom(50) shows half the width and height.
  const glim::Variant zoom[] = {glim::VariantFromI4(50)};
  if (glim::Failed(glim::CallMethod(control, glim::kDispIdZoom, zoom)) ||
      glim::Failed(glim::CallMethod(control, glim::kDispIdRewind))) {
    return 1;
  }
  if (glim::Failed(glim::GetLong(control, glim::kDispIdFrameNum, &frame))) return 1;
  std::printf("after Rewind: FrameNum %d\n", frame);

  // The picture shown is the window's: 32-bit pixels, white where the movie leaves it.
  const glim::RenderSurface& shown = window.Pixels();
  std::printf("window %d x %d\n", shown.width, shown.height);

  container.Close();
  window.SetHandler(nullptr);
  return 0;
}
