/*
 * Implements system fonts with fontconfig choosing files and FreeType drawing their outlines. The
 * service's State keeps the fontconfig configuration, one shared FreeType library and a small
 * most-recently-used list of open faces keyed by family, boldness and italic. CreateFont finds or
 * opens a face, turns the logical height and width into 26.6 em sizes and wraps them in a
 * FreeTypeFont. Fonts share faces, so each DrawCodes call resets the size flag and sets the face's
 * size again before loading an outline. Hinted outlines are cached in the face per glyph and size,
 * then copied, flipped and placed at each pen position before FreeType's span callback blends them
 * into the surface.
 */
#include "platform/fontconfig_font_service.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "render/colour_tables.h"
#include "render/pixel_output.h"
#include "surface/render_surface.h"

namespace glim {
namespace {

// Open faces kept by the service; the least recently used one is closed past this count.
constexpr size_t kCachedFaces = 8;
// Hinted outlines kept per face (all sizes together); the cache starts over when it is full.
constexpr size_t kCachedOutlines = 2048;
// Em height in pixels for a logical height of 0.
constexpr int32_t kDefaultEmPixels = 16;
// FreeType's spans carry 16-bit x positions: nothing right of this is drawn.
constexpr int32_t kMaxSpanX = 32767;
// Synthetic italic: x += 0.2126 * y (about 12 degrees), FreeType's own oblique slant.
constexpr FT_Fixed kObliqueShear = 0x0366A;

// Shared by the service and every face, so FT_Done_FreeType runs only after the last face opened
// from it is done.
struct Library {
  FT_Library ft = nullptr;
  ~Library() {
    if (ft) FT_Done_FreeType(ft);
  }
};

// A glyph's outline at one size, hinted and with any synthetic style applied, in 26.6 pixels
// around its origin (y upwards, as FreeType has it). The element types follow FT_Outline's.
struct GlyphOutline {
  std::vector<FT_Vector> points;
  std::vector<std::remove_pointer_t<decltype(FT_Outline::tags)>> tags;
  std::vector<std::remove_pointer_t<decltype(FT_Outline::contours)>> contours;
  int flags = 0;
  // Left false for glyphs that failed to load or are not outlines, so each failure is cached too.
  bool drawable = false;  // false: the glyph has no outline
};

// Glyph index, em width and em height (26.6).
using GlyphKey = std::tuple<FT_UInt, FT_F26Dot6, FT_F26Dot6>;

// An open face with the metrics the sizes are computed from (font units).
struct Face {
  std::shared_ptr<Library> library;  // outlives the face
  FT_Face ft = nullptr;
  int32_t unitsPerEm = 0;
  int32_t cellUnits = 0;     // Windows ascent + descent: a positive height's reference
  int32_t averageUnits = 0;  // average character width
  bool syntheticBold = false;
  bool syntheticItalic = false;
  // Shared by all fonts made from this face; the key holds the size, so sizes never collide.
  std::map<GlyphKey, GlyphOutline> outlines;
  ~Face() {
    if (ft) FT_Done_Face(ft);
  }
};

struct CachedFace {
  std::string family;
  bool bold = false;
  bool italic = false;
  std::shared_ptr<Face> face;
};

// The mean unscaled advance over the characters from space to tilde that the face maps. Missing
// glyphs are skipped, and 0 means none could be measured.
int32_t MeanAsciiAdvance(FT_Face ft) {
  int64_t sum = 0;
  int32_t count = 0;
  for (FT_ULong c = 0x20; c < 0x7F; ++c) {
    FT_UInt glyph = FT_Get_Char_Index(ft, c);
    FT_Fixed advance = 0;
    if (glyph == 0 || FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &advance) != 0) continue;
    sum += advance;
    ++count;
  }
  return count ? static_cast<int32_t>(sum / count) : 0;
}

// Every fallback ends in a positive value, because units per em is checked to be non-zero before
// this runs. The later size divisions rely on that.
void ReadFaceMetrics(Face* face) {
  FT_Face ft = face->ft;
  face->unitsPerEm = ft->units_per_EM;
  face->cellUnits = ft->ascender - ft->descender;
  face->averageUnits = 0;
  auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  // Without a usable OS/2 table (absent, or carrying the version value tested here) the cell
  // height stays ascender minus descender and the width falls back to the ASCII mean.
  if (os2 && os2->version != 0xFFFF) {
    if (os2->usWinAscent + os2->usWinDescent > 0) face->cellUnits = os2->usWinAscent + os2->usWinDescent;
    face->averageUnits = os2->xAvgCharWidth;
  }
  if (face->averageUnits <= 0) face->averageUnits = MeanAsciiAdvance(ft);
  if (face->averageUnits <= 0) face->averageUnits = face->unitsPerEm / 2;
  if (face->cellUnits <= 0) face->cellUnits = face->unitsPerEm;
}

// ---- Drawing ----

RgbColour ColourOf(uint32_t colour) {
  // The low byte goes to the first channel, the next to the second and the third to the third; the
  // top byte is ignored. Example: 0x00336699 gives {0x99, 0x66, 0x33, 0}.
  return RgbColour{static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                   static_cast<uint8_t>(colour >> 16), 0};
}

// Blends FreeType's coverage spans into the surface.
struct SpanBlender {
  const RenderSurface* surface = nullptr;
  PixelOutput out;
  RgbColour colour;
  SRect clip{};  // half-open, inside the surface
};

// FreeType calls this per row of a glyph. Rows outside the clip are skipped, each span is cut to
// the clip's columns, and spans with no coverage blend nothing.
void BlendSpans(int y, int count, const FT_Span* spans, void* user) {
  auto* b = static_cast<SpanBlender*>(user);
  if (y < b->clip.ymin || y >= b->clip.ymax) return;
  PixelOutputBeginRow(&b->out, y);
  for (int i = 0; i < count; ++i) {
    int32_t x0 = std::max<int32_t>(spans[i].x, b->clip.xmin);
    int32_t x1 = std::min<int32_t>(spans[i].x + spans[i].len, b->clip.xmax);
    uint8_t coverage = spans[i].coverage;
    if (coverage != 0) BlendCoverageRun(&b->out, *b->surface, x0, x1, &coverage, 0, b->colour);
  }
}

class FreeTypeFont : public SystemFont {
 public:
  FreeTypeFont(std::shared_ptr<Face> face, FT_F26Dot6 emWidth, FT_F26Dot6 emHeight)
      : face_(std::move(face)), emWidth_(emWidth), emHeight_(emHeight) {}

