// System fonts through fontconfig and FreeType: which families are installed, font sizes and
// widths, and text drawn into surfaces of every pixel format.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/fontconfig_font_service.h"
#include "render/pixel_output.h"
#include "surface/palette.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const RgbColour kWhite{255, 255, 255, 0};
const RgbColour kBlack{0, 0, 0, 0};
const RgbColour kRed{255, 0, 0, 0};

LogicalFont Font(const char* face, int32_t height, int32_t width = 0) {
  LogicalFont f;
  std::strncpy(f.faceName, face, LogicalFont::kFaceNameBytes - 1);
  f.height = height;
  f.width = width;
  return f;
}

class FontconfigFontServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fonts_.Ready()); }

  // A white surface; palette formats get black, red, blue and white (black and white for 1 bit).
  void MakeSurface(RenderSurface* s, int32_t format, int32_t w = 80, int32_t h = 50) {
    PaletteObject* palette = nullptr;
    if (IsPaletteFormat(format)) {
      ColourList list;
      std::vector<uint32_t> colours = {ListColour(0, 0, 0), ListColour(255, 255, 255)};
      if (format > 0) colours = {ListColour(0, 0, 0), ListColour(255, 0, 0),
                                 ListColour(0, 0, 255), ListColour(255, 255, 255)};
      for (uint32_t c : colours) list.colours[list.count++] = c;
      palette = GetSharedPalette(list);
    }
    ASSERT_TRUE(CreateFormatSurface(s, format, palette, w, h, format % 2 == 0));
    ReleasePalette(palette);
    PixelOutput out;
    PixelOutputBegin(&out, *s);
    out.colourReduction = kReduceNone;
    std::vector<RgbColour> white(static_cast<size_t>(w), kWhite);
    for (int32_t y = 0; y < h; ++y) {
      PixelOutputBeginRow(&out, y);
      WriteSpanRgb(&out, 0, w, white.data());
    }
  }

  void Draw(RenderSurface* s, const LogicalFont& font, SPoint origin, std::vector<uint8_t> codes,
            std::vector<int32_t> advances, uint32_t colour, bool wide = false,
            SRect clip = SRect{0, 1000, 0, 1000}) {
    std::unique_ptr<SystemFont> system = fonts_.CreateFont(font);
    ASSERT_NE(system, nullptr);
    TextRunOutput run{codes.data(), static_cast<int32_t>(codes.size()), wide, advances.data(),
                      static_cast<int32_t>(advances.size())};
    system->DrawCodes(TextTarget{s, clip}, origin, run, colour);
  }

  static int Count(const RenderSurface& s, RgbColour c) {
    int n = 0;
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) n += ReadSurfacePixel(s, x, y) == c;
    return n;
  }
  static int Changed(const RenderSurface& s) { return s.width * s.height - Count(s, kWhite); }

  FontconfigFontService fonts_;
};

TEST_F(FontconfigFontServiceTest, InstalledFamilies) {
  EXPECT_TRUE(fonts_.FamilyInstalled("DejaVu Sans"));
  EXPECT_TRUE(fonts_.FamilyInstalled("DejaVu Serif"));
  EXPECT_TRUE(fonts_.FamilyInstalled("dejavu sans"));  // family names ignore case
  EXPECT_FALSE(fonts_.FamilyInstalled("Nowhere Grotesk"));
  EXPECT_FALSE(fonts_.FamilyInstalled("DejaVu"));  // a prefix is not a family
  EXPECT_FALSE(fonts_.FamilyInstalled(""));
}

TEST_F(FontconfigFontServiceTest, AverageWidthFollowsTheHeightAndTheRequestedWidth) {
  FT_Library library;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, kDejaVuSans, 0, &face), 0);
  auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  ASSERT_NE(os2, nullptr);
  double average = static_cast<double>(os2->xAvgCharWidth) / face->units_per_EM;
  double cell = static_cast<double>(os2->usWinAscent + os2->usWinDescent) / face->units_per_EM;
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  auto widthOf = [this](const LogicalFont& f) { return fonts_.CreateFont(f)->AverageCharWidth(); };
  EXPECT_EQ(widthOf(Font("DejaVu Sans", -48)), std::lround(48 * average));
  EXPECT_EQ(widthOf(Font("DejaVu Sans", -100)), std::lround(100 * average));
  // A positive height is the cell height.
  EXPECT_NEAR(widthOf(Font("DejaVu Sans", 100)), 100 / cell * average, 1.0);
  // A requested width becomes the average width, whatever the height.
  EXPECT_EQ(widthOf(Font("DejaVu Sans", -48, 58)), 58);
  EXPECT_EQ(widthOf(Font("DejaVu Sans", -48, 3)), 3);
  // Sizes beyond the limit make no font.
  EXPECT_EQ(fonts_.CreateFont(Font("DejaVu Sans", -(FontconfigFontService::kMaxEmPixels + 1))),
            nullptr);
}

