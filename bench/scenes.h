// Benchmark scenes: one description of what a frame shows, consumed by our renderer (through a
// movie written with the movie writer) and by the reference renderer of cairo_compare_bench (cairo
// paths built from the same paths), so that both draw exactly the same geometry.
//
// A scene is made for one frame size: its movie frame is width x height pixels (width * 20 x
// height * 20 twips), and its content is laid out for that frame, sizes scaled with the height
// (one design pixel is height / 20 twips, so a 550 x 400 frame has design pixels of one pixel).
// Generation is deterministic: integer random numbers and plain double arithmetic rounded to
// twips, so the same size always gives the same twips (the render hash test relies on it).
//
// Usage:
//   Scene scene = BuildScene(SceneKind::Shapes, 550, 400);
//   SceneRenderer ours;  ours.Open(WriteSceneMovie(scene), 550, 400, true);  ours.RenderFull();
//   uint64_t hash = SurfaceRgbHash(ours.Surface());
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "author/shape_writer.h"
#include "base/geometry.h"
#include "display/display_list.h"
#include "movie/movie_stream.h"
#include "surface/render_surface.h"

namespace glim::bench {

// A piece of a path: a straight edge to `to`, or a quadratic curve through `control` to `to`.
// Twips, absolute.
struct PathSegment {
  bool curved = false;
  SPoint control;
  SPoint to;
};

// A run of connected edges from `start`. The styles hold along the whole path: fill0 and fill1
// are fill style numbers (1-based; 0 none) on its two sides, `line` a line style number. The
// edges of every fill style form closed loops (each fill is even-odd on its own edges), while a
// stroked path may be open; it is closed when it ends at its start.
struct ScenePath {
  SPoint start;
  std::vector<PathSegment> segments;
  uint32_t fill0 = 0;
  uint32_t fill1 = 0;
  uint32_t line = 0;

  SPoint End() const { return segments.empty() ? start : segments.back().to; }
};

// One shape definition, placed once with the identity matrix. Later styles paint over earlier
// ones, lines over fills.
struct SceneShape {
  std::vector<ShapeFill> fills;
  std::vector<ShapeLine> lines;
  std::vector<ScenePath> paths;
};

// An image for bitmap fills: `rgb` holds width * height * 3 bytes, rows top to bottom. Its
// character id is its index + 1 (ShapeFill::bitmapId).
struct SceneBitmap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
};

struct Scene {
  std::string name;
  int32_t width = 0;   // pixels
  int32_t height = 0;
  SRect frame;         // twips: (0, width * 20, 0, height * 20)
  Rgba background = MakeRgba(255, 255, 255);
  std::vector<SceneBitmap> bitmaps;
  std::vector<SceneShape> shapes;  // shape i sits at depth i + 1
};

enum class SceneKind {
  Solid,      // one shape covering the whole frame
  Shapes,     // 300 small overlapping curved shapes, each its own object
  Curves,     // one curve-heavy artwork: a mosaic of curved cells with two-sided edges and holes
  Gradients,  // linear and radial gradients over large areas
  Bitmap,     // a JPEG image scaled over the frame, and a rotated copy
  Strokes,    // thick open and closed strokes (round joins and caps)
  Text,       // lines of glyph outlines (shapes, one object per line)
  Mixed,      // a gradient backdrop with a piece of each of the above
};
inline constexpr SceneKind kAllScenes[] = {SceneKind::Solid,     SceneKind::Shapes,
                                           SceneKind::Curves,    SceneKind::Gradients,
                                           SceneKind::Bitmap,    SceneKind::Strokes,
                                           SceneKind::Text,      SceneKind::Mixed};
const char* SceneName(SceneKind kind);

Scene BuildScene(SceneKind kind, int32_t width, int32_t height);

// The scene as a one-frame movie: JPEG tables and bitmaps, shapes, placements, one ShowFrame.
std::vector<uint8_t> WriteSceneMovie(const Scene& scene);
// The scene as a backdrop of a `frames`-frame movie in which one small disc (in front of
// everything) moves a few pixels each frame.
std::vector<uint8_t> WriteMovingMovie(const Scene& scene, int32_t frames);

// The device bounds the movie writer stores for a shape: every point and control point, widened
// by half the widest line and one pixel. Twips.
SRect ShapeBounds(const SceneShape& shape);

// Our renderer as the player runs it: a movie stream feeding a display list that renders into a
// 32-bit top-down surface, the frame shown whole (ShowAll) in width x height pixels. Low quality
// is not anti-aliased; high quality is, and smooths bitmaps in a movie of one frame.
// Usage: Open, then RenderFull (everything repainted) or NextFrame (the next frame, repainting
// what changed) as often as wanted; Rewind when NextFrame has reached the end.
class SceneRenderer {
 public:
  SceneRenderer() { stream_.AttachDisplay(&display_); }
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // False when the movie does not load or the surface cannot be made. Renders frame 0.
  bool Open(std::span<const uint8_t> movie, int32_t width, int32_t height, bool antiAliased);
  // The whole surface repainted from the cached edges.
  void RenderFull();
  // Seeks one frame forward and repaints the dirty area, or the whole surface when
  // `repaintAll`. False (nothing done) on the last frame.
  bool NextFrame(bool repaintAll = false);
  // Back to frame 0 (a replay from the first tag) and repainted.
  void Rewind();

  const RenderSurface& Surface() const { return surface_; }
  int32_t Frame() const { return stream_.CurrentFrame(); }

 private:
  RenderSurface surface_;  // outlives the display that draws into it
  DisplayList display_;    // outlives the stream, whose destruction clears it
  MovieStream stream_;
};

// The view matrix our renderer uses for a scene without anti-aliasing: twips to pixels.
Matrix2D ScenePixelMatrix(const Scene& scene);

// FNV-1a (64 bits) over the pixels of a 32-bit surface (format 7) as red, green, blue bytes, rows top to
// bottom: the same for any row order or padding.
uint64_t SurfaceRgbHash(const RenderSurface& surface);

}  // namespace glim::bench