  // Example: 2048 units per em, 1000 average units and a 16-pixel em width (1024 in 26.6) give
  // (1000 * 1024 + 65536) / 131072 = 8 pixels.
  int32_t AverageCharWidth() const override {
    // average units * em width (26.6) / (units per em * 64), rounded: below 2^16 * 2^20.
    int64_t units = int64_t{face_->unitsPerEm} * 64;
    return static_cast<int32_t>((int64_t{face_->averageUnits} * emWidth_ + units / 2) / units);
  }

  void DrawCodes(const TextTarget& target, const SPoint& origin, const TextRunOutput& run,
                 uint32_t colour) override {
    const RenderSurface* surface = target.surface;
    if (!surface || !surface->pixels || !run.codes || !run.advances) return;
    SpanBlender blender;
    blender.surface = surface;
    blender.colour = ColourOf(colour);
    // The clip is the target's clip cut to the surface and to the widest x a span can carry.
    blender.clip = SRect{std::max(target.clip.xmin, 0),
                         std::min({target.clip.xmax, surface->width, kMaxSpanX}),
                         std::max(target.clip.ymin, 0), std::min(target.clip.ymax, surface->height)};
    // An unset or empty clip draws nothing.
    if (RectIsUnset(target.clip) || blender.clip.xmin >= blender.clip.xmax ||
        blender.clip.ymin >= blender.clip.ymax) {
      return;
    }
    PixelOutputBegin(&blender.out, *surface);
    blender.out.colourReduction = kReduceNone;  // palette surfaces: the nearest entry
    // Another font may have set the shared face to its own size since this font last drew, so the
    // size is set again before the first glyph loaded in this call.
    sized_ = false;

    int32_t step = run.wideCodes ? 2 : 1;
    // Only whole codes with an advance are drawn. Example: 7 bytes of wide codes and 5 advances
    // draw 3 characters.
    int32_t count = std::min(run.advanceCount, run.byteCount / step);
    // The pen is 64-bit, so long runs of advances cannot overflow it.
    int64_t pen = origin.x;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* code = run.codes + i * step;
      uint32_t c = run.wideCodes ? WideCodeToUnicode(code) : CodePageToUnicode(code[0]);
      // Controls draw nothing but still move the pen.
      if (!IsControlCharacter(c)) DrawCharacter(c, pen, origin.y, &blender);
      pen += run.advances[i];
    }
  }

