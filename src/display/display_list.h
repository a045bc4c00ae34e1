// DisplayList: what is on the stage in the current frame, and the composition of a frame.
//
// The list holds one PlacedObject for every character that a PlaceObject tag or a button put on
// the stage; newly placed objects go in front. An object is identified by its key, character id
// << 16 | depth (PlacementKey); several objects may share a key, and key operations act on the
// first one in list order. A larger depth (the low 16 bits, unsigned) covers a smaller one.
//
// Buttons draw nothing themselves: a Button object places and removes its child objects as its
// state moves between 0 (no children), Up, Over and Down (kButtonUp / kButtonOver / kButtonDown
// of movie/button_definition.h). The tracked button is the one under the pointer or being
// pressed; its key and state survive its removal, so that a button placed again at the same key
// (after a rewind, on a later frame) comes back in the state the pointer gave it.
//
// Rendering is retained and incremental. Every change (placing, removing a drawn object, a new
// background, a new view) only grows the dirty rectangle; Render repaints exactly that area of
// the surface, background first, with every object whose device bounds touch it, in one pass of
// the rasterizer, and adds the repainted pixels to the pending rectangle that the view copies to
// the window. Each object caches its raster edges and fills (built on its first draw, freed when
// it goes or when the view matrix changes).
//
// Units: object matrices map character space to movie twips; the view matrix maps twips to raster
// units, which are pixels, or quarter pixels on both axes while anti-aliased. Device matrices,
// device bounds and the dirty rectangle are in raster units; the surface, the pending rectangle,
// DirtyPixelRect and the points given to hit tests are in pixels.
//
// Usage:
//   DisplayList display;                      // Construct: empty, white, identity view
//   stream.AttachDisplay(&display);           // the movie places, removes, sets the background
//   display.SetAntiAliased(...); display.SetViewMatrix(...); display.RetransformAll();
//   display.SetSurface(&surface);             // whole surface dirty
//   stream.Seek(frame); display.Render();     // repaint the dirty area
//   SRect r = display.DirtyPixelRect() (before Render) or display.PendingRect() (after), then
//   display.ClearPendingRect() once the window has the pixels.
// The destructor (Destroy) clears the list, frees the pools and destroys the rasterizer.
//
// The list code is in display_list.cpp, the composition code in frame_composition.cpp.
#pragma once

#include <cstdint>

#include "base/block_pool.h"
#include "base/geometry.h"
#include "display/placed_object.h"
#include "display/shape_walk.h"
#include "movie/button_definition.h"
#include "movie/character_table.h"
#include "movie/movie_display.h"
#include "movie/stream_reader.h"
#include "render/raster_bands.h"
#include "render/raster_types.h"
#include "surface/render_surface.h"

namespace glim {

class FontService;

class DisplayList : public MovieDisplay {
 public:
  // Pool blocks, in elements.
  static constexpr int kObjectsPerBlock = 32;
  static constexpr int kEdgesPerBlock = 600;
  static constexpr int kFillsPerBlock = 64;
  // What a movie can make the display hold: beyond these the pools answer like a system that
  // refuses memory (a placement, an edge or a style is dropped). Ordinary movies stay far below:
  // 16384 objects (2 MB), 1.2 million cached edges (67 MB), 131072 fills (47 MB).
  static constexpr int kMaxObjectBlocks = 512;
  static constexpr int kMaxEdgeBlocks = 2000;
  static constexpr int kMaxFillBlocks = 2048;
  // Buttons inside buttons are placed down to this many levels: a button that shows itself, or a
  // ring of buttons, would otherwise place children without end.
  static constexpr int kMaxButtonNesting = 16;
  // Button records one placement or removal may work through, nested buttons included. Each
  // child removed is looked up along the whole list, so without a bound a few bytes of buttons
  // that show themselves several times over would cost (objects placed) x (list length).
  static constexpr int kMaxButtonRecordsPerOperation = 1024;

  static constexpr Rgba kWhite = 0xFFFFFFFF;
  // Without a surface, InvalidateAll marks this many pixels on each side.
  static constexpr int32_t kNoSurfaceExtent = 2000;

