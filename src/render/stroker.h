// The line stroker: turns stroked paths into closed outlines that fill with the non-zero rule.
//
// Lines are not rasterized as lines. Every segment of a path gets two sides, side P offset from
// the path by +n and side M by -n (n: the segment's normal of length width / 2). Side P runs from
// the segment's end to its start and side M from its start to its end, so that the sides, the
// joins between segments and the caps at the ends form closed loops. Every piece goes through
// AddCurveEdge with rule 2 (winding by direction) and the line's fill, so overlapping pieces of
// one stroke never cancel out.
//
//   thick (width > 3)   offset sides, round joins and round caps made of short straight pieces;
//                       curves are split while too bent to offset.
//   thin (width 1..3)   only without anti-aliasing: pixel bands offset by whole units on the minor
//                       axis, straight joins and flat caps.
//   anti-aliased        widths of at least 4 (one pixel in quarter-pixel units); 1-, 2- and
//                       3-pixel axis-parallel straight lines are snapped to the pixel grid.
//
// Units are device (raster) units: pixels, or quarter pixels with anti-aliasing.
//
// Usage order: InitStroker once per walk; then for each path BeginStroke, StrokeSegment for each
// segment in path order, EndStroke (caps, or the closing join when the path ends where it
// began). A path without a stroked segment produces nothing.
#pragma once

#include <cstdint>

#include "base/block_pool.h"
#include "base/geometry.h"
#include "render/curve.h"
#include "render/raster_types.h"

namespace glim {

struct Stroker {
  // rule 2, fill0 = the line fill, fill1 none; sink.depth is the stroker's split depth, shared
  // by the thick-curve split and AddCurveEdge and by all paths of one walk.
  EdgeSink sink;
  bool antiAliased = false;
  bool thick = false;    // width > 3
  int32_t width = 1;     // device width of the current line
  bool hasFirstSegment = false;
  // Start points of the path's first segment (side P, path, side M) and end points of its latest
  // one; meaningful once hasFirstSegment is set.
  SPoint firstP, firstPoint, firstM;
  SPoint lastP, lastPoint, lastM;
};

// `pool` hands out RasterEdge records; new records are pushed on the front of *edges. `guard`
// is AddCurveEdge's coordinate guard.
void InitStroker(Stroker* s, BlockPool* pool, RasterEdge** edges, bool antiAliased, bool guard);
// Starts a path of device width `width` (at least 1, or 4 when anti-aliased).
void BeginStroke(Stroker* s, int32_t width, RasterFill* lineFill);
// Adds one segment of the current path; a segment whose three points coincide is ignored.
void StrokeSegment(Stroker* s, const Curve& k);
// Ends the current path with caps, or with the closing join when it ends at its first point.
void EndStroke(Stroker* s);

// The round arc of joins and caps: from a to b around m, radius width / 2, turning the short way
// with decreasing angle. Ends within 7 units, sweeps of at most one degree or above half a turn,
// and arcs too short for two steps are one straight piece; otherwise one straight piece per 3
// units of arc length, at most 16.
void StrokeRoundArc(Stroker* s, const SPoint& a, const SPoint& b, const SPoint& m);

}  // namespace glim
