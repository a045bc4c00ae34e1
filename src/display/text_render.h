// Text rendering: a placed Text character drawn from its glyph outlines, or with system fonts.
//
// Outline path (RenderText, the Text branch of RenderShape): every glyph is walked like a shape
// through WalkGlyphOutline into the object's edge cache, with the matrix
//   M = G then T,  G = [scale, 0, 0, scale, pen x, pen y] (em units to text space twips,
//                      scale = height << 6, 16.16),
//                  T = the text's MATRIX then the object's device matrix (to raster units).
// Each colour record takes one solid RasterFill, chained on the object's fill list with the
// order key depth << 16 | k (k = 0, 1, 2 ... per colour record of the text), so all glyphs of
// one colour paint as one area and later colours over earlier ones. Glyphs before the first
// colour have no fill (they only advance); glyphs without a font, or whose index lies outside
// the font's offset table, only advance. When the fill pool runs dry the rest of the text is not
// walked; what was built stays.
//
// Device-font path (DrawDeviceText, device-font mode of the display): the text's character codes
// are drawn with installed system fonts of the fonts' face names through a FontService, straight
// into the surface, after the rasterizer has been flushed (so everything deeper is already in
// the surface). It declines (returns false, nothing drawn, the caller draws the outlines) for a
// text that is not upright in device space, or one whose fonts are not all usable: a font
// without info, with info that forbids system fonts, or whose face is not installed. What it
// learns is kept in the characters: the device-font state of every Font and the device-text
// state of every Text move once from unchecked to usable or unusable.
//
//   T' = the text's MATRIX then the device matrix, then a quarter when anti-aliased (pixels)
//   per run of at most 126 code bytes:  R = G then T'; origin (R.tx, R.ty) on the baseline;
//   em height in pixels = FixedMul(R.d, 1024); a run whose |R.a - R.d| > 128 is stretched and
//   gets the width FixedMul(FixedDiv(R.a, R.d), average character width of the unstretched font);
//   glyph i's advance entry = FixedMul(T'.a, total_i) - FixedMul(T'.a, total_(i-1)), with
//   total_i the running sum of the run's advances in twips, so rounding never accumulates.
#pragma once

#include <cstdint>

#include "base/geometry.h"

namespace glim {

struct PlacedObject;
struct Rasterizer;
struct RenderSurface;
struct ShapeWalkContext;
class FontService;

// Builds the edge cache and fill list of a placed Text from its glyph outlines.
void RenderText(const ShapeWalkContext& context, PlacedObject* object);

// The most code bytes one text output carries.
constexpr int32_t kDeviceTextRunBytes = 126;
// A run is stretched when its horizontal and vertical scales differ by more than this (16.16).
constexpr Fixed kDeviceTextStretchLimit = 128;

// What the device-font path draws with: the pass's rasterizer, the surface it paints and the
// system's fonts.
struct DeviceTextContext {
  FontService* fonts = nullptr;     // none: every text declines
  RenderSurface* surface = nullptr;
  Rasterizer* rasterizer = nullptr;  // flushed (RasterFlush) before a text is drawn; may be none
  bool antiAliased = false;         // raster units are quarter pixels
  SRect clip{};  // pixels, half-open: the area this pass repaints; text outside it is not drawn
};

// True when the text was drawn with system fonts (after RasterFlush, so that everything added to
// the pass so far is in the surface below it); false when it declined, before flushing or
// drawing anything. Only Text characters are drawn.
bool DrawDeviceText(PlacedObject* object, const DeviceTextContext& context);

}  // namespace glim
