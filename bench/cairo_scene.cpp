/*
 * Translates a benchmark Scene into cairo paths and sources once, in the constructor, so that Draw
 * only replays them. The constructor copies the scene's RGB bitmaps into cairo image surfaces,
 * then for each shape adds its fill layers and then its stroke layers, each pairing a path with a
 * source pattern. Paths are built on cr_ itself, copied out, and cr_'s path is cleared, with every
 * point already mapped to device pixels by view_. Pattern sources instead carry the inverse of
 * their style matrix followed by the view. The layers own their paths and patterns until the
 * destructor frees them.
 */
#include "cairo_scene.h"

#include <unordered_map>
#include <utility>

namespace glim::bench {
namespace {

struct Edge {
  SPoint from, control, to;
  bool curved = false;
};

// x in the high half, y in the low half: one key per distinct point.
uint64_t PointKey(const SPoint& p) {
  // Each coordinate is cast to 32 bits first, so x = -1, y = 2 gives 0xFFFFFFFF00000002.
  return uint64_t{static_cast<uint32_t>(p.x)} << 32 | static_cast<uint32_t>(p.y);
}

// The calls below read red at shift 0, green at 8 and blue at 16.
double Channel(Rgba colour, int shift) { return ((colour >> shift) & 0xFF) / 255.0; }

cairo_matrix_t ToCairo(const Matrix2D& m) {
  cairo_matrix_t c;
  // a, b, c and d are 16.16 fixed point (65536 is 1.0) and become xx, yx, xy and yy; tx and ty are
  // passed unscaled.
  cairo_matrix_init(&c, m.a / 65536.0, m.b / 65536.0, m.c / 65536.0, m.d / 65536.0, m.tx, m.ty);
  return c;
}

// A source whose pattern space is mapped by `style` (pattern to twips) and the view (twips to
// device): cairo wants the inverse, device to pattern.
void SetPatternSpace(cairo_pattern_t* pattern, const Matrix2D& style, const cairo_matrix_t& view) {
  cairo_matrix_t s = ToCairo(style), both;
  cairo_matrix_multiply(&both, &s, &view);  // style first, then view
  cairo_matrix_invert(&both);
  cairo_pattern_set_matrix(pattern, &both);
}

}  // namespace

CairoScene::CairoScene(const Scene& scene, bool antiAliased, uint8_t* pixels, int32_t stride) {
  surface_ = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, scene.width,
                                                 scene.height, stride);
  cr_ = cairo_create(surface_);
  cairo_set_antialias(cr_, antiAliased ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  view_ = ToCairo(ScenePixelMatrix(scene));
  background_[0] = Channel(scene.background, 0);
  background_[1] = Channel(scene.background, 8);
  background_[2] = Channel(scene.background, 16);
  for (const SceneBitmap& bitmap : scene.bitmaps) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.width, bitmap.height);
    // Flush before writing the data directly and mark it dirty after, as cairo requires for direct
    // access to an image surface.
    cairo_surface_flush(image);
    uint8_t* data = cairo_image_surface_get_data(image);
    int stride2 = cairo_image_surface_get_stride(image);
    for (int32_t y = 0; y < bitmap.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + y * stride2);
      // The scene's rows are packed three bytes per pixel; cairo's rows are stride2 bytes apart,
      // four bytes per pixel plus any padding.
      const uint8_t* rgb = bitmap.rgb.data() + 3 * static_cast<size_t>(y * bitmap.width);
      for (int32_t x = 0; x < bitmap.width; ++x, rgb += 3)
        row[x] = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
    }
    cairo_surface_mark_dirty(image);
    images_.push_back(image);
  }
  for (const SceneShape& shape : scene.shapes) AddShape(shape, antiAliased);
}

