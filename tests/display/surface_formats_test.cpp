#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "display/display_list.h"
#include "display/view_transform.h"
#include "movie/movie_stream.h"
#include "render/pixel_output.h"
#include "surface/palette.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;

// A small scene with every kind of fill the formats must reduce: overlapping solid shapes with
// curves, a linear and a radial gradient, and thick and thin strokes.
std::vector<uint8_t> Scene() {
  MovieWriter movie;
  movie.SetFrameRect({0, kWidth * 20, 0, kHeight * 20});
  movie.SetBackgroundColor(MakeRgba(250, 245, 230));
  Matrix2D g;
  g.a = kWidth * 20 * 2;  // the gradient square across the stage width (16.16: width / 32768)
  g.d = kHeight * 20 * 2;
  g.tx = kWidth * 10;
  g.ty = kHeight * 10;
  const ShapeFill fills[] = {
      LinearGradientFill(g, {{0, MakeRgba(20, 40, 160)}, {255, MakeRgba(240, 200, 40)}}),
      RadialGradientFill(g, {{0, MakeRgba(255, 255, 255)}, {128, MakeRgba(200, 60, 60)},
                             {255, MakeRgba(30, 30, 30)}}),
      SolidFill(MakeRgba(40, 160, 80)),
      SolidFill(MakeRgba(128, 128, 128)),
  };
  const ShapeLine lines[] = {{100, MakeRgba(10, 10, 10)}, {20, MakeRgba(200, 0, 120)}};
  ShapeRecordWriter records(4, 2);
  records.ChangeStyle({.moveTo = SPoint{0, 0}, .fill0 = 1u});  // the linear band over the top
  records.LineTo(1920, 0);
  records.LineTo(1920, 500);
  records.LineTo(0, 500);
  records.LineTo(0, 0);
  records.ChangeStyle({.moveTo = SPoint{200, 600}, .fill0 = 2u, .line = 1u});  // radial disc
  records.CurveTo(200, 1200, 700, 1200);
  records.CurveTo(1200, 1200, 1200, 700);
  records.CurveTo(1200, 200, 700, 300);
  records.CurveTo(200, 400, 200, 600);
  records.ChangeStyle({.moveTo = SPoint{1000, 400}, .fill0 = 3u, .line = 2u});  // solid triangle
  records.LineTo(1850, 800);
  records.LineTo(1100, 1250);
  records.LineTo(1000, 400);
  records.ChangeStyle({.moveTo = SPoint{1300, 700}, .fill0 = 4u, .line = 0u});  // grey over it
  records.LineTo(1700, 700);
  records.LineTo(1700, 1100);
  records.LineTo(1300, 1100);
  records.LineTo(1300, 700);
  records.End();
  DefineShape(movie, 1, {0, 1920, 0, 1280}, fills, lines, records);
  movie.PlaceObject(1, 1, Matrix2D{});
  movie.ShowFrame();
  movie.End();
  return movie.Finish();
}

PaletteObject* TestPalette(int32_t formatIndex) {
  ColourList list;
  if (formatIndex == 1) {
    for (uint32_t v : {0u, 85u, 170u, 255u}) list.colours[list.count++] = ListColour(v, v, v);
  } else if (formatIndex == 2) {  // two levels of each channel, and four greys
    for (uint32_t i = 0; i < 8; ++i)
      list.colours[list.count++] = ListColour(i & 1 ? 255 : 0, i & 2 ? 255 : 0, i & 4 ? 255 : 0);
    for (uint32_t v : {64u, 128u, 192u}) list.colours[list.count++] = ListColour(v, v, v);
  } else if (formatIndex == 0) {
    list.colours[list.count++] = ListColour(0, 0, 0);
    list.colours[list.count++] = ListColour(255, 255, 255);
  } else if (formatIndex == 3) {
    ColourCubeList(&list);
  } else {
    return nullptr;
  }
  return GetSharedPalette(list);
}

// The scene rendered into a surface of `formatIndex`, read back as 8-bit RGB.
std::vector<uint8_t> Render(const std::vector<uint8_t>& movie, int32_t formatIndex, bool antiAliased) {
  RenderSurface surface;
  PaletteObject* palette = TestPalette(formatIndex);
  bool made = CreateFormatSurface(&surface, formatIndex, palette, kWidth, kHeight, formatIndex % 2 == 0);
  if (palette) ReleasePalette(palette);
  if (!made) return {};
  std::vector<uint8_t> rgb(kWidth * kHeight * 3);
  {
    DisplayList display;
    MovieStream stream;
    stream.AttachDisplay(&display);
    stream.Append(movie.data(), static_cast<int32_t>(movie.size()));
    display.SetAntiAliased(antiAliased);
    display.SetViewMatrix(ComputeViewMatrix(stream.FrameRect(), {0, kWidth, 0, kHeight}, antiAliased, 0));
    display.RetransformAll();
    display.SetSurface(&surface);
    stream.Seek(0);
    display.Render();
    for (int32_t y = 0; y < kHeight; ++y) SurfaceRowToRgb(surface, y, &rgb[y * kWidth * 3]);
    stream.Reset();
  }
  return rgb;
}

