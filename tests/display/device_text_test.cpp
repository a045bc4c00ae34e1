// The device-font path of text rendering, against a recording font service: which texts decline,
// what the states remember, and the exact runs, fonts and advances handed to the text output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "display/text_fixture.h"
#include "display/text_render.h"
#include "render/fill.h"
#include "render/pixel_output.h"
#include "render/rasterizer.h"
#include "support/recording_font_service.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

// The texts refer to kFontId; kOtherFontId is a second font, used for mixed records, a missing
// name or two-byte codes.
constexpr uint16_t kFontId = 1;
constexpr uint16_t kOtherFontId = 3;
constexpr uint16_t kTextId = 2;
// Half a pixel per twip, so every twip amount in the expectations is halved, for example an x of
// 100 twips becomes 50 pixels plus the translation.
constexpr Fixed kHalf = kFixedOne / 2;
// Handed over by every Context; UprightTextIsOneOutputAfterTheFlush expects it unchanged at the
// output, so it need not match the 8x8 surface.
const SRect kClip{0, 300, 0, 200};

// Read back under the text at output time to show that the pass was flushed before the system font
// drew.
const RgbColour kSquareColour{255, 0, 0, 0};

// Each test gets its own fixture: a recording font service that lists only DejaVu Sans as
// installed, an 8x8 32-bit surface, and a rasterizer pass that holds a red square not yet flushed.
class DeviceTextTest : public TextFixture {
 protected:
  // A pass of the rasterizer begun on a white surface, holding a red square at (0..4, 0..4)
  // that only a flush paints.
  void SetUp() override {
    TextFixture::SetUp();
    // The service answers the installation question from this list; a font whose name is not in it
    // counts as missing.
    fonts_.installed = {"DejaVu Sans"};
    ASSERT_TRUE(CreateFormatSurface(&surface_, 7, nullptr, 8, 8, false));
    // Every byte set to 0xFF makes each pixel read as kWhite, which PassUntouched relies on until
    // a flush paints the square.
    std::memset(surface_.pixels, 0xFF, static_cast<size_t>(surface_.rowBytes) * surface_.height);
    RasterInit(&raster_);
    RasterBegin(&raster_, &surface_, nullptr, false);
    RasterReset(&raster_);
    FillInit(&square_, &raster_);
    square_.red = kSquareColour.red;
    square_.green = kSquareColour.green;
    square_.blue = kSquareColour.blue;
    FillPrepare(&square_);
    // Two vertical edges, at x 0 and x 4, each running from y 0 to 4; with the toggle rule the
    // square lies between them.
    for (int i = 0; i < 2; ++i) {
      sides_[i] = RasterEdge{};
      sides_[i].fill0 = &square_;
      // Setting x0, cx and x1 equal makes each edge vertical: i 0 gives x 0 and i 1 gives x 4.
      sides_[i].x0 = sides_[i].cx = sides_[i].x1 = static_cast<int16_t>(4 * i);
      sides_[i].y1 = 4;
      // The control point halfway between y0 0 and y1 4 matches an edge marked straight.
      sides_[i].cy = 2;
      sides_[i].straight = 1;
      sides_[i].rule = kRuleToggleFirst;
    }
    // The sides are chained so one RasterAddEdges call adds both; sides_[1].next stays null from
    // the value-initialisation.
    sides_[0].next = &sides_[1];
    RasterAddEdges(&raster_, sides_);
  }
  // The fill is released before the rasterizer it was initialised with is destroyed.
  void TearDown() override {
    FillRelease(&square_);
    RasterDestroy(&raster_);
    TextFixture::TearDown();
  }
  // Nothing was flushed: the square is still waiting in the pass.
  bool PassUntouched() const {
    // All three must hold: edges still queued, no backdrop from a flush, and pixel (1, 1), inside
    // the square, still white.
    return raster_.hasEdges && !raster_.out.backdrop && ReadSurfacePixel(surface_, 1, 1) == kWhite;
  }