CairoScene::~CairoScene() {
  for (Layer& layer : layers_) {
    cairo_path_destroy(layer.path);
    cairo_pattern_destroy(layer.source);
  }
  for (cairo_surface_t* image : images_) cairo_surface_destroy(image);
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void CairoScene::Draw() {
  cairo_set_source_rgb(cr_, background_[0], background_[1], background_[2]);
  cairo_paint(cr_);
  for (const Layer& layer : layers_) {
    // cairo_append_path adds to whatever path cr_ holds, so the path is emptied first.
    cairo_new_path(cr_);
    cairo_append_path(cr_, layer.path);
    cairo_set_source(cr_, layer.source);
    if (layer.lineWidth > 0) {
      cairo_set_line_width(cr_, layer.lineWidth);
      cairo_stroke(cr_);
    } else {
      cairo_fill(cr_);
    }
  }
  cairo_surface_flush(surface_);
}

void CairoScene::AddShape(const SceneShape& shape, bool antiAliased) {
  for (size_t i = 0; i < shape.fills.size(); ++i) {
    cairo_path_t* path = FillPath(shape, static_cast<uint32_t>(i + 1));
    if (path) layers_.push_back({path, FillSource(shape.fills[i], antiAliased), 0});
  }
  for (size_t j = 0; j < shape.lines.size(); ++j) {
    cairo_path_t* path = StrokePath(shape, static_cast<uint32_t>(j + 1));
    if (!path) continue;
    const ShapeLine& line = shape.lines[j];
    cairo_pattern_t* source = cairo_pattern_create_rgb(Channel(line.color, 0), Channel(line.color, 8),
                                                       Channel(line.color, 16));
    layers_.push_back({path, source, line.width * view_.xx});
  }
}

cairo_pattern_t* CairoScene::FillSource(const ShapeFill& fill, bool antiAliased) {
  if (fill.type & kFillTypeGradientBit) {
    // The gradient is laid out on -16384..16384 along x (radius 16384 for radial); a ratio of 128
    // gives stop offset 0.5, and 255 gives 0.996.
    cairo_pattern_t* p = fill.type == kFillTypeRadialGradient
                             ? cairo_pattern_create_radial(0, 0, 0, 0, 0, 16384)
                             : cairo_pattern_create_linear(-16384, 0, 16384, 0);
    // Ratio r is entry r of a 257-entry ramp spanning the gradient square.
    for (const GradientEntry& e : fill.entries)
      cairo_pattern_add_color_stop_rgb(p, e.ratio / 256.0, Channel(e.color, 0), Channel(e.color, 8),
                                       Channel(e.color, 16));
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    SetPatternSpace(p, fill.matrix, view_);
    return p;
  }
  if (fill.type & kFillTypeBitmapBit) {
    // A bitmapId of 0 wraps to a huge index and at() throws std::out_of_range, as it does for an
    // id past the last bitmap.
    cairo_pattern_t* p = cairo_pattern_create_for_surface(images_.at(fill.bitmapId - 1u));
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);  // edge pixels repeat outwards
    cairo_pattern_set_filter(p, antiAliased ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    SetPatternSpace(p, fill.matrix, view_);
    return p;
  }
  return cairo_pattern_create_rgb(Channel(fill.color, 0), Channel(fill.color, 8), Channel(fill.color, 16));
}

// The edges with `style` on exactly one side, walked into closed loops: each fill is even-odd
// on its own edges, and those always meet end to end, two (or any even number) at each point.
cairo_path_t* CairoScene::FillPath(const SceneShape& shape, uint32_t style) {
  std::vector<Edge> edges;
  for (const ScenePath& path : shape.paths) {
    // Skips edges with the style on both sides (inside the fill) or on neither side.
    if ((path.fill0 == style) == (path.fill1 == style)) continue;
    SPoint at = path.start;
    for (const PathSegment& s : path.segments) {
      edges.push_back({at, s.control, s.to, s.curved});
      at = s.to;
    }
  }
  if (edges.empty()) return nullptr;
  // Every edge is listed under both of its end points, so a loop can continue from either end.
  std::unordered_map<uint64_t, std::vector<size_t>> ends;
  for (size_t i = 0; i < edges.size(); ++i) {
    ends[PointKey(edges[i].from)].push_back(i);
    ends[PointKey(edges[i].to)].push_back(i);
  }
  std::vector<bool> used(edges.size(), false);
  cairo_new_path(cr_);
  auto device = [this](const SPoint& p) {
    double x = p.x, y = p.y;
    cairo_matrix_transform_point(&view_, &x, &y);
    return std::pair{x, y};
  };
  for (size_t first = 0; first < edges.size(); ++first) {
    if (used[first]) continue;
    const SPoint loopStart = edges[first].from;
    auto [sx, sy] = device(loopStart);
    cairo_move_to(cr_, sx, sy);
    Edge e = edges[first];
    used[first] = true;
    for (;;) {
      auto [x0, y0] = device(e.from);
      auto [x1, y1] = device(e.to);
      if (e.curved) {
        // The quadratic as a cubic: controls two thirds of the way to the quadratic's control.
        auto [cx, cy] = device(e.control);
        // With from (0,0), control (3,3) and to (6,0), the cubic controls are (2,2) and (4,2).
        cairo_curve_to(cr_, x0 + 2 * (cx - x0) / 3, y0 + 2 * (cy - y0) / 3, x1 + 2 * (cx - x1) / 3,
                       y1 + 2 * (cy - y1) / 3, x1, y1);
      } else {
        cairo_line_to(cr_, x1, y1);
      }
      if (e.to == loopStart) break;
      size_t next = edges.size();
      // Takes the first unused edge at the point. Where four edges meet, the pairing chosen does
      // not change the even-odd result, since parity depends only on the set of edges.
      for (size_t candidate : ends[PointKey(e.to)])
        if (!used[candidate]) {
          next = candidate;
          break;
        }
      // No unused edge continues the walk: the edge is counted, and cairo_close_path below closes
      // the loop with a straight line.
      if (next == edges.size()) {
        ++openFillEdges_;
        break;
      }
      used[next] = true;
      Edge n = edges[next];
      // An edge reached at its far end is walked backwards; the quadratic's control is the same in
      // either direction.
      if (!(n.from == e.to)) std::swap(n.from, n.to);
      e = n;
    }
    cairo_close_path(cr_);
  }
  cairo_path_t* path = cairo_copy_path(cr_);
  cairo_new_path(cr_);
  return path;
}

cairo_path_t* CairoScene::StrokePath(const SceneShape& shape, uint32_t line) {
  bool any = false;
  cairo_new_path(cr_);
  for (const ScenePath& path : shape.paths) {
    if (path.line != line || path.segments.empty()) continue;
    any = true;
    // x and y carry the previous end point in device pixels, for the curve's control points.
    double x = path.start.x, y = path.start.y;
    cairo_matrix_transform_point(&view_, &x, &y);
    cairo_move_to(cr_, x, y);
    for (const PathSegment& s : path.segments) {
      double x1 = s.to.x, y1 = s.to.y;
      cairo_matrix_transform_point(&view_, &x1, &y1);
      if (s.curved) {
        double cx = s.control.x, cy = s.control.y;
        cairo_matrix_transform_point(&view_, &cx, &cy);
        cairo_curve_to(cr_, x + 2 * (cx - x) / 3, y + 2 * (cy - y) / 3, x1 + 2 * (cx - x1) / 3,
                       y1 + 2 * (cy - y1) / 3, x1, y1);
      } else {
        cairo_line_to(cr_, x1, y1);
      }
      x = x1;
      y = y1;
    }
    if (path.End() == path.start) cairo_close_path(cr_);  // a join where it began, no caps
  }
  // Null when no path uses this line; AddShape then adds no layer.
  cairo_path_t* copy = any ? cairo_copy_path(cr_) : nullptr;
  cairo_new_path(cr_);
  return copy;
}

}  // namespace glim::bench
