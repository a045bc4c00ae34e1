#include "render/coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fill_fixture.h"
#include "raster_fixture.h"
#include "render/fill.h"

namespace glim {
namespace {

// ---- Painter calls ----

struct PainterCall {
  int32_t row, x0, x1;
  friend bool operator==(const PainterCall&, const PainterCall&) = default;
};

std::vector<PainterCall>* gCalls = nullptr;
SpanPainter gRealPainter = nullptr;

// Records the call, then paints with the fill's prepared painter.
void RecordingPainter(Rasterizer* r, int32_t x0, int32_t x1, RasterFill* fill) {
  gCalls->push_back({r->out.pixelRow, x0, x1});
  gRealPainter(r, x0, x1, fill);
}

// A prepared solid fill on the harness's surface.
RasterFill* Solid(RasterHarness& h, EdgeStore& store, uint32_t key, RgbColour c) {
  RasterFill* fill = store.Blank();
  FillInit(fill, &h.r);
  fill->orderKey = key;
  fill->red = c.red;
  fill->green = c.green;
  fill->blue = c.blue;
  FillPrepare(fill);
  return fill;
}

constexpr RgbColour kRed{255, 0, 0, 0}, kGreen{0, 255, 0, 0}, kBlue{0, 0, 255, 0};
constexpr RgbColour kUntouched{0, 0, 0, 0};

// ---- Resolving pixel rows ----

TEST(Coverage, RectangleWithFractionalSidesCoversItsEdgePixelsPartly) {
  RasterHarness h(24, 2);
  EdgeStore store;
  RasterBegin(&h.r, &h.surface, nullptr, true);
  RasterFill* red = Solid(h, store, 1, kRed);
  std::vector<PainterCall> calls;
  gCalls = &calls;
  gRealPainter = red->painter;
  red->painter = RecordingPainter;
  // x from 10.25 to 20.5 pixels, all four sub-rows of pixel row 0.
  h.Pass({store.Rect(41, 0, 82, 4, red)}, nullptr, true);
  EXPECT_EQ(calls, (std::vector<PainterCall>{{0, 11, 20}}));
  EXPECT_EQ(h.Pixel(9, 0), kUntouched);
  EXPECT_EQ(h.Pixel(10, 0), (RgbColour{255, 63, 63, 0}));  // 12 samples, white for the rest
  for (int x = 11; x < 20; ++x) EXPECT_EQ(h.Pixel(x, 0), kRed) << x;
  EXPECT_EQ(h.Pixel(20, 0), (RgbColour{255, 127, 127, 0}));  // 8 samples
  EXPECT_EQ(h.Pixel(21, 0), kUntouched);
  for (int x = 0; x < 24; ++x) EXPECT_EQ(h.Pixel(x, 1), kUntouched) << x;
  FillRelease(red);
  gCalls = nullptr;
}

// Pixel 10 has red in its left half and blue in its right half: 16 samples, the backdrop does not
// show through.
TEST(Coverage, PixelSplitBetweenTwoSolidFillsIsTheirAverage) {
  RasterHarness h(24, 1);
  h.FillSurface(kGreen);
  EdgeStore store;
  RasterBegin(&h.r, &h.surface, nullptr, true);
  RasterFill* red = Solid(h, store, 1, kRed);
  RasterFill* blue = Solid(h, store, 2, kBlue);
  h.r.out.backdrop = true;
  h.Pass({{store.Line(0, 0, 0, 4, red, kRuleToggleBoth),
           store.Line(42, 0, 42, 4, red, kRuleToggleBoth, blue),
           store.Line(84, 0, 84, 4, blue, kRuleToggleBoth)}},
         nullptr, true);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(h.Pixel(x, 0), kRed) << x;
  EXPECT_EQ(h.Pixel(10, 0), (RgbColour{127, 0, 127, 0}));
  for (int x = 11; x < 21; ++x) EXPECT_EQ(h.Pixel(x, 0), kBlue) << x;
  EXPECT_EQ(h.Pixel(21, 0), kGreen);
  FillRelease(red);
  FillRelease(blue);
}

TEST(Coverage, FillInTwoOfFourSubRowsCoversHalfOfEachPixel) {
  RasterHarness h(8, 1);
  EdgeStore store;
  RasterBegin(&h.r, &h.surface, nullptr, true);
  RasterFill* red = Solid(h, store, 1, kRed);
  h.Pass({store.Rect(8, 1, 24, 3, red)}, nullptr, true);  // pixels 2..5, sub-rows 1 and 2
  EXPECT_EQ(h.Pixel(1, 0), kUntouched);
  for (int x = 2; x < 6; ++x) EXPECT_EQ(h.Pixel(x, 0), (RgbColour{255, 127, 127, 0})) << x;
  EXPECT_EQ(h.Pixel(6, 0), kUntouched);
  FillRelease(red);
}

// Red, green and blue runs meet in pixel 5 on sub-rows 0 and 1 (1, 2 and 1 quarter columns):
// 8 samples, blended with the backdrop once. Writing each run's share on its own would blend
// the backdrop in three times.
TEST(Coverage, PixelWhereThreeRunsMeetIsWrittenOnce) {
  RasterHarness h(10, 1);
  const RgbColour backdrop{16, 32, 64, 0};
  h.FillSurface(backdrop);
  EdgeStore store;
  RasterBegin(&h.r, &h.surface, nullptr, true);
  RasterFill* red = Solid(h, store, 1, kRed);
  RasterFill* green = Solid(h, store, 2, kGreen);
  RasterFill* blue = Solid(h, store, 3, kBlue);
  h.r.out.backdrop = true;
  h.Pass({{store.Line(16, 0, 16, 2, red, kRuleToggleBoth),
           store.Line(21, 0, 21, 2, red, kRuleToggleBoth, green),
           store.Line(23, 0, 23, 2, green, kRuleToggleBoth, blue),
           store.Line(28, 0, 28, 2, blue, kRuleToggleBoth)}},
         nullptr, true);
  // (backdrop * 8 + sum) >> 4 per channel.
  EXPECT_EQ(h.Pixel(3, 0), backdrop);
  EXPECT_EQ(h.Pixel(4, 0), (RgbColour{(16 * 8 + 8 * 255) >> 4, 32 * 8 >> 4, 64 * 8 >> 4, 0}));
  EXPECT_EQ(h.Pixel(5, 0), (RgbColour{(16 * 8 + 2 * 255) >> 4, (32 * 8 + 4 * 255) >> 4,
                                      (64 * 8 + 2 * 255) >> 4, 0}));
  EXPECT_EQ(h.Pixel(6, 0), (RgbColour{16 * 8 >> 4, 32 * 8 >> 4, (64 * 8 + 8 * 255) >> 4, 0}));
  EXPECT_EQ(h.Pixel(7, 0), backdrop);
  FillRelease(red);
  FillRelease(green);
  FillRelease(blue);
}

// Spans of one fill meeting inside a pixel on every sub-row (the top fill re-emitted where
// another fill came and went at one x) leave a run boundary there; the full runs on both sides
// are still one interior, painted in one call, in the list and deferred alike.
TEST(Coverage, FullRunsOfOneFillJoinAcrossBoundariesInsidePixels) {
  for (bool list : {false, true}) {
    SCOPED_TRACE(list);
    RasterHarness h(12, 1);
    EdgeStore store;
    h.Begin(nullptr, true);
    h.r.recordRunList = list;
    RasterFill* red = Solid(h, store, 1, kRed);
    std::vector<PainterCall> calls;
    gCalls = &calls;
    gRealPainter = red->painter;
    red->painter = RecordingPainter;
    for (int32_t cut : {21, 22, 21, 23}) {  // inside pixel 5
      ASSERT_TRUE(StartCoverageRow(&h.r));
      RecordSpan(&h.r, 8, cut, red);
      RecordSpan(&h.r, cut, 40, red);
    }
    ResolveRow(&h.r, 0);
    EXPECT_EQ(calls, (std::vector<PainterCall>{{0, 2, 10}}));
    EXPECT_EQ(h.Pixel(1, 0), kUntouched);
    EXPECT_EQ(h.Pixel(10, 0), kUntouched);
    RasterRun(&h.r);
    FillRelease(red);
    gCalls = nullptr;
  }
}

// ---- Run lists ----

// The run list as "[x0,x1)fills" items, fills by their labels.
std::string Runs(const Rasterizer& r) {
  std::ostringstream text;
  for (const CoverageRun* run = r.runs; run != nullptr; run = run->next) {
    if (run != r.runs) text << ' ';
    text << '[' << run->x0 << ',' << run->x1 << ')';
    for (int i = 0; i < run->count; ++i) text << static_cast<char>(run->fills[i]->red);
  }
  return text.str();
}

TEST(Coverage, SpansSplitRunsAndStayInsideTheClip) {
  RasterHarness h(12, 1);
  EdgeStore store;
  RasterFill* f = store.Label('f', 1);
  RasterFill* g = store.Label('g', 2);
  RasterFill* k = store.Label('k', 3);
  const SRect clip{2, 10, 0, 1};  // raster 8..40
  h.Begin(&clip, true);
  h.r.recordRunList = true;
  ASSERT_TRUE(StartCoverageRow(&h.r));
  RecordSpan(&h.r, 0, 12, f);   // starts left of the clip
  RecordSpan(&h.r, 30, 50, g);  // ends right of it
  EXPECT_EQ(Runs(h.r), "[8,12)f [12,30) [30,40)g");
  ASSERT_TRUE(StartCoverageRow(&h.r));
  RecordSpan(&h.r, 10, 20, k);
  RecordSpan(&h.r, 25, 25, f);  // empty: no split, the cursor stays
  RecordSpan(&h.r, 22, 24, g);
  EXPECT_EQ(Runs(h.r), "[8,10)f [10,12)fk [12,20)k [20,22) [22,24)g [24,30) [30,40)g");
  EXPECT_EQ(h.r.runs->next->uniform, false);
  RasterRun(&h.r);  // returns the runs
}

TEST(Coverage, RunColourSumsOneSamplePerRecordedFill) {
  RasterHarness h(8, 1);
  EdgeStore store;
  RgbColour ramp[kRampEntries];
  for (int i = 0; i < kRampEntries; ++i) {
    ramp[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - (i & 0xFF)), 7, 0};
  }
  auto solid = [&](char label, int32_t r, int32_t g, int32_t b) {
    RasterFill* fill = store.Label(label, 1);
    fill->red = r;
    fill->green = g;
    fill->blue = b;
    return fill;
  };
  RasterFill* s1 = solid('s', 10, 20, 30);
  RasterFill* s2 = solid('t', 1, 2, 3);
  // Linear gradients: X = px * 2^15 through the inverse, so pixel px samples ramp entry px + 128.
  auto gradient = [&](RgbColour* entries) {
    RasterFill* fill = store.Blank();
    fill->kind = kFillGradient;
    fill->styleCode = kGradientLinear;
    fill->inverse = Matrix2D{0x800000, 0, 0, 0x800000, 0, 0};
    fill->ramp = entries;
    return fill;
  };
  RasterFill* shaded = gradient(ramp);
  RasterFill* noRamp = gradient(nullptr);
  struct Case {
    const char* name;
    std::vector<RasterFill*> fills;  // top fill of each sub-row
    ColourSum expected;              // at pixel 3
  } cases[] = {
      {"one solid fill four times", {s1, s1, s1, s1}, {40, 80, 120}},
      {"different solid fills", {s1, s2, s1}, {21, 42, 63}},
      {"gradient samples and a solid",
       {shaded, shaded, s1, shaded},
       {3 * 131 + 10, 3 * 124 + 20, 3 * 7 + 30}},
      {"a gradient without ramp is black", {noRamp, s2}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.Begin(nullptr, true);
    h.r.recordRunList = true;
    for (RasterFill* fill : c.fills) {
      ASSERT_TRUE(StartCoverageRow(&h.r));
      RecordSpan(&h.r, 12, 16, fill);
    }
    const CoverageRun& run = *h.r.runs->next;  // [12,16)
    ASSERT_EQ(run.count, static_cast<int32_t>(c.fills.size()));
    ColourSum sum = RunColour(run, 3, 0);
    EXPECT_EQ(sum.red, c.expected.red);
    EXPECT_EQ(sum.green, c.expected.green);
    EXPECT_EQ(sum.blue, c.expected.blue);
    RasterRun(&h.r);
  }

  // Over whole pixels in two sub-rows a gradient is sampled per pixel: 8 samples each.
  h.r.recordRunList = false;
  h.Pass({store.Rect(8, 1, 24, 3, shaded)}, nullptr, true);
  for (int x = 2; x < 6; ++x) {
    const RgbColour& v = ramp[x + 128];
    auto half = [](int c) { return static_cast<uint8_t>((8 * c + 8 * 255) >> 4); };
    EXPECT_EQ(h.Pixel(x, 0), (RgbColour{half(v.red), half(v.green), half(v.blue), 0})) << x;
  }
}

// ---- Pool exhaustion ----

// The run pool holds 128 runs (one block); `held` of them are taken away first.
class HeldRuns {
 public:
  HeldRuns(Rasterizer* r, int held) : r_(r) {
    r->runPool.SetBlockLimit(1);
    for (int i = 0; i < held; ++i) runs_.push_back(r->runPool.Allocate());
  }
  ~HeldRuns() {
    for (void* run : runs_) r_->runPool.Release(run);
    r_->runPool.SetBlockLimit(0);
  }