  // A font of the two hand-made glyphs with codes 'A' and 'B' (or the given info).
  static void HandFont(MovieWriter& movie, uint16_t id, const FontInfoSource& info) {
    // The font info's flags and code table decide whether the device path may use the font and
    // which codes it sends.
    DefineFont(movie, id, HandGlyphs());
    DefineFontInfo(movie, id, info);
  }
  // Flags 0x10 are the value that FontsThatMayNotUseASystemFontDecline expects to be usable; codes
  // 'A' and 'B' map glyph indices 0 and 1, so glyph 2 has no code.
  static FontInfoSource Info(std::string name, uint32_t flags = 0x10) {
    return FontInfoSource{std::move(name), flags, {'A', 'B'}};
  }
  static TextSource Text(std::vector<TextRecordSource> records, Matrix2D matrix = {}) {
    TextSource t;
    // The same bounds in twips for every text: 0 to 4000 across and -1100 to 100 down.
    t.bounds = {0, 4000, -1100, 100};
    t.matrix = matrix;
    t.records = std::move(records);
    return t;
  }

  // Builds what DrawDeviceText reads: the recording fonts, this surface and pass, and kClip. Tests
  // change a copy, as NoSystemFontsOrNoTextDeclines does with fonts.
  DeviceTextContext Context(bool antiAliased = false) {
    DeviceTextContext c;
    c.fonts = &fonts_;
    c.surface = &surface_;
    c.rasterizer = &raster_;
    c.antiAliased = antiAliased;
    c.clip = kClip;
    return c;
  }

  // The device-font states live on these loaded characters, so they persist between draws from the
  // same stream.
  Character* Char(uint16_t id) { return stream_.Characters().Find(id); }

  static constexpr RgbColour kWhite{255, 255, 255, 0};
  RecordingFontService fonts_;
  RenderSurface surface_;
  Rasterizer raster_;
  RasterFill square_;
  RasterEdge sides_[2];
};

TEST_F(DeviceTextTest, UprightTextIsOneOutputAfterTheFlush) {
  MovieWriter movie;
  // Flags 0x02 and 0x04 added to 0x10 are expected to come out as weight 700 and italic in the
  // created font.
  HandFont(movie, kFontId, Info("DejaVu Sans", 0x10 | 0x02 | 0x04));
  // Advances of 200, 300, 100 and 50 twips at half a pixel give the 100, 150, 50 and 25 pixels
  // checked below.
  DefineText(movie, kTextId,
             Text({{TextFontChange{kFontId, 480}, MakeRgba(0x11, 0x22, 0x33), 100, 400,
                    {{0, 200}, {1, 300}, {0, 100}, {2, 50}}}}));
  Load(movie);
  // Pixels directly, and quarter pixels with anti-aliasing: the same output.
  for (bool antiAliased : {false, true}) {
    // The service and both states are reset so the second round again asks, creates and outputs,
    // with the same event list.
    fonts_ = RecordingFontService{};
    fonts_.installed = {"DejaVu Sans"};
    Char(kTextId)->deviceTextState = kDeviceFontUnchecked;
    Char(kFontId)->deviceFontState = kDeviceFontUnchecked;
    // Without anti-aliasing: half a pixel per twip, moved (10, 20) pixels. With it: 2
    // quarter-pixels per twip, moved (40, 80) quarter-pixels. These are the same pixels, so both
    // rounds share one set of expectations.
    Fixed scale = antiAliased ? 2 * kFixedOne : kHalf;
    int32_t k = antiAliased ? 4 : 1;
    PlacedObject* o = Place(kTextId, 1, ScaleMatrix(scale, scale, 10 * k, 20 * k));
    // The pass was flushed before the output: the square lies in the surface below the text.
    RgbColour underText = kWhite;
    // Runs just before the output, so it sees what the flush left beneath the text.
    fonts_.beforeOutput = [&] { underText = ReadSurfacePixel(surface_, 1, 1); };
    ASSERT_TRUE(DrawDeviceText(o, Context(antiAliased))) << antiAliased;
    EXPECT_EQ(underText, kSquareColour);
    // A backdrop and no queued edges show that the pass was flushed and then emptied.
    EXPECT_TRUE(raster_.out.backdrop);
    EXPECT_FALSE(raster_.hasEdges);

    // The installation question, then one font creation, then one output.
    EXPECT_EQ(fonts_.events, (std::vector<std::string>{"installed?", "create", "output"}));
    ASSERT_EQ(fonts_.outputs.size(), 1u);
    const RecordedTextOutput& out = fonts_.outputs[0];
    LogicalFont expected;
    expected.height = -240;  // 480 twips at half a pixel per twip
    expected.weight = 700;
    expected.italic = 1;
    std::strcpy(expected.faceName, "DejaVu Sans");
    EXPECT_EQ(out.font, expected);
    // The pen (100, 400) in twips is halved and moved by the (10, 20) pixel translation, giving
    // (60, 220).
    EXPECT_EQ(out.origin, (SPoint{100 / 2 + 10, 400 / 2 + 20}));
    // Glyph 2 has no code in the table: code 0, which draws nothing but keeps its advance.
    EXPECT_EQ(out.codes, (std::vector<uint8_t>{'A', 'B', 'A', 0}));
    EXPECT_FALSE(out.wideCodes);
    EXPECT_EQ(out.advances, (std::vector<int32_t>{100, 150, 50, 25}));
    // From MakeRgba(0x11, 0x22, 0x33): red 0x11 in the lowest byte and blue 0x33 above green,
    // under a top byte of 0x02.
    EXPECT_EQ(out.colour, 0x02332211u);
    EXPECT_EQ(out.clip, kClip);
    EXPECT_EQ(Char(kTextId)->deviceTextState, kDeviceFontUsable);
    EXPECT_EQ(Char(kFontId)->deviceFontState, kDeviceFontUsable);
  }
}

