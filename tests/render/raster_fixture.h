// Test helpers for the rasterizer and the coverage runs: edges and fills with stable addresses,
// a labelling painter that draws fills as letters into a character picture (and counts how often
// each pixel is painted), and a rasterizer begun on a small 32-bit surface.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "render/rasterizer.h"

namespace glim {

// What the labelling painter draws into: one character per pixel ('.' where nothing painted).
struct LabelCanvas {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<std::string> rows;
  std::vector<std::vector<int>> writes;
  int32_t calls = 0;
};

inline LabelCanvas* gLabelCanvas = nullptr;

// A span painter: the fill's red value is its label.
inline void PaintLabel(Rasterizer* r, int32_t x0, int32_t x1, RasterFill* fill) {
  LabelCanvas* canvas = gLabelCanvas;
  int32_t y = r->out.pixelRow;
  ++canvas->calls;
  if (x0 < x1 && (x0 < 0 || x1 > canvas->width || y < 0 || y >= canvas->height)) {
    ADD_FAILURE() << "span " << x0 << ".." << x1 << " on row " << y << " outside the surface";
    return;
  }
  for (int32_t x = x0; x < x1; ++x) {
    canvas->rows[y][x] = static_cast<char>(fill->red);
    ++canvas->writes[y][x];
  }
}

// Edges and fills for one test; addresses stay valid while it lives.
class EdgeStore {
 public:
  // A fill painted by PaintLabel as `label`.
  RasterFill* Label(char label, uint32_t orderKey) {
    RasterFill* fill = &fills_.emplace_back();
    *fill = RasterFill{};
    fill->orderKey = orderKey;
    fill->kind = kFillSolid;
    fill->painter = PaintLabel;
    fill->red = label;
    return fill;
  }
  // A fill as the caller makes it (real fills, other painters).
  RasterFill* Blank() {
    RasterFill* fill = &fills_.emplace_back();
    *fill = RasterFill{};
    return fill;
  }
  // A straight edge from (x0, y0) to (x1, y1), turned to run downwards (direction -1 then).
  RasterEdge* Line(int x0, int y0, int x1, int y1, RasterFill* fill0,
                   uint8_t rule = kRuleToggleFirst, RasterFill* fill1 = nullptr) {
    RasterEdge* e = NewEdge(fill0, fill1, rule);
    int8_t direction = 1;
    if (y1 < y0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      direction = -1;
    }
    e->x0 = Coord(x0);
    e->y0 = Coord(y0);
    e->x1 = Coord(x1);
    e->y1 = Coord(y1);
    e->cx = Coord((x0 + x1) >> 1);
    e->cy = Coord((y0 + y1) >> 1);
    e->straight = 1;
    e->direction = direction;
    return e;
  }
  // A curved edge, already running downwards.
  RasterEdge* Quad(int x0, int y0, int cx, int cy, int x1, int y1, RasterFill* fill0,
                   uint8_t rule = kRuleToggleFirst) {
    RasterEdge* e = NewEdge(fill0, nullptr, rule);
    e->x0 = Coord(x0);
    e->y0 = Coord(y0);
    e->cx = Coord(cx);
    e->cy = Coord(cy);
    e->x1 = Coord(x1);
    e->y1 = Coord(y1);
    e->straight = 0;
    e->direction = 1;
    return e;
  }
  // The two vertical sides of a rectangle x0 <= x < x1, y0 <= y < y1.
  std::vector<RasterEdge*> Rect(int x0, int y0, int x1, int y1, RasterFill* fill) {
    return {Line(x0, y0, x0, y1, fill), Line(x1, y1, x1, y0, fill)};
  }

 private:
  static int16_t Coord(int v) { return static_cast<int16_t>(v); }
  RasterEdge* NewEdge(RasterFill* fill0, RasterFill* fill1, uint8_t rule) {
    RasterEdge* e = &edges_.emplace_back();
    *e = RasterEdge{};
    e->fill0 = fill0;
    e->fill1 = fill1;
    e->rule = rule;
    return e;
  }

  std::deque<RasterEdge> edges_;
  std::deque<RasterFill> fills_;
};

// Links edges into one list (through next), in the given order.
inline RasterEdge* Chain(const std::vector<RasterEdge*>& edges) {
  for (size_t i = 0; i < edges.size(); ++i) {
    edges[i]->next = i + 1 < edges.size() ? edges[i + 1] : nullptr;
  }
  return edges.empty() ? nullptr : edges.front();
}

inline std::vector<RasterEdge*> Join(std::vector<std::vector<RasterEdge*>> parts) {
  std::vector<RasterEdge*> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A rasterizer on a width x height surface of 32-bit pixels (all 0 at the start), with the
// labelling canvas of the same size.
class RasterHarness {
 public:
  RasterHarness(int32_t width, int32_t height) {
    RasterInit(&r);
    EXPECT_TRUE(CreateFormatSurface(&surface, 7, nullptr, width, height, true));
    std::memset(surface.pixels, 0, static_cast<size_t>(surface.rowBytes) * height);
    canvas.width = width;
    canvas.height = height;
    canvas.rows.assign(height, std::string(width, '.'));
    canvas.writes.assign(height, std::vector<int>(width, 0));
    gLabelCanvas = &canvas;
  }
  ~RasterHarness() {
    RasterDestroy(&r);
    gLabelCanvas = nullptr;
  }

  // RasterBegin on the surface, colour reduction off, RasterReset: ready for edges.
  void Begin(const SRect* clip = nullptr, bool antiAlias = false) {
    RasterBegin(&r, &surface, clip, antiAlias);
    r.out.colourReduction = kReduceNone;
    RasterReset(&r);
  }
  // A whole pass: Begin, the lists in order, RasterRun.
  void Pass(const std::vector<std::vector<RasterEdge*>>& lists, const SRect* clip = nullptr,
            bool antiAlias = false) {
    Begin(clip, antiAlias);
    for (const auto& list : lists) RasterAddEdges(&r, Chain(list));
    RasterRun(&r);
  }

  const std::vector<std::string>& Picture() const { return canvas.rows; }
  int MostWrites() const {
    int most = 0;
    for (const auto& row : canvas.writes) {
      for (int n : row) most = std::max(most, n);
    }
    return most;
  }
  RgbColour Pixel(int32_t x, int32_t y) const { return ReadSurfacePixel(surface, x, y); }
  void FillSurface(RgbColour c) {
    for (int32_t y = 0; y < surface.height; ++y) {
      uint8_t* row = SurfaceRow(surface, y);
      for (int32_t x = 0; x < surface.width; ++x) {
        row[4 * x] = c.blue;
        row[4 * x + 1] = c.green;
        row[4 * x + 2] = c.red;
        row[4 * x + 3] = 0;
      }
    }
  }

  RenderSurface surface;
  Rasterizer r;
  LabelCanvas canvas;
};

}  // namespace glim
