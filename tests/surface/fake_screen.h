// A scripted screen for the surface tests: depth, system palette, palette objects it was asked
// to make and delete, and trial copies with chosen times.
#pragma once

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "surface/palette.h"
#include "surface/render_surface.h"
#include "surface/screen_device.h"

namespace glim {

struct Trial {
  int32_t formatIndex;
  bool bottomUp;
  friend bool operator==(const Trial&, const Trial&) = default;
  friend bool operator<(const Trial& a, const Trial& b) {
    return std::pair(a.formatIndex, a.bottomUp) < std::pair(b.formatIndex, b.bottomUp);
  }
};

class FakeScreen : public ScreenDevice {
 public:
  int32_t depth = 32;
  bool paletteDevice = false;
  int32_t reserved = 0;
  std::vector<PaletteEntry> systemPalette;
  std::vector<LogPalette> created;      // every palette description made, in order
  std::vector<PaletteHandle> deleted;   // every handle deleted, in order
  std::map<Trial, int64_t> trialTimes;  // trials not listed take defaultTime
  int64_t defaultTime = 0x8000;
  std::vector<Trial> trials;
  int32_t endCalls = 0;

  int32_t Depth() override { return depth; }
  bool IsPaletteDevice() override { return paletteDevice; }
  int32_t ReservedEntries() override { return reserved; }
  int32_t ReadSystemPalette(PaletteEntry* entries, int32_t capacity) override {
    int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(systemPalette.size()));
    for (int32_t i = 0; i < n; ++i) entries[i] = systemPalette[i];
    return n;
  }
  PaletteHandle CreatePalette(const LogPalette& log) override {
    created.push_back(log);
    return static_cast<PaletteHandle>(created.size());
  }
  void DeletePalette(PaletteHandle handle) override { deleted.push_back(handle); }
  int64_t TimeTrialBlit(const uint8_t* header, const uint8_t* bits) override {
    (void)bits;
    BitmapInfoHeader h = ReadBitmapHeader(header);
    int32_t format = 0;
    switch (h.bitCount) {
      case 1: format = 0; break;
      case 2: format = 1; break;
      case 4: format = 2; break;
      case 8: format = 3; break;
      case 16: format = h.compression == kCompressionBitFields ? 5 : 4; break;
      case 24: format = 6; break;
      default: format = 7; break;
    }
    Trial t{format, h.height > 0};
    trials.push_back(t);
    auto it = trialTimes.find(t);
    return it != trialTimes.end() ? it->second : defaultTime;
  }
  void EndTrialBlits() override { ++endCalls; }
};

// Installs a screen for one test and leaves no process-wide state behind.
class ScopedScreen {
 public:
  explicit ScopedScreen(ScreenDevice* screen) {
    ReleaseScreenPalette();
    ResetSurfaceFormatCache();
    SetScreenDevice(screen);
  }
  ~ScopedScreen() {
    ReleaseScreenPalette();
    ResetSurfaceFormatCache();
    SetScreenDevice(nullptr);
  }
};

inline std::vector<PaletteEntry> GreyEntries(int32_t count) {
  std::vector<PaletteEntry> entries;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t v = static_cast<uint8_t>(i * 255 / (count - 1));
    entries.push_back({v, v, v, 0});
  }
  return entries;
}

}  // namespace glim