TEST_F(DeviceTextTest, TransformedTextDeclinesAndTheUprightViewDrawsLater) {
  MovieWriter movie;
  HandFont(movie, kFontId, Info("DejaVu Sans"));
  DefineText(movie, kTextId,
             Text({{TextFontChange{kFontId, 480}, MakeRgba(0, 0, 0), 0, 0, {{0, 200}}}}));
  Load(movie);
  // The cosine and sine of 45 degrees, each scaled to half a pixel per twip.
  Fixed c45 = FixedMul(FixedCos(DegreesToFixed(45)), kHalf);
  Fixed s45 = FixedMul(FixedSin(DegreesToFixed(45)), kHalf);
  const Matrix2D transformed[] = {
      Matrix2D{c45, s45, -s45, c45, 50, 50},   // rotated by 45 degrees
      Matrix2D{kHalf, 0, 17, kHalf, 0, 0},     // skewed beyond 16 / 65536
      Matrix2D{-kHalf, 0, 0, kHalf, 100, 0},   // mirrored
  };
  // Each matrix declines before the font service is asked anything and before the pass is touched.
  for (const Matrix2D& m : transformed) {
    PlacedObject* o = Place(kTextId, 1, m);
    EXPECT_FALSE(DrawDeviceText(o, Context()));
  }
  EXPECT_TRUE(fonts_.events.empty());  // not even the installation question
  EXPECT_TRUE(PassUntouched());
  // Declining for the transform leaves both states unchecked, so a later upright draw still runs
  // the full check.
  EXPECT_EQ(Char(kTextId)->deviceTextState, kDeviceFontUnchecked);
  EXPECT_EQ(Char(kFontId)->deviceFontState, kDeviceFontUnchecked);

  // A skew of 16 in b and c still counts as upright, while 17 declines in the skewed case above.
  PlacedObject* upright = Place(kTextId, 1, Matrix2D{kHalf, 16, -16, kHalf, 0, 0});
  EXPECT_TRUE(DrawDeviceText(upright, Context()));
  EXPECT_EQ(fonts_.outputs.size(), 1u);
  // Found drawable once, it is not checked again; the upright test still is.
  EXPECT_FALSE(DrawDeviceText(Place(kTextId, 1, transformed[0]), Context()));
  // The usable state is kept: this draw succeeds without another installation question, so the
  // count stays at 1.
  EXPECT_TRUE(DrawDeviceText(upright, Context()));
  EXPECT_EQ(fonts_.questions.size(), 1u);
}

