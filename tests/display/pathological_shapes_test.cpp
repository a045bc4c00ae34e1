#include <gtest/gtest.h>

#include <vector>

#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "display/display_list.h"
#include "display/view_transform.h"
#include "movie/movie_stream.h"
#include "render/pixel_output.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

// Shapes that no authoring tool makes but a hostile or broken file can: each must render in both
// qualities without a fault, with memory bounded by the display's pool caps.
struct Pathology {
  const char* name;
  void (*records)(ShapeRecordWriter&);
  Matrix2D placement;
  int lineWidth;
};

// 100,000 edges: 100 bands of a fine zigzag, each band 1,000 edges across the stage, so that
// every row crosses a thousand or two of them.
void ManyEdges(ShapeRecordWriter& r) {
  for (int band = 0; band < 100; ++band) {
    int32_t top = band * 80;
    r.ChangeStyle({.moveTo = SPoint{0, top}, .fill0 = 1u, .line = 1u});
    for (int i = 0; i < 500; ++i) {
      r.LineTo(i * 22 + 11, top + 80);
      r.LineTo(i * 22 + 22, top);
    }
  }
}

// 4,000 edges that all cross all rows and each other: the worst order for the active list.
void CrossingEdges(ShapeRecordWriter& r) {
  r.ChangeStyle({.moveTo = SPoint{0, 0}, .fill0 = 1u});
  for (int i = 0; i < 2000; ++i) {
    r.LineTo((i * 7919) % 11000, 8000);
    r.LineTo((i * 104729) % 11000, 0);
  }
}

// Edges around the stage; placed magnified they lie far beyond +-32000 device units.
void FarCoordinates(ShapeRecordWriter& r) {
  r.ChangeStyle({.moveTo = SPoint{-30000, -30000}, .fill0 = 1u, .line = 1u});
  r.LineTo(30000, -25000);
  r.CurveTo(32000, 0, 30000, 30000);
  r.LineTo(-30000, 30000);
  r.CurveTo(-32767, 0, -30000, -30000);
}

void DegenerateCurves(ShapeRecordWriter& r) {  // zero-length pieces, cusps, huge controls
  r.ChangeStyle({.moveTo = SPoint{1000, 1000}, .fill0 = 1u, .line = 1u});
  r.CurveTo(1000, 1000, 1000, 1000);
  r.LineTo(1000, 1000);
  r.CurveTo(60000, 1000, 2000, 1000);
  r.CurveTo(1500, -60000, 1500, 3000);
  r.CurveTo(1500, 3000, 1000, 1000);
  r.CurveTo(5000, 5000, 1000, 1000);
}

void Unclosed(ShapeRecordWriter& r) {  // fills entered and never left
  r.ChangeStyle({.moveTo = SPoint{500, 500}, .fill0 = 1u});
  r.LineTo(500, 6000);
  r.ChangeStyle({.moveTo = SPoint{3000, 100}, .fill0 = 1u, .fill1 = 1u, .line = 1u});
  r.CurveTo(9000, 3000, 3000, 7000);
}

// Scaled by s about the point (cx, cy) of the shape, which lands on the stage's origin.
Matrix2D Scaled(Fixed s, int32_t cx = 0, int32_t cy = 0) {
  return Matrix2D{s, 0, 0, s, -cx * (s >> 16), -cy * (s >> 16)};
}

std::vector<uint8_t> MovieOf(const Pathology& p) {
  MovieWriter movie;
  movie.SetFrameRect({0, 11000, 0, 8000});
  const ShapeFill fills[] = {SolidFill(MakeRgba(200, 40, 40))};
  const ShapeLine lines[] = {{static_cast<uint16_t>(p.lineWidth), MakeRgba(0, 0, 0)}};
  ShapeRecordWriter records(1, 1);
  p.records(records);
  records.End();
  EXPECT_FALSE(records.Failed()) << p.name;
  DefineShape(movie, 1, {-30000, 30000, -30000, 30000}, fills, lines, records);
  movie.PlaceObject(1, 1, p.placement);
  movie.ShowFrame();
  movie.End();
  return movie.Finish();
}

// Renders frame 0 at 275 x 200 and returns how many pixels differ from the white background.
int32_t RenderedPixels(const std::vector<uint8_t>& movie, int32_t format, bool antiAliased) {
  RenderSurface surface;
  if (!CreateDepthSurface(&surface, format == 3 ? 8 : 32, nullptr, 275, 200, false)) return -1;
  DisplayList display;
  MovieStream stream;
  stream.AttachDisplay(&display);
  stream.Append(movie.data(), static_cast<int32_t>(movie.size()));
  display.SetAntiAliased(antiAliased);
  display.SetViewMatrix(ComputeViewMatrix(stream.FrameRect(), {0, 275, 0, 200}, antiAliased, 0));
  display.RetransformAll();
  display.SetSurface(&surface);
  stream.Seek(0);
  display.Render();
  int32_t painted = 0;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 275; ++x) {
      RgbColour c = ReadSurfacePixel(surface, x, y);
      painted += !(c.red == 255 && c.green == 255 && c.blue == 255);
    }
  stream.Reset();
  return painted;
}

TEST(PathologicalShapes, RenderWithoutFaultInBothQualities) {
  const Pathology cases[] = {
      {"100,000 edges", ManyEdges, Matrix2D{}, 20},
      {"4,000 crossing edges", CrossingEdges, Matrix2D{}, 0},
      {"far coordinates", FarCoordinates, Scaled(80 << 16), 400},
      {"far coordinates, thick lines", FarCoordinates, Scaled(1 << 16), 65535},
      {"degenerate curves", DegenerateCurves, Matrix2D{}, 200},
      {"degenerate curves, magnified", DegenerateCurves, Scaled(2000 << 16, 1000, 1000), 20},
      {"unclosed outlines", Unclosed, Matrix2D{}, 100},
  };
  for (const Pathology& p : cases) {
    std::vector<uint8_t> movie = MovieOf(p);
    for (int32_t format : {3, 7}) {
      for (bool antiAliased : {false, true}) {
        int32_t painted = RenderedPixels(movie, format, antiAliased);
        EXPECT_GT(painted, 0) << p.name << " format " << format << " aa " << antiAliased;
        EXPECT_LE(painted, 275 * 200) << p.name;
      }
    }
  }
}

}  // namespace
}  // namespace glim