 private:
  // The cached outline of a glyph at this font's size, loaded (and hinted) on first use.
  const GlyphOutline& Outline(FT_UInt glyph) {
    GlyphKey key{glyph, emWidth_, emHeight_};
    auto found = face_->outlines.find(key);
    if (found != face_->outlines.end()) return found->second;
    // A full cache is emptied wholesale rather than trimmed one entry at a time.
    if (face_->outlines.size() >= kCachedOutlines) face_->outlines.clear();
    // The entry exists before loading, so a failed load stays cached as not drawable and is not
    // retried.
    GlyphOutline& outline = face_->outlines[key];
    FT_Face ft = face_->ft;
    if (!sized_) {
      // At 72 dpi one point is one pixel, so the 26.6 em sizes are taken as pixels.
      if (FT_Set_Char_Size(ft, emWidth_, emHeight_, 72, 72) != 0) return outline;
      sized_ = true;
    }
    // FT_LOAD_NO_BITMAP makes FreeType return the outline even when the face has embedded bitmaps
    // for this size.
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_BITMAP) != 0) return outline;
    if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return outline;
    FT_Outline* loaded = &ft->glyph->outline;
    // The outline grows by 1/24 of the em height. Example: a 16-pixel em (1024) widens by 42
    // units, about two thirds of a pixel.
    if (face_->syntheticBold) FT_Outline_Embolden(loaded, emHeight_ / 24);
    if (face_->syntheticItalic) {
      // In 16.16 fixed point this keeps y and adds kObliqueShear times y to x, so the top of the
      // glyph leans right.
      FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
      FT_Outline_Transform(loaded, &shear);
    }
    // The glyph slot is overwritten by the next load, so the outline is copied out.
    outline.points.assign(loaded->points, loaded->points + loaded->n_points);
    outline.tags.assign(loaded->tags, loaded->tags + loaded->n_points);
    outline.contours.assign(loaded->contours, loaded->contours + loaded->n_contours);
    outline.flags = loaded->flags;
    outline.drawable = true;
    return outline;
  }

  void DrawCharacter(uint32_t c, int64_t penX, int32_t baseline, SpanBlender* blender) {
    // A character the face lacks maps to glyph 0, which is loaded and drawn like any other.
    const GlyphOutline& glyph = Outline(FT_Get_Char_Index(face_->ft, c));
    if (!glyph.drawable || glyph.points.empty()) return;
    // A copy to move into place: FreeType's y grows upwards, the surface's downwards, so flip,
    // then move to the origin. The rasterizer's coverage does not depend on the contours'
    // direction.
    points_.assign(glyph.points.begin(), glyph.points.end());
    FT_Outline outline{};
    outline.n_contours = static_cast<decltype(outline.n_contours)>(glyph.contours.size());
    outline.n_points = static_cast<decltype(outline.n_points)>(glyph.points.size());
    outline.points = points_.data();
    // The transform and translate below only move points, so the cached tags and contours are
    // shared unchanged.
    outline.tags = const_cast<decltype(outline.tags)>(glyph.tags.data());
    outline.contours = const_cast<decltype(outline.contours)>(glyph.contours.data());
    outline.flags = glyph.flags;
    FT_Matrix flip{0x10000, 0, 0, -0x10000};
    FT_Outline_Transform(&outline, &flip);
    // After the flip the outline's y grows downwards, so adding the baseline in 26.6 puts the
    // glyph's origin at the pen.
    FT_Outline_Translate(&outline, static_cast<FT_Pos>(penX * 64), FT_Pos{baseline} * 64);
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    const SRect& clip = blender->clip;
    // Characters outside the clip are not rendered (nor are far-away coordinates handed to the
    // rasterizer, whose cells are 32-bit).
    if (box.xMax <= FT_Pos{clip.xmin} * 64 || box.xMin >= FT_Pos{clip.xmax} * 64 ||
        box.yMax <= FT_Pos{clip.ymin} * 64 || box.yMin >= FT_Pos{clip.ymax} * 64) {
      return;
    }
    FT_Raster_Params params{};
    params.source = &outline;
    // Direct rendering hands coverage spans to BlendSpans instead of filling a bitmap, and the
    // clip flag limits them to clip_box.
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = BlendSpans;
    params.user = blender;
    // In direct mode the clip box is given in whole pixels.
    params.clip_box = FT_BBox{clip.xmin, clip.ymin, clip.xmax, clip.ymax};
    FT_Outline_Render(face_->library->ft, &outline, &params);
  }

  std::shared_ptr<Face> face_;
  FT_F26Dot6 emWidth_;
  FT_F26Dot6 emHeight_;
  bool sized_ = false;  // the face is set to this font's size (faces are shared between fonts)
  // Reused for every character, so drawing does not allocate once it has grown to the largest
  // glyph.
  std::vector<FT_Vector> points_;
};

}  // namespace