TEST_F(DeviceTextTest, FontNotInstalledDeclinesOnceAndIsRemembered) {
  MovieWriter movie;
  HandFont(movie, kFontId, Info("DejaVu Sans"));
  HandFont(movie, kOtherFontId, Info("Nowhere Grotesk"));
  // Text 2 uses the installed font and then the missing one; text 4 the missing one alone;
  // text 5 only the installed one.
  DefineText(movie, kTextId, Text({{TextFontChange{kFontId, 480}, MakeRgba(0, 0, 0), 0, 0, {{0, 9}}},
                                   {TextFontChange{kOtherFontId, 480}, {}, {}, {}, {{0, 9}}}}));
  // Text 4 has no glyphs at all, yet it declines because its only font is unusable.
  DefineText(movie, 4, Text({{TextFontChange{kOtherFontId, 480}, MakeRgba(0, 0, 0), 0, 0, {}}}));
  DefineText(movie, 5, Text({{TextFontChange{kFontId, 480}, MakeRgba(0, 0, 0), 0, 0, {{1, 9}}}}));
  Load(movie);
  PlacedObject* both = Place(kTextId, 1, ScaleMatrix(kHalf, kHalf));
  // The installed font is asked about first, then the missing one. The whole text is then
  // unusable, so even its first record is not output and the pass stays unflushed.
  EXPECT_FALSE(DrawDeviceText(both, Context()));
  EXPECT_TRUE(PassUntouched());
  EXPECT_EQ(fonts_.questions, (std::vector<std::string>{"DejaVu Sans", "Nowhere Grotesk"}));
  EXPECT_EQ(Char(kTextId)->deviceTextState, kDeviceFontUnusable);
  // Each font keeps its own state, separate from the states of the texts that use it.
  EXPECT_EQ(Char(kFontId)->deviceFontState, kDeviceFontUsable);
  EXPECT_EQ(Char(kOtherFontId)->deviceFontState, kDeviceFontUnusable);

  // The remembered states decline at once; the question count below shows no font is asked about
  // again.
  EXPECT_FALSE(DrawDeviceText(both, Context()));
  EXPECT_FALSE(DrawDeviceText(Place(4, 1, ScaleMatrix(kHalf, kHalf)), Context()));
  EXPECT_EQ(Char(4)->deviceTextState, kDeviceFontUnusable);
  // Text 5 uses only the font already known to be usable, so it draws with no new question.
  EXPECT_TRUE(DrawDeviceText(Place(5, 1, ScaleMatrix(kHalf, kHalf)), Context()));
  EXPECT_EQ(fonts_.questions.size(), 2u);  // every font was asked about once
  EXPECT_EQ(fonts_.outputs.size(), 1u);
}

TEST_F(DeviceTextTest, FontsThatMayNotUseASystemFontDecline) {
  struct Case {
    const char* what;
    bool withInfo;
    FontInfoSource info;
    int32_t fontState;  // the font's state afterwards
    // How many installation questions the service should receive.
    size_t questions;
  };
  const Case cases[] = {
      {"system-font bit", true, Info("DejaVu Sans", 0x10), kDeviceFontUsable, 1},
      {"flags 0x20", true, Info("DejaVu Sans", 0x20), kDeviceFontUnusable, 0},
      {"flags 0x00", true, Info("DejaVu Sans", 0x00), kDeviceFontUnusable, 0},
      {"flags 0x30", true, Info("DejaVu Sans", 0x30), kDeviceFontUnusable, 0},
      {"a 32-byte name", true, Info(std::string(32, 'D'), 0x10), kDeviceFontUnusable, 0},
      {"an empty name", true, Info("", 0x10), kDeviceFontUnusable, 0},
      {"no info", false, {}, kDeviceFontUnchecked, 0},
  };
  // Each case builds a fresh stream, so every state starts unchecked.
  for (const Case& c : cases) {
    MovieStream stream;
    MovieWriter movie;
    DefineFont(movie, kFontId, HandGlyphs());
    if (c.withInfo) DefineFontInfo(movie, kFontId, c.info);
    DefineText(movie, kTextId,
               Text({{TextFontChange{kFontId, 480}, MakeRgba(0, 0, 0), 0, 0, {{0, 9}}}}));
    movie.End();
    std::vector<uint8_t> bytes = movie.Finish();
    stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The movie has definitions but no ShowFrame, and seeking frame 0 is expected to report
    // kStepEnd.
    ASSERT_EQ(stream.Seek(0), kStepEnd);
    fonts_ = RecordingFontService{};
    // A 31-character name and an empty name are listed as installed, so the 32-byte and empty-name
    // cases would get a yes if asked; their zero questions show they are turned down before
    // asking.
    fonts_.installed = {"DejaVu Sans", std::string(31, 'D'), ""};
    // Only the character and device matrix are set; no Place call is needed for DrawDeviceText.
    PlacedObject o;
    o.character = stream.Characters().Find(kTextId);
    o.deviceMatrix = ScaleMatrix(kHalf, kHalf);
    bool usable = c.fontState == kDeviceFontUsable;
    EXPECT_EQ(DrawDeviceText(&o, Context()), usable) << c.what;
    EXPECT_EQ(stream.Characters().Find(kFontId)->deviceFontState, c.fontState) << c.what;
    // The text's state follows its one font, except in the no-info case, where the font stays
    // unchecked while the text becomes unusable.
    EXPECT_EQ(o.character->deviceTextState, usable ? kDeviceFontUsable : kDeviceFontUnusable)
        << c.what;
    EXPECT_EQ(fonts_.questions.size(), c.questions) << c.what;
    EXPECT_EQ(fonts_.outputs.size(), usable ? 1u : 0u) << c.what;
  }
}

