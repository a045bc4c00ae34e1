// HeadlessScreen: a screen of any depth without a display, for tests and for hosts that want
// to see how the player behaves on palette and 16-bit screens.
//
// Palette screens (depth 8 or less, when made as a palette device) carry a system palette of
// 20 static colours and the colour cube; palettes the player makes get handles 1, 2, 3 ... and
// realizing one copies its colours into the system palette. A trial copy of the window surface's
// format measurement is timed from a table the owner sets (in the order the trials run), or,
// without one, by converting the bitmap's rows with a real clock, in microseconds.
//
// Usage: HeadlessScreen screen(8, true); SetScreenDevice(&screen); ... SetScreenDevice(nullptr).
// Install it before the first window surface; changing the depth makes the next window surface
// measure again.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "surface/screen_device.h"

namespace glim {

class HeadlessScreen : public ScreenDevice {
 public:
  HeadlessScreen(int32_t depth, bool paletteDevice);

  int32_t Depth() override { return depth_; }
  bool IsPaletteDevice() override { return paletteDevice_; }
  int32_t ReservedEntries() override { return paletteDevice_ ? 20 : 0; }
  int32_t ReadSystemPalette(PaletteEntry* entries, int32_t capacity) override;
  PaletteHandle CreatePalette(const LogPalette& log) override;
  void DeletePalette(PaletteHandle handle) override { palettes_.erase(handle); }
  int64_t TimeTrialBlit(const uint8_t* header, const uint8_t* bits) override;

  void SetDepth(int32_t depth) { depth_ = depth; }
  // The times the next trials report, in order; -1 makes a trial fail.
  void SetTrialTimes(std::vector<int64_t> times) { trialTimes_ = std::move(times); }
  int32_t TrialsRun() const { return trialsRun_; }
  // Puts a palette's colours into the system palette, as realizing it in the foreground does.
  void Realize(PaletteHandle handle);
  int32_t LivePalettes() const { return static_cast<int32_t>(palettes_.size()); }

 private:
  int32_t depth_;
  bool paletteDevice_;
  std::vector<PaletteEntry> system_;
  std::map<PaletteHandle, LogPalette> palettes_;
  PaletteHandle nextHandle_ = 1;
  std::vector<int64_t> trialTimes_;
  int32_t trialsRun_ = 0;
};

}  // namespace glim
