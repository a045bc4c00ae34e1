/*
 * Reads a font request from a source object and resolves it to an installed font file and face
 * index through fontconfig. ReadFontRequest maps the "weight" and "style" words to a CSS weight
 * and a slanted flag, and throws SourceError on anything else. FindInstalledFont builds a
 * fontconfig pattern from the request, lets fontconfig fill in defaults and pick its closest face,
 * then keeps that face only if its family, weight and slant agree with the request. When the face
 * is refused, a second fontconfig query lists the family's installed styles for the error message.
 * Each lookup loads its own configuration, and the unique_ptr wrappers free it and every pattern
 * on each return path.
 */
#include "glmc/font_lookup.h"

#include <strings.h>

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>

namespace glmc {
namespace {

// Within this much of the asked CSS weight a face counts as the weight asked for.
constexpr int kWeightTolerance = 100;

// Deleters that let unique_ptr release fontconfig objects, so the early returns in
// FindInstalledFont leak nothing.
struct PatternFree {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;
struct ConfigFree {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
// A configuration of our own, destroyed after the lookup, rather than fontconfig's process-wide
// one, which would stay allocated until exit.
using ConfigPtr = std::unique_ptr<FcConfig, ConfigFree>;

// The only words accepted are "normal" and "bold". A number must be a whole number from 100 to 900
// (ReadInteger throws otherwise), so a weight such as 450 is accepted as it stands.
int ReadWeight(const Json& value, const Pointer& where) {
  if (value.is_string()) {
    std::string name = value.get<std::string>();
    if (name == "normal") return 400;
    if (name == "bold") return 700;
    throw SourceError(where, "unknown weight '" + name + "'; expected normal, bold or 100 to 900");
  }
  return static_cast<int>(ReadInteger(value, where, 100, 900));
}

// Both "italic" and "oblique" become true, so the request does not tell them apart.
bool ReadSlanted(const Json& value, const Pointer& where) {
  std::string name = ReadString(value, where);
  if (name == "normal") return false;
  if (name == "italic" || name == "oblique") return true;
  throw SourceError(where, "unknown style '" + name + "'; expected normal, italic or oblique");
}

// A face can carry several family names (indexes 0, 1, ... until fontconfig reports no match), and
// a match on any one of them counts, with ASCII letter case ignored.
bool HasFamily(FcPattern* pattern, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) return true;
  return false;
}

// The CSS weight of a face (fontconfig keeps its own scale).
int CssWeight(FcPattern* pattern) {
  // A face whose pattern gives no weight is treated as regular.
  int weight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
  // This converts to the 100..900 scale the request uses, so that FindInstalledFont can subtract
  // the two weights directly.
  return FcWeightToOpenType(weight);
}

bool IsSlanted(FcPattern* pattern) {
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
  // Italic and oblique faces both count as slanted, in line with ReadSlanted.
  return slant != FC_SLANT_ROMAN;
}

std::string StyleName(FcPattern* pattern) {
  FcChar8* style = nullptr;
  // A face with no style name is listed as "?", so it still shows up in the list.
  if (FcPatternGetString(pattern, FC_STYLE, 0, &style) != FcResultMatch) return "?";
  return reinterpret_cast<const char*>(style);
}

// "Book, Bold" (the styles installed of the family), or empty when there are none.
std::string InstalledStyles(FcConfig* config, const std::string& family) {
  // This asks for every face of the family, fetching only its style. A null result gives an empty
  // string, which the caller reports as the family not being installed.
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_STYLE, nullptr);
  FcFontSet* set = FcFontList(config, pattern.get(), objects);
  FcObjectSetDestroy(objects);
  std::string styles;
  for (int i = 0; set && i < set->nfont; ++i)
    styles += (styles.empty() ? "" : ", ") + StyleName(set->fonts[i]);
  if (set) FcFontSetDestroy(set);
  return styles;
}

// Weight 400 and upright are left unsaid. For example, Foo at 700 and slanted gives "'Foo' of
// weight 700, slanted", while Foo at 400 and slanted gives "'Foo' slanted".
std::string Described(const FontRequest& request) {
  std::string text = "'" + request.family + "'";
  if (request.weight != 400) text += " of weight " + std::to_string(request.weight);
  if (request.slanted) text += request.weight != 400 ? ", slanted" : " slanted";
  return text;
}

}  // namespace

FontRequest ReadFontRequest(ObjectReader& object) {
  FontRequest request;
  request.family = ReadString(object.Required("family"), object.At("family"));
  if (request.family.empty()) throw SourceError(object.At("family"), "the family name is empty");
  if (const Json* weight = object.Find("weight"))
    request.weight = ReadWeight(*weight, object.At("weight"));
  if (const Json* style = object.Find("style"))
    request.slanted = ReadSlanted(*style, object.At("style"));
  return request;
}

bool FindInstalledFont(const FontRequest& request, InstalledFont* out, std::string* error) {
  ConfigPtr config(FcInitLoadConfigAndFonts());
  if (!config) {
    *error = "fontconfig could not be set up to look for installed fonts";
    return false;
  }
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(request.family.c_str()));
  // Weight goes to fontconfig's own scale. A slanted request asks for italic whether the source
  // said italic or oblique.
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(request.weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT,
                      request.slanted ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // The configured substitutions and then the defaults must be applied before FcFontMatch, so the
  // pattern carries every property the match compares.
  FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(config.get(), pattern.get(), &result));
  FcChar8* file = nullptr;
  // fontconfig offers its closest face even when nothing fits, so the face is checked here. Asking
  // for 700 from a family whose only faces are 400 gives a difference of 300, more than 100, and
  // is refused; a 600 face would be taken.
  bool found = match && HasFamily(match.get(), request.family) &&
               std::abs(CssWeight(match.get()) - request.weight) <= kWeightTolerance &&
               IsSlanted(match.get()) == request.slanted &&
               FcPatternGetString(match.get(), FC_FILE, 0, &file) == FcResultMatch;
  if (!found) {
    std::string styles = InstalledStyles(config.get(), request.family);
    *error = "no installed font of the family " + Described(request) +
             (styles.empty() ? " (the family is not installed)"
                             : " (installed: " + styles + ")");
    return false;
  }
  int index = 0;
  // The index stays 0 when the match gives none.
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
  out->file = reinterpret_cast<const char*>(file);
  out->face = index;  // FreeType takes it as it is, named instances of variable fonts included
  return true;
}

}  // namespace glmc