TEST_F(DeviceTextTest, LongRecordsAreCutIntoRunsOf126CodeBytes) {
  MovieWriter movie;
  HandFont(movie, kFontId, Info("DejaVu Sans"));
  // Two-byte codes: UTF-16 units stored little-endian, 'A' and 'B'.
  HandFont(movie, kOtherFontId, FontInfoSource{"DejaVu Sans", 0x11, {0x4100, 0x4200}});
  // 200 one-byte codes are cut into runs of 126 and 74; glyph 126 is set to index 1 so the second
  // run begins with 'B'.
  std::vector<TextGlyphEntry> glyphs(200, TextGlyphEntry{0, 10});
  glyphs[126].index = 1;
  DefineText(movie, kTextId,
             Text({{TextFontChange{kFontId, 480}, MakeRgba(0, 0, 0), 40, 400, glyphs}}));
  // Text 4 has 100 two-byte codes: 63 glyphs fill 126 bytes, which leaves 37 glyphs for the second
  // run.
  DefineText(movie, 4, Text({{TextFontChange{kOtherFontId, 480}, MakeRgba(0, 0, 0), 40, 400,
                              std::vector<TextGlyphEntry>(100, TextGlyphEntry{1, 10})}}));
  Load(movie);

  ASSERT_TRUE(DrawDeviceText(Place(kTextId, 1, ScaleMatrix(kHalf, kHalf, 10, 20)), Context()));
  ASSERT_EQ(fonts_.outputs.size(), 2u);
  const RecordedTextOutput& first = fonts_.outputs[0];
  const RecordedTextOutput& second = fonts_.outputs[1];
  EXPECT_EQ(first.codes.size(), 126u);
  EXPECT_EQ(second.codes.size(), 74u);
  EXPECT_EQ(second.codes[0], 'B');
  // Each 10-twip advance at half a pixel is 5 pixels.
  EXPECT_EQ(first.advances, std::vector<int32_t>(126, 5));
  EXPECT_EQ(second.advances, std::vector<int32_t>(74, 5));
  EXPECT_EQ(first.origin, (SPoint{40 / 2 + 10, 400 / 2 + 20}));
  // The second run starts where the first 126 advances left the pen.
  EXPECT_EQ(second.origin, (SPoint{(40 + 126 * 10) / 2 + 10, 400 / 2 + 20}));

  // Cleared so that only text 4's runs are counted.
  fonts_.outputs.clear();
  ASSERT_TRUE(DrawDeviceText(Place(4, 1, ScaleMatrix(kHalf, kHalf, 10, 20)), Context()));
  ASSERT_EQ(fonts_.outputs.size(), 2u);  // 63 glyphs of two bytes, then 37
  EXPECT_TRUE(fonts_.outputs[0].wideCodes);
  EXPECT_EQ(fonts_.outputs[0].codes.size(), 126u);
  EXPECT_EQ(fonts_.outputs[0].advances.size(), 63u);
  EXPECT_EQ(fonts_.outputs[1].advances.size(), 37u);
  // The second run begins with glyph 'B', code 0x4200, sent as byte 0x42 then 0x00.
  EXPECT_EQ((std::vector<uint8_t>(fonts_.outputs[1].codes.begin(),
                                  fonts_.outputs[1].codes.begin() + 2)),
            (std::vector<uint8_t>{0x42, 0x00}));
  // 63 advances of 10 twips after the pen's 40, halved, plus the 10-pixel translation.
  EXPECT_EQ(fonts_.outputs[1].origin.x, (40 + 63 * 10) / 2 + 10);
}

