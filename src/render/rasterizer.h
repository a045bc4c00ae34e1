// Scanline rasterizer: turns the edge lists of a frame into pixels in one pass over the rows of a
// clip rectangle.
//
// Edges are not filled one polygon at a time. Every RasterEdge carries the fills on its sides and
// a crossing rule; while a row is walked from left to right each fill keeps its own inside state,
// and the visible fill at any x is the inside fill with the highest order key (the fill stack).
// So overlapping objects are resolved within one pass and every pixel is written once per pass.
// Quadratic curves are stepped directly with forward differences; nothing is flattened.
//
// Raster units: pixels, or quarter pixels on both axes with anti-aliasing. Anti-aliased rows are
// sub-rows: their spans are recorded as coverage runs (coverage.h) and resolved into pixels after
// every fourth sub-row; otherwise spans go straight to the fill's painter, clipped to the clip.
//
// Usage order:
//   RasterInit(r)                       once, on a new Rasterizer
//   per pass:
//     RasterBegin(r, surface, clip, aa)   the surface must outlive the pass
//     set r->smoothBitmaps and r->out.colourReduction
//     RasterReset(r)
//     RasterAddEdges(r, list) ...         the edges and their fills must outlive the pass
//     RasterRun(r), or RasterFlush(r) to paint what was added and begin the next pass on the
//     same surface and clip, blending with it (backdrop)
//   RasterDestroy(r)                    at the end; RasterInit may then start over
#pragma once

#include <cstdint>

#include "render/raster_types.h"

namespace glim {

// An edge that crosses the current row, kept in the rasterizer's active list sorted by x. The
// fields a line needs on every row come first (one cache line); the curve's differences follow.
//
// Number formats:
//   x             raster units: where the edge crosses the current row (spans end before it)
//   X, Y          16.16 raster units (Y for curves only)
//   dX            line: slope, 16.16 per row; curve: first difference of x per parameter step,
//                 8.24 raster units
//   dY, ddX, ddY  curve: first difference of y and second differences, 8.24 raster units
// They are 64-bit so that no edge that 16-bit records can describe overflows them (see the
// budget in rasterizer.cpp); where 32 bits suffice the results are the same bit for bit.
struct ActiveEdge {
  ActiveEdge* next;
  ActiveEdge* previous;
  int32_t x;
  int32_t yEnd;  // y1 of the edge: it is dropped before this row
  int64_t X;
  int64_t dX;
  RasterFill* fill0;
  RasterFill* fill1;
  uint8_t rule;  // CrossingRule; other values leave the fills alone
  int8_t direction;
  uint8_t straight;
  uint8_t exact;      // curves: x is corrected to the exact row (not anti-aliased)
  int32_t stepsLeft;  // curve parameter steps still available
  int64_t Y;
  int64_t dY;
  int64_t ddX, ddY;
};

// Creates the three pools, builds the shared fill tables (once per process) and sets: no
// anti-aliasing, no backdrop, no smoothing, ordered colour reduction, no lists, row table, error
// rows or surface.
void RasterInit(Rasterizer* r);
// Frees the error rows, the row table and the coverage arrays and destroys the pools.
void RasterDestroy(Rasterizer* r);

// Begins a pass on `surface` (nothing is scanned without one): pixel clip = the surface
// rectangle, intersected with *clip when given; raster clip = the pixel clip, times 4 with
// anti-aliasing; rows = raster ymax - raster ymin + 1. An empty clip leaves rasterClip empty and
// rows 0. Rows raster ymin .. raster ymax - 1 are scanned, pixels pixel xmin <= x < pixel xmax
// painted.
void RasterBegin(Rasterizer* r, const RenderSurface* surface, const SRect* clip, bool antiAlias);
// Makes the row table hold `rows` empty buckets (it grows, and stays allocated between passes;
// with an empty clip it is left as it is) and empties the active edges, the entered fills, the
// top fill and hasEdges.
void RasterReset(Rasterizer* r);
// Buckets every edge of the list (linked through `next`) that crosses a clip row by its first
// row inside the clip, through its rowLink; sets hasEdges. Edges without height, edges outside
// the clip rows, and all edges when the row table could not be allocated, are left out.
void RasterAddEdges(Rasterizer* r, RasterEdge* list);
// Scans every row of the clip, then returns the remaining active edges to their pool, leaves
// every fill outside (inside count 0, off the entered list) and frees the error rows.
void RasterRun(Rasterizer* r);
// Scans the rows of `band`, a part of the pass `pass` has begun, reset and added its edges to,
// into the same surface: `band` has begun on the same surface with the pass's columns and a
// band of its pixel rows (RasterBegin) and taken the pass's settings; it keeps its crossing
// state in its own slot (crossingSlot). It reads the pass's row buckets and edges without
// changing them, so the bands of one pass may run at the same time on different threads, and
// paints exactly the pixels the whole pass paints in those rows. `pass` itself is not scanned.
void RasterRunBand(Rasterizer* band, const Rasterizer& pass);
// With edges added since the last reset: RasterRun, RasterReset and backdrop set.
void RasterFlush(Rasterizer* r);
// Selects pixel row py (0 = top) of the surface for the painters and moves the error rows on.
void RasterBeginRow(Rasterizer* r, int32_t py);

// ---- Edge stepping (used by RasterRun; open for tests) ----

// Sets `a` up from `edge` for row y (y0 <= y < y1): position, differences, fills, direction,
// crossing rule, yEnd; x is the edge's x on row y. Links are left alone.
void RasterSetUpEdge(ActiveEdge* a, const RasterEdge& edge, int32_t y, bool exact);
// Moves `a` on to row t (the next row for lines; curves step until they reach it).
void RasterStepEdge(ActiveEdge* a, int32_t t);

// ---- For the band repeat (band_repeat.h) ----

// What the scan does with a span of the current row: records it (anti-aliased) or paints it,
// clipped.
void RasterPaintSpan(Rasterizer* r, RasterFill* fill, int32_t a, int32_t b);
// Takes `edge` off the active list and gives it back to the pool.
void RasterDropActiveEdge(Rasterizer* r, ActiveEdge* edge);

}  // namespace glim
