// Anti-aliasing coverage: 4 x 4 supersampling of one pixel row.
//
// With anti-aliasing the rasterizer scans each pixel row as four sub-rows in quarter pixels and,
// instead of painting, records for every quarter-pixel run which fill was on top in each sub-row.
// After the fourth sub-row ResolveRow turns the records into pixels: runs covered by one fill in
// all four sub-rows over whole pixels go to that fill's span painter unchanged (interiors cost
// what they cost without anti-aliasing); everything else is averaged from its samples, up to 16
// per pixel, and blended with the backdrop (BlendPixel).
//
// Two ways of recording. The run list (Rasterizer::runs, in x order, linked through next)
// partitions the raster clip's x range. It starts as one empty run and is split wherever a span
// boundary falls; the cursor (Rasterizer::runCursor) is where the next span of the current
// sub-row starts looking. Runs come from the rasterizer's run pool and go back to it when the row
// is resolved. Deferred recording, the usual way, only notes where each sub-row's top fill
// changes (CoverageSubRow points, clipped as the list clips) and holds the list's head run; at
// the end of the pixel row the points are merged into the runs the list would hold, and resolved
// from that array once the pool has granted the runs the list would have taken (so that every
// pool answer stays the same). When the pool refuses, a point array cannot grow or a fifth
// sub-row starts, the pixel row is replayed into the list and goes on there, degrading exactly
// as the list does (see RecordSpan). Rasterizer::recordRunList records every row in the list.
//
// Usage per pixel row py, by the rasterizer's scan:
//   for each of the sub-rows 4py .. 4py + 3:
//     StartCoverageRow(r)            (false: no run for the list; the sub-row is skipped)
//     RecordSpan(r, a, b, fill) ...  spans of the sub-row from left to right, not overlapping
//   SettleCoverageRow(r, &count)     optional, right before ResolveRow: the runs to keep
//   ResolveRow(r, py)
// FreeCoverageRows(r) frees the point and run arrays when the rasterizer is destroyed.
#pragma once

#include <cstdint>

#include "render/pixel_output.h"
#include "render/raster_types.h"

namespace glim {

// Starts a sub-row: makes the run list (one run over the raster clip, no fills) when there is
// none, choosing how the pixel row is recorded, and sets the cursor to its head. False when the
// run pool is exhausted.
bool StartCoverageRow(Rasterizer* r);
// Records `fill` as the top fill of raster units a <= x < b on the current sub-row, splitting
// runs at a and b. Parts outside the clip and empty spans record nothing. When the run pool runs
// out the rest of the sub-row records nothing, or (at b) the unsplit run takes the fill.
void RecordSpan(Rasterizer* r, int32_t a, int32_t b, RasterFill* fill);
// Settles how the pixel row recorded so far resolves: returns the runs the list would hold, in
// x order (*count of them), or null when the run list holds them (r->runs).
const CoverageRun* SettleCoverageRow(Rasterizer* r, int32_t* count);
// Writes pixel row py from the recorded runs and returns every run to the pool.
void ResolveRow(Rasterizer* r, int32_t py);
// Writes pixel row py from an array of runs that partition the clip in x order, exactly as
// ResolveRow writes a list of the same runs; takes nothing from the pool.
void ResolveCoverageRuns(Rasterizer* r, int32_t py, const CoverageRun* runs, int32_t count);
void FreeCoverageRows(Rasterizer* r);
// The colour sum of the run's recorded fills at pixel (px, py), one sample per recorded fill:
// solid fills their colour, bitmap and gradient fills a sample at the pixel (a fill recorded
// twice in a row is sampled once).
ColourSum RunColour(const CoverageRun& run, int32_t px, int32_t py);

}  // namespace glim
