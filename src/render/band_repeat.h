// Bands of vertical edges: rows that repeat the row before them.
//
// Large flat areas (the background, rectangles) are bands of rows in which every active edge is
// a vertical line. In such a band every row does exactly what the row before did, so the first
// row is crossed as usual while its spans are kept, and the rows after it repeat them.
//
// Why a repeated row is exact. Take rows y .. end - 1 where
//   (a) every active edge is a straight edge with slope 0 (a vertical line),
//   (b) no edge is bucketed on rows y + 1 .. end - 1 and no active edge ends before end, and
//   (c) before and after crossing row y the fill stack is at rest: no top fill, no entered fills,
//       and every fill of an active edge has inside count 0 and is off the entered list.
// The crossing of a row reads only: the active list (order, x, fills, direction, rule), the
// fills' inside counts, on-list flags, entered list and order keys, the top fill, and run start
// (only while there is a top fill). By (b) the list holds the same edges on every band row; a
// vertical line steps by X += 0, so x never changes and the sort moves nothing. By (c) the state
// the crossing reads is the same at the start of row y + 1 as at the start of row y (order keys
// never change during a pass). Crossing is deterministic, so row y + 1 emits the same spans
// (fill, a, b) in the same order and leaves the same state again; by induction every band row
// does. Emitting a span depends on nothing else of the row: the clip is the pass's, and the
// painters take their pixel row, pattern rows and dither rows from the row selected by
// RasterBeginRow, which the repeat calls for each row as the scan would. So the repeat makes
// exactly the painter calls the scan would make. The edges that end at `end` are dropped after
// the band, as the scan drops them after crossing row end - 1.
//
// Anti-aliased, the band rows are sub-rows. A sub-row is repeated by recording the kept spans
// (RecordSpan) after StartCoverageRow, exactly as the scan records them, and skipped when
// StartCoverageRow fails, as the scan skips it (for vertical lines nothing is lost: stepping
// would not move them; the one difference, that a skipped last row leaves its ending edges
// active for one more row, is kept by not dropping them then). A pixel row whose four sub-rows
// lie in the band gets the same coverage runs as the pixel row before it when that one's sub-rows
// lay in the band too: the runs are made only by StartCoverageRow and RecordSpan from the same
// calls (deferred or in the list, the runs are those of the list; see coverage.h). So the runs of
// such a pixel row are kept before ResolveRow (from SettleCoverageRow: the merged runs, or the
// list when the row went to the list) and resolved again for the next pixel rows instead of
// recording four sub-rows again; resolving reads its own pixel row for every sample. Pool
// answers are the same too: at the start of a pixel row no run is in use (ResolveRow returns
// them all) and pools never give blocks back, so the K runs the kept row held at once are there
// again, and a run the scan was refused at a block limit would be refused again. A repeated
// pixel row asks the pool for the K runs its list would take (Reserve) and resolves the kept
// runs when it gets them, or records its sub-rows when not; one that is painter calls only
// (FindPaintsOnly) needs no answer from the pool: its K runs would be there. (Only a system that
// refuses a block once and grants it later could make the scan differ; such a pass has lost
// pieces unpredictably anyway.)
//
// Cost: finding a band looks at the active list and, once per pass in total, at the row table.
// The buffers grow to the largest row seen (two spans per active edge at most) and stay.
//
// Usage, by RasterRun for each row y:
//   end = VerticalBandEnd(r, y, &searched)      y + 1 when row y starts no band
//   when end > y + 1: scan row y with r->keepSpans set (EmitSpan calls KeepSpan for each span),
//   then y = RepeatBand(r, y, end), the next row to scan
// FreeRowReplay(r) frees the buffers when the rasterizer is destroyed.
#pragma once

#include <cstdint>

#include "render/raster_types.h"

namespace glim {

struct ReplaySpan {
  RasterFill* fill;
  int32_t a, b;  // raster units, as EmitSpan received them
};

struct RowReplay {
  bool overflow = false;  // a span could not be kept: the row cannot be repeated
  ReplaySpan* spans = nullptr;
  int32_t spanCount = 0;
  int32_t spanCapacity = 0;
  CoverageRun* runs = nullptr;  // the kept coverage runs of a pixel row, in list order
  int32_t runCount = 0;
  int32_t runCapacity = 0;
  // When every kept run is empty or covered by one fill in all four sub-rows over whole pixels,
  // resolving the runs is nothing but painter calls: those calls, in pixels, in order.
  bool paintsOnly = false;
  ReplaySpan* paints = nullptr;
  int32_t paintCount = 0;
  int32_t paintCapacity = 0;
};

// Keeps a span of the row being scanned; a span that finds no room marks the row as not
// repeatable.
void KeepSpan(RowReplay* replay, RasterFill* fill, int32_t a, int32_t b);
void FreeRowReplay(Rasterizer* r);
// The end of the band of vertical edges that starts at row y (conditions (a), (b) and the
// "before" half of (c)), or y + 1 when there is none. *searched is the first row with bucketed
// edges found so far in this pass (start it at the raster clip's ymin).
int32_t VerticalBandEnd(Rasterizer* r, int32_t y, int32_t* searched);
// Row y has been scanned with its spans kept; repeats it down to row end - 1 when the fill stack
// came to rest again (the "after" half of (c)) and returns the next row to scan.
int32_t RepeatBand(Rasterizer* r, int32_t y, int32_t end);

}  // namespace glim
