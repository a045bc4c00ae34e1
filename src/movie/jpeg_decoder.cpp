#include "movie/jpeg_decoder.h"

namespace glim {

// JPEG bitmaps are not decoded yet: both tags are skipped by their length.
void JpegTablesTag(MovieStream*, StreamReader*) {}
void DefineBitsTag(MovieStream*, StreamReader*) {}
void DestroyJpegDecoder(JpegDecoder*) {}

}  // namespace glim