TEST_F(DeviceTextTest, StretchedRunsGetTheWidthOfTheirStretch) {
  struct Case {
    Fixed textA;
    std::vector<int32_t> createdWidths;
  };
  // Height 1024 at one pixel per twip: R.d = 1.0, and R.a - R.d = textA - 1.0.
  const Case cases[] = {
      {kFixedOne + 128, {0}},           // within the limit: the font's own proportions
      {kFixedOne + 129, {0, 7}},        // stretched: FixedMul(1.002, 7) = 7
      {2 * kFixedOne, {0, 14}},         // 2:1: twice the average width 7
      {kFixedOne / 2, {0, 4}},          // 1:2: FixedMul(0.5, 7) = 3.5, rounded up
  };
  for (const Case& c : cases) {
    MovieStream stream;
    MovieWriter movie;
    HandFont(movie, kFontId, Info("DejaVu Sans"));
    // The text matrix stretches x by textA against 1.0 in y; at height 1024 this sets the ratio
    // that each case compares.
    DefineText(movie, kTextId,
               Text({{TextFontChange{kFontId, 1024}, MakeRgba(0, 0, 0), 0, 0, {{0, 9}}}},
                    ScaleMatrix(c.textA, kFixedOne)));
    movie.End();
    std::vector<uint8_t> bytes = movie.Finish();
    stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(stream.Seek(0), kStepEnd);
    fonts_ = RecordingFontService{};
    fonts_.installed = {"DejaVu Sans"};
    PlacedObject o;
    o.character = stream.Characters().Find(kTextId);
    ASSERT_TRUE(DrawDeviceText(&o, Context()));
    std::vector<int32_t> widths;
    // A font of width 0 is always created first; a stretched run adds a second font with the
    // computed width, and the output uses the last font created.
    for (const LogicalFont& f : fonts_.created) {
      widths.push_back(f.width);
      EXPECT_EQ(f.height, -1024);
    }
    EXPECT_EQ(widths, c.createdWidths) << c.textA;
    ASSERT_EQ(fonts_.outputs.size(), 1u);
    EXPECT_EQ(fonts_.outputs[0].font.width, c.createdWidths.back());
  }
}

TEST_F(DeviceTextTest, AdvancesComeFromTheRunningTotal) {
  // 30 twips are 1.5 pixels: rounded one by one they would gain half a pixel each.
  const std::vector<int32_t> advances = {30, 30, 37, 30, 41, 30, 53, 30, -12, 70, 30};
  // The list mixes 1.5-pixel steps, odd values and a negative advance, so the running total is
  // tested across rounding both ways.
  std::vector<TextGlyphEntry> glyphs;
  for (int32_t a : advances) glyphs.push_back({0, a});
  MovieWriter movie;
  HandFont(movie, kFontId, Info("DejaVu Sans"));
  DefineText(movie, kTextId, Text({{TextFontChange{kFontId, 480}, MakeRgba(0, 0, 0), 0, 0, glyphs}}));
  Load(movie);
  ASSERT_TRUE(DrawDeviceText(Place(kTextId, 1, ScaleMatrix(kTwipsToPixels, kTwipsToPixels)),
                             Context()));
  ASSERT_EQ(fonts_.outputs.size(), 1u);
  const std::vector<int32_t>& out = fonts_.outputs[0].advances;
  ASSERT_EQ(out.size(), advances.size());
  EXPECT_EQ(out[0], FixedMul(kTwipsToPixels, advances[0]));
  // total is the twip prefix sum, sum is the prefix sum of the output advances, and
  // separatelyRounded adds each advance converted on its own.
  int32_t total = 0, sum = 0, separatelyRounded = 0;
  for (size_t i = 0; i < advances.size(); ++i) {
    total += advances[i];
    sum += out[i];
    separatelyRounded += FixedMul(kTwipsToPixels, advances[i]);
    // Every output prefix equals the converted twip prefix. For example, after two 30-twip steps
    // the sum is exactly the converted 60 twips, whichever way the first 1.5 pixels was rounded.
    EXPECT_EQ(sum, FixedMul(kTwipsToPixels, total)) << i;
  }
  EXPECT_NE(separatelyRounded, sum);  // the data does make rounding matter
}

TEST_F(DeviceTextTest, GlyphsBeforeTheFirstColourOnlyMoveThePen) {
  MovieWriter movie;
  HandFont(movie, kFontId, Info("DejaVu Sans"));
  // The first record sets a font but no colour. Its glyphs advance 300 + 100 twips, 200 pixels,
  // and only the coloured second record is output.
  DefineText(movie, kTextId, Text({{TextFontChange{kFontId, 480}, {}, 0, 0, {{0, 300}, {1, 100}}},
                                   {{}, MakeRgba(9, 9, 9), {}, {}, {{1, 100}}}}));
  Load(movie);
  ASSERT_TRUE(DrawDeviceText(Place(kTextId, 1, ScaleMatrix(kHalf, kHalf)), Context()));
  ASSERT_EQ(fonts_.outputs.size(), 1u);
  EXPECT_EQ(fonts_.outputs[0].codes, (std::vector<uint8_t>{'B'}));
  EXPECT_EQ(fonts_.outputs[0].origin, (SPoint{200, 0}));
}