// Owns the fontconfig configuration and the FreeType library; either is null when its start
// failed, which makes Ready false.
struct FontconfigFontService::State {
  FcConfig* config = nullptr;
  std::shared_ptr<Library> library;
  std::vector<CachedFace> faces;  // most recently used last

  ~State() {
    faces.clear();
    if (config) FcConfigDestroy(config);
  }

  std::shared_ptr<Face> OpenFace(const std::string& family, bool bold, bool italic);
  std::shared_ptr<Face> FindFace(const std::string& family, bool bold, bool italic);
};

// Asks fontconfig for the best scalable face for the request and opens its file with FreeType. It
// returns null when no file is matched or FreeType cannot use it.
std::shared_ptr<Face> FontconfigFontService::State::OpenFace(const std::string& family, bool bold,
                                                             bool italic) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  // An empty family adds no family, so the match follows only fontconfig's defaults.
  if (!family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // The configuration's substitutions and the defaults are applied before matching, as fontconfig
  // expects.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  FcChar8* file = nullptr;
  // These defaults stand when the match lacks the property.
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  std::shared_ptr<Face> face;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    face = std::make_shared<Face>();
    face->library = library;
    if (FT_New_Face(library->ft, reinterpret_cast<const char*>(file), index, &face->ft) != 0 ||
        !FT_IS_SCALABLE(face->ft) || face->ft->units_per_EM == 0) {
      face.reset();
    } else {
      ReadFaceMetrics(face.get());
      // Synthetic styles are added only where the matched face falls short. Bold applies below
      // demibold weight, and italic only to a roman face, since an oblique match already slants.
      face->syntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
      face->syntheticItalic = italic && slant == FC_SLANT_ROMAN;
    }
  }
  FcPatternDestroy(match);
  return face;
}

