#include "surface/palette.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace glim {
namespace {

// Process-wide state (single-threaded).
PaletteObject* sharedPalettes = nullptr;  // newest first
bool screenPaletteMade = false;
PaletteObject* screenPalette = nullptr;

constexpr uint8_t kCubeLevels[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};

int32_t ListCount(const ColourList& list) { return std::clamp(list.count, 0, kMaxPaletteColours); }

uint32_t Red(uint32_t c) { return c & 0xFF; }
uint32_t Green(uint32_t c) { return (c >> 8) & 0xFF; }
uint32_t Blue(uint32_t c) { return (c >> 16) & 0xFF; }

bool ListEqualsPalette(const ColourList& list, const PaletteObject& palette) {
  int32_t count = ListCount(list);
  if (count != palette.colourCount) return false;
  for (int32_t i = 0; i < count; ++i) {
    const PaletteColour& p = palette.colours[i];
    if ((list.colours[i] & 0xFFFFFF) != ListColour(p.red, p.green, p.blue)) return false;
  }
  return true;
}

// Colours and inverse table of a new object; the caller makes the system palette.
PaletteObject* NewPaletteObject(const ColourList& list) {
  PaletteObject* palette = new (std::nothrow) PaletteObject;
  if (palette == nullptr) return nullptr;
  palette->colourCount = ListCount(list);
  for (int32_t i = 0; i < palette->colourCount; ++i) {
    uint32_t c = list.colours[i];
    palette->colours[i] = {static_cast<uint8_t>(Red(c)), static_cast<uint8_t>(Green(c)),
                           static_cast<uint8_t>(Blue(c)), 0};
  }
  BuildInverseTable(list, palette->inverseTable);
  return palette;
}

void Unlink(PaletteObject* palette) {
  for (PaletteObject** link = &sharedPalettes; *link != nullptr; link = &(*link)->next) {
    if (*link == palette) {
      *link = palette->next;
      palette->next = nullptr;
      return;
    }
  }
}

int32_t ReadSystemPalette(PaletteEntry* entries) {
  return std::clamp(CurrentScreen().ReadSystemPalette(entries, kMaxPaletteColours), 0,
                    kMaxPaletteColours);
}

void SystemPaletteList(ColourList* list) {
  PaletteEntry entries[kMaxPaletteColours];
  list->count = ReadSystemPalette(entries);
  for (int32_t i = 0; i < list->count; ++i) {
    list->colours[i] = ListColour(entries[i].red, entries[i].green, entries[i].blue);
  }
}

// On an 8-bit palette screen: the system palette itself, static colours at both ends marked
// as they are (flags 0), the entries between them kept from collapsing.
PaletteObject* PaletteFromSystemPalette(ScreenDevice& screen) {
  LogPalette log;
  int32_t count = ReadSystemPalette(log.entries);
  if (count == 0) return nullptr;
  log.count = static_cast<uint16_t>(count);
  int32_t reserved = std::max(screen.ReservedEntries() / 2, 0);
  for (int32_t i = 0; i < count; ++i) {
    bool isStatic = i < reserved || i >= count - reserved;
    log.entries[i].flags = isStatic ? 0 : kPaletteNoCollapse;
  }
  return CreatePaletteFromLogPalette(log);
}

// A system palette that cannot be read (no entries) makes no screen palette: a palette of no
// colours would render every pixel as index 0.
PaletteObject* MakeScreenPalette() {
  ScreenDevice& screen = CurrentScreen();
  int32_t depth = screen.Depth();
  if (depth > 8) return nullptr;
  if (screen.IsPaletteDevice() && depth == 8) return PaletteFromSystemPalette(screen);
  ColourList list;
  SystemPaletteList(&list);
  if (list.count == 0) return nullptr;
  return GetSharedPalette(list);
}

// ---- Inverse table ----
//
// Cell values: cell k stands for 16k, the top cell for 255 so that white has an exact cell.
constexpr int32_t CellValue(int32_t k) { return k == 15 ? 255 : k * 16; }

constexpr uint8_t kUnassigned = 255;
constexpr int32_t kDistanceCap = 254;  // distances are kept in a byte below kUnassigned

struct InverseWork {
  uint8_t best[kInverseTableSize];  // best distance per cell, kUnassigned when none yet
  int32_t unassigned;
};

// Offers colour `index` (r, g, b) to every cell within `radius` cells of its own cell on all
// three axes. Distance: sum of absolute channel differences to the cell value, capped at 254;
// a cell takes the colour only when strictly nearer than what it holds.
void FillAroundColour(uint32_t colour, int32_t index, int32_t radius, uint8_t* table,
                      InverseWork* work) {
  int32_t r = static_cast<int32_t>(Red(colour));
  int32_t g = static_cast<int32_t>(Green(colour));
  int32_t b = static_cast<int32_t>(Blue(colour));
  int32_t r0 = std::max((r >> 4) - radius, 0), r1 = std::min((r >> 4) + radius, 15);
  int32_t g0 = std::max((g >> 4) - radius, 0), g1 = std::min((g >> 4) + radius, 15);
  int32_t b0 = std::max((b >> 4) - radius, 0), b1 = std::min((b >> 4) + radius, 15);
  for (int32_t cr = r0; cr <= r1; ++cr) {
    int32_t dr = std::abs(CellValue(cr) - r);
    for (int32_t cg = g0; cg <= g1; ++cg) {
      int32_t drg = dr + std::abs(CellValue(cg) - g);
      for (int32_t cb = b0; cb <= b1; ++cb) {
        int32_t distance = std::min(drg + std::abs(CellValue(cb) - b), kDistanceCap);
        int32_t cell = cr << 8 | cg << 4 | cb;
        if (distance >= work->best[cell]) continue;
        if (work->best[cell] == kUnassigned) --work->unassigned;
        work->best[cell] = static_cast<uint8_t>(distance);
        table[cell] = static_cast<uint8_t>(index);
      }
    }
  }
}

}  // namespace

