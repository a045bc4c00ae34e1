// Rasterizer throughput on a 1920 x 1080 frame of 32-bit pixels: one full pass (RasterBegin,
// RasterReset, RasterAddEdges, RasterRun) per iteration, without and with anti-aliasing (the
// argument). Scenes: a full-frame rectangle (the background alone), many overlapping straight-
// edged polygons, and many circles of quadratic arcs. Fills use a plain solid test painter, so
// the figures are the rasterizer's own (activation, sorting, stepping, the fill stack, coverage
// runs) plus the cheapest possible pixel stores. Items processed are frame pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>

#include "render/curve.h"
#include "render/rasterizer.h"

namespace glim {
namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// Stores the fill's colour as 32-bit pixels.
void PaintSolid32(Rasterizer* r, int32_t x0, int32_t x1, RasterFill* fill) {
  if (x0 >= x1 || r->out.row == nullptr) return;
  uint32_t pixel = PackRgb32(fill->red, fill->green, fill->blue);
  uint32_t* p = reinterpret_cast<uint32_t*>(r->out.row) + x0;
  std::fill(p, p + (x1 - x0), pixel);
}

class Scene {
 public:
  explicit Scene(bool antiAlias) : antiAlias_(antiAlias), scale_(antiAlias ? 4 : 1) {
    RasterInit(&r_);
    CreateFormatSurface(&surface_, 7, nullptr, kWidth, kHeight, true);
    edgePool_.Init(sizeof(RasterEdge), 600);
    sink_.list = &edges_;
    sink_.pool = &edgePool_;
    // The background: two vertical edges at the frame's sides.
    sink_.fill0 = NewFill(0);
    Line(0, 0, 0, kHeight);
    Line(kWidth, kHeight, kWidth, 0);
  }
  ~Scene() {
    while (edges_ != nullptr) {
      RasterEdge* next = edges_->next;
      edgePool_.Release(edges_);
      edges_ = next;
    }
    RasterDestroy(&r_);
  }

  // Pixel coordinates; edges are stored in raster units.
  void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    AddCurveEdge(&sink_, CurveFromLine({x0 * scale_, y0 * scale_}, {x1 * scale_, y1 * scale_}));
  }
  void Polygon(const std::vector<SPoint>& points, uint32_t key) {
    sink_.fill0 = NewFill(key);
    for (size_t i = 0; i < points.size(); ++i) {
      const SPoint& p = points[i];
      const SPoint& q = points[(i + 1) % points.size()];
      Line(p.x, p.y, q.x, q.y);
    }
  }
  void Circle(int32_t cx, int32_t cy, int32_t radius, uint32_t key) {
    sink_.fill0 = NewFill(key);
    double rad = radius * scale_, k = rad / std::cos(M_PI / 8);
    auto at = [&](double length, double angle) {
      return SPoint{static_cast<int32_t>(std::lround(cx * scale_ + length * std::cos(angle))),
                    static_cast<int32_t>(std::lround(cy * scale_ + length * std::sin(angle)))};
    };
    for (int i = 0; i < 8; ++i) {
      double a0 = M_PI / 4 * i, a1 = a0 + M_PI / 4;
      AddCurveEdge(&sink_, CurveFromPoints(at(rad, a0), at(k, (a0 + a1) / 2), at(rad, a1)));
    }
  }

  void Render() {
    RasterBegin(&r_, &surface_, nullptr, antiAlias_);
    r_.out.colourReduction = kReduceNone;
    RasterReset(&r_);
    RasterAddEdges(&r_, edges_);
    RasterRun(&r_);
  }
  int64_t EdgeCount() const {
    int64_t n = 0;
    for (RasterEdge* e = edges_; e != nullptr; e = e->next) ++n;
    return n;
  }

 private:
  RasterFill* NewFill(uint32_t key) {
    RasterFill* fill = &fills_.emplace_back();
    *fill = RasterFill{};
    fill->owner = &r_;
    fill->orderKey = key;
    fill->painter = PaintSolid32;
    fill->red = static_cast<int32_t>(key * 37 & 0xFF);
    fill->green = static_cast<int32_t>(key * 91 & 0xFF);
    fill->blue = static_cast<int32_t>(key * 13 & 0xFF);
    return fill;
  }

  bool antiAlias_;
  int32_t scale_;
  Rasterizer r_;
  RenderSurface surface_;
  BlockPool edgePool_;
  RasterEdge* edges_ = nullptr;
  EdgeSink sink_;
  std::deque<RasterFill> fills_;
};

void RunScene(benchmark::State& state, Scene& scene) {
  for (auto _ : state) scene.Render();
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
  state.counters["edges"] = static_cast<double>(scene.EdgeCount());
}

void BM_FullFrameRectangle(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  RunScene(state, scene);
}

void BM_ManyEdges(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  std::mt19937 random(7);
  auto between = [&](int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(random() % static_cast<uint32_t>(hi - lo + 1));
  };
  for (uint32_t key = 1; key <= 1000; ++key) {
    int32_t x = between(0, kWidth - 1), y = between(0, kHeight - 1);
    int32_t size = between(10, 150);
    if (key % 2) {
      scene.Polygon({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, key);
    } else {
      scene.Polygon(
          {{x, y}, {x + size, y + between(-size, size)}, {x + between(-size, size), y + size}},
          key);
    }
  }
  RunScene(state, scene);
}

void BM_Curves(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  std::mt19937 random(11);
  for (uint32_t key = 1; key <= 300; ++key) {
    int32_t x = static_cast<int32_t>(random() % kWidth),
            y = static_cast<int32_t>(random() % kHeight);
    scene.Circle(x, y, 10 + static_cast<int32_t>(random() % 140), key);
  }
  RunScene(state, scene);
}

BENCHMARK(BM_FullFrameRectangle)->ArgName("aa")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyEdges)->ArgName("aa")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curves)->ArgName("aa")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glim

BENCHMARK_MAIN();
