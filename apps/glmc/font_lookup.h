// Installed fonts by family name and style, found through fontconfig.
//
// Source members of a font definition that names a family instead of a file:
//   "family": "DejaVu Sans"                       required
//   "weight": "normal" | "bold" | 100..900        CSS weights; default normal (400)
//   "style":  "normal" | "italic" | "oblique"     default normal
// fontconfig picks the closest installed face; it is taken only when its family is the one
// asked for (any of the names the font gives itself, letter case aside), its weight lies within
// 100 of the asked weight, and it is slanted exactly when a slanted style was asked for, so a
// missing family or a missing bold face is an error instead of another font.
#pragma once

#include <cstdint>
#include <string>

#include "glmc/json_reader.h"

namespace glmc {

struct FontRequest {
  std::string family;
  int weight = 400;  // CSS weight
  bool slanted = false;  // italic or oblique
};

struct InstalledFont {
  std::string file;
  int32_t face = 0;  // face index as fontconfig and FreeType give it
};

// "family", "weight" and "style" of `object`.
FontRequest ReadFontRequest(ObjectReader& object);

// False, with a message naming what is installed of the family, when no face fits.
bool FindInstalledFont(const FontRequest& request, InstalledFont* out, std::string* error);

}  // namespace glmc
