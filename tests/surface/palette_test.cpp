/*
 * Checks the palette code: the inverse colour table, the numbering of the 216-colour cube,
 * reference counting of shared palettes, when a screen palette is built and how it is rebuilt, and
 * the layout of the standard palette. Each test that touches palettes installs a FakeScreen
 * through ScopedScreen, which clears the screen palette and the format cache before and after. The
 * fake records every palette description it makes and every handle it deletes, so the tests can
 * count both.
 */
#include "surface/palette.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_screen.h"

namespace glim {
namespace {

ColourList MakeList(std::initializer_list<uint32_t> colours) {
  ColourList list;
  for (uint32_t c : colours) list.colours[list.count++] = c;
  return list;
}

// Drops each entry's flags byte, so a list built from a system palette matches it colour for
// colour.
ColourList ListOf(const std::vector<PaletteEntry>& entries) {
  ColourList list;
  for (const PaletteEntry& e : entries)
    list.colours[list.count++] = ListColour(e.red, e.green, e.blue);
  return list;
}

// Component value a 4-bit cell coordinate stands for: k * 16, except that 15 stands for 255, e.g.
// 7 gives 112.
int32_t CellValue(int32_t k) { return k == 15 ? 255 : k * 16; }

TEST(InverseTable, BlackAndWhite) {
  uint8_t table[kInverseTableSize];
  BuildInverseTable(MakeList({ListColour(0, 0, 0), ListColour(255, 255, 255)}), table);
  for (uint8_t index : table) ASSERT_LE(index, 1);
  // Cells are 0xRGB with 4 bits per component. 0xCCC is (192, 192, 192): 576 from black and 189
  // from white, so it maps to index 1.
  struct Case {
    int32_t cell;
    uint8_t index;
  } cases[] = {
      {0x000, 0}, {0x333, 0}, {0x777, 0},  // (112, 112, 112): 336 from black, 429 from white
      {0xCCC, 1}, {0xFFF, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(table[c.cell], c.index) << std::hex << c.cell;
}

// Cube levels are at most 2 cells from any cell on each axis, so the radius-3 round reaches
// every cell's nearest colour: the table must agree with a plain nearest search (ties to the
// lower index) everywhere.
TEST(InverseTable, CubeGivesNearestColour) {
  ColourList cube;
  ColourCubeList(&cube);
  uint8_t table[kInverseTableSize];
  BuildInverseTable(cube, table);
  for (int32_t cell = 0; cell < kInverseTableSize; ++cell) {
    // Red is in bits 8 to 11, green in 4 to 7 and blue in 0 to 3, e.g. 0x3A5 gives (48, 160, 80).
    int32_t r = CellValue(cell >> 8), g = CellValue((cell >> 4) & 15), b = CellValue(cell & 15);
    int32_t best = 0, bestDistance = 1 << 30;
    for (int32_t j = 0; j < cube.count; ++j) {
      uint32_t c = cube.colours[j];
      // Sum of absolute component differences, with red read from the low byte, green from the
      // next and blue from bits 16 to 23.
      int32_t distance = std::abs(static_cast<int32_t>(c & 0xFF) - r) +
                         std::abs(static_cast<int32_t>((c >> 8) & 0xFF) - g) +
                         std::abs(static_cast<int32_t>((c >> 16) & 0xFF) - b);
      // Strict less-than keeps the first of equal distances, which is the lower index the table
      // must match.
      if (distance < bestDistance) {
        best = j;
        bestDistance = distance;
      }
    }
    ASSERT_EQ(table[cell], best) << std::hex << cell;
  }
}

TEST(ColourCube, ColourNumbering) {
  ColourList cube;
  ColourCubeList(&cube);
  ASSERT_EQ(cube.count, 216);
  EXPECT_EQ(cube.colours[0], ListColour(0, 0, 0));
  EXPECT_EQ(cube.colours[1], ListColour(51, 0, 0));
  EXPECT_EQ(cube.colours[6], ListColour(0, 51, 0));
  EXPECT_EQ(cube.colours[36], ListColour(0, 0, 51));
  // Index = red level + 6 * green level + 36 * blue level, in steps of 51. So 36 * 1 + 6 * 2 + 3
  // is blue 51, green 102, red 153.
  EXPECT_EQ(cube.colours[36 * 1 + 6 * 2 + 3], ListColour(153, 102, 51));
  EXPECT_EQ(cube.colours[215], ListColour(255, 255, 255));
}

TEST(SharedPalette, EqualListsShareOneObject) {
  FakeScreen screen;
  ScopedScreen scoped(&screen);
  ColourList list = MakeList({ListColour(1, 2, 3), ListColour(4, 5, 6)});
  PaletteObject* a = GetSharedPalette(list);
  PaletteObject* b = GetSharedPalette(list);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // Each lookup of an equal list returns the same object and adds one reference.
  EXPECT_EQ(a->references, 2);
  ASSERT_EQ(screen.created.size(), 1u);  // one system palette, every entry kept from collapsing
  EXPECT_EQ(screen.created[0].count, 2);
  EXPECT_EQ(screen.created[0].entries[1], (PaletteEntry{4, 5, 6, kPaletteNoCollapse}));

  ColourList other = list;
  other.colours[1] = ListColour(4, 5, 7);
  // One changed component is enough for a second object and a second system palette. The fake
  // numbers handles by creation count, so this one is handle 2.
  PaletteObject* c = GetSharedPalette(other);
  EXPECT_NE(c, a);
  ReleasePalette(c);  // its last reference: system palette 2 deleted
  EXPECT_EQ(screen.deleted, std::vector<PaletteHandle>{2});

  ReleasePalette(b);
  EXPECT_EQ(a->references, 1);  // releasing one keeps it, still shared
  EXPECT_EQ(GetSharedPalette(list), a);
  // The lookup above raised the count back to 2, so this release keeps handle 1 and the next one
  // deletes it.
  ReleasePalette(a);
  EXPECT_EQ(screen.deleted.size(), 1u);
  ReleasePalette(a);
  EXPECT_EQ(screen.deleted, (std::vector<PaletteHandle>{2, 1}));
  ReleasePalette(nullptr);
}

TEST(ScreenPalette, NoneOnTrueColourScreens) {
  FakeScreen screen;
  screen.depth = 16;
  screen.systemPalette = GreyEntries(16);
  ScopedScreen scoped(&screen);
  // At depth 16 no screen palette is made even though a system palette is readable: handle 0 and
  // no object.
  EXPECT_EQ(GetScreenPalette(), 0u);
  EXPECT_EQ(ScreenPaletteObject(), nullptr);
  EXPECT_TRUE(screen.created.empty());
}

TEST(ScreenPalette, EightBitPaletteDeviceKeepsStaticColours) {
  FakeScreen screen;
  screen.depth = 8;
  screen.paletteDevice = true;
  screen.reserved = 20;
  screen.systemPalette = GreyEntries(256);
  ScopedScreen scoped(&screen);
  EXPECT_EQ(GetScreenPalette(), 1u);
  ASSERT_EQ(screen.created.size(), 1u);
  const LogPalette& log = screen.created[0];
  ASSERT_EQ(log.count, 256);
  for (int32_t i = 0; i < 256; ++i) {
    // The 20 reserved entries split 10 at the start and 10 at the end of the 256. Those keep flags
    // 0 and every other entry is marked no-collapse.
    bool isStatic = i < 10 || i >= 246;
    EXPECT_EQ(log.entries[i].flags, isStatic ? 0 : kPaletteNoCollapse) << i;
  }
  PaletteObject* screenPalette = ScreenPaletteObject();
  EXPECT_EQ(screenPalette->colours[255], (PaletteColour{255, 255, 255, 0}));
  // Not on the shared list: an equal list makes its own object.
  PaletteObject* shared = GetSharedPalette(ListOf(screen.systemPalette));
  EXPECT_NE(shared, screenPalette);
  ReleasePalette(shared);
  EXPECT_EQ(GetScreenPalette(), 1u);  // built once
  // Two creations in all: the screen palette once and the separate shared object.
  EXPECT_EQ(screen.created.size(), 2u);
}

TEST(ScreenPalette, SmallScreenWithoutPaletteSupportIsShared) {
  FakeScreen screen;
  screen.depth = 4;
  screen.systemPalette = GreyEntries(16);
  ScopedScreen scoped(&screen);
  PaletteObject* screenPalette = ScreenPaletteObject();
  ASSERT_NE(screenPalette, nullptr);
  EXPECT_EQ(screenPalette->colourCount, 16);
  // A 4-bit screen without palette support puts its screen palette on the shared list, so an equal
  // list finds that object.
  PaletteObject* shared = GetSharedPalette(ListOf(screen.systemPalette));
  EXPECT_EQ(shared, screenPalette);
  ReleasePalette(shared);
}

TEST(ScreenPalette, CheckSystemPaletteDropsChangedPalette) {
  FakeScreen screen;
  screen.depth = 8;
  screen.paletteDevice = true;
  screen.systemPalette = GreyEntries(256);
  ScopedScreen scoped(&screen);
  PaletteHandle first = GetScreenPalette();
  CheckSystemPalette();  // unchanged: kept
  EXPECT_EQ(GetScreenPalette(), first);
  EXPECT_TRUE(screen.deleted.empty());

  // Changing one system entry makes the next check delete the old screen palette. The next
  // ScreenPaletteObject builds a new one that holds the changed colour.
  screen.systemPalette[100] = {1, 2, 3, 0};
  CheckSystemPalette();
  EXPECT_EQ(screen.deleted, std::vector<PaletteHandle>{first});
  PaletteObject* rebuilt = ScreenPaletteObject();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->colours[100], (PaletteColour{1, 2, 3, 0}));
}

TEST(StandardPalette, GreysThenCubeWithoutGreys) {
  FakeScreen screen;
  ScopedScreen scoped(&screen);
  EXPECT_EQ(CreateStandardPalette(), 0u);  // not a palette device
  EXPECT_TRUE(screen.created.empty());

  screen.paletteDevice = true;
  EXPECT_NE(CreateStandardPalette(), 0u);
  ASSERT_EQ(screen.created.size(), 1u);
  const LogPalette& log = screen.created[0];
  // 226 entries: 16 greys, then the 210 cube colours whose components are not all equal (216 less
  // the cube's 6 greys).
  ASSERT_EQ(log.count, 226);
  EXPECT_EQ(log.entries[0], (PaletteEntry{0, 0, 0, 0}));
  // The greys step by 16, like the cells, except that the last one is 255 instead of 240.
  EXPECT_EQ(log.entries[14], (PaletteEntry{224, 224, 224, 0}));
  EXPECT_EQ(log.entries[15], (PaletteEntry{255, 255, 255, 0}));
  EXPECT_EQ(log.entries[16], (PaletteEntry{51, 0, 0, 0}));
  EXPECT_EQ(log.entries[225], (PaletteEntry{204, 255, 255, 0}));
  // From entry 16 on no entry is grey, so the cube's black and white appear only among the first
  // 16.
  for (int32_t i = 16; i < 226; ++i) {
    const PaletteEntry& e = log.entries[i];
    EXPECT_FALSE(e.red == e.green && e.green == e.blue) << i;
  }
}

}  // namespace
}  // namespace glim
