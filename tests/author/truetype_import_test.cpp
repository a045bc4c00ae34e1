// Font import from TrueType files: outlines in the 1024-unit em square, advances, codes and
// flags, fonts written into movies, laid-out lines, and the cubic approximation.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <vector>

#include "author/truetype_import.h"
#include "movie/font_definition.h"
#include "movie/movie_stream.h"
#include "movie/shape_definition.h"

namespace glim {
namespace {

const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";
const std::string kSans = kFonts + "DejaVuSans.ttf";

// FreeType's own view of a glyph in font units: advance and control box.
struct FreeTypeGlyph {
  FT_Pos advance;
  FT_BBox box;
};
FreeTypeGlyph ReadWithFreeType(const std::string& path, char32_t c, FT_UShort* unitsPerEm) {
  FT_Library library;
  FT_Face face;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
  EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
  FreeTypeGlyph g{face->glyph->metrics.horiAdvance, {}};
  FT_Outline_Get_CBox(&face->glyph->outline, &g.box);
  *unitsPerEm = face->units_per_EM;
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return g;
}

TEST(TrueTypeImport, GlyphsAdvancesAndBoundsInTheEmSquare) {
  ImportedFont font;
  std::string error;
  ASSERT_TRUE(ImportTrueTypeFont(kSans, U"AgA€ ", {}, &font, &error)) << error;
  EXPECT_EQ(font.characters, U"Ag€ ");  // repeats are taken once
  ASSERT_EQ(font.glyphs.size(), 4u);
  EXPECT_EQ(font.familyName, "DejaVu Sans");
  for (size_t i = 0; i < 3; ++i) {
    FT_UShort units = 0;
    FreeTypeGlyph g = ReadWithFreeType(kSans, font.characters[i], &units);
    double scale = 1024.0 / units;
    EXPECT_EQ(font.advances[i], std::lround(g.advance * scale)) << i;
    const SRect& b = font.bounds[i];
    // y downwards: the top of the glyph is -yMax.
    EXPECT_NEAR(b.xmin, g.box.xMin * scale, 0.5) << i;
    EXPECT_NEAR(b.xmax, g.box.xMax * scale, 0.5) << i;
    EXPECT_NEAR(b.ymin, -g.box.yMax * scale, 0.5) << i;
    EXPECT_NEAR(b.ymax, -g.box.yMin * scale, 0.5) << i;
  }
  EXPECT_LT(font.bounds[0].ymin, -700);  // 'A' stands above the baseline
  EXPECT_GT(font.bounds[1].ymax, 200);   // 'g' descends below it
  EXPECT_TRUE(RectIsUnset(font.bounds[3]));  // a space has no outline
  EXPECT_GT(font.ascent, 900);
  EXPECT_GT(font.descent, 200);
}

TEST(TrueTypeImport, CodesAndFlags) {
  struct Case {
    const char* what;
    std::string file;
    std::u32string characters;
    TrueTypeImportOptions options;
    uint32_t flags;
    std::vector<uint32_t> codes;  // the writer's form: first stored byte << 8 | second
  };
  const Case cases[] = {
      {"Windows-1252", "DejaVuSans.ttf", U"A\u20AC\u00E9", {}, 0x10, {0x41, 0x80, 0xE9}},
      {"UTF-16 little-endian", "DejaVuSans.ttf", U"A\u03A9", {}, 0x11, {0x4100, 0xA903}},
      {"bold", "DejaVuSans-Bold.ttf", U"A", {}, 0x12, {0x41}},
      {"bold oblique", "DejaVuSans-BoldOblique.ttf", U"A", {}, 0x16, {0x41}},
      {"outlines only", "DejaVuSans.ttf", U"A", {.allowSystemFont = false}, 0x00, {0x41}},
      {"beyond 16 bits", "DejaVuSans.ttf", U"A\U0001F643", {}, 0x00, {0, 0}},
  };
  for (const Case& c : cases) {
    ImportedFont font;
    std::string error;
    ASSERT_TRUE(ImportTrueTypeFont(kFonts + c.file, c.characters, c.options, &font, &error))
        << c.what << ": " << error;
    EXPECT_EQ(font.info.flags, c.flags) << c.what;
    EXPECT_EQ(font.info.codes, c.codes) << c.what;
  }
}

TEST(TrueTypeImport, RefusesWhatItCannotImport) {
  ImportedFont font;
  std::string error;
  EXPECT_FALSE(ImportTrueTypeFont(kSans, U"A\u4E2D", {}, &font, &error));
  EXPECT_NE(error.find("U+4E2D"), std::string::npos) << error;
  EXPECT_FALSE(ImportTrueTypeFont(kFonts + "no-such-font.ttf", U"A", {}, &font, &error));
  EXPECT_FALSE(ImportTrueTypeFont(GLIMPLAY_SOURCE_DIR "/CMakeLists.txt", U"A", {}, &font, &error));

  // Skipping leaves out only the missing character; the line that uses it cannot be laid out.
  TrueTypeImportOptions skip;
  skip.skipMissingGlyphs = true;
  ASSERT_TRUE(ImportTrueTypeFont(kSans, U"A\u4E2DB", skip, &font, &error)) << error;
  EXPECT_EQ(font.characters, U"AB");
  EXPECT_EQ(font.GlyphIndex(U'\u4E2D'), -1);
  TextLine line;
  EXPECT_TRUE(LayOutLine(font, U"BA", 240, &line));
  EXPECT_FALSE(LayOutLine(font, U"A\u4E2D", 240, &line));
}

TEST(TrueTypeImport, WrittenFontReadsBackAsClosedContours) {
  ImportedFont font;
  std::string error;
  ASSERT_TRUE(ImportTrueTypeFont(kSans, U"B8%", {}, &font, &error)) << error;
  MovieWriter movie;
  DefineImportedFont(movie, 5, font);
  movie.End();
  ASSERT_FALSE(movie.Failed());
  std::vector<uint8_t> bytes = movie.Finish();
  MovieStream stream;
  stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  ASSERT_EQ(stream.Seek(0), kStepEnd);
  const Character* c = stream.Characters().Find(5);
  ASSERT_NE(c, nullptr);
  FontInfo info;
  ASSERT_TRUE(FontInfoOf(*c, &info));
  EXPECT_STREQ(info.name, "DejaVu Sans");
  EXPECT_TRUE(info.UsableAsSystemFont());
  FontGlyphTable table = FontGlyphs(*c);
  ASSERT_EQ(table.glyphCount, 3);
  // 'B' has 3 contours, '8' 3, '%' 5; every contour closes where it started, and the walked
  // points stay in the glyph's bounds.
  const int contours[] = {3, 3, 5};
  for (uint32_t g = 0; g < 3; ++g) {
    StreamReader reader;
    ASSERT_TRUE(GlyphOutlineReader(table, g, &reader));
    ShapeRecordReader records(reader, 1, 0);
    int moves = 0;
    SPoint start, last;
    for (ShapeRecord r = records.Next(); r.kind != ShapeRecordKind::End; r = records.Next()) {
      if (r.kind == ShapeRecordKind::StyleChange) {
        if (moves > 0) {
          EXPECT_EQ(last, start) << g;
        }
        if (r.flags & kShapeMoveTo) ++moves;
        start = last = r.to;
        continue;
      }
      EXPECT_EQ(records.fill0, 1u);
      EXPECT_TRUE(RectContainsPoint(font.bounds[g], r.to));
      last = r.to;
    }
    EXPECT_EQ(last, start) << g;
    EXPECT_EQ(moves, contours[g]) << g;
    EXPECT_FALSE(records.Reader().Overrun());
  }
}

TEST(TrueTypeImport, LinesScaleTheAdvancesToTheHeight) {
  ImportedFont font;
  std::string error;
  ASSERT_TRUE(ImportTrueTypeFont(kSans, U"Hi!", {}, &font, &error)) << error;
  TextLine line;
  ASSERT_TRUE(LayOutLine(font, U"iHi", 240, &line));
  ASSERT_EQ(line.glyphs.size(), 3u);
  int32_t width = 0;
  for (size_t i = 0; i < 3; ++i) {
    int32_t index = font.GlyphIndex(U"iHi"[i]);
    EXPECT_EQ(line.glyphs[i].index, static_cast<uint32_t>(index));
    EXPECT_EQ(line.glyphs[i].advance, std::lround(font.advances[index] * 240.0 / 1024));
    width += line.glyphs[i].advance;
  }
  EXPECT_EQ(line.width, width);
  // From the left side of the first 'i' to the right of the last, dot to baseline.
  const SRect& i = font.bounds[font.GlyphIndex(U'i')];
  EXPECT_EQ(line.bounds.xmin, std::lround(i.xmin * 240.0 / 1024));
  EXPECT_EQ(line.bounds.xmax, width - line.glyphs[2].advance + std::lround(i.xmax * 240.0 / 1024));
  EXPECT_EQ(line.bounds.ymax, 0);
  EXPECT_LT(line.bounds.ymin, -170);
  EXPECT_FALSE(LayOutLine(font, U"Ho", 240, &line));
}

// ---- Cubic curves ----

EmPoint CubicAt(const EmPoint p[4], double t) {
  double u = 1 - t;
  return EmPoint{u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
                 u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y};
}

EmPoint QuadraticAt(const EmPoint& from, const QuadraticPiece& q, double t) {
  double u = 1 - t;
  return EmPoint{u * u * from.x + 2 * u * t * q.control.x + t * t * q.to.x,
                 u * u * from.y + 2 * u * t * q.control.y + t * t * q.to.y};
}

// The largest distance from points of the cubic to the chain of quadratics: for each of 1000
// points of the cubic, the nearest point of every piece (coarse samples, then a ternary search
// around the best one).
double LargestDeviation(const EmPoint p[4], const std::vector<QuadraticPiece>& pieces) {
  double worst = 0;
  for (int i = 0; i <= 1000; ++i) {
    EmPoint c = CubicAt(p, i / 1000.0);
    auto distance = [&c](const EmPoint& q) { return std::hypot(q.x - c.x, q.y - c.y); };
    double best = 1e18;
    EmPoint from = p[0];
    for (const QuadraticPiece& q : pieces) {
      constexpr int kCoarse = 64;
      int nearest = 0;
      for (int k = 1; k <= kCoarse; ++k)
        if (distance(QuadraticAt(from, q, k / double(kCoarse))) <
            distance(QuadraticAt(from, q, nearest / double(kCoarse))))
          nearest = k;
      double lo = std::max(0.0, (nearest - 1) / double(kCoarse));
      double hi = std::min(1.0, (nearest + 1) / double(kCoarse));
      for (int step = 0; step < 60; ++step) {
        double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (distance(QuadraticAt(from, q, m1)) < distance(QuadraticAt(from, q, m2))) {
          hi = m2;
        } else {
          lo = m1;
        }
      }
      best = std::min(best, distance(QuadraticAt(from, q, (lo + hi) / 2)));
      from = q.to;
    }
    worst = std::max(worst, best);
  }
  return worst;
}

TEST(CubicToQuadratics, StaysWithinTheTolerance) {
  const EmPoint cubics[][4] = {
      {{0, 0}, {300, -900}, {700, 900}, {1000, 0}},    // an S
      {{0, 0}, {1000, -800}, {-200, -800}, {800, 0}},  // a tight bend
      {{0, 0}, {10, -560}, {540, -1000}, {1000, -990}},  // a quarter round
  };
  for (const auto& p : cubics) {
    std::vector<QuadraticPiece> pieces = CubicToQuadratics(p[0], p[1], p[2], p[3], kCubicTolerance);
    ASSERT_GT(pieces.size(), 1u);
    EXPECT_EQ(pieces.back().to.x, p[3].x);
    EXPECT_EQ(pieces.back().to.y, p[3].y);
    EXPECT_LE(LargestDeviation(p, pieces), kCubicTolerance);
  }
}

TEST(CubicToQuadratics, ADegreeRaisedQuadraticStaysOnePiece) {
  // The quadratic (0,0) (600,-900) (1200,0) written as a cubic: controls at 2/3 of the way.
  const EmPoint p[4] = {{0, 0}, {400, -600}, {800, -600}, {1200, 0}};
  std::vector<QuadraticPiece> pieces = CubicToQuadratics(p[0], p[1], p[2], p[3], kCubicTolerance);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_DOUBLE_EQ(pieces[0].control.x, 600);
  EXPECT_DOUBLE_EQ(pieces[0].control.y, -900);
}

}  // namespace
}  // namespace glim
