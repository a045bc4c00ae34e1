// The records shared by the rendering modules: edges, fills, coverage runs and the rasterizer.
//
// Raster units: device pixels, or quarter pixels on both axes while anti-aliasing is on.
//
// Who fills in what:
//   RasterEdge   made by AddCurveEdge (curves), chained on the placed object's edge cache,
//                bucketed by RasterAddEdges (rasterizer).
//   RasterFill   made by the shape walk and the text renderer (kind, order key, colour, style
//                matrix, stops, bitmap, inverse matrix); FillPrepare / FillRelease (fills) do the
//                rest; the rasterizer owns the crossing state (crossing: insideCount, onList,
//                activeLink, one slot per rasterizer scanning a band of the pass).
//   Rasterizer   RasterInit / RasterBegin / RasterReset / RasterAddEdges / RasterRun /
//                RasterFlush (rasterizer); painters read its pixel output and current row.
#pragma once

#include <cstdint>

#include "base/block_pool.h"
#include "base/colour.h"
#include "base/geometry.h"
#include "render/colour_tables.h"
#include "render/pixel_output.h"
#include "surface/bitmap.h"
#include "surface/render_surface.h"

namespace glim {

struct Rasterizer;
struct RasterFill;
struct ActiveEdge;
struct RowReplay;

constexpr int32_t kSubRows = 4;  // anti-aliased raster units per pixel, on each axis

// Paints pixels x0 <= x < x1 of the rasterizer's current pixel row with `fill`; nothing when
// x0 >= x1.
using SpanPainter = void (*)(Rasterizer* rasterizer, int32_t x0, int32_t x1, RasterFill* fill);

// What crossing an edge from left to right does to its fills.
enum CrossingRule : uint8_t {
  kRuleToggleBoth = 0,  // even-odd on fill0 and on fill1 (an edge between two fills)
  kRuleToggleFirst = 1, // even-odd on fill0 only (one-sided shape edges, the background)
  kRuleWinding = 2,     // fill0's winding count += direction; inside while non-zero
};

// One monotone piece of outline, y0 <= y1, in raster units stored as 16 bits (the coordinate
// guard of AddCurveEdge keeps them in range).
struct RasterEdge {
  RasterEdge* next;     // owner's edge list (the placed object's cache)
  RasterEdge* rowLink;  // rasterizer's row bucket
  RasterFill* fill0;
  RasterFill* fill1;    // rule kRuleToggleBoth only; may be null
  int16_t x0, y0;       // upper anchor
  int16_t cx, cy;       // control point
  int16_t x1, y1;       // lower anchor
  uint8_t straight;     // 1: step as a line
  uint8_t rule;         // CrossingRule
  int8_t direction;     // +1 ran downwards, -1 was flipped, 0 direction plays no part
};

enum FillKind : uint8_t { kFillSolid = 0, kFillBitmap = 1, kFillGradient = 2 };

// The most rasterizers that may scan one pass at once (raster_bands.h): a frame split into
// bands is scanned by one rasterizer per band, each keeping its crossing state in its own slot
// of every fill. Slot 0 is the single rasterizer of an ordinary pass (and the hit test's).
constexpr int32_t kMaxRasterBands = 8;

// What scanning has found about one fill on the current row, in one rasterizer.
struct FillCrossing {
  RasterFill* activeLink;  // the rasterizer's list of entered fills
  int32_t insideCount;     // inside while non-zero; also the hit test's scratch value (slot 0)
  bool onList;
};

constexpr int kMaxGradientStops = 8;
constexpr int kRampEntries = 257;
constexpr uint8_t kGradientLinear = 0x10;
constexpr uint8_t kGradientRadial = 0x12;

struct RasterFill {
  Rasterizer* owner;
  RasterFill* ownerLink;   // placed object's fill list
  uint32_t orderKey;       // depth << 16 | style index; the background is 0
  uint8_t kind;            // FillKind
  bool prepared;
  SpanPainter painter;
  int32_t red, green, blue;  // solid colour 0..255

  // Solid: 4 pattern rows of 16 bytes of device pixels (layout per surface format).
  uint8_t block[4][16];

  // Bitmap: the decoded bitmap (not owned), style matrix, inverse matrix (device pixel 16.16 to
  // bitmap pixel 16.16), and the row table (owned: height row addresses).
  const Bitmap* bitmap;
  Matrix2D styleMatrix;
  Matrix2D inverse;  // gradients: device pixel with 8 fraction bits to gradient space * 256
  const uint8_t** rowTable;

