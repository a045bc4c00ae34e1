/*
 * Checks how RenderSurface bitmaps are created: row padding, row order, header and colour-table
 * contents, default palettes for a given depth, and refusal of bad sizes, formats and palettes. It
 * also checks window surfaces, both headless and on a FakeScreen, where trial copies with scripted
 * times pick the format. Format indexes 0 to 7 go with 1, 2, 4 and 8 bits, two 16-bit layouts (4
 * plain, 5 with bit-field masks), 24 and 32 bits, as FakeScreen maps them. The chosen format is
 * kept per screen depth until the depth changes or the cache is reset.
 */
#include "surface/render_surface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fake_screen.h"

namespace glim {
namespace {

// A palette of `count` greys from black to white (shared; the caller releases it).
PaletteObject* GreyPalette(int32_t count) {
  ColourList list;
  for (const PaletteEntry& e : GreyEntries(count)) {
    list.colours[list.count++] = ListColour(e.red, e.green, e.blue);
  }
  // Goes through the shared list, so two calls with the same count return one object holding two
  // references.
  return GetSharedPalette(list);
}

const uint8_t* ColourTable(const RenderSurface& s) {
  // The colour table follows the 40-byte info header, and in bit-field format 5 it also follows
  // the 12 bytes of colour masks.
  return s.header + kBitmapInfoHeaderSize + (s.formatIndex == 5 ? 12 : 0);
}

TEST(RenderSurface, RowBytesPadToFourBytes) {
  PaletteObject* palettes[4] = {GreyPalette(2), GreyPalette(4), GreyPalette(16), GreyPalette(256)};
  // 101 pixels: 101, 202, 404, 808, 1616, 1616, 2424 and 3232 bits.
  const int32_t expected[kSurfaceFormatCount] = {16, 28, 52, 104, 204, 204, 304, 404};
  // Each row rounds its bits up to whole 32-bit words. For example, 404 bits need 13 words (52
  // bytes), and 3232 bits are exactly 101 words (404 bytes).
  for (int32_t f = 0; f < kSurfaceFormatCount; ++f) {
    EXPECT_EQ(SurfaceRowBytes(f, 101), expected[f]) << f;
    RenderSurface s;
    // Palette formats 0 to 3 get 2, 4, 16 and 256 greys, as many colours as their bits can index.
    // The others get no palette.
    ASSERT_TRUE(CreateFormatSurface(&s, f, f < 4 ? palettes[f] : nullptr, 101, 3, true)) << f;
    EXPECT_EQ(s.rowBytes, expected[f]);
    EXPECT_EQ(s.bitsPerPixel, kFormatBitsPerPixel[f]);
    // The header's image size is height times padded row bytes.
    EXPECT_EQ(ReadBitmapHeader(s.header).imageSize, static_cast<uint32_t>(3 * expected[f]));
  }
  for (PaletteObject* p : palettes) ReleasePalette(p);
}

TEST(RenderSurface, RowAddressingInBothOrders) {
  for (bool bottomUp : {true, false}) {
    RenderSurface s;
    ASSERT_TRUE(CreateFormatSurface(&s, 6, nullptr, 5, 4, bottomUp));
    // 5 pixels of 24 bits are 120 bits, rounded up to 4 words, 16 bytes.
    EXPECT_EQ(s.rowBytes, 16);
    for (int32_t y = 0; y < 4; ++y) {
      // Bottom-up storage puts row 0 last, so row y is stored row 3 - y. The header height is
      // positive for bottom-up and negative for top-down.
      int32_t stored = bottomUp ? 3 - y : y;
      EXPECT_EQ(SurfaceRow(s, y), s.pixels + 16 * stored) << bottomUp << " " << y;
    }
    // Rows outside 0 to height - 1 give null.
    EXPECT_EQ(SurfaceRow(s, -1), nullptr);
    EXPECT_EQ(SurfaceRow(s, 4), nullptr);
    EXPECT_EQ(ReadBitmapHeader(s.header).height, bottomUp ? 4 : -4);
  }
}

TEST(RenderSurface, DepthSurfaceHeaderCarriesCubeColours) {
  RenderSurface s;
  ASSERT_TRUE(CreateDepthSurface(&s, 24, nullptr, 10, 7, true));
  EXPECT_EQ(s.formatIndex, 6);
  ASSERT_NE(s.palette, nullptr);
  // 40-byte header plus 216 four-byte entries for the cube palette.
  EXPECT_EQ(s.headerSize, 40 + 4 * 216);
  BitmapInfoHeader h = ReadBitmapHeader(s.header);
  EXPECT_EQ(h.size, 40u);
  EXPECT_EQ(h.width, 10);
  EXPECT_EQ(h.height, 7);
  EXPECT_EQ(h.planes, 1);
  EXPECT_EQ(h.bitCount, 24);
  EXPECT_EQ(h.compression, kCompressionRgb);
  // 10 pixels of 24 bits are 240 bits, 8 words, 32 bytes a row.
  EXPECT_EQ(h.imageSize, 7u * 32u);
  EXPECT_EQ(h.xPixelsPerMeter, 0);
  EXPECT_EQ(h.coloursUsed, 216u);
  EXPECT_EQ(h.coloursImportant, 216u);
  const uint8_t* table = ColourTable(s);
  const uint8_t colour1[4] = {0, 0, 51, 0};  // cube colour 1, red 51, as blue, green, red, 0
  EXPECT_EQ(std::memcmp(table + 4, colour1, 4), 0);
  const uint8_t colour215[4] = {255, 255, 255, 0};
  EXPECT_EQ(std::memcmp(table + 4 * 215, colour215, 4), 0);
  // Freeing drops the bitmap, the palette reference and the header together.
  FreeSurface(&s);
  EXPECT_FALSE(SurfaceHasBitmap(s));
  EXPECT_EQ(s.palette, nullptr);
  EXPECT_EQ(s.header, nullptr);
}

TEST(RenderSurface, DepthSurfaceDefaults) {
  struct Case {
    int32_t bits;
    int32_t format;  // -1: refused
    int32_t colours;
    PaletteColour last;
  } cases[] = {
      {1, 0, 2, {255, 255, 255, 0}},
      {4, 2, 16, {255, 255, 255, 0}},
      {8, 3, 216, {255, 255, 255, 0}},
      {16, 4, 216, {255, 255, 255, 0}},
      {32, 7, 216, {255, 255, 255, 0}},
      {2, -1, 0, {}},
      {0, -1, 0, {}},
      {12, -1, 0, {}},
  };
  for (const Case& c : cases) {
    RenderSurface s;
    bool created = CreateDepthSurface(&s, c.bits, nullptr, 4, 4, false);
    ASSERT_EQ(created, c.format >= 0) << c.bits;
    if (!created) continue;
    EXPECT_EQ(s.formatIndex, c.format);
    ASSERT_EQ(s.palette->colourCount, c.colours);
    EXPECT_EQ(s.palette->colours[c.colours - 1], c.last);
    EXPECT_EQ(s.palette->references, 1);  // the surface's own reference only
  }
  // 4 bits default to greys, not cube colours: entry 14 is 224, as in the standard palette's
  // greys.
  RenderSurface greys;
  ASSERT_TRUE(CreateDepthSurface(&greys, 4, nullptr, 4, 4, false));
  EXPECT_EQ(greys.palette->colours[14], (PaletteColour{224, 224, 224, 0}));
}

TEST(RenderSurface, RefusesBadSizesAndPalettes) {
  struct Case {
    int32_t format, width, height;
  } cases[] = {
      {7, 0, 10},
      {7, 10, 0},
      {7, -1, 10},
      {7, 10, -5},
      {7, 70000, 70000},          // 19.6 GB
      {7, INT32_MAX, INT32_MAX},  // width * 32 and the product overflow 32 bits
      {6, INT32_MAX, 1},          // one row of 6 GB
      {8, 4, 4},
      {-1, 4, 4},  // no such format
  };
  for (const Case& c : cases) {
    RenderSurface s;
    EXPECT_FALSE(CreateFormatSurface(&s, c.format, nullptr, c.width, c.height, true))
        << c.format << " " << c.width << "x" << c.height;
    EXPECT_FALSE(SurfaceHasBitmap(s));
  }
  RenderSurface s;
  PaletteObject* tooMany = GreyPalette(3);
  EXPECT_FALSE(CreateFormatSurface(&s, 0, tooMany, 4, 4, true));  // 3 colours in 1 bit
  EXPECT_FALSE(CreateFormatSurface(&s, 3, nullptr, 4, 4, true));  // palette format, no palette
  // Format 1 has 2 bits, enough to index the same 3 greys.
  EXPECT_TRUE(CreateFormatSurface(&s, 1, tooMany, 4, 4, true));
  ReleasePalette(tooMany);
}

TEST(WindowSurface, HeadlessScreenIsThirtyTwoBits) {
  ScopedScreen scoped(nullptr);
  RenderSurface s;
  // The rect reads left, right, top, bottom here: 111 - 10 gives width 101 and 70 - 20 gives
  // height 50.
  ASSERT_TRUE(CreateWindowSurface(&s, SRect{10, 111, 20, 70}));
  EXPECT_EQ(s.width, 101);
  EXPECT_EQ(s.height, 50);
  EXPECT_EQ(s.formatIndex, 7);
  EXPECT_TRUE(s.bottomUp);
  EXPECT_EQ(s.palette, nullptr);
  EXPECT_EQ(s.headerSize, 52);
  EXPECT_EQ(ReadBitmapHeader(s.header).coloursUsed, 0u);
  // A refused creation leaves s with no bitmap, even though it held one.
  EXPECT_FALSE(CreateWindowSurface(&s, SRect{kUnsetMarker, 0, 0, 0}));
  EXPECT_FALSE(SurfaceHasBitmap(s));
}

TEST(WindowSurface, MeasurementPicksFastestTrial) {
  struct Case {
    const char* name;
    int32_t depth;
    std::map<Trial, int64_t> times;
    Trial chosen;
    std::vector<Trial> trials;
  } cases[] = {
      {"16 bits, all slow: default 5-5-5 bottom-up, 24 bits tried",
       16,
       {},
       {4, true},
       {{4, true}, {4, true}, {4, false}, {5, true}, {5, false}, {6, true}, {5, false}}},
      {"16 bits, 5-6-5 top-down fastest, 24 bits not tried",
       16,
       {{{4, true}, 0x100}, {{4, false}, 0x200}, {{5, true}, 0x300}, {{5, false}, 0x50}},
       {5, false},
       {{4, true}, {4, true}, {4, false}, {5, true}, {5, false}, {5, false}}},
      {"24 bits, 32 bits bottom-up fastest",
       24,
       {{{7, true}, 10}, {{6, true}, 20}},
       {7, true},
       {{6, true}, {6, true}, {6, false}, {7, true}, {7, false}}},
      {"8 bits, only the row order is measured",
       8,
       {{{3, false}, 5}},
       {3, false},
       {{3, true}, {3, true}, {3, false}}},
      {"failed copies never win",
       24,
       {{{7, false}, -1}},
       {6, true},
       {{6, true}, {6, true}, {6, false}, {7, true}, {7, false}}},
  };
  // Trials not listed take 0x8000, so in the first case all tie and the default stays. A listed
  // time of -1 marks a failed copy, which loses to any success.
  for (const Case& c : cases) {
    FakeScreen screen;
    screen.depth = c.depth;
    // Only the 8-bit screen is a palette device. It needs the grey system palette to build its
    // screen palette.
    screen.paletteDevice = c.depth == 8;
    screen.systemPalette = GreyEntries(256);
    screen.trialTimes = c.times;
    ScopedScreen scoped(&screen);
    RenderSurface s;
    ASSERT_TRUE(CreateWindowSurface(&s, SRect{0, 101, 0, 50})) << c.name;
    EXPECT_EQ((Trial{s.formatIndex, s.bottomUp}), c.chosen) << c.name;
    EXPECT_EQ(screen.trials, c.trials) << c.name;
    // Measurement ends with exactly one EndTrialBlits, however many trials ran.
    EXPECT_EQ(screen.endCalls, 1) << c.name;
    EXPECT_EQ(s.rowBytes, SurfaceRowBytes(s.formatIndex, 101));
  }
}

TEST(WindowSurface, PaletteAndMaskHeaders) {
  FakeScreen screen;
  screen.depth = 16;
  // Making 5-6-5 bottom-up the fastest trial selects format 5.
  screen.trialTimes = {{{5, true}, 1}};
  ScopedScreen scoped(&screen);
  RenderSurface s;
  ASSERT_TRUE(CreateWindowSurface(&s, SRect{0, 8, 0, 8}));
  ASSERT_EQ(s.formatIndex, 5);
  ASSERT_EQ(s.headerSize, 52);
  BitmapInfoHeader h = ReadBitmapHeader(s.header);
  EXPECT_EQ(h.compression, kCompressionBitFields);
  EXPECT_EQ(h.coloursUsed, 0u);
  // Little-endian masks 0xF800, 0x07E0 and 0x001F: 5 bits red, 6 green, 5 blue.
  const uint8_t masks[12] = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  EXPECT_EQ(std::memcmp(s.header + 40, masks, 12), 0);

  // The same surface is made again at depth 8. The depth change means a new measurement and a
  // palette format backed by the screen palette.
  screen.depth = 8;
  screen.paletteDevice = true;
  screen.systemPalette = GreyEntries(256);
  ASSERT_TRUE(CreateWindowSurface(&s, SRect{0, 8, 0, 8}));
  EXPECT_EQ(s.formatIndex, 3);
  ASSERT_EQ(s.palette, ScreenPaletteObject());
  EXPECT_EQ(s.palette->references, 2);  // the process's and the surface's
  EXPECT_EQ(s.headerSize, 40 + 4 * 256);
  EXPECT_EQ(ReadBitmapHeader(s.header).coloursUsed, 256u);
  // The table copies the grey system palette, so entry 1 is grey 1 stored as blue, green, red, 0.
  const uint8_t grey1[4] = {1, 1, 1, 0};
  EXPECT_EQ(std::memcmp(ColourTable(s) + 4, grey1, 4), 0);

  screen.systemPalette.clear();  // the system palette cannot be read: no screen palette
  ReleaseScreenPalette();
  EXPECT_FALSE(CreateWindowSurface(&s, SRect{0, 8, 0, 8}));
}

TEST(WindowSurface, MeasuresOncePerScreenDepth) {
  FakeScreen screen;
  screen.depth = 8;
  screen.paletteDevice = true;
  screen.systemPalette = GreyEntries(256);
  ScopedScreen scoped(&screen);
  RenderSurface s;
  ASSERT_TRUE(CreateWindowSurface(&s, SRect{0, 8, 0, 8}));
  ASSERT_TRUE(CreateWindowSurface(&s, SRect{0, 9, 0, 9}));
  EXPECT_EQ(screen.trials.size(), 3u);  // the second creation did not measure
  EXPECT_EQ(CurrentSurfaceFormatCache().measuredDepth, 8);
  EXPECT_EQ(s.palette, ScreenPaletteObject());

  screen.depth = 16;  // depth change: screen palette dropped, measured again
  ASSERT_TRUE(CreateWindowSurface(&s, SRect{0, 8, 0, 8}));
  // The 7 trials of the 16-bit measurement are added to the 3 from depth 8.
  EXPECT_EQ(screen.trials.size(), 10u);
  EXPECT_EQ(s.formatIndex, 4);
  // Handle 1, the screen palette made for depth 8, is deleted on the depth change.
  EXPECT_EQ(screen.deleted, std::vector<PaletteHandle>{1});
  EXPECT_EQ(ScreenPaletteObject(), nullptr);
}

}  // namespace
}  // namespace glim
