#include "render/shape_walk.h"

#include <memory>

#include "display/placed_object.h"
#include "movie/movie_stream.h"
#include "movie/shape_definition.h"
#include "render/curve.h"
#include "render/fill.h"
#include "render/raster_types.h"
#include "render/stroker.h"

namespace glim {
namespace {

constexpr int kStyleTableSize = 256;
constexpr int32_t kGuardLimit = 32000;

struct LineEntry {
  RasterFill* fill = nullptr;
  int32_t width = 0;  // device units
};

// One walk of a stored definition into an object's caches. Large (two 256-entry tables), so it
// lives on the heap for the duration of one walk.
struct ShapeWalker {
  StreamReader reader;
  const MovieStream* movie = nullptr;
  ShapeWalkContext context;
  PlacedObject* target = nullptr;
  Matrix2D matrix;  // shape units (twips) to device units
  uint32_t orderBase = 0;
  int fillCount = 0;
  int lineCount = 0;
  RasterFill* fillTable[kStyleTableSize] = {};
  LineEntry lineTable[kStyleTableSize] = {};
  bool glyph = false;
  bool guard = false;
  EdgeSink sink;  // fills of new fill edges, the rule, split depth, guard, edge cache, pool
  Stroker stroker;
};

bool BeyondGuard(const SRect& r) {
  return !RectIsEmpty(r) && (r.xmin < -kGuardLimit || r.xmax > kGuardLimit ||
                             r.ymin < -kGuardLimit || r.ymax > kGuardLimit);
}

// Translations scaled by 2^shift, wrapping like the 32-bit arithmetic they are.
void ScaleTranslation(Matrix2D* m, int shift) {
  m->tx = static_cast<int32_t>(static_cast<uint32_t>(m->tx) << shift);
  m->ty = static_cast<int32_t>(static_cast<uint32_t>(m->ty) << shift);
}

// The matrix from a device pixel (with 8 fraction bits for gradients, 16 for bitmaps) back to
// gradient or bitmap space: invert(style matrix then the pixel matrix).
Matrix2D StyleInverse(const ShapeWalker& w, const Matrix2D& style, int fractionBits) {
  Matrix2D device = w.matrix;
  if (w.context.antiAliased) {
    Matrix2D quarter;
    MatrixScale(0x4000, 0x4000, &quarter);
    MatrixConcat(device, quarter, &device);
  }
  Matrix2D s = style;
  ScaleTranslation(&device, fractionBits);
  ScaleTranslation(&s, fractionBits);
  Matrix2D both, inverse;
  MatrixConcat(s, device, &both);
  MatrixInvert(both, &inverse);
  return inverse;
}

// A fresh fill chained into the object's fill list, or null when the pool is exhausted.
RasterFill* NewFill(ShapeWalker& w, uint32_t orderKey) {
  RasterFill* fill = w.context.fillPool->AllocateAs<RasterFill>();
  if (!fill) return nullptr;
  FillInit(fill, w.context.rasterizer);
  fill->ownerLink = w.target->fillList;
  w.target->fillList = fill;
  fill->orderKey = orderKey;
  return fill;
}

void SetSolid(RasterFill* fill, const StyleColor& c) {
  fill->kind = kFillSolid;
  fill->red = c.red;
  fill->green = c.green;
  fill->blue = c.blue;
}

void SetUpFill(ShapeWalker& w, RasterFill* fill, const FillStyle& style) {
  switch (style.kind) {
    case FillStyleKind::Gradient:
      fill->kind = kFillGradient;
      fill->styleCode = style.type;
      fill->styleMatrix = style.matrix;
      fill->stopCount = style.entryCount;
      for (int i = 0; i < style.entryCount; ++i) {
        fill->stopRatios[i] = style.entries[i].ratio;
        fill->stopColours[i] = style.entries[i].color;
      }
      if (w.context.hasSurface) fill->inverse = StyleInverse(w, style.matrix, 8);
      break;
    case FillStyleKind::Bitmap:
      fill->kind = kFillBitmap;
      fill->bitmap = style.bitmap;
      fill->styleMatrix = style.matrix;
      if (w.context.hasSurface) fill->inverse = StyleInverse(w, style.matrix, 16);
      break;
    case FillStyleKind::Solid:
      SetSolid(fill, style.color);  // also a bitmap fill whose bitmap is missing: red
      break;
  }
  if (w.context.hasSurface) FillPrepare(fill);
}

// Reads both style arrays into fills. False when the fill pool ran dry: the walk ends there.
bool ParseStyles(ShapeWalker& w) {
  const CharacterTable* characters = &w.movie->Characters();
  w.fillCount = ReadStyleCount(w.reader);
  FillStyle style;
  for (int i = 1; i <= w.fillCount; ++i) {
    RasterFill* fill = NewFill(w, w.orderBase | static_cast<uint32_t>(i));
    if (!fill) return false;
    w.fillTable[i] = fill;
    ReadFillStyle(w.reader, characters, &style);
    SetUpFill(w, fill, style);
  }
  w.lineCount = ReadStyleCount(w.reader);
  LineStyle line;
  for (int j = 1; j <= w.lineCount; ++j) {
    RasterFill* fill = NewFill(w, w.orderBase | static_cast<uint32_t>(w.fillCount + j));
    if (!fill) return false;
    ReadLineStyle(w.reader, &line);
    w.lineTable[j] = {fill, MatrixScaleLength(w.matrix, line.width)};
    SetSolid(fill, line.color);
    if (w.context.hasSurface) FillPrepare(fill);
  }
  return true;
}

void SelectFills(ShapeWalker& w, const ShapeRecordReader& records) {
  RasterFill* fill0 = w.fillTable[records.fill0];
  RasterFill* fill1 = w.fillTable[records.fill1];
  if (!fill0 && fill1) {
    fill0 = fill1;
    fill1 = nullptr;
  }
  w.sink.fill0 = fill0;
  w.sink.fill1 = fill1;
  // An edge between two fills toggles both; a one-sided edge is even-odd for shapes and
  // counts windings for glyphs.
  w.sink.rule = fill1 ? kRuleToggleBoth : (w.glyph ? kRuleWinding : kRuleToggleFirst);
}

void WalkRecords(ShapeWalker& w) {
  ShapeRecordReader records(w.reader, w.glyph ? 1 : w.fillCount, w.glyph ? 0 : w.lineCount);
  SPoint device;
  MatrixTransformPoint(w.matrix, SPoint{0, 0}, &device);
  bool stroking = false;
  for (;;) {
    ShapeRecord record = records.Next();
    if (record.kind == ShapeRecordKind::End) break;
    if (record.kind == ShapeRecordKind::StyleChange) {
      if (record.flags & (kShapeFill0 | kShapeFill1)) SelectFills(w, records);
      if (record.flags & (kShapeMoveTo | kShapeLine)) {
        if (stroking) EndStroke(&w.stroker);
        const LineEntry& line = w.lineTable[records.line];
        stroking = line.fill != nullptr;
        if (stroking) BeginStroke(&w.stroker, line.width, line.fill);
      }
      if (record.flags & kShapeMoveTo) MatrixTransformPoint(w.matrix, record.to, &device);
      continue;
    }
    // Every point is transformed on its own from accumulated twips: rounding never accumulates.
    SPoint end;
    MatrixTransformPoint(w.matrix, record.to, &end);
    Curve curve;
    if (record.kind == ShapeRecordKind::CurvedEdge) {
      SPoint control;
      MatrixTransformPoint(w.matrix, record.control, &control);
      curve = CurveFromPoints(device, control, end);
    } else {
      curve = CurveFromLine(device, end);
    }
    device = end;
    if (w.sink.fill0) AddCurveEdge(&w.sink, curve);
    if (stroking) StrokeSegment(&w.stroker, curve);
  }
  if (stroking) EndStroke(&w.stroker);
}

void InitWalker(ShapeWalker& w, const ShapeWalkContext& context, PlacedObject* object) {
  const Character* c = object->character;
  w.movie = c->owner;
  w.context = context;
  w.target = object;
  w.reader = w.movie->ReaderAt(c->dataOffset);
  w.matrix = object->deviceMatrix;
  w.orderBase = static_cast<uint32_t>(object->Depth()) << 16;
  w.guard = BeyondGuard(object->deviceBounds);
  w.sink.guard = w.guard;
  w.sink.list = &object->edgeCache;
  w.sink.pool = context.edgePool;
  InitStroker(&w.stroker, context.edgePool, &object->edgeCache, context.antiAliased, w.guard);
}

void WalkShapeCharacter(const ShapeWalkContext& context, PlacedObject* object) {
  auto walker = std::make_unique<ShapeWalker>();
  InitWalker(*walker, context, object);
  if (ParseStyles(*walker)) WalkRecords(*walker);
}

void ReleaseFills(const ShapeWalkContext& context, PlacedObject* object) {
  RasterFill* fill = object->fillList;
  while (fill) {
    RasterFill* next = fill->ownerLink;
    FillRelease(fill);
    context.fillPool->Release(fill);
    fill = next;
  }
  object->fillList = nullptr;
}

}  // namespace

void RenderShape(const ShapeWalkContext& context, PlacedObject* object) {
  if (object->edgeCache || !object->character) return;
  const Character* c = object->character;
  if (!c->owner || c->owner->Error() != 0) return;
  // A definition that produced fills but no edges is walked again on every draw; its earlier
  // fills go first so that the fill list does not grow with every frame.
  if (object->fillList) ReleaseFills(context, object);
  if (c->type == CharacterType::Shape) WalkShapeCharacter(context, object);
}

void FreeShapeCache(const ShapeWalkContext& context, PlacedObject* object) {
  RasterEdge* edge = object->edgeCache;
  while (edge) {
    RasterEdge* next = edge->next;
    context.edgePool->Release(edge);
    edge = next;
  }
  object->edgeCache = nullptr;
  ReleaseFills(context, object);
}

bool HitTestShape(const ShapeWalkContext& context, PlacedObject* object, const SPoint& p) {
  if (!RectContainsPoint(object->deviceBounds, p)) return false;
  if (RectIsEmpty(object->deviceBounds)) return false;
  RenderShape(context, object);
  bool crossed = false;
  for (RasterEdge* e = object->edgeCache; e; e = e->next) {
    if (!(e->y0 <= p.y && p.y < e->y1)) continue;
    Curve k;
    k.x0 = e->x0;
    k.y0 = e->y0;
    k.cx = e->cx;
    k.cy = e->cy;
    k.x1 = e->x1;
    k.y1 = e->y1;
    k.straight = e->straight;
    if (CurveCrossings(k, p, 0) == 0) continue;
    crossed = true;
    switch (e->rule) {
      case kRuleToggleBoth:
        e->fill0->insideCount ^= 1;
        if (e->fill1) e->fill1->insideCount ^= 1;
        break;
      case kRuleToggleFirst: e->fill0->insideCount ^= 1; break;
      default: e->fill0->insideCount += e->direction; break;
    }
  }
  bool inside = false;
  for (RasterFill* f = object->fillList; f; f = f->ownerLink) {
    if (f->insideCount != 0) inside = true;
    f->insideCount = 0;
  }
  return crossed && inside;
}

}  // namespace glim
