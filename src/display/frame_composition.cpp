// Frame composition: the rendering state of the display list and the Render pass.
//
// One Render is one rasterizer pass over the dirty rectangle widened by 2 pixels:
//   RasterBegin(surface, clip, anti-aliased); bitmap smoothing and colour reduction; RasterReset;
//   the background (a solid fill of order key 0 between two vertical edges at the clip's left and
//   right sides, so it covers the whole clip below everything); every object whose device bounds
//   touch the clip, its cached edges built on first use; RasterRun (or the same pass in bands on
//   the render threads, raster_bands.h, when it is large enough); the background fill released.
// Depth order needs no sorting: the rasterizer shows the fill with the highest order key
// (depth << 16 | style) at every pixel. In device-font mode the list is sorted by depth and every
// text drawn with system fonts ends one pass (RasterFlush) and is drawn over it; the objects in
// front of it are painted over it by the next pass.
#include <algorithm>
#include <cstdint>

#include "display/display_list.h"
#include "display/text_render.h"
#include "render/fill.h"
#include "render/pixel_output.h"
#include "render/raster_bands.h"
#include "render/rasterizer.h"
#include "render/worker_pool.h"
#include "surface/font_service.h"

namespace glim {
namespace {

// Pixels to raster units (quarter pixels): saturates instead of overflowing for huge sizes.
int32_t TimesFour(int32_t v) {
  int64_t quarter = int64_t{v} * 4;
  return static_cast<int32_t>(std::clamp<int64_t>(quarter, INT32_MIN + 1, INT32_MAX));
}

// Edge coordinates are 16-bit. A raster clip beyond that (a surface of more than 32767 raster
// units, such as an anti-aliased one wider than 8191 pixels) keeps its background edges at the
// end of the range; nothing beyond it can be drawn anyway.
int16_t ToEdgeCoordinate(int32_t v) {
  return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// A vertical edge from (x, y0) down to (x, y1) that toggles `fill`.
RasterEdge BackgroundEdge(int32_t x, int32_t y0, int32_t y1, RasterFill* fill) {
  RasterEdge edge{};
  edge.fill0 = fill;
  edge.fill1 = nullptr;
  edge.x0 = edge.cx = edge.x1 = ToEdgeCoordinate(x);
  edge.y0 = ToEdgeCoordinate(y0);
  edge.y1 = ToEdgeCoordinate(y1);
  edge.cy = static_cast<int16_t>((int32_t{edge.y0} + edge.y1) / 2);
  edge.straight = 1;
  edge.rule = kRuleToggleFirst;
  edge.direction = 0;
  return edge;
}

// Every coordinate of a pixel rectangle is kept within +-2^30 before it is widened, so that the
// widening cannot wrap; no surface comes near that size.
constexpr int32_t kPixelCoordinateLimit = 0x40000000;

}  // namespace

// ---- Construct and Destroy ----

static_assert(DisplayList::kMaxObjectBlocks * DisplayList::kObjectsPerBlock ==
              LimitInfoOf(LimitKind::kPlacedObjects).limit);
static_assert(DisplayList::kMaxEdgeBlocks * DisplayList::kEdgesPerBlock ==
              LimitInfoOf(LimitKind::kEdges).limit);
static_assert(DisplayList::kMaxFillBlocks * DisplayList::kFillsPerBlock ==
              LimitInfoOf(LimitKind::kFills).limit);
static_assert(DisplayList::kMaxButtonNesting == LimitInfoOf(LimitKind::kButtonNesting).limit);
static_assert(DisplayList::kMaxButtonRecordsPerOperation ==
              LimitInfoOf(LimitKind::kButtonRecords).limit);

DisplayList::DisplayList() {
  RasterInit(&rasterizer_);
  objectPool_.Init(sizeof(PlacedObject), kObjectsPerBlock);
  objectPool_.SetBlockLimit(kMaxObjectBlocks);
  objectPool_.CountRefusalsIn(&limits_, LimitKind::kPlacedObjects);
  edgePool_.Init(sizeof(RasterEdge), kEdgesPerBlock);
  edgePool_.SetBlockLimit(kMaxEdgeBlocks);
  edgePool_.CountRefusalsIn(&limits_, LimitKind::kEdges);
  fillPool_.Init(sizeof(RasterFill), kFillsPerBlock);
  fillPool_.SetBlockLimit(kMaxFillBlocks);
  fillPool_.CountRefusalsIn(&limits_, LimitKind::kFills);
}

DisplayList::~DisplayList() {
  ClearAll();  // fills give their ramps back to the rasterizer, so it goes last
  objectPool_.Destroy();
  edgePool_.Destroy();
  fillPool_.Destroy();
  RasterDestroy(&rasterizer_);
}

// ---- Invalidation ----

void DisplayList::SetSurface(RenderSurface* surface) {
  surface_ = surface;
  InvalidateAll();
}

void DisplayList::InvalidateAll() {
  int32_t width = kNoSurfaceExtent;
  int32_t height = kNoSurfaceExtent;
  if (surface_ && SurfaceHasBitmap(*surface_)) {
    width = surface_->width;
    height = surface_->height;
  }
  if (antiAliased_) {
    width = TimesFour(width);
    height = TimesFour(height);
  }
  dirty_ = SRect{0, width, 0, height};
}

void DisplayList::RetransformAll() {
  InvalidateAll();
  for (PlacedObject* object = head_; object; object = object->next) {
    FreeShapeCache(object);
    if (object->character->type != CharacterType::Button) ComputeDeviceGeometry(object);
  }
}

void DisplayList::SetBackground(Rgba colour, int priority) {
  colour |= 0xFF000000u;  // every stored colour is opaque
  if (colour == backgroundColour_ || backgroundPriority_ >= priority) return;
  InvalidateAll();
  backgroundPriority_ = priority;
  backgroundColour_ = colour;
}

void DisplayList::ReplaceBackground(Rgba colour, int priority) {
  backgroundColour_ = colour;
  backgroundPriority_ = priority;
  InvalidateAll();
}

void DisplayList::ResetBackground() {
  if (backgroundPriority_ > kBackgroundPriorityMovie) return;
  backgroundColour_ = kWhite;
  backgroundPriority_ = 0;
  InvalidateAll();
}

SRect DisplayList::DirtyPixelRect() const {
  SRect r = dirty_;
  if (RectIsUnset(r)) return r;
  if (antiAliased_) {  // quarter pixels to pixels, rounding toward zero
    r.xmin /= 4;
    r.xmax /= 4;
    r.ymin /= 4;
    r.ymax /= 4;
  }
  r.xmin = std::clamp(r.xmin, -kPixelCoordinateLimit, kPixelCoordinateLimit);
  r.xmax = std::clamp(r.xmax, -kPixelCoordinateLimit, kPixelCoordinateLimit);
  r.ymin = std::clamp(r.ymin, -kPixelCoordinateLimit, kPixelCoordinateLimit);
  r.ymax = std::clamp(r.ymax, -kPixelCoordinateLimit, kPixelCoordinateLimit);
  RectInset(-2, &r);
  return r;
}

// ---- Render ----

void DisplayList::Render() {
  if (RectIsUnset(dirty_) || !surface_ || !SurfaceHasBitmap(*surface_)) return;
  SRect clip = DirtyPixelRect();
  RectUnion(clip, pending_, &pending_);
  FreeCachesMadeForOtherSurface();

  RasterBegin(&rasterizer_, surface_, &clip, antiAliased_);
  rasterizer_.smoothBitmaps = antiAliased_ && !animated_;
  rasterizer_.out.colourReduction = antiAliased_ ? kReduceDiffusion : kReduceOrdered;
  RasterReset(&rasterizer_);

  RasterFill background;
  FillInit(&background, &rasterizer_);
  background.orderKey = 0;
  background.kind = kFillSolid;
  background.red = static_cast<int32_t>(backgroundColour_ & 0xFF);
  background.green = static_cast<int32_t>(backgroundColour_ >> 8 & 0xFF);
  background.blue = static_cast<int32_t>(backgroundColour_ >> 16 & 0xFF);
  FillPrepare(&background);

  if (rasterizer_.rows > 0 && !RectIsUnset(rasterizer_.rasterClip)) {
    const SRect& rc = rasterizer_.rasterClip;
    RasterEdge sides[2] = {BackgroundEdge(rc.xmin, rc.ymin, rc.ymax, &background),
                           BackgroundEdge(rc.xmax, rc.ymin, rc.ymax, &background)};
    sides[0].next = &sides[1];
    RasterAddEdges(&rasterizer_, sides);
    DrawObjects();
    RunPass();
  }

  FillRelease(&background);
  RectSetUnset(&dirty_);
}

void DisplayList::RunPass() {
  // Device-font passes end in text drawn between passes: they stay on this thread.
  WorkerPool* pool = deviceFontMode_ ? nullptr : RenderWorkerPool();
  const int32_t bands = pool != nullptr ? RasterBandCount(rasterizer_, pool->Threads()) : 1;
  if (bands > 1) {
    RasterRunInBands(&rasterizer_, &bands_, bands, pool);
  } else {
    RasterRun(&rasterizer_);
  }
}

void DisplayList::FreeCachesMadeForOtherSurface() {
  if (surface_->formatIndex == cacheFormat_ && surface_->palette == cachePalette_) return;
  for (PlacedObject* object = head_; object; object = object->next) FreeShapeCache(object);
  cacheFormat_ = surface_->formatIndex;
  cachePalette_ = surface_->palette;
}

void DisplayList::DrawObjects() {
  ShapeWalkContext context = WalkContext(true);
  const SRect& clip = rasterizer_.rasterClip;
  auto touchesClip = [&clip](const PlacedObject* object) {
    return !RectIsUnset(object->deviceBounds) && RectsOverlap(object->deviceBounds, clip);
  };
  if (!deviceFontMode_) {
    for (PlacedObject* object = head_; object; object = object->next)
      if (touchesClip(object)) DrawObject(object, context);
    return;
  }
  // Device-font mode: objects go in depth order, so that a text drawn by the system between two
  // passes lands above everything deeper and below everything in front.
  SortByDepth();
  for (PlacedObject* object = head_; object; object = object->next) {
    if (!touchesClip(object)) continue;
    if (object->character->type == CharacterType::Text && DrawWithDeviceFont(object)) {
      object->drawn = 1;
      continue;
    }
    DrawObject(object, context);
  }
}

void DisplayList::DrawObject(PlacedObject* object, const ShapeWalkContext& context) {
  RenderShape(context, object);
  object->drawn = 1;
  RasterAddEdges(&rasterizer_, object->edgeCache);
}

// The device-font path of a text: RasterFlush (everything deeper lands in the surface), then the
// text drawn with installed system fonts into the surface's pixels, limited to the pass's clip.
// False when the text declines: it is then drawn from its glyph outlines in this pass.
bool DisplayList::DrawWithDeviceFont(PlacedObject* object) {
  DeviceTextContext context;
  context.fonts = fontService_ ? fontService_ : SystemFontService();
  context.surface = surface_;
  context.rasterizer = &rasterizer_;
  context.antiAliased = antiAliased_;
  context.clip = rasterizer_.pixelClip;
  return DrawDeviceText(object, context);
}

}  // namespace glim
