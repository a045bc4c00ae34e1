// The display list: placing and removing objects, button states, button tracking and hit tests.
//
// Removal while buttons change state. A button's children are found again by key, and a movie
// may give a child the key of its own button or of any other object, so placing or removing one
// child can remove objects that an operation further up is still working on. Three rules keep
// every pointer valid:
//   - an object is unlinked before its children are taken off the stage, so no key lookup
//     reaches an object that is being removed;
//   - a removed object is marked dead (display = nullptr); while a button operation is under
//     way (busy_ > 0) its slot is parked on `pendingRelease_` instead of going back to the pool,
//     and the parked slots are returned when the outermost operation ends;
//   - SetButtonState stops as soon as its object is dead, and does nothing to a dead object.
#include "display/display_list.h"

#include <new>

#include "movie/button_definition.h"
#include "movie/movie_stream.h"

namespace glim {
namespace {

bool IsButton(const PlacedObject* object) {
  return object->character && object->character->type == CharacterType::Button;
}

// Window pixels to raster units (quarter pixels) for hit tests; wraps like 32-bit arithmetic
// instead of overflowing for points far outside any window.
SPoint ToQuarterPixels(const SPoint& p) {
  return SPoint{static_cast<int32_t>(static_cast<uint32_t>(p.x) * 4u),
                static_cast<int32_t>(static_cast<uint32_t>(p.y) * 4u)};
}

// Stable merge of two lists sorted by depth; on equal depths `a` (earlier in the list) first.
PlacedObject* MergeByDepth(PlacedObject* a, PlacedObject* b) {
  PlacedObject* head = nullptr;
  PlacedObject** tail = &head;
  while (a && b) {
    PlacedObject** smaller = b->Depth() < a->Depth() ? &b : &a;
    *tail = *smaller;
    tail = &(*smaller)->next;
    *smaller = (*smaller)->next;
  }
  *tail = a ? a : b;
  return head;
}

// Sorts the first `count` objects of `list` (exactly that many exist) and cuts them off.
PlacedObject* SortByDepthList(PlacedObject* list, int32_t count) {
  if (count <= 1) {
    if (list) list->next = nullptr;
    return list;
  }
  int32_t half = count / 2;
  PlacedObject* second = list;
  for (int32_t i = 0; i < half; ++i) second = second->next;
  // The second half first: sorting relinks only the objects it sorts, and the walk over the
  // first half never goes beyond its `half` objects.
  PlacedObject* sortedSecond = SortByDepthList(second, count - half);
  PlacedObject* sortedFirst = SortByDepthList(list, half);
  return MergeByDepth(sortedFirst, sortedSecond);
}

}  // namespace

// Counts the button operations under way; the outermost one returns the parked slots.
class DisplayList::BusyScope {
 public:
  explicit BusyScope(DisplayList* display) : display_(display) { ++display_->busy_; }
  ~BusyScope() {
    if (--display_->busy_ == 0) display_->ReleaseParkedObjects();
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  DisplayList* display_;
};

// ---- Placing and removing ----

void DisplayList::Place(Character* character, uint32_t key, const Matrix2D& matrix) {
  if (!character) return;
  bool button = character->type == CharacterType::Button;
  if (button && buttonNesting_ >= kMaxButtonNesting) {
    limits_.Hit(LimitKind::kButtonNesting);
    return;
  }
  void* slot = objectPool_.Allocate();
  if (!slot) return;
  PlacedObject* object = new (slot) PlacedObject{};
  object->next = head_;
  head_ = object;
  object->display = this;
  object->character = character;
  object->key = key;
  object->matrix = matrix;
  if (button) {
    // A button comes back in the state the pointer last gave the button of this key. Tracked
    // key 0 means that no button is tracked, so a button at key 0 (id 0, depth 0) starts in Up.
    uint32_t initial = kButtonUp;
    if (key == trackedKey_ && trackedKey_ != 0) {
      initial = trackedState_;
      trackedButton_ = object;
    }
    RectSetUnset(&object->deviceBounds);
    SetButtonState(object, initial);
    return;
  }
  ComputeDeviceGeometry(object);
  GrowDirty(object->deviceBounds);
}

PlacedObject* DisplayList::FindObject(uint32_t key, PlacedObject** previous) const {
  PlacedObject* before = nullptr;
  for (PlacedObject* object = head_; object; before = object, object = object->next) {
    if (object->key != key) continue;
    if (previous) *previous = before;
    return object;
  }
  return nullptr;
}

void DisplayList::Remove(uint32_t key) {
  PlacedObject* previous = nullptr;
  if (PlacedObject* object = FindObject(key, &previous)) RemoveObject(object, previous);
}

void DisplayList::RemoveObject(PlacedObject* object, PlacedObject* previous) {
  (previous ? previous->next : head_) = object->next;
  object->next = nullptr;
  if (object->buttonState != 0) {
    SetButtonState(object, 0);  // its children leave the stage
    object->buttonState = 0;    // also when the nesting limit stopped that
  }
  // Any removal drops the tracked pointer, whatever the button's state, so it never dangles.
  if (object == trackedButton_) trackedButton_ = nullptr;
  if (object->drawn) GrowDirty(object->deviceBounds);
  ReleaseObject(object);
}

void DisplayList::ReleaseObject(PlacedObject* object) {
  FreeShapeCache(object);
  object->display = nullptr;  // dead
  if (busy_ > 0) {
    object->next = pendingRelease_;
    pendingRelease_ = object;
    return;
  }
  objectPool_.Release(object);
}

void DisplayList::ReleaseParkedObjects() {
  while (pendingRelease_) {
    PlacedObject* object = pendingRelease_;
    pendingRelease_ = object->next;
    objectPool_.Release(object);
  }
}

void DisplayList::ClearAll() {
  while (head_) {
    PlacedObject* object = head_;
    head_ = object->next;
    GrowDirty(object->deviceBounds);
    ReleaseObject(object);
  }
  trackedButton_ = nullptr;
  ResetBackground();
}

void DisplayList::ForgetCharacter(const Character* character) {
  for (;;) {
    PlacedObject* previous = nullptr;
    PlacedObject* object = head_;
    while (object && object->character != character) {
      previous = object;
      object = object->next;
    }
    if (!object) return;
    RemoveObject(object, previous);  // may remove others: search again from the head
  }
}

void DisplayList::SortByDepth() { head_ = SortByDepthList(head_, ObjectCount()); }

int32_t DisplayList::ObjectCount() const {
  int32_t count = 0;
  for (const PlacedObject* object = head_; object; object = object->next) ++count;
  return count;
}

void DisplayList::ComputeDeviceGeometry(PlacedObject* object) {
  MatrixConcat(object->matrix, viewMatrix_, &object->deviceMatrix);
  MatrixTransformRect(object->deviceMatrix, object->character->bounds, &object->deviceBounds);
}

void DisplayList::GrowDirty(const SRect& area) { RectUnion(dirty_, area, &dirty_); }

ShapeWalkContext DisplayList::WalkContext(bool prepareFills) {
  ShapeWalkContext context;
  context.edgePool = &edgePool_;
  context.fillPool = &fillPool_;
  context.limits = &limits_;
  context.rasterizer = &rasterizer_;
  context.hasSurface = prepareFills && surface_ && SurfaceHasBitmap(*surface_);
  context.antiAliased = antiAliased_;
  return context;
}

void DisplayList::FreeShapeCache(PlacedObject* object) {
  glim::FreeShapeCache(WalkContext(false), object);
}

// ---- Buttons ----

void DisplayList::SetButtonState(PlacedObject* object, uint32_t state) {
  if (!object || object->display != this || !IsButton(object)) return;
  uint32_t old = object->buttonState;
  if (state == old || buttonNesting_ >= kMaxButtonNesting) return;
  const MovieStream* movie = object->character->owner;
  if (!movie) return;
  BusyScope busy(this);
  if (buttonNesting_ == 0) buttonRecordsLeft_ = kMaxButtonRecordsPerOperation;
  ++buttonNesting_;
  ButtonRecordReader records(movie->ReaderAt(object->character->dataOffset));
  for (ButtonRecord record; buttonRecordsLeft_ > 0 && records.Next(&record);) {
    --buttonRecordsLeft_;
    uint32_t childKey = PlacementKey(record.characterId, record.depthOffset + object->Depth());
    bool shownNow = (state & record.flags) != 0;
    bool shownBefore = (old & record.flags) != 0;
    if (shownNow && !shownBefore) {
      Matrix2D childMatrix;
      MatrixConcat(record.matrix, object->matrix, &childMatrix);
      if (Character* child = movie->Characters().Find(record.characterId))
        Place(child, childKey, childMatrix);
    } else if (shownBefore && !shownNow) {
      Remove(childKey);
    }
    if (object->display != this) break;  // a child's key named the button itself
    object->buttonState = static_cast<uint16_t>(state);
  }
  // The budget ran out with records left: this state change stopped short.
  ButtonRecord rest;
  if (buttonRecordsLeft_ == 0 && object->display == this && records.Next(&rest))
    limits_.Hit(LimitKind::kButtonRecords);
  --buttonNesting_;
}

bool DisplayList::TrackButton(PlacedObject* target, uint32_t state) {
  BusyScope busy(this);
  bool changed = false;
  if (target != trackedButton_) {
    if (trackedButton_) {
      SetButtonState(trackedButton_, kButtonUp);
      changed = true;
    }
    trackedButton_ = target && target->display == this ? target : nullptr;
    if (trackedButton_) {
      SetButtonState(trackedButton_, state);
      changed = true;
    }
  } else if (target && target->buttonState != state) {
    SetButtonState(target, state);
    changed = true;
  }
  if (trackedButton_ && trackedButton_->display != this) trackedButton_ = nullptr;
  if (trackedButton_) {
    trackedState_ = state;
    trackedKey_ = trackedButton_->key;
  } else {
    trackedKey_ = 0;
  }
  return changed;
}

PlacedObject* DisplayList::HitTestButtons(const SPoint& point) {
  PlacedObject* best = nullptr;
  uint32_t bestDepth = 0;
  for (PlacedObject* object = head_; object; object = object->next) {
    if (!IsButton(object) || object->Depth() <= bestDepth) continue;
    if (HitTestButton(object, point)) {
      best = object;
      bestDepth = object->Depth();
    }
  }
  return best;
}

bool DisplayList::HitTestButton(PlacedObject* object, const SPoint& point) {
  if (!object || !IsButton(object) || !object->character->owner) return false;
  SPoint p = antiAliased_ ? ToQuarterPixels(point) : point;
  const MovieStream* movie = object->character->owner;
  ButtonRecordReader records(movie->ReaderAt(object->character->dataOffset));
  for (ButtonRecord record; records.Next(&record);) {
    if ((record.flags & kButtonHitTest) && HitTestRecordChild(object, record, p)) return true;
  }
  return false;
}

// The child of one HitTest record, placed on a temporary object that never joins the list; its
// caches are built for the test and freed again.
bool DisplayList::HitTestRecordChild(PlacedObject* button, const ButtonRecord& record,
                                     const SPoint& p) {
  Character* child = button->character->owner->Characters().Find(record.characterId);
  if (!child) return false;
  PlacedObject probe{};
  probe.display = this;
  probe.character = child;
  probe.key = PlacementKey(record.characterId, record.depthOffset + button->Depth());
  MatrixConcat(record.matrix, button->matrix, &probe.matrix);
  ComputeDeviceGeometry(&probe);
  ShapeWalkContext context = WalkContext(false);
  bool hit = HitTestShape(context, &probe, p);
  glim::FreeShapeCache(context, &probe);
  return hit;
}

}  // namespace glim