TEST_F(DeviceTextTest, NoSystemFontsOrNoTextDeclines) {
  MovieWriter movie;
  HandFont(movie, kFontId, Info("DejaVu Sans"));
  DefineText(movie, kTextId, Text({{TextFontChange{kFontId, 480}, MakeRgba(0, 0, 0), 0, 0, {}}}));
  Load(movie);
  DeviceTextContext noFonts = Context();
  noFonts.fonts = nullptr;
  EXPECT_FALSE(DrawDeviceText(Place(kTextId, 1, Matrix2D{}), noFonts));
  // Declining for lack of a service leaves the text unchecked rather than unusable.
  EXPECT_EQ(Char(kTextId)->deviceTextState, kDeviceFontUnchecked);
  // A font is not a text.
  EXPECT_FALSE(DrawDeviceText(Place(kFontId, 1, Matrix2D{}), Context()));
  // Neither call reached the service, whether the service was absent or the character was not a
  // text.
  EXPECT_TRUE(fonts_.events.empty());
  EXPECT_TRUE(PassUntouched());
}

TEST_F(DeviceTextTest, DamagedTextsKeepEveryRunInItsBuffers) {
  // A movie whose font and text bytes are overwritten at random: both paths read what they can,
  // and every text output stays within its run (at most 126 code bytes, one advance per glyph).
  MovieWriter movie;
  // A two-byte-code font and a one-byte font, in two records of 300 glyphs each, so an undamaged
  // text needs several runs of each kind.
  HandFont(movie, kFontId, FontInfoSource{"DejaVu Sans", 0x11, {0x4100, 0x4200}});
  HandFont(movie, kOtherFontId, Info("DejaVu Sans"));
  std::vector<TextGlyphEntry> glyphs(300, TextGlyphEntry{1, 7});
  DefineText(movie, kTextId,
             Text({{TextFontChange{kFontId, 480}, MakeRgba(1, 2, 3), 5, 400, glyphs},
                   {TextFontChange{kOtherFontId, 200}, {}, {}, {}, glyphs}}));
  movie.End();
  const std::vector<uint8_t> original = movie.Finish();
  // A fixed seed for this linear congruential step makes the same damage happen on every run.
  uint32_t seed = 12345;
  auto random = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  int drawn = 0;
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> bytes = original;
    // Each of six bytes from offset 30 on is XORed with a value from 1 to 255, so every chosen
    // byte changes.
    for (int k = 0; k < 6; ++k) bytes[30 + random(static_cast<uint32_t>(bytes.size() - 30))] ^=
                                static_cast<uint8_t>(1 + random(255));
    MovieStream stream;
    stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The result is ignored; damaged bytes may stop the stream early, which the lookup below
    // handles.
    stream.Seek(0);
    Character* text = stream.Characters().Find(kTextId);
    // Damage may remove the text or change its type; such trials are skipped.
    if (!text || text->type != CharacterType::Text) continue;
    PlacedObject o;
    o.character = text;
    o.deviceMatrix = ScaleMatrix(kHalf, kHalf);
    // Device bounds are computed as placement would, so the outline path has an area to draw.
    MatrixTransformRect(o.deviceMatrix, text->bounds, &o.deviceBounds);
    // The outline path reads the same damaged records before the device path does; its cache is
    // freed at once.
    RenderShape(context_, &o);
    FreeShapeCache(context_, &o);
    fonts_.outputs.clear();
    drawn += DrawDeviceText(&o, Context());
    for (const RecordedTextOutput& out : fonts_.outputs) {
      size_t codeBytes = out.wideCodes ? 2 : 1;
      EXPECT_LE(out.codes.size(), 126u);
      // Each run carries one advance per glyph, with two code bytes per glyph when the codes are
      // wide.
      EXPECT_EQ(out.codes.size(), out.advances.size() * codeBytes);
    }
  }
  // At least one damaged movie still drew, so the checks above did run on real outputs.
  EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace glim
