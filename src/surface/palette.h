// Palettes: the shared, reference-counted PaletteObject with its inverse colour table, the
// process-wide screen palette, the standard palette and the 216-colour cube.
//
// A PaletteObject holds up to 256 colours, the system palette made from them (through the
// ScreenDevice; 0 headless) and a 4096-entry inverse table that turns any colour into a nearby
// palette index with one read:
//   index = inverseTable[((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)]
// Cell k (0..15) of an axis stands for the channel value 16k, except cell 15, which stands
// for 255.
//
// Usage: GetSharedPalette(list) returns an object holding one new reference (equal lists share
// one object); every holder calls ReleasePalette once, and RetainPalette for every extra holder.
// The screen palette is built on first demand by GetScreenPalette / ScreenPaletteObject and kept
// by the process until ReleaseScreenPalette (system palette or screen depth changed).
// Single-threaded.
#pragma once

#include <cstdint>

#include "surface/screen_device.h"

namespace glim {

constexpr int32_t kMaxPaletteColours = 256;
constexpr int32_t kInverseTableSize = 4096;

// A colour list: count colours, each 32-bit with red in the low byte, then green, blue and 0.
// Two lists are equal when their counts and their first count colours are equal. A count
// outside 0..256 is read as the nearest of those bounds.
struct ColourList {
  int32_t count = 0;
  uint32_t colours[kMaxPaletteColours] = {};
};

constexpr uint32_t ListColour(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
}

struct PaletteColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t unused = 0;
  friend bool operator==(const PaletteColour&, const PaletteColour&) = default;
};

// Created only by the functions below; never copied. Entries at and above colourCount are
// black, so an index read back from pixels always names a defined colour.
struct PaletteObject {
  PaletteObject* next = nullptr;  // link in the shared palette list
  int32_t references = 1;
  int32_t colourCount = 0;
  PaletteColour colours[kMaxPaletteColours] = {};
  uint8_t inverseTable[kInverseTableSize] = {};
  PaletteHandle handle = 0;  // system palette; 0 when the screen makes none
};

// An object with colours equal to the list from the shared list (one more reference), or a new
// one put at the head of that list; nullptr when memory runs out.
PaletteObject* GetSharedPalette(const ColourList& list);
// A new object (one reference, not shared): colours copied, inverse table built, system palette
// made with kPaletteNoCollapse on every entry. nullptr when memory runs out.
PaletteObject* CreatePaletteFromList(const ColourList& list);
// A new object (not shared) from a palette description: colours are its entries without their
// flags; the system palette is made from the description as given, flags kept.
PaletteObject* CreatePaletteFromLogPalette(const LogPalette& log);
// One more holder; nothing for nullptr.
void RetainPalette(PaletteObject* palette);
// One holder fewer; nothing for nullptr. The last release unlinks the object from the shared
// list, deletes its system palette and frees it.
void ReleasePalette(PaletteObject* palette);

// Fills the inverse table (below, in the source: nearest by the sum of channel differences,
// found in growing cubes of cells). Cells no colour reaches (only with an empty list) hold 0.
void BuildInverseTable(const ColourList& list, uint8_t table[kInverseTableSize]);

// The screen palette's system palette, building the screen palette on the first call; 0 on
// screens deeper than 8 bits or when it could not be made.
PaletteHandle GetScreenPalette();
// The same object (not an extra reference: call RetainPalette to keep it); nullptr as above.
PaletteObject* ScreenPaletteObject();
// Drops the process's reference; the next demand builds the screen palette again.
void ReleaseScreenPalette();
// Drops the screen palette when the system palette's colours no longer equal it.
void CheckSystemPalette();
// A new system palette of 16 greys and the 210 non-grey cube colours (226 entries, flags 0) on a
// palette device, 0 otherwise. The caller deletes it (CurrentScreen().DeletePalette).
PaletteHandle CreateStandardPalette();
// The 216 colours of the 6 x 6 x 6 cube, levels 0, 51, ... 255: colour 36 * blue + 6 * green +
// red (level indices).
void ColourCubeList(ColourList* list);

}  // namespace glim
