// The outline path of text rendering: glyph outlines walked into edges and colour fills.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "display/text_fixture.h"
#include "display/text_render.h"
#include "support/freetype_reference.h"

namespace glim {
namespace {

constexpr uint16_t kFontId = 1;
constexpr uint16_t kShapeId = 9;

using OutlineTextTest = TextFixture;

// ---- Comparison with FreeType ----

// Coverage of every pixel of a w x h area by the object's edges (in quarter pixels), 0..256:
// 16 x 16 sample points per pixel, inside by their winding number (non-zero), found by scanning
// each sample row's crossings. Fine enough to measure the outlines, not a sampling pattern.
constexpr int kSamples = 16;
std::vector<uint16_t> SampleEdges(const PlacedObject& o, int w, int h) {
  std::vector<uint16_t> coverage(static_cast<size_t>(w) * h, 0);
  constexpr double kStep = 4.0 / kSamples;  // raster units per sample
  for (int sy = 0; sy < kSamples * h; ++sy) {
    double yc = (sy + 0.5) * kStep;
    std::vector<std::pair<double, int>> crossings;
    for (const RasterEdge* e = o.edgeCache; e; e = e->next)
      if (e->y0 <= yc && yc < e->y1) crossings.emplace_back(EdgeXAt(*e, yc), e->direction);
    std::sort(crossings.begin(), crossings.end());
    size_t next = 0;
    int winding = 0;
    for (int sx = 0; sx < kSamples * w; ++sx) {
      while (next < crossings.size() && crossings[next].first < (sx + 0.5) * kStep)
        winding += crossings[next++].second;
      coverage[static_cast<size_t>(sy / kSamples) * w + sx / kSamples] += winding != 0;
    }
  }
  return coverage;
}

TEST_F(OutlineTextTest, DejaVuLineMatchesFreeTypeAt48Pixels) {
  const std::u32string line = U"Glimmora & Quartz 48@%";
  ImportedFont font;
  std::string error;
  ASSERT_TRUE(ImportTrueTypeFont(kDejaVuSans, line, {}, &font, &error)) << error;
  constexpr int kEmPixels = 48;
  constexpr uint32_t kHeight = kEmPixels * 20;  // twips
  TextLine layout;
  ASSERT_TRUE(LayOutLine(font, line, kHeight, &layout));

  MovieWriter movie;
  DefineImportedFont(movie, kFontId, font);
  TextSource text;
  text.bounds = layout.bounds;
  text.records = {{TextFontChange{kFontId, kHeight}, MakeRgba(0, 0, 0), 0, 0, layout.glyphs}};
  DefineText(movie, 2, text);
  Load(movie);
  // Quarter pixels, as the renderer draws with anti-aliasing; the baseline starts at `origin`.
  const SPoint origin{10, 60};
  PlacedObject* o = Place(2, 1, ScaleMatrix(4 * kTwipsToPixels, 4 * kTwipsToPixels,
                                            4 * origin.x, 4 * origin.y));
  RenderShape(context_, o);

  const int w = layout.width / 20 + 2 * origin.x, h = 2 * origin.y;
  std::vector<uint16_t> samples = SampleEdges(*o, w, h);
  std::vector<double> ours(samples.begin(), samples.end());
  for (double& c : ours) c /= 256;
  testing::CoverageAgreement a = testing::CompareWithFreeType(
      "outlines", ours, kDejaVuSans, line, layout, kEmPixels, origin, w, h);
  ASSERT_GT(a.inkPixels, 5000);  // the line really drew: about 6% of a 790 x 120 area
  // Device points are whole quarter pixels, so every outline point moves by up to 1/8 pixel
  // (1/16 on average) and the em square's rounding adds up to 1/40 pixel at this size: measured
  // IoU 0.957, soft IoU 0.963, coverage 0.9% above FreeType's, centroids 0.06 pixels apart.
  EXPECT_GT(a.iou, 0.95);
  EXPECT_GT(a.softIou, 0.95);
  EXPECT_NEAR(a.coverageRatio, 1.0, 0.02);
  EXPECT_NEAR(a.shiftX, 0, 0.1);
  EXPECT_NEAR(a.shiftY, 0, 0.1);
}

// ---- Fills, order keys, pen ----

TEST_F(OutlineTextTest, EachColourRecordIsOneFillWithTheNextOrderKey) {
  MovieWriter movie;
  DefineFont(movie, kFontId, HandGlyphs());
  TextSource text;
  text.bounds = {0, 4000, -1100, 0};
  text.records = {
      {TextFontChange{kFontId, 1024}, {}, 0, 0, {{0, 600}}},  // no colour yet: nothing drawn
      {{}, MakeRgba(10, 20, 30), {}, {}, {{0, 600}, {1, 200}}},
      {{}, MakeRgba(40, 50, 60), {}, {}, {{0, 600}}},
      {{}, {}, 3000, {}, {{1, 0}}},  // same colour, new pen
  };
  DefineText(movie, 2, text);
  Load(movie);
  PlacedObject* o = Place(2, 7, Matrix2D{});
  RenderShape(context_, o);

  std::vector<RasterFill*> fills = Fills(*o);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0]->orderKey, 7u << 16 | 0);
  EXPECT_EQ(fills[1]->orderKey, 7u << 16 | 1);
  EXPECT_EQ(fills[0]->kind, kFillSolid);
  EXPECT_EQ((std::vector<int>{fills[0]->red, fills[0]->green, fills[0]->blue}),
            (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(fills[1]->blue, 60);
  EXPECT_FALSE(fills[0]->prepared);  // no surface: set up later

  // Vertical sides only (horizontal ones are dropped): square at 600, bar at 1200, square at
  // 1400 and bar at 3000; every edge counts windings on its colour's fill.
  std::vector<int> sides0, sides1;
  for (const RasterEdge* e = o->edgeCache; e; e = e->next) {
    EXPECT_EQ(e->rule, kRuleWinding);
    EXPECT_EQ(e->fill1, nullptr);
    (e->fill0 == fills[0] ? sides0 : sides1).push_back(e->x0);
  }
  std::sort(sides0.begin(), sides0.end());
  std::sort(sides1.begin(), sides1.end());
  EXPECT_EQ(sides0, (std::vector<int>{600, 1112, 1200, 1328}));
  EXPECT_EQ(sides1, (std::vector<int>{1400, 1912, 3000, 3128}));
}

TEST_F(OutlineTextTest, GlyphsWithoutAFontOrOutsideTheTableOnlyAdvance) {
  MovieWriter movie;
  DefineFont(movie, kFontId, HandGlyphs());
  ShapeRecordWriter empty(0, 0);
  empty.End();
  DefineShape(movie, kShapeId, SRect{}, {}, {}, empty);
  auto text = [](std::vector<TextRecordSource> records) {
    TextSource t;
    t.bounds = {0, 3000, -600, 0};
    t.matrix = ScaleMatrix(kFixedOne, kFixedOne, 20, 40);
    t.records = std::move(records);
    return t;
  };
  const Rgba red = MakeRgba(255, 0, 0);
  // The reference: glyph 0 at pen x = 1500.
  DefineText(movie, 2, text({{TextFontChange{kFontId, 512}, red, 1500, 100, {{0, 0}}}}));
  // A missing font id, then a shape id as font: their glyphs move the pen by 3 x 500.
  DefineText(movie, 3, text({{TextFontChange{77, 512}, red, 0, 100, {{0, 500}, {1, 500}}},
                             {TextFontChange{kShapeId, 512}, {}, {}, {}, {{0, 500}}},
                             {TextFontChange{kFontId, 512}, {}, {}, {}, {{0, 0}}}}));
  // Indices 2 and 200 lie outside the two-glyph table.
  DefineText(movie, 4, text({{TextFontChange{kFontId, 512}, red, 0, 100,
                              {{2, 1000}, {200, 500}, {0, 0}}}}));
  Load(movie);
  const Matrix2D device = ScaleMatrix(kFixedOne / 4, kFixedOne / 4, 5, 7);
  PlacedObject* reference = Place(2, 1, device);
  PlacedObject* missingFonts = Place(3, 1, device);
  PlacedObject* outsideTable = Place(4, 1, device);
  for (PlacedObject* o : {reference, missingFonts, outsideTable}) RenderShape(context_, o);
  ASSERT_FALSE(EdgeRecords(*reference).empty());
  EXPECT_EQ(EdgeRecords(*missingFonts), EdgeRecords(*reference));
  EXPECT_EQ(EdgeRecords(*outsideTable), EdgeRecords(*reference));
}

TEST_F(OutlineTextTest, OverlappingGlyphsFillSolidly) {
  MovieWriter movie;
  DefineFont(movie, kFontId, HandGlyphs());
  TextSource text;
  text.bounds = {0, 1024, -1024, 0};
  // The bar twice at the same place, then the square across it.
  text.records = {{TextFontChange{kFontId, 1024}, MakeRgba(0, 0, 0), 0, 0,
                   {{1, 0}, {1, 0}, {0, 0}}}};
  DefineText(movie, 2, text);
  Load(movie);
  PlacedObject* o = Place(2, 1, Matrix2D{});
  // Inside the doubled bar and the square: winding 3; the bar alone above the square: 2. Under
  // an even-odd rule the first would be inside and the second a hole.
  EXPECT_TRUE(HitTestShape(context_, o, SPoint{64, -100}));
  EXPECT_TRUE(HitTestShape(context_, o, SPoint{64, -800}));
  EXPECT_TRUE(HitTestShape(context_, o, SPoint{300, -100}));
  EXPECT_FALSE(HitTestShape(context_, o, SPoint{300, -800}));
}

TEST_F(OutlineTextTest, ExhaustedFillPoolStopsTheRestOfTheText) {
  MovieWriter movie;
  DefineFont(movie, kFontId, HandGlyphs());
  TextSource text;
  text.bounds = {0, 70 * 600, -600, 0};
  text.records.push_back({TextFontChange{kFontId, 1024}, {}, 0, 0, {}});
  for (int i = 0; i < 70; ++i)
    text.records.push_back({{}, MakeRgba(static_cast<uint32_t>(i), 0, 0), {}, {}, {{0, 600}}});
  DefineText(movie, 2, text);
  Load(movie);
  fills_.SetBlockLimit(1);  // 64 fills
  PlacedObject* o = Place(2, 1, ScaleMatrix(kFixedOne / 4, kFixedOne / 4));
  RenderShape(context_, o);
  std::vector<RasterFill*> fills = Fills(*o);
  ASSERT_EQ(fills.size(), 64u);
  // The 64 glyphs walked before the pool ran dry are there (glyph i at 150 i .. 150 i + 128),
  // each with its own colour.
  int32_t rightmost = 0;
  for (const RasterEdge* e = o->edgeCache; e; e = e->next) {
    rightmost = std::max<int32_t>(rightmost, e->x0);
    EXPECT_EQ(e->fill0->red, e->x0 / 150);
  }
  EXPECT_EQ(rightmost, 63 * 150 + 128);
}

TEST_F(OutlineTextTest, OrderKeysStayWithinTheObjectsDepth) {
  MovieWriter movie;
  DefineFont(movie, kFontId, HandGlyphs());
  TextSource text;
  text.bounds = {0, 600, -600, 0};
  constexpr int kColours = 0x10000 + 2;
  text.records.reserve(kColours);
  for (int i = 0; i < kColours; ++i) text.records.push_back({{}, MakeRgba(1, 2, 3), {}, {}, {}});
  text.records.back().font = TextFontChange{kFontId, 1024};
  text.records.back().glyphs = {{0, 0}};
  DefineText(movie, 2, text);
  Load(movie);
  PlacedObject* o = Place(2, 5, Matrix2D{});
  RenderShape(context_, o);
  ASSERT_NE(o->edgeCache, nullptr);
  EXPECT_EQ(o->edgeCache->fill0->orderKey, 5u << 16 | 0xFFFF);
  EXPECT_EQ(o->fillList->ownerLink->orderKey, 5u << 16 | 0xFFFF);
}

}  // namespace
}  // namespace glim
