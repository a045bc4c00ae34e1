// A benchmark scene drawn by cairo's image backend: the reference that our renderer is measured
// against in cairo_compare_bench.
//
// The scene's paths and styles become cairo paths and sources once, in device pixels (the scene
// mapped by the same view matrix our renderer uses): per shape, one even-odd fill per fill style
// (the edges that carry the style on either side, joined into closed loops) in style order, then
// one stroke per line style (round caps and joins). Draw then paints the background and appends
// and fills or strokes each prepared path, as a cairo-based player would redraw a frame.
//
// Anti-aliased: CAIRO_ANTIALIAS_DEFAULT and bilinear bitmap sampling; otherwise
// CAIRO_ANTIALIAS_NONE and nearest sampling (our renderer's low and high quality).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "scenes.h"

namespace glim::bench {

class CairoScene {
 public:
  // `pixels` is the caller's width x height buffer of 0x00RRGGBB words, `stride` bytes per row
  // (cairo_format_stride_for_width of CAIRO_FORMAT_RGB24).
  CairoScene(const Scene& scene, bool antiAliased, uint8_t* pixels, int32_t stride);
  ~CairoScene();
  CairoScene(const CairoScene&) = delete;
  CairoScene& operator=(const CairoScene&) = delete;

  // Fill edges that did not close into loops (a fault in the scene: cairo would close them with
  // straight lines, so both renderers would not draw the same thing). 0 for every scene.
  int OpenFillEdges() const { return openFillEdges_; }
  void Draw();

 private:
  struct Layer {
    cairo_path_t* path = nullptr;
    cairo_pattern_t* source = nullptr;
    double lineWidth = 0;  // device pixels; 0 for a fill
  };

  void AddShape(const SceneShape& shape, bool antiAliased);
  cairo_pattern_t* FillSource(const ShapeFill& fill, bool antiAliased);
  cairo_path_t* FillPath(const SceneShape& shape, uint32_t style);
  cairo_path_t* StrokePath(const SceneShape& shape, uint32_t line);

  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  cairo_matrix_t view_;  // twips to device pixels
  double background_[3] = {1, 1, 1};
  std::vector<cairo_surface_t*> images_;  // the scene's bitmaps, by index
  std::vector<Layer> layers_;
  int openFillEdges_ = 0;
};

}  // namespace glim::bench
