#include "display/shape_walk.h"

#include <memory>

#include "display/placed_object.h"
#include "display/text_render.h"
#include "movie/movie_stream.h"
#include "movie/shape_definition.h"
#include "render/curve.h"
#include "render/fill.h"
#include "render/raster_types.h"
#include "render/stroker.h"

namespace glim {

static_assert(kMaxGradientEntries == LimitInfoOf(LimitKind::kGradientColours).limit);
namespace {

constexpr int kStyleTableSize = 256;
constexpr int32_t kGuardLimit = 32000;

struct LineEntry {
  RasterFill* fill = nullptr;
  int32_t width = 0;  // device units
};

// The state of one record loop, shared by shape definitions and glyph outlines. The tables have
// fillCount + 1 and lineCount + 1 entries (entry 0 is "no style"); the record reader never
// yields an index above its count, so a glyph gets by with two fill entries and one line entry.
struct RecordWalker {
  Matrix2D matrix;  // shape units (twips, or em units for a glyph) to device units
  int fillCount = 0;
  int lineCount = 0;
  RasterFill* const* fillTable = nullptr;
  const LineEntry* lineTable = nullptr;
  bool glyph = false;
  EdgeSink sink;  // fills of new fill edges, the rule, split depth, guard, edge cache, pool
  Stroker stroker;
};

// One walk of a stored shape definition into an object's caches: the style arrays become fills
// in two 256-entry tables, so it lives on the heap for the duration of one walk.
struct ShapeWalker {
  StreamReader reader;
  const MovieStream* movie = nullptr;
  ShapeWalkContext context;
  PlacedObject* target = nullptr;
  uint32_t orderBase = 0;
  RasterFill* fillTable[kStyleTableSize] = {};
  LineEntry lineTable[kStyleTableSize] = {};
  RecordWalker records;
};

bool BeyondGuard(const SRect& r) {
  return !RectIsUnset(r) && (r.xmin < -kGuardLimit || r.xmax > kGuardLimit ||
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
  Matrix2D device = w.records.matrix;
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
  return NewObjectFill(w.context, w.target, orderKey);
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
      if (style.droppedEntries) CountLimit(w.context.limits, LimitKind::kGradientColours, style.droppedEntries);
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
  int fillCount = ReadStyleCount(w.reader);
  w.records.fillCount = fillCount;
  FillStyle style;
  for (int i = 1; i <= fillCount; ++i) {
    RasterFill* fill = NewFill(w, w.orderBase | static_cast<uint32_t>(i));
    if (!fill) return false;
    w.fillTable[i] = fill;
    ReadFillStyle(w.reader, characters, &style);
    SetUpFill(w, fill, style);
  }
  int lineCount = ReadStyleCount(w.reader);
  w.records.lineCount = lineCount;
  LineStyle line;
  for (int j = 1; j <= lineCount; ++j) {
    RasterFill* fill = NewFill(w, w.orderBase | static_cast<uint32_t>(fillCount + j));
    if (!fill) return false;
    ReadLineStyle(w.reader, &line);
    w.lineTable[j] = {fill, MatrixScaleLength(w.records.matrix, line.width)};
    SetSolid(fill, line.color);
    if (w.context.hasSurface) FillPrepare(fill);
  }
  return true;
}

void SelectFills(RecordWalker& w, const ShapeRecordReader& records) {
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

// The record loop: edges to the fill side and the stroker, style changes to the selections.
void WalkRecords(RecordWalker& w, const StreamReader& reader) {
  ShapeRecordReader records(reader, w.fillCount, w.lineCount);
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
    // Every point is transformed on its own from accumulated units: rounding never accumulates.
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

// Points the record walker at the object's edge cache, with the guard of its device bounds.
void AimRecordWalker(RecordWalker& w, const ShapeWalkContext& context, PlacedObject* object,
                     const Matrix2D& matrix) {
  w.matrix = matrix;
  bool guard = BeyondGuard(object->deviceBounds);
  w.sink.guard = guard;
  w.sink.list = &object->edgeCache;
  w.sink.pool = context.edgePool;
  w.sink.limits = context.limits;
  InitStroker(&w.stroker, context.edgePool, &object->edgeCache, context.antiAliased, guard);
  w.stroker.sink.limits = context.limits;
}

void InitWalker(ShapeWalker& w, const ShapeWalkContext& context, PlacedObject* object) {
  const Character* c = object->character;
  w.movie = c->owner;
  w.context = context;
  w.target = object;
  w.reader = w.movie->ReaderAt(c->dataOffset);
  w.orderBase = static_cast<uint32_t>(object->Depth()) << 16;
  w.records.fillTable = w.fillTable;
  w.records.lineTable = w.lineTable;
  AimRecordWalker(w.records, context, object, object->deviceMatrix);
}

void WalkShapeCharacter(const ShapeWalkContext& context, PlacedObject* object) {
  auto walker = std::make_unique<ShapeWalker>();
  InitWalker(*walker, context, object);
  if (ParseStyles(*walker)) WalkRecords(walker->records, walker->reader);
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

RasterFill* NewObjectFill(const ShapeWalkContext& context, PlacedObject* object,
                          uint32_t orderKey) {
  RasterFill* fill = context.fillPool->AllocateAs<RasterFill>();
  if (!fill) return nullptr;
  FillInit(fill, context.rasterizer);
  fill->ownerLink = object->fillList;
  object->fillList = fill;
  fill->orderKey = orderKey;
  return fill;
}

void WalkGlyphOutline(const ShapeWalkContext& context, PlacedObject* object,
                      const StreamReader& outline, const Matrix2D& matrix,
                      RasterFill* colourFill) {
  RasterFill* fills[2] = {nullptr, colourFill};
  LineEntry noLine[1];
  RecordWalker w;
  w.fillCount = 1;
  w.lineCount = 0;
  w.fillTable = fills;
  w.lineTable = noLine;
  w.glyph = true;
  AimRecordWalker(w, context, object, matrix);
  WalkRecords(w, outline);
}

void RenderShape(const ShapeWalkContext& context, PlacedObject* object) {
  if (object->edgeCache || !object->character) return;
  const Character* c = object->character;
  if (!c->owner || c->owner->Error() != 0) return;
  // A definition that produced fills but no edges is walked again on every draw; its earlier
  // fills go first so that the fill list does not grow with every frame.
  if (object->fillList) ReleaseFills(context, object);
  if (c->type == CharacterType::Shape) WalkShapeCharacter(context, object);
  if (c->type == CharacterType::Text) RenderText(context, object);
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
  if (RectIsUnset(object->deviceBounds)) return false;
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
        e->fill0->crossing[0].insideCount ^= 1;
        if (e->fill1) e->fill1->crossing[0].insideCount ^= 1;
        break;
      case kRuleToggleFirst: e->fill0->crossing[0].insideCount ^= 1; break;
      default: e->fill0->crossing[0].insideCount += e->direction; break;
    }
  }
  bool inside = false;
  for (RasterFill* f = object->fillList; f; f = f->ownerLink) {
    if (f->crossing[0].insideCount != 0) inside = true;
    f->crossing[0].insideCount = 0;
  }
  return crossed && inside;
}

}  // namespace glim
