// FreeType's own rendering of a line of glyphs, as the reference that text drawn from imported
// outlines is compared against.
#pragma once

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "author/truetype_import.h"
#include "base/geometry.h"

namespace glim::testing {

struct CoverageCanvas {
  int w = 0, h = 0;
  std::vector<uint8_t> coverage;
};

inline void CollectSpans(int y, int count, const FT_Span* spans, void* user) {
  auto* c = static_cast<CoverageCanvas*>(user);
  if (y < 0 || y >= c->h) return;
  for (int i = 0; i < count; ++i) {
    for (int x = spans[i].x; x < spans[i].x + spans[i].len; ++x) {
      if (x < 0 || x >= c->w) continue;
      uint8_t& p = c->coverage[static_cast<size_t>(y) * c->w + x];
      p = std::max<uint8_t>(p, spans[i].coverage);
    }
  }
}

// `line` drawn by FreeType from the font file: each glyph's unhinted outline at `emPixels`,
// placed at the pen positions of the layout (twips, 20 to the pixel) from `origin` (pixels, on
// the baseline), anti-aliased. Coverage 0..255 per pixel of a w x h area.
inline std::vector<uint8_t> FreeTypeCoverage(const char* fontFile, const std::u32string& line,
                                             const TextLine& layout, int emPixels, SPoint origin,
                                             int w, int h) {
  FT_Library library;
  FT_Face face;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, fontFile, 0, &face), 0);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emPixels));
  CoverageCanvas canvas{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, 0)};
  int64_t penTwips = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    EXPECT_EQ(FT_Load_Char(face, line[i], FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    FT_Outline* outline = &face->glyph->outline;
    FT_Matrix flip{0x10000, 0, 0, -0x10000};
    FT_Outline_Transform(outline, &flip);
    FT_Outline_Translate(outline, origin.x * 64 + penTwips * 64 / 20, origin.y * 64);
    FT_Raster_Params params{};
    params.source = outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
    params.gray_spans = CollectSpans;
    params.user = &canvas;
    FT_Outline_Render(library, outline, &params);
    penTwips += layout.glyphs[i].advance;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return canvas.coverage;
}

// How closely two coverage pictures (0..1 per pixel) agree.
struct CoverageAgreement {
  int inkPixels = 0;      // pixels of the first at least half covered
  double iou = 0;         // intersection over union of the half-covered masks
  double softIou = 0;     // sum of the smaller coverage over the sum of the larger
  double coverageRatio = 0;  // total coverage of the first over the second's
  double shiftX = 0, shiftY = 0;  // centroid of the first minus centroid of the second (pixels)
};

inline CoverageAgreement CompareCoverage(const std::vector<double>& ours,
                                         const std::vector<double>& theirs, int w, int h) {
  CoverageAgreement a;
  int both = 0, either = 0;
  double smaller = 0, larger = 0, sumOurs = 0, sumTheirs = 0;
  double xOurs = 0, yOurs = 0, xTheirs = 0, yTheirs = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x;
      double p = ours[i], q = theirs[i];
      both += p >= 0.5 && q >= 0.5;
      either += p >= 0.5 || q >= 0.5;
      a.inkPixels += p >= 0.5;
      smaller += std::min(p, q);
      larger += std::max(p, q);
      sumOurs += p;
      sumTheirs += q;
      xOurs += p * x;
      yOurs += p * y;
      xTheirs += q * x;
      yTheirs += q * y;
    }
  }
  a.iou = either ? static_cast<double>(both) / either : 0;
  a.softIou = larger > 0 ? smaller / larger : 0;
  a.coverageRatio = sumTheirs > 0 ? sumOurs / sumTheirs : 0;
  if (sumOurs > 0 && sumTheirs > 0) {
    a.shiftX = xOurs / sumOurs - xTheirs / sumTheirs;
    a.shiftY = yOurs / sumOurs - yTheirs / sumTheirs;
  }
  return a;
}

// `ours` (coverage 0..1 per pixel of a w x h area) against FreeType's rendering of the same line
// (FreeTypeCoverage); prints the agreement under `label` and records IoU and soft IoU as test
// properties.
inline CoverageAgreement CompareWithFreeType(const char* label, const std::vector<double>& ours,
                                             const char* fontFile, const std::u32string& line,
                                             const TextLine& layout, int emPixels, SPoint origin,
                                             int w, int h) {
  std::vector<uint8_t> reference = FreeTypeCoverage(fontFile, line, layout, emPixels, origin, w, h);
  std::vector<double> theirs(reference.begin(), reference.end());
  for (double& c : theirs) c /= 255;
  CoverageAgreement a = CompareCoverage(ours, theirs, w, h);
  std::printf("%s: ink pixels %d, IoU of the half-covered masks %.4f, soft IoU %.4f, "
              "coverage ratio %.4f, centroid shift (%.3f, %.3f) px\n",
              label, a.inkPixels, a.iou, a.softIou, a.coverageRatio, a.shiftX, a.shiftY);
  ::testing::Test::RecordProperty("IoU", std::to_string(a.iou));
  ::testing::Test::RecordProperty("SoftIoU", std::to_string(a.softIou));
  return a;
}

}  // namespace glim::testing