 private:
  Rasterizer* r_;
  std::vector<void*> runs_;
};

TEST(Coverage, SplitsDegradeWhenTheRunPoolIsExhausted) {
  struct Case {
    int held;
    std::string runs;
  } cases[] = {
      {126, "[8,12) [12,40)f"},  // no split at 20: the unsplit run takes f; g records nothing
      {127, "[8,40)"},           // no split at 12: the sub-row records nothing more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    RasterHarness h(12, 1);
    EdgeStore store;
    const SRect clip{2, 10, 0, 1};
    h.Begin(&clip, true);
    h.r.recordRunList = true;
    HeldRuns held(&h.r, c.held);
    ASSERT_TRUE(StartCoverageRow(&h.r));
    RecordSpan(&h.r, 12, 20, store.Label('f', 1));
    RecordSpan(&h.r, 30, 35, store.Label('g', 1));
    EXPECT_EQ(Runs(h.r), c.runs);
    EXPECT_EQ(h.r.runCursor, nullptr);
    RasterRun(&h.r);
  }
}

// Without a run for the list every sub-row is skipped: nothing is painted, and the pass still
// ends cleanly.
TEST(Coverage, NoRunForTheListSkipsTheSubRows) {
  RasterHarness h(8, 2);
  EdgeStore store;
  h.Begin(nullptr, true);
  HeldRuns held(&h.r, 128);
  EXPECT_FALSE(StartCoverageRow(&h.r));
  RasterFill* f = store.Label('f', 1);
  RasterAddEdges(&h.r, Chain(store.Rect(0, 0, 32, 8, f)));
  RasterRun(&h.r);
  EXPECT_EQ(h.canvas.calls, 0);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(h.Pixel(x, y), kUntouched);
  }
  EXPECT_EQ(h.r.activeEdges, nullptr);
  EXPECT_EQ(f->crossing[0].insideCount, 0);
}

// ---- Recording against a plain model ----

// The run list kept as a vector and recorded step by step (skip, split at a, record up to b,
// split at b), with a count of runs the pool can still give. RecordSpan takes touching spans
// without calls and falls back to the general path when a split needs more than the pool's
// current block; both must give this list, cursor and pool behaviour.
struct ModelRun {
  int32_t x0, x1;
  std::vector<RasterFill*> fills;
  bool nonSolid = false, uniform = true;
  friend bool operator==(const ModelRun&, const ModelRun&) = default;
};

struct RunModel {
  std::vector<ModelRun> runs;
  int cursor = -1;  // index into runs, -1 for none
  int available = 0;