TEST_F(FontconfigFontServiceTest, DrawsIntoEveryPixelFormat) {
  for (int32_t format = 0; format < kSurfaceFormatCount; ++format) {
    RenderSurface s;
    MakeSurface(&s, format);
    // 'I' is a plain stem: at 40 pixels its middle is fully covered.
    Draw(&s, Font("DejaVu Sans", -40), SPoint{20, 40}, {'I'}, {20}, kPaletteRelativeColour);
    EXPECT_GT(Count(s, kBlack), 40) << format;
    // Every changed pixel lies in the stem's box (x 20 + 3.9 .. 20 + 7.9, y 40 - 29.2 .. 40).
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x)
        if (!(x >= 23 && x <= 28 && y >= 10 && y < 40)) {
          EXPECT_EQ(ReadSurfacePixel(s, x, y), kWhite) << format << " " << x << "," << y;
        }
    if (format == 0) continue;  // red has no entry in the 1-bit palette
    Draw(&s, Font("DejaVu Sans", -40), SPoint{50, 40}, {'I'}, {20},
         PaletteRelativeColour(255, 0, 0));
    EXPECT_GT(Count(s, kRed), 40) << format;
  }
}

TEST_F(FontconfigFontServiceTest, BlendsCoverageOverWhatTheSurfaceHolds) {
  RenderSurface s;
  MakeSurface(&s, 6);
  Draw(&s, Font("DejaVu Sans", -40), SPoint{10, 40}, {'O'}, {30}, PaletteRelativeColour(0, 0, 0));
  int grey = 0;
  for (int32_t y = 0; y < s.height; ++y) {
    for (int32_t x = 0; x < s.width; ++x) {
      RgbColour c = ReadSurfacePixel(s, x, y);
      EXPECT_TRUE(c.red == c.green && c.green == c.blue);
      grey += c.red > 0 && c.red < 255;
    }
  }
  EXPECT_GT(grey, 20);  // anti-aliased edges
}

TEST_F(FontconfigFontServiceTest, AdvancesPlaceEachCharacter) {
  RenderSurface s;
  MakeSurface(&s, 7);
  // Two stems 23 pixels apart, the second drawn from the first's advance.
  Draw(&s, Font("DejaVu Sans", -40), SPoint{5, 40}, {'I', 'I'}, {23, 99}, 0);
  std::vector<int32_t> ink;
  for (int32_t x = 0; x < s.width; ++x)
    if (ReadSurfacePixel(s, x, 25) == kBlack) ink.push_back(x);
  ASSERT_FALSE(ink.empty());
  std::vector<int32_t> first, second;
  for (int32_t x : ink) (x < ink.front() + 12 ? first : second).push_back(x);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i] - first[i], 23);
}

TEST_F(FontconfigFontServiceTest, DrawsNothingOutsideTheClip) {
  RenderSurface s;
  MakeSurface(&s, 7);
  const SRect clip{0, 25, 20, 50};  // half-open: x < 25, y >= 20
  Draw(&s, Font("DejaVu Sans", -40), SPoint{20, 40}, {'I'}, {20}, 0, false, clip);
  EXPECT_GT(Changed(s), 20);
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x)
      if (x >= 25 || y < 20) {
        EXPECT_EQ(ReadSurfacePixel(s, x, y), kWhite) << x << "," << y;
      }
}

TEST_F(FontconfigFontServiceTest, CodesAreWindows1252OrLittleEndianUtf16) {
  struct Case {
    const char* what;
    std::vector<uint8_t> codes;
    bool wide;
    bool ink;
  };
  const Case cases[] = {
      {"0x80 is the euro sign", {0x80}, false, true},
      {"0x81 is undefined", {0x81}, false, false},
      {"a control code", {0x01}, false, false},
      {"a space", {0x20}, false, false},
      {"omega as A9 03", {0xA9, 0x03}, true, true},
      {"a lone surrogate", {0x00, 0xD8}, true, false},
  };
  for (const Case& c : cases) {
    RenderSurface s;
    MakeSurface(&s, 7);
    Draw(&s, Font("DejaVu Sans", -30), SPoint{10, 35}, c.codes, {30}, 0, c.wide);
    EXPECT_EQ(Changed(s) > 0, c.ink) << c.what;
  }
}

}  // namespace
}  // namespace glim