  // Gradient: style code (kGradientLinear or kGradientRadial), stops, and the ramp (from the
  // owner's ramp pool, kRampEntries entries).
  uint8_t styleCode;
  uint8_t stopCount;
  uint8_t stopRatios[kMaxGradientStops];
  Rgba stopColours[kMaxGradientStops];
  RgbColour* ramp;

  // Crossing state, one slot per rasterizer of a banded pass (Rasterizer::crossingSlot).
  FillCrossing crossing[kMaxRasterBands];
};

// Anti-aliasing: one quarter-pixel run of a pixel row with the top fill of each sub-row. Linked
// through next in the run list; the merged runs of a pixel row are an array (next unused).
struct CoverageRun {
  CoverageRun* next;
  int32_t x0, x1;  // raster units, x0 <= x < x1
  RasterFill* fills[4];
  int32_t count;   // 0..4
  bool nonSolid;
  bool uniform;
};

// Anti-aliasing, deferred recording: where the top fill of a sub-row changes. From x on the
// sub-row shows `fill` (null: a gap) up to the next point; every point is a run boundary, even
// where the fill stays the same.
struct CoveragePoint {
  int32_t x;           // raster units, inside the raster clip
  uintptr_t fillBits;  // the RasterFill*, bit 0 set for bitmap and gradient fills (8-aligned)
};

// The points of one sub-row, in increasing x: the first at the clip's xmin, the last (a gap) at
// the end of the last span recorded. `end` is where the next span may start (the list's cursor).
struct CoverageSubRow {
  CoveragePoint* points = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;  // keeps a slot for the end marker (at xmax) the merge adds
  int32_t end = 0;
};

// How the pixel row being recorded is kept (coverage.h).
enum CoverageMode : uint8_t {
  kCoverageList = 0,      // in the run list (also with no row started)
  kCoverageDeferred = 1,  // as points per sub-row; the list is its head run only
  kCoverageMerged = 2,    // merged into Rasterizer::rowRuns, with the runs the list would have
                          // taken reserved in the pool
};

struct Rasterizer {
  bool antiAlias = false;
  bool smoothBitmaps = false;
  bool hasEdges = false;
  // Surface copies, current row, colour reduction, backdrop and error rows.
  PixelOutput out;
  const RenderSurface* surface = nullptr;
  // Which slot of RasterFill::crossing this rasterizer keeps its crossing state in.
  int32_t crossingSlot = 0;

  SRect rasterClip{};  // raster units
  SRect pixelClip{};   // pixels
  int32_t rows = 0;
  int32_t y = 0;

  ActiveEdge* activeEdges = nullptr;
  int32_t slantedEdges = 0;  // active edges that are not vertical lines (see band_repeat.h)
  RasterFill* activeFills = nullptr;
  RasterFill* topFill = nullptr;
  int32_t runStart = 0;

  RasterEdge** rowTable = nullptr;
  int32_t rowCapacity = 0;

  // Anti-aliased recording (coverage.h): the run list, or the points of the sub-rows and their
  // merged runs. Point arrays and merged runs grow to the largest row seen and stay.
  CoverageRun* runs = nullptr;
  CoverageRun* runCursor = nullptr;
  bool recordRunList = false;  // record every pixel row in the run list (tests set it)
  uint8_t coverageMode = kCoverageList;
  int32_t subRowCount = 0;               // sub-rows started in the pixel row (deferred)
  CoverageSubRow* subRow = nullptr;      // the one being recorded
  CoverageSubRow subRows[kSubRows] = {};
  CoverageRun* rowRuns = nullptr;
  int32_t rowRunCount = 0;
  int32_t rowRunCapacity = 0;

  // Scratch for sorting a badly disordered active list (see SortActiveEdges).
  ActiveEdge** sortScratch = nullptr;
  int32_t sortScratchCapacity = 0;

  // Spans and coverage runs repeated down bands of vertical edges (band_repeat.h); allocated on
  // first use, kept between passes.
  RowReplay* rowReplay = nullptr;
  bool keepSpans = false;  // the spans emitted are kept in rowReplay for repeating

  BlockPool activeEdgePool;  // ActiveEdge, 128 per block
  BlockPool runPool;         // CoverageRun, 128 per block
  BlockPool rampPool;        // kRampEntries RgbColour, 16 per block
};

}  // namespace glim