  DisplayList();   // Construct
  ~DisplayList() override;  // Destroy
  DisplayList(const DisplayList&) = delete;
  DisplayList& operator=(const DisplayList&) = delete;

  // ---- The list (display_list.cpp) ----

  // Adds an object in front of the list; nothing when the object pool is exhausted. A Button
  // starts in Up (or in the tracked state when its key is the tracked key) and places its
  // children; any other object gets its device matrix and bounds and grows the dirty rectangle.
  void Place(Character* character, uint32_t key, const Matrix2D& matrix) override;
  // The first object in list order with this key, or nullptr; its predecessor (nullptr for the
  // head) goes to `previous` when given.
  PlacedObject* FindObject(uint32_t key, PlacedObject** previous = nullptr) const;
  // Removes the first object with this key: a button's children first, a drawn object's area
  // becomes dirty, its caches are freed. Nothing when no object has the key.
  void Remove(uint32_t key) override;
  // Removes every object, marking all their areas dirty, then ResetBackground.
  void ClearAll() override;
  // Orders the list by depth, lowest first; objects of equal depth keep their order.
  void SortByDepth();
  // Moves a Button object to `state` (0 or a button state bit), placing the children of the
  // records that the new state shows and the old did not, removing those of the reverse case.
  void SetButtonState(PlacedObject* object, uint32_t state);
  // Makes `target` (or none) the tracked button in `state`; true when a button state changed
  // (the caller redraws).
  bool TrackButton(PlacedObject* target, uint32_t state);
  // The front-most button whose clickable area holds the window pixel `point` (depth 0 never
  // counts; on equal depths the first in list order wins), or nullptr.
  PlacedObject* HitTestButtons(const SPoint& point);
  // True when the window pixel `point` lies inside one of the button's HitTest records.
  bool HitTestButton(PlacedObject* object, const SPoint& point);
  // Frees the object's edge cache and fill list.
  void FreeShapeCache(PlacedObject* object);

  // MovieDisplay: the movie's background tag, and a character about to be released: every
  // object showing it (button children and the tracked button included) is removed.
  void SetBackgroundColor(Rgba color, int priority) override { SetBackground(color, priority); }
  void ForgetCharacter(const Character* character) override;

  PlacedObject* Head() const { return head_; }
  int32_t ObjectCount() const;
  PlacedObject* TrackedButton() const { return trackedButton_; }
  uint32_t TrackedState() const { return trackedState_; }
  uint32_t TrackedKey() const { return trackedKey_; }

  // ---- Frame composition (frame_composition.cpp) ----

  // Stores the surface (may be nullptr) and marks it all dirty.
  void SetSurface(RenderSurface* surface);
  RenderSurface* Surface() const { return surface_; }
  // Dirty = the whole surface (0, width, 0, height) when it has pixels, else (0, 2000, 0, 2000);
  // in raster units.
  void InvalidateAll();
  // After a new view matrix: everything dirty; every object's caches freed and its device
  // matrix and bounds recomputed.
  void RetransformAll();
  // Takes the colour (alpha forced to 255) only when it differs from the current one and the
  // priority is higher than the current priority (kBackgroundPriorityMovie = 1,
  // kBackgroundPriorityControl = 3); then everything is dirty.
  void SetBackground(Rgba colour, int priority);
  // Takes the colour and priority as given, without comparing them with the current ones (the
  // container's own setting, and its removal: all bits set at priority 0); everything is dirty.
  void ReplaceBackground(Rgba colour, int priority);
  // A colour of priority 1 or lower goes back to white (priority 0), and everything is dirty.
  void ResetBackground();
  // The dirty rectangle in pixels, grown by 2 on every side; empty when nothing is dirty.
  SRect DirtyPixelRect() const;
  // Repaints the dirty rectangle into the surface and adds it to the pending rectangle; nothing
  // when nothing is dirty or there is no surface with pixels (the area then stays dirty). With
  // more than one render thread (SetRenderThreadCount, render/worker_pool.h) a large area is
  // scanned in bands on the render threads, with the same pixels as on one.
  void Render();