  bool Start(int32_t x0, int32_t x1) {
    if (runs.empty()) {
      if (available == 0) return false;
      --available;
      runs.push_back({x0, x1, {}});
    }
    cursor = 0;
    return true;
  }
  bool Split(int i, int32_t x) {
    if (available == 0) return false;
    --available;
    ModelRun right = runs[i];
    right.x0 = x;
    runs[i].x1 = x;
    runs.insert(runs.begin() + i + 1, right);
    return true;
  }
  void Put(int i, RasterFill* f) {
    ModelRun& run = runs[i];
    if (run.fills.size() >= 4) return;
    run.fills.push_back(f);
    run.uniform = run.uniform && run.fills[0] == f;
    run.nonSolid = run.nonSolid || f->kind != kFillSolid;
  }
  void Record(int32_t a, int32_t b, RasterFill* f) {
    int i = cursor;
    if (a >= b || i < 0 || runs[i].x0 >= b) return;
    while (runs[i].x1 <= a) {
      if (++i == static_cast<int>(runs.size())) {
        cursor = -1;
        return;
      }
    }
    if (runs[i].x0 < a) {
      if (!Split(i, a)) {
        cursor = -1;
        return;
      }
      ++i;
    }
    for (; i < static_cast<int>(runs.size()) && runs[i].x0 < b; ++i) {
      if (runs[i].x1 > b) {
        bool split = Split(i, b);
        Put(i, f);
        cursor = split ? i + 1 : -1;
        return;
      }
      Put(i, f);
    }
    cursor = i < static_cast<int>(runs.size()) ? i : -1;
  }
};

std::vector<ModelRun> ListOf(const Rasterizer& r) {
  std::vector<ModelRun> list;
  for (const CoverageRun* run = r.runs; run != nullptr; run = run->next) {
    list.push_back({run->x0, run->x1, {run->fills, run->fills + run->count}, run->nonSolid,
                    run->uniform});
  }
  return list;
}

int CursorIndex(const Rasterizer& r) {
  int i = 0;
  for (const CoverageRun* run = r.runs; run != nullptr; run = run->next, ++i) {
    if (run == r.runCursor) return i;
  }
  return -1;
}

TEST(Coverage, RecordingMatchesTheModelWithAndWithoutRunsToSpare) {
  RasterHarness h(16, 1);
  EdgeStore store;
  RasterFill* fills[3] = {store.Label('f', 1), store.Label('g', 2), store.Blank()};
  fills[2]->kind = kFillGradient;
  const SRect clip{2, 14, 0, 1};  // raster 8..56
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 16) % n);
  };
  for (int held : {0, 100, 118, 122, 125, 126, 127}) {
    for (int trial = 0; trial < 40; ++trial) {
      SCOPED_TRACE(testing::Message() << "held " << held << " trial " << trial);
      h.Begin(&clip, true);
      h.r.recordRunList = true;
      HeldRuns runs(&h.r, held);
      RunModel model;
      model.available = 128 - held;
      for (int subRow = 0; subRow < 4; ++subRow) {
        ASSERT_EQ(StartCoverageRow(&h.r), model.Start(8, 56));
        // Spans left to right from just left of the clip to just past it: most touch (as
        // where a background fill covers the row), some leave gaps, a few are empty.
        int32_t x = 4 + next(6);
        while (x < 60) {
          int32_t a = next(4) == 0 ? x + next(5) : x;
          int32_t b = a + (next(8) == 0 ? 0 : 1 + next(12));
          RasterFill* f = fills[next(3)];
          RecordSpan(&h.r, a, b, f);
          model.Record(a, b, f);
          ASSERT_EQ(ListOf(h.r), model.runs);
          ASSERT_EQ(CursorIndex(h.r), model.cursor);
          x = b;
        }
      }
      RasterRun(&h.r);  // returns the runs
    }
  }
}

