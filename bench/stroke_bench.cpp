// Cost of edge preparation and stroking per outline, the work a shape walk does once per object
// and view. The edge records go back to their pool after every iteration, so the pool keeps one
// warm block and the loop measures preparation rather than allocation.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/block_pool.h"
#include "render/curve.h"
#include "render/stroker.h"

namespace glim {
namespace {

struct EdgeTarget {
  BlockPool pool;
  RasterEdge* head = nullptr;
  EdgeTarget() { pool.Init(sizeof(RasterEdge), 256); }
  void Clear() {
    while (head != nullptr) {
      RasterEdge* next = head->next;
      pool.Release(head);
      head = next;
    }
  }
  ~EdgeTarget() { Clear(); }
};

// A closed outline of eight curves around (500, 500) with radius `r`.
std::vector<Curve> RoundOutline(int32_t r) {
  const SPoint points[8] = {{500 + r, 500}, {500 + r * 7 / 10, 500 + r * 7 / 10},
                            {500, 500 + r}, {500 - r * 7 / 10, 500 + r * 7 / 10},
                            {500 - r, 500}, {500 - r * 7 / 10, 500 - r * 7 / 10},
                            {500, 500 - r}, {500 + r * 7 / 10, 500 - r * 7 / 10}};
  std::vector<Curve> curves;
  for (int i = 0; i < 8; ++i) {
    const SPoint& a = points[i];
    const SPoint& b = points[(i + 1) % 8];
    // Control pushed outwards from the chord midpoint.
    SPoint c{(a.x + b.x) / 2 + ((a.x + b.x) / 2 - 500) / 12,
             (a.y + b.y) / 2 + ((a.y + b.y) / 2 - 500) / 12};
    curves.push_back(CurveFromPoints(a, c, b));
  }
  return curves;
}

void BM_AddCurveEdgeOutline(benchmark::State& state) {
  const std::vector<Curve> outline = RoundOutline(static_cast<int32_t>(state.range(0)));
  EdgeTarget target;
  EdgeSink sink;
  sink.list = &target.head;
  sink.pool = &target.pool;
  for (auto _ : state) {
    for (const Curve& k : outline) AddCurveEdge(&sink, k);
    target.Clear();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(outline.size()));
}
BENCHMARK(BM_AddCurveEdgeOutline)->Arg(50)->Arg(400);

// A guarded curve far beyond the visible rows: dropped before any split.
void BM_AddCurveEdgeFarAway(benchmark::State& state) {
  const Curve k = CurveFromPoints({0, 100000}, {1000, 200000}, {0, 2000000000});
  EdgeTarget target;
  EdgeSink sink;
  sink.guard = true;
  sink.list = &target.head;
  sink.pool = &target.pool;
  for (auto _ : state) {
    AddCurveEdge(&sink, k);
    target.Clear();
  }
}
BENCHMARK(BM_AddCurveEdgeFarAway);

void BM_StrokeOutline(benchmark::State& state) {
  const std::vector<Curve> outline = RoundOutline(400);
  const bool antiAliased = state.range(1) != 0;
  EdgeTarget target;
  Stroker stroker;
  InitStroker(&stroker, &target.pool, &target.head, antiAliased, false);
  for (auto _ : state) {
    BeginStroke(&stroker, static_cast<int32_t>(state.range(0)), nullptr);
    for (const Curve& k : outline) StrokeSegment(&stroker, k);
    EndStroke(&stroker);
    target.Clear();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(outline.size()));
}
BENCHMARK(BM_StrokeOutline)->Args({1, 0})->Args({3, 0})->Args({20, 0})->Args({8, 1});

void BM_StrokePolyline(benchmark::State& state) {
  std::vector<Curve> segments;
  for (int i = 0; i < 32; ++i) {
    segments.push_back(CurveFromLine({i * 30, (i % 2) * 200}, {(i + 1) * 30, ((i + 1) % 2) * 200}));
  }
  EdgeTarget target;
  Stroker stroker;
  InitStroker(&stroker, &target.pool, &target.head, false, false);
  for (auto _ : state) {
    BeginStroke(&stroker, static_cast<int32_t>(state.range(0)), nullptr);
    for (const Curve& k : segments) StrokeSegment(&stroker, k);
    EndStroke(&stroker);
    target.Clear();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(segments.size()));
}
BENCHMARK(BM_StrokePolyline)->Arg(1)->Arg(20);

}  // namespace
}  // namespace glim

BENCHMARK_MAIN();