std::shared_ptr<Face> FontconfigFontService::State::FindFace(const std::string& family,
                                                             bool bold, bool italic) {
  // A hit moves to the back of the list, so the front is always the least recently used face.
  for (size_t i = 0; i < faces.size(); ++i) {
    if (faces[i].family == family && faces[i].bold == bold && faces[i].italic == italic) {
      CachedFace used = std::move(faces[i]);
      faces.erase(faces.begin() + static_cast<std::ptrdiff_t>(i));
      faces.push_back(std::move(used));
      return faces.back().face;
    }
  }
  // Failed opens are not cached: the same request asks fontconfig again each time.
  std::shared_ptr<Face> face = OpenFace(family, bold, italic);
  if (!face) return nullptr;
  if (faces.size() >= kCachedFaces) faces.erase(faces.begin());
  faces.push_back(CachedFace{family, bold, italic, face});
  return face;
}

FontconfigFontService::FontconfigFontService() : state_(std::make_unique<State>()) {
  state_->config = FcInitLoadConfigAndFonts();
  auto library = std::make_shared<Library>();
  if (FT_Init_FreeType(&library->ft) != 0) library->ft = nullptr;
  if (library->ft) state_->library = std::move(library);
}

FontconfigFontService::~FontconfigFontService() = default;

bool FontconfigFontService::Ready() const { return state_->config && state_->library; }

bool FontconfigFontService::FamilyInstalled(const char* faceName) {
  if (!Ready() || !faceName || faceName[0] == '\0') return false;
  std::string family = CodePageToUtf8(faceName);
  FcPattern* pattern = FcPatternCreate();
  // Only the family property is listed, since the caller only needs to know whether any font
  // matched.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
  bool found = false;
  if (pattern && objects) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcFontSet* set = FcFontList(state_->config, pattern, objects);
    found = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return found;
}

std::unique_ptr<SystemFont> FontconfigFontService::CreateFont(const LogicalFont& description) {
  if (!Ready()) return nullptr;
  // One extra zero byte terminates a face name that fills the whole field.
  char name[LogicalFont::kFaceNameBytes + 1] = {};
  std::copy_n(description.faceName, LogicalFont::kFaceNameBytes, name);
  std::shared_ptr<Face> face =
      state_->FindFace(CodePageToUtf8(name), description.weight >= 600, description.italic != 0);
  if (!face) return nullptr;

  // Em sizes in 26.6 pixels; 64-bit products of 16-bit font units and 31-bit sizes.
  int64_t emHeight = 0;
  if (description.height < 0) {
    emHeight = -int64_t{description.height} * 64;
  } else if (description.height > 0) {
    // A positive height is the cell height. Example: 20 pixels with 2048 units per em and 2400
    // cell units give 20 * 64 * 2048 / 2400 = 1092, about 17 pixels of em.
    emHeight = int64_t{description.height} * 64 * face->unitsPerEm / face->cellUnits;
  } else {
    emHeight = int64_t{kDefaultEmPixels} * 64;
  }
  int64_t emWidth = emHeight;
  if (description.width > 0)
    emWidth = int64_t{description.width} * 64 * face->unitsPerEm / face->averageUnits;
  constexpr int64_t kMaxEm = int64_t{kMaxEmPixels} * 64;
  // The range check keeps both ems within 16384 pixels (1048576 in 26.6), which fits FT_F26Dot6
  // and keeps later pixel arithmetic small.
  if (emHeight <= 0 || emWidth <= 0 || emHeight > kMaxEm || emWidth > kMaxEm) return nullptr;
  return std::make_unique<FreeTypeFont>(std::move(face), static_cast<FT_F26Dot6>(emWidth),
                                        static_cast<FT_F26Dot6>(emHeight));
}

namespace {

// The service is built on the first call, so fontconfig and FreeType start only when fonts are
// first asked for.
FontService* ProcessFontService() {
  static FontconfigFontService service;
  return &service;
}

// The process's default system fonts (SystemFontService, surface/font_service.h) from the
// moment the library is loaded; the service itself starts on its first use.
[[maybe_unused]] const bool kDefaultFontServiceSet = (SetDefaultFontService(&ProcessFontService), true);

}  // namespace

}  // namespace glim