// ---- Deferred recording against the run list ----

// Two rasterizers on identical surfaces, one recording deferred and one in the run list, take
// the same calls; every painter call (fill, row, pixels, in order) and every surface byte must
// be the same.
struct TracedCall {
  int fill;
  int32_t row, x0, x1;
  friend bool operator==(const TracedCall&, const TracedCall&) = default;
};

class TracedRig;
TracedRig* gRigs[2] = {nullptr, nullptr};

class TracedRig {
 public:
  static constexpr int kFills = 5;  // three solids, two gradients

  TracedRig(int32_t format, PaletteObject* palette, int32_t reduction, bool backdrop,
            bool listOnly, int32_t width, int32_t height, const SRect& clip) {
    RasterInit(&r);
    EXPECT_TRUE(CreateFormatSurface(&surface, format, palette, width, height, true));
    const size_t bytes = static_cast<size_t>(surface.rowBytes) * height;
    for (size_t i = 0; i < bytes; ++i) surface.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    RasterBegin(&r, &surface, &clip, true);
    r.out.colourReduction = reduction;
    r.out.backdrop = backdrop;
    r.recordRunList = listOnly;
    RasterReset(&r);
    const RgbColour solids[3] = {{200, 30, 90, 0}, {20, 240, 10, 0}, {90, 90, 255, 0}};
    for (int i = 0; i < kFills; ++i) {
      RasterFill* fill = &fills_[i];
      *fill = RasterFill{};
      FillInit(fill, &r);
      fill->orderKey = static_cast<uint32_t>(i + 1);
      if (i < 3) {
        fill->red = solids[i].red;
        fill->green = solids[i].green;
        fill->blue = solids[i].blue;
      } else {
        // Linear gradients across the surface, one per pixel column step and one steeper.
        fill->kind = kFillGradient;
        fill->styleCode = kGradientLinear;
        fill->stopCount = 2;
        fill->stopRatios[0] = 0;
        fill->stopRatios[1] = 255;
        fill->stopColours[0] = MakeRgba(250, 10, 40 * i);
        fill->stopColours[1] = MakeRgba(5, 200, 255 - 40 * i);
        fill->inverse = Matrix2D{0x1000000 * (i - 2), 0x400000, 0, 0x800000, -8 << 20, 0};
      }
      FillPrepare(fill);
      realPainters_[i] = fill->painter;
      fill->painter = TracePainter;
    }
  }
  ~TracedRig() {
    for (RasterFill& fill : fills_) FillRelease(&fill);
    RasterDestroy(&r);
  }

