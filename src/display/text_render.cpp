#include "display/text_render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/placed_object.h"
#include "display/shape_walk.h"
#include "movie/font_definition.h"
#include "movie/movie_stream.h"
#include "movie/text_definition.h"
#include "render/fill.h"
#include "render/raster_types.h"
#include "render/rasterizer.h"
#include "surface/font_service.h"

namespace glim {
namespace {

// ---- Outline path ----

// Order keys keep the object's depth in their high half: a text with more than 65535 colour
// records (only a forged one) paints its later colours with the last key instead of reaching
// into the next depth.
constexpr uint32_t kLastColourKey = 0xFFFF;

void SetColour(RasterFill* fill, Rgba colour) {
  fill->kind = kFillSolid;
  fill->red = static_cast<int32_t>(colour & 0xFF);
  fill->green = static_cast<int32_t>(colour >> 8 & 0xFF);
  fill->blue = static_cast<int32_t>(colour >> 16 & 0xFF);
}

// ---- Device-font path ----

// The text matrix in pixels: T' = MATRIX then the device matrix, then a quarter when raster
// units are quarter pixels.
Matrix2D PixelTextMatrix(const Matrix2D& textMatrix, const Matrix2D& device, bool antiAliased) {
  Matrix2D t;
  MatrixConcat(textMatrix, device, &t);
  if (antiAliased) {
    Matrix2D quarter;
    MatrixScale(0x4000, 0x4000, &quarter);
    MatrixConcat(t, quarter, &t);
  }
  return t;
}

// Whether a font may be drawn with a system font, asking the system once per Font character.
// A missing character, one of another type, or a font without info is not usable, but only a
// real Font's own findings are remembered in it.
bool DeviceFontUsable(Character* font, FontService* fonts) {
  if (!font || font->type != CharacterType::Font || font->fontInfoOffset == 0) return false;
  if (font->deviceFontState == kDeviceFontUnchecked) {
    FontInfo info;
    // An info cut short, flags other than 0x10 in the high nibble, or a name longer than the
    // face-name field: the outlines are the only sound drawing. No family has an empty name.
    bool usable = FontInfoOf(*font, &info) && info.UsableAsSystemFont() &&
                  info.name[0] != '\0' && fonts->FamilyInstalled(info.name);
    font->deviceFontState = usable ? kDeviceFontUsable : kDeviceFontUnusable;
  }
  return font->deviceFontState == kDeviceFontUsable;
}

// Checks every font the text names (nothing is drawn) and records the verdict in the text.
bool CheckTextFonts(Character* text, FontService* fonts) {
  DefinitionBytes bytes = StoredBytes(*text, text->dataOffset, text->dataEnd);
  TextRecordReader records(bytes.body, bytes.start, bytes.end);
  CharacterTable& characters = text->owner->Characters();
  TextRecord record;
  while (records.NextRecord(&record)) {
    if ((record.flags & kTextHasFont) &&
        !DeviceFontUsable(characters.Find(record.fontId), fonts)) {
      text->deviceTextState = kDeviceFontUnusable;
      return false;
    }
  }
  text->deviceTextState = kDeviceFontUsable;
  return true;
}

// The current font of the device-font walk: its info and the description made from it.
struct DeviceFont {
  bool usable = false;
  FontInfo info;
  LogicalFont description;
};

// The font a font record selects. It was checked with the text, unless its id has been
// redefined since; such a font is checked now.
DeviceFont SelectDeviceFont(Character* font, FontService* fonts) {
  DeviceFont selected;
  if (!DeviceFontUsable(font, fonts) || !FontInfoOf(*font, &selected.info)) return selected;
  selected.usable = true;
  LogicalFont& d = selected.description;
  d.weight = selected.info.Bold() ? 700 : 400;
  d.italic = selected.info.Italic() ? 1 : 0;
  // UsableAsSystemFont held: the name has at most 31 bytes and is terminated.
  std::memcpy(d.faceName, selected.info.name, sizeof d.faceName);
  return selected;
}

// One run of at most kDeviceTextRunBytes code bytes, with its advance array.
struct DeviceRun {
  uint8_t codes[kDeviceTextRunBytes + 2] = {};
  int32_t advances[kDeviceTextRunBytes] = {};
  int32_t bytes = 0;
  int32_t glyphs = 0;
};

// Appends the glyph's code; a glyph without a code in the table gets code 0, which draws
// nothing, so that its advance still separates its neighbours.
void AppendCode(DeviceRun* run, const DeviceFont& font, uint32_t index) {
  int32_t size = font.usable ? font.info.CodeBytes() : 1;
  uint8_t code[2] = {0, 0};
  if (font.usable) GlyphCodeBytes(font.info, index, code);
  std::memcpy(run->codes + run->bytes, code, static_cast<size_t>(size));
  run->bytes += size;
}

void OutputRun(const DeviceRun& run, const Matrix2D& r, const DeviceFont& font, Rgba colour,
               const DeviceTextContext& context) {
  // The em height in pixels; a text of height 0 has no size and draws nothing, as its outlines.
  int32_t emHeight = FixedMul(r.d, 1024);
  if (emHeight <= 0) return;
  LogicalFont description = font.description;
  description.height = -emHeight;
  int64_t stretch = int64_t{r.a} - r.d;
  if (stretch > kDeviceTextStretchLimit || stretch < -kDeviceTextStretchLimit) {
    std::unique_ptr<SystemFont> unstretched = context.fonts->CreateFont(description);
    if (unstretched)
      description.width = FixedMul(FixedDiv(r.a, r.d), unstretched->AverageCharWidth());
  }
  std::unique_ptr<SystemFont> system = context.fonts->CreateFont(description);
  if (!system) return;
  TextRunOutput output;
  output.codes = run.codes;
  output.byteCount = run.bytes;
  output.wideCodes = font.info.Wide();
  output.advances = run.advances;
  output.advanceCount = run.glyphs;
  uint32_t textColour = PaletteRelativeColour(colour & 0xFF, colour >> 8 & 0xFF,
                                              colour >> 16 & 0xFF);
  system->DrawCodes(TextTarget{context.surface, context.clip}, SPoint{r.tx, r.ty}, output,
                    textColour);
}

// Draws the glyphs of the current record in runs. `first` is the record's first glyph.
void DrawRecordRuns(TextReader& reader, const TextGlyph& first, const Matrix2D& t,
                    const DeviceFont& font, const DeviceTextContext& context) {
  const TextState& state = reader.State();
  TextGlyph glyph = first;
  bool more = true;
  while (more) {
    Matrix2D r;
    MatrixConcat(GlyphMatrix(state.scale, glyph.x, glyph.y), t, &r);
    DeviceRun run;
    // The total wraps like the pen (advances of a forged text may pass the 32-bit range).
    uint32_t total = 0;
    int32_t previous = 0;
    do {
      AppendCode(&run, font, glyph.index);
      total += static_cast<uint32_t>(glyph.advance);
      int32_t position = FixedMul(t.a, static_cast<int32_t>(total));
      run.advances[run.glyphs++] = WrapSub(position, previous);
      previous = position;
      more = reader.NextGlyph(&glyph);
    } while (more && run.bytes < kDeviceTextRunBytes);
    // Glyphs without a usable font, or before the first colour, only move the pen (the outline
    // path draws them with no fill).
    if (font.usable && state.hasColor) OutputRun(run, r, font, state.color, context);
  }
}

}  // namespace

void RenderText(const ShapeWalkContext& context, PlacedObject* object) {
  TextReader reader(*object->character);
  if (!reader.Valid()) return;
  Matrix2D t;
  MatrixConcat(reader.Matrix(), object->deviceMatrix, &t);
  uint32_t orderBase = static_cast<uint32_t>(object->Depth()) << 16;
  uint32_t k = 0;
  RasterFill* colourFill = nullptr;
  const TextState& state = reader.State();
  while (reader.NextRecord()) {
    if (reader.Record().flags & kTextHasColor) {
      RasterFill* fill = NewObjectFill(context, object, orderBase | std::min(k, kLastColourKey));
      if (!fill) return;  // the fill pool is exhausted: the rest of the text is not drawn
      ++k;
      SetColour(fill, state.color);
      if (context.hasSurface) FillPrepare(fill);
      colourFill = fill;
    }
    TextGlyph glyph;
    while (reader.NextGlyph(&glyph)) {
      // Without a colour the glyph would be walked into edges of no fill: nothing.
      if (!state.font || !colourFill) continue;
      StreamReader outline;
      if (!GlyphOutlineReader(state.glyphs, glyph.index, &outline)) continue;
      Matrix2D m;
      MatrixConcat(GlyphMatrix(state.scale, glyph.x, glyph.y), t, &m);
      WalkGlyphOutline(context, object, outline, m, colourFill);
    }
  }
}

bool DrawDeviceText(PlacedObject* object, const DeviceTextContext& context) {
  Character* text = object->character;
  if (!context.fonts || !context.surface || !text || text->type != CharacterType::Text ||
      !text->owner) {
    return false;
  }
  if (text->deviceTextState == kDeviceFontUnusable) return false;
  TextReader reader(*text);
  if (!reader.Valid()) return false;
  Matrix2D t = PixelTextMatrix(reader.Matrix(), object->deviceMatrix, context.antiAliased);
  // Rotated, skewed or mirrored text declines without touching the states: the test is made
  // again for the next view.
  if (!MatrixIsUprightScale(t)) return false;
  if (text->deviceTextState == kDeviceFontUnchecked && !CheckTextFonts(text, context.fonts))
    return false;

  if (context.rasterizer) RasterFlush(context.rasterizer);
  CharacterTable& characters = text->owner->Characters();
  DeviceFont font;
  while (reader.NextRecord()) {
    if (reader.Record().flags & kTextHasFont)
      font = SelectDeviceFont(characters.Find(reader.Record().fontId), context.fonts);
    TextGlyph first;
    if (reader.NextGlyph(&first)) DrawRecordRuns(reader, first, t, font, context);
  }
  return true;
}

}  // namespace glim
