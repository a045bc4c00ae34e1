// ScreenDevice: what the output surface needs to know about the screen, supplied by the
// platform layer.
//
// The palettes and the window surface ask the screen four things: its depth, whether its colours
// come from a hardware palette (and that palette's entries), to make and delete the system's
// palette objects, and to time a trial copy of a bitmap when choosing the window surface's pixel
// format. The platform installs its implementation once with SetScreenDevice; until then (and
// headless) the default applies: a 32-bit true-colour screen without a palette, which makes no
// palette handles and cannot time copies, so the window surface takes the depth's default
// format.
//
// Usage: SetScreenDevice(&platformScreen) at start-up, SetScreenDevice(nullptr) before that
// object dies. Single-threaded like the rest of the player.
#pragma once

#include <cstdint>

namespace glim {

// A system palette object; 0 is none.
using PaletteHandle = uintptr_t;

// Palette entry flag: the system must not map this entry onto an existing one.
constexpr uint8_t kPaletteNoCollapse = 0x04;

struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// A palette description as the system takes it: version 0x300, count entries used.
struct LogPalette {
  uint16_t version = 0x300;
  uint16_t count = 0;
  PaletteEntry entries[256] = {};
};

class ScreenDevice {
 public:
  virtual ~ScreenDevice() = default;

  // Bits per pixel times planes.
  virtual int32_t Depth() { return 32; }
  // True when the screen shows its pixels through a settable hardware palette.
  virtual bool IsPaletteDevice() { return false; }
  // Number of system palette entries reserved for static colours, both ends together.
  virtual int32_t ReservedEntries() { return 0; }
  // Copies up to `capacity` entries of the current system palette; returns how many.
  virtual int32_t ReadSystemPalette(PaletteEntry* entries, int32_t capacity) {
    (void)entries;
    (void)capacity;
    return 0;
  }
  // Makes a system palette from the description (flags as given); 0 when it cannot.
  virtual PaletteHandle CreatePalette(const LogPalette& log) {
    (void)log;
    return 0;
  }
  virtual void DeletePalette(PaletteHandle handle) { (void)handle; }

  // Copies a 200 x 200 bitmap onto a screen-compatible test bitmap and times it. `header` is a
  // bitmap header as built for surfaces (RenderSurface), `bits` its pixels. Returns the elapsed
  // time in the device's units (counter ticks or milliseconds), or -1 when the copy failed.
  virtual int64_t TimeTrialBlit(const uint8_t* header, const uint8_t* bits) {
    (void)header;
    (void)bits;
    return -1;
  }
  // Called once after the trials of one measurement: frees the test bitmap.
  virtual void EndTrialBlits() {}
};

// The installed screen, or the headless default.
ScreenDevice& CurrentScreen();
// Installs `device` (not owned); nullptr restores the headless default.
void SetScreenDevice(ScreenDevice* device);

}  // namespace glim