  RasterFill* Fill(int i) { return &fills_[i]; }
  std::vector<uint8_t> Bytes() const {
    return {surface.pixels, surface.pixels + static_cast<size_t>(surface.rowBytes) *
                                                 static_cast<size_t>(surface.height)};
  }

  RenderSurface surface;
  Rasterizer r;
  std::vector<TracedCall> calls;

 private:
  static void TracePainter(Rasterizer* r, int32_t x0, int32_t x1, RasterFill* fill) {
    for (TracedRig* rig : gRigs) {
      if (rig == nullptr || &rig->r != r) continue;
      const int i = static_cast<int>(fill - rig->fills_);
      rig->calls.push_back({i, r->out.pixelRow, x0, x1});
      rig->realPainters_[i](r, x0, x1, fill);
    }
  }

  RasterFill fills_[kFills];
  SpanPainter realPainters_[kFills];
};

struct SpanCall {
  int32_t a, b;
  int fill;
};

// The spans of one pixel row's sub-rows as a scan could emit them, left to right: the sub-rows
// share a sequence of spans (as shapes cover neighbouring sub-rows alike) with boundaries moved
// a little, spans cut in two of the same fill, gaps, empty spans, spans starting left of the
// clip or before the end of the span before, and spans ending right of the clip. Now and then a
// fifth sub-row.
std::vector<std::vector<SpanCall>> RandomSubRows(uint32_t* seed, int32_t width) {
  auto next = [seed](uint32_t n) {
    *seed = *seed * 1103515245u + 12345u;
    return static_cast<int32_t>((*seed >> 16) % n);
  };
  std::vector<SpanCall> base;
  for (int32_t x = next(12); x < width + 8;) {
    int32_t b = x + 1 + next(next(3) == 0 ? 30 : 9);
    base.push_back({x, b, next(TracedRig::kFills)});
    x = next(4) == 0 ? b + next(6) : b;
  }
  const int subRows = next(12) == 0 ? 5 : 4;
  std::vector<std::vector<SpanCall>> rows(subRows);
  for (auto& row : rows) {
    const int style = next(3);  // 0: the base spans, 1: moved boundaries, 2: anything
    int32_t end = -8;  // left of every span of the row
    for (const SpanCall& span : base) {
      SpanCall s = span;
      if (style == 2 && next(3) == 0) s.fill = next(TracedRig::kFills);
      if (style >= 1) {
        s.a += next(5) - 2;
        s.b += next(5) - 2;
        if (next(10) == 0) s.a = end - next(4);  // overlaps the span before
        if (next(12) == 0) s.b = s.a;            // empty
        if (next(10) == 0) continue;             // a gap
      }
      if (s.a < end && next(2) == 0) s.a = end;
      if (next(6) == 0 && s.b - s.a >= 2) {  // cut in two, same fill
        const int32_t cut = s.a + 1 + next(s.b - s.a - 1);
        row.push_back({s.a, cut, s.fill});
        row.push_back({cut, s.b, s.fill});
      } else {
        row.push_back(s);
      }
      end = std::max(end, s.b);
    }
  }
  return rows;
}

