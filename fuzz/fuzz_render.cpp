// Frames of a fuzzed movie rendered at low and high quality into small surfaces of fuzzed pixel
// formats, with button hit tests and button tracking at fuzzed points. The choices are drawn from
// the end of the input (FuzzedDataProvider), so a plain movie file is a valid input as it is.
#include <cstddef>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "frame_renderer.h"
#include "movie/button_definition.h"

namespace {

constexpr int kFramesPerQuality = 4;
constexpr int kHitTestsPerFrame = 3;

void RenderAt(const glimplay::MovieFile& file, glimplay::Quality quality, FuzzedDataProvider& ops) {
  glimplay::ViewOptions options;
  options.width = ops.ConsumeIntegralInRange<int32_t>(1, 64);
  options.height = ops.ConsumeIntegralInRange<int32_t>(1, 48);
  options.quality = quality;
  options.surfaceFormat = ops.ConsumeIntegralInRange<int32_t>(0, 7);
  options.scaleAlign = ops.ConsumeIntegral<uint8_t>();
  glimplay::FrameRenderer renderer;
  std::string error;
  if (!renderer.Open(file, options, &error)) return;
  glim::DisplayList& display = renderer.Display();
  for (int f = 0; f < kFramesPerQuality; ++f) {
    renderer.RenderFrame(ops.ConsumeIntegralInRange<int32_t>(0, renderer.FrameCount()));
    for (int h = 0; h < kHitTestsPerFrame; ++h) {
      glim::SPoint point{ops.ConsumeIntegralInRange<int32_t>(-8, 72),
                         ops.ConsumeIntegralInRange<int32_t>(-8, 56)};
      glim::PlacedObject* hit = display.HitTestButtons(point);
      uint32_t state = ops.ConsumeBool() ? glim::kButtonDown : glim::kButtonOver;
      if (display.TrackButton(hit, state)) display.Render();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider ops(data, size);
  glimplay::MovieFile file{"fuzz.glm", std::vector<uint8_t>(data, data + size)};
  RenderAt(file, glimplay::Quality::Low, ops);
  RenderAt(file, glimplay::Quality::High, ops);
  return 0;
}