struct Difference {
  int32_t pixelMax = 0;   // largest channel difference of any pixel
  int32_t blockMax = 0;   // largest channel difference of 8 x 8 block averages
  int32_t lumaMax = 0;    // largest luminance difference of 8 x 8 block averages
};

int32_t Luma(const std::vector<uint8_t>& rgb, size_t pixel) {
  return (77 * rgb[pixel * 3] + 150 * rgb[pixel * 3 + 1] + 29 * rgb[pixel * 3 + 2]) >> 8;
}

Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  Difference d;
  for (size_t i = 0; i < a.size(); ++i) d.pixelMax = std::max(d.pixelMax, std::abs(a[i] - b[i]));
  for (int32_t by = 0; by < kHeight; by += 8)
    for (int32_t bx = 0; bx < kWidth; bx += 8)
      for (int c = 0; c < 3; ++c) {
        int32_t sa = 0, sb = 0;
        for (int32_t y = by; y < by + 8; ++y)
          for (int32_t x = bx; x < bx + 8; ++x) {
            sa += a[(y * kWidth + x) * 3 + c];
            sb += b[(y * kWidth + x) * 3 + c];
          }
        d.blockMax = std::max(d.blockMax, std::abs(sa - sb) / 64);
      }
  for (int32_t by = 0; by < kHeight; by += 8)
    for (int32_t bx = 0; bx < kWidth; bx += 8) {
      int32_t la = 0, lb = 0;
      for (int32_t y = by; y < by + 8; ++y)
        for (int32_t x = bx; x < bx + 8; ++x) {
          la += Luma(a, y * kWidth + x);
          lb += Luma(b, y * kWidth + x);
        }
      d.lumaMax = std::max(d.lumaMax, std::abs(la - lb) / 64);
    }
  return d;
}

bool OnlyPaletteColours(const std::vector<uint8_t>& rgb, int32_t formatIndex) {
  PaletteObject* palette = TestPalette(formatIndex);
  bool all = true;
  for (size_t i = 0; i < rgb.size() / 3 && all; ++i) {
    bool found = false;
    for (int32_t k = 0; k < palette->colourCount && !found; ++k)
      found = palette->colours[k].red == rgb[i * 3] && palette->colours[k].green == rgb[i * 3 + 1] &&
              palette->colours[k].blue == rgb[i * 3 + 2];
    all = found;
  }
  ReleasePalette(palette);
  return all;
}

// What each format's colour reduction allows against the 32-bit render:
// - 24 bits: nothing; the same bytes.
// - 16 bits: a channel loses up to 7 to truncation, ordered dither adds up to 7 before it and the
//   expansion of 5 or 6 bits adds 7 (or 3) back: every pixel within 14, 8 x 8 averages within 7.
// - 8 bits (216-colour cube): a pixel may take the neighbouring cube level, one step of 51 plus
//   the 16 of the inverse table's 4-bit cells (67); averages of the dither stay within 32.
// - 4, 2 and 1 bits hold few colours: pixels can only be palette colours, and the inverse table
//   sends colours far from every entry to the first one that reached their cell (its distances
//   are capped), so only the luminance of block averages is compared, within bounds that shrink
//   as the palette grows.
TEST(SurfaceFormats, EveryFormatMatchesTheTrueColourRender) {
  struct Bound {
    int32_t pixel, block, luma;
  };
  const Bound bounds[7] = {{255, 255, 170}, {255, 255, 100}, {255, 255, 60}, {67, 32, 32},
                           {14, 7, 7},      {14, 7, 7},      {0, 0, 0}};
  std::vector<uint8_t> movie = Scene();
  for (bool antiAliased : {false, true}) {
    std::vector<uint8_t> reference = Render(movie, 7, antiAliased);
    ASSERT_FALSE(reference.empty());
    for (int32_t format = 0; format < 7; ++format) {
      std::vector<uint8_t> rgb = Render(movie, format, antiAliased);
      ASSERT_EQ(rgb.size(), reference.size()) << format;
      Difference d = Compare(rgb, reference);
      EXPECT_LE(d.pixelMax, bounds[format].pixel) << "format " << format << " aa " << antiAliased;
      EXPECT_LE(d.blockMax, bounds[format].block) << "format " << format << " aa " << antiAliased;
      EXPECT_LE(d.lumaMax, bounds[format].luma) << "format " << format << " aa " << antiAliased;
      if (format <= 3) {
        EXPECT_TRUE(OnlyPaletteColours(rgb, format)) << format;
      }
    }
  }
}

}  // namespace
}  // namespace glim