void RecordAndResolve(TracedRig& rig, const std::vector<std::vector<SpanCall>>& rows,
                      int32_t py) {
  for (const auto& row : rows) {
    if (!StartCoverageRow(&rig.r)) continue;
    for (const SpanCall& s : row) RecordSpan(&rig.r, s.a, s.b, rig.Fill(s.fill));
  }
  ResolveRow(&rig.r, py);
}

TEST(Coverage, DeferredRecordingResolvesLikeTheRunList) {
  constexpr int32_t kWidth = 20, kHeight = 6;
  const SRect clip{2, 17, 0, kHeight};  // raster 8..68 of 0..80
  PaletteObject* palette = MakePalette(FourColours());
  struct Format {
    int32_t index;
    PaletteObject* palette;
  } formats[] = {{3, palette}, {5, nullptr}, {7, nullptr}};
  uint32_t seed = 2024;
  for (const Format& format : formats) {
    for (int32_t reduction : {kReduceNone, kReduceOrdered, kReduceDiffusion}) {
      for (bool backdrop : {false, true}) {
        // Runs to spare, or a pool of one block of 128 of which 80 to 128 are held, changing
        // from row to row: some rows get the runs their list needs, some exactly those, some
        // fewer (then splits or even the head run are refused).
        for (bool tight : {false, true}) {
          SCOPED_TRACE(testing::Message() << "format " << format.index << " reduction "
                                          << reduction << " backdrop " << backdrop << " tight "
                                          << tight);
          auto deferred = std::make_unique<TracedRig>(format.index, format.palette, reduction,
                                                      backdrop, false, kWidth, kHeight, clip);
          auto list = std::make_unique<TracedRig>(format.index, format.palette, reduction,
                                                  backdrop, true, kWidth, kHeight, clip);
          gRigs[0] = deferred.get();
          gRigs[1] = list.get();
          for (int i = 0; i < 150; ++i) {
            const auto subRows = RandomSubRows(&seed, kWidth * 4);
            const int held = tight ? 80 + static_cast<int>(seed >> 8) % 49 : 0;
            HeldRuns heldDeferred(&deferred->r, held), heldList(&list->r, held);
            RecordAndResolve(*deferred, subRows, i % kHeight);
            RecordAndResolve(*list, subRows, i % kHeight);
            ASSERT_EQ(deferred->calls, list->calls) << "row " << i;
            ASSERT_EQ(deferred->Bytes(), list->Bytes()) << "row " << i;
          }
          gRigs[0] = gRigs[1] = nullptr;
        }
      }
    }
  }
  ReleasePalette(palette);
}

}  // namespace
}  // namespace glim