// Rounds of growing radius (3, 4, ... 15 cells) over all colours in list order, until every
// cell has a colour. Within the radius that first assigns every cell, each cell holds the
// colour of smallest capped distance among those that reached it; ties keep the earlier
// assignment, so the lower index wins among colours of one round. Radius 15 reaches every cell
// from anywhere, so a non-empty list always assigns all cells.
void BuildInverseTable(const ColourList& list, uint8_t table[kInverseTableSize]) {
  std::memset(table, 0, kInverseTableSize);
  InverseWork work;  // 4 KB on the stack: cannot fail, so the table is always filled
  std::memset(work.best, kUnassigned, sizeof work.best);
  work.unassigned = kInverseTableSize;
  int32_t count = ListCount(list);
  for (int32_t radius = 3; radius <= 15 && work.unassigned > 0; ++radius) {
    for (int32_t j = 0; j < count; ++j) FillAroundColour(list.colours[j], j, radius, table, &work);
  }
}

PaletteObject* GetSharedPalette(const ColourList& list) {
  for (PaletteObject* p = sharedPalettes; p != nullptr; p = p->next) {
    if (ListEqualsPalette(list, *p)) {
      ++p->references;
      return p;
    }
  }
  PaletteObject* palette = CreatePaletteFromList(list);
  if (palette == nullptr) return nullptr;
  palette->next = sharedPalettes;
  sharedPalettes = palette;
  return palette;
}

PaletteObject* CreatePaletteFromList(const ColourList& list) {
  PaletteObject* palette = NewPaletteObject(list);
  if (palette == nullptr) return nullptr;
  LogPalette log;
  log.count = static_cast<uint16_t>(palette->colourCount);
  for (int32_t i = 0; i < palette->colourCount; ++i) {
    const PaletteColour& c = palette->colours[i];
    log.entries[i] = {c.red, c.green, c.blue, kPaletteNoCollapse};
  }
  palette->handle = CurrentScreen().CreatePalette(log);
  return palette;
}

PaletteObject* CreatePaletteFromLogPalette(const LogPalette& log) {
  ColourList list;
  list.count = std::min<int32_t>(log.count, kMaxPaletteColours);
  for (int32_t i = 0; i < list.count; ++i) {
    list.colours[i] = ListColour(log.entries[i].red, log.entries[i].green, log.entries[i].blue);
  }
  PaletteObject* palette = NewPaletteObject(list);
  if (palette == nullptr) return nullptr;
  palette->handle = CurrentScreen().CreatePalette(log);
  return palette;
}

void RetainPalette(PaletteObject* palette) {
  if (palette != nullptr) ++palette->references;
}

void ReleasePalette(PaletteObject* palette) {
  if (palette == nullptr) return;
  if (--palette->references > 0) return;
  Unlink(palette);
  if (palette->handle != 0) CurrentScreen().DeletePalette(palette->handle);
  delete palette;
}

PaletteObject* ScreenPaletteObject() {
  if (!screenPaletteMade) {
    screenPaletteMade = true;
    screenPalette = MakeScreenPalette();
  }
  return screenPalette;
}

PaletteHandle GetScreenPalette() {
  PaletteObject* palette = ScreenPaletteObject();
  return palette != nullptr ? palette->handle : 0;
}

void ReleaseScreenPalette() {
  ReleasePalette(screenPalette);
  screenPalette = nullptr;
  screenPaletteMade = false;
}

void CheckSystemPalette() {
  if (screenPalette == nullptr) return;
  ColourList list;
  SystemPaletteList(&list);
  if (!ListEqualsPalette(list, *screenPalette)) ReleaseScreenPalette();
}

PaletteHandle CreateStandardPalette() {
  ScreenDevice& screen = CurrentScreen();
  if (!screen.IsPaletteDevice()) return 0;
  LogPalette log;
  int32_t n = 0;
  for (int32_t k = 0; k < 16; ++k) {
    uint8_t level = static_cast<uint8_t>(k == 15 ? 255 : k * 16);
    log.entries[n++] = {level, level, level, 0};
  }
  for (int32_t i = 0; i < 6; ++i) {
    for (int32_t j = 0; j < 6; ++j) {
      for (int32_t k = 0; k < 6; ++k) {
        if (i == j && j == k) continue;  // the cube's greys: the 16 greys above stand for them
        log.entries[n++] = {kCubeLevels[k], kCubeLevels[j], kCubeLevels[i], 0};
      }
    }
  }
  log.count = static_cast<uint16_t>(n);
  return screen.CreatePalette(log);
}

void ColourCubeList(ColourList* list) {
  list->count = 216;
  for (int32_t i = 0; i < 6; ++i) {
    for (int32_t j = 0; j < 6; ++j) {
      for (int32_t k = 0; k < 6; ++k) {
        list->colours[36 * i + 6 * j + k] =
            ListColour(kCubeLevels[k], kCubeLevels[j], kCubeLevels[i]);
      }
    }
  }
}

}  // namespace glim