  // State set by the view.
  void SetViewMatrix(const Matrix2D& view) { viewMatrix_ = view; }  // then RetransformAll
  const Matrix2D& ViewMatrix() const { return viewMatrix_; }
  void SetAntiAliased(bool on) { antiAliased_ = on; }  // then a new view matrix
  bool AntiAliased() const { return antiAliased_; }
  void SetAnimated(bool on) { animated_ = on; }
  bool Animated() const { return animated_; }
  void SetDeviceFontMode(bool on) { deviceFontMode_ = on; }
  bool DeviceFontMode() const { return deviceFontMode_; }
  // The system fonts device-font mode draws with; none (the default) means the process's
  // system font service (SystemFontService, surface/font_service.h). Not owned.
  void SetFontService(FontService* fonts) { fontService_ = fonts; }

  Rgba BackgroundColour() const { return backgroundColour_; }
  int BackgroundPriority() const { return backgroundPriority_; }
  const SRect& DirtyRect() const { return dirty_; }
  // Pixels repainted since the view last copied them to the window.
  const SRect& PendingRect() const { return pending_; }
  void ClearPendingRect() { RectSetUnset(&pending_); }

  Rasterizer& RasterizerState() { return rasterizer_; }
  // What placing and drawing dropped at a limit (objects, button records, edges, fills, curve
  // pieces, gradient colours), counted since the list was made. Each draw of an object whose
  // cache was dropped counts again.
  LimitReport& Limits() { return limits_; }
  const LimitReport& Limits() const { return limits_; }

 private:
  // The shape walk's view of this display. Fills are set up for the surface only when
  // `prepareFills` (drawing); hit tests build throw-away caches without.
  ShapeWalkContext WalkContext(bool prepareFills);
  void ComputeDeviceGeometry(PlacedObject* object);
  void GrowDirty(const SRect& area);
  // Unlinks one object (`previous` is its predecessor, nullptr for the head), takes a button's
  // children off the stage, frees it.
  void RemoveObject(PlacedObject* object, PlacedObject* previous);
  // Frees the caches and marks the object dead; its slot goes back to the pool, or is parked
  // while a button operation is under way (see display_list.cpp).
  void ReleaseObject(PlacedObject* object);
  void ReleaseParkedObjects();
  class BusyScope;
  bool HitTestRecordChild(PlacedObject* button, const ButtonRecord& record, const SPoint& p);

  // Composition helpers.
  void FreeCachesMadeForOtherSurface();
  void DrawObjects();
  // Scans the pass whole, or in bands on the render threads when it is large enough to pay.
  void RunPass();
  void DrawObject(PlacedObject* object, const ShapeWalkContext& context);
  bool DrawWithDeviceFont(PlacedObject* object);

  // The list and the buttons.
  PlacedObject* head_ = nullptr;
  LimitReport limits_;  // before the pools, which count into it
  BlockPool objectPool_;
  PlacedObject* trackedButton_ = nullptr;
  uint32_t trackedState_ = 0;
  uint32_t trackedKey_ = 0;
  int buttonNesting_ = 0;  // SetButtonState calls under way
  int buttonRecordsLeft_ = 0;  // of kMaxButtonRecordsPerOperation, in the operation under way
  int busy_ = 0;           // button operations under way (BusyScope)
  PlacedObject* pendingRelease_ = nullptr;  // dead objects parked until busy_ is 0

  // Composition state.
  Matrix2D viewMatrix_;
  Rgba backgroundColour_ = kWhite;
  int backgroundPriority_ = 0;
  RenderSurface* surface_ = nullptr;
  bool antiAliased_ = false;
  bool animated_ = false;
  bool deviceFontMode_ = false;
  FontService* fontService_ = nullptr;
  SRect dirty_ = UnsetRect();
  SRect pending_ = UnsetRect();
  Rasterizer rasterizer_;
  RasterBands bands_;  // the rasterizers of a pass scanned in bands (raster_bands.h)
  BlockPool edgePool_;
  BlockPool fillPool_;
  // What the cached fills were set up for: solid fills hold device pixels of one format and
  // palette, so caches made for another surface must not be painted.
  int32_t cacheFormat_ = -1;
  const PaletteObject* cachePalette_ = nullptr;
};

}  // namespace glim
