/*
 * Empty rectangles carry kEmptyMarker in all four edges; the emptiness test reads xmin only.
 */
#include "render/geometry.h"

namespace glim {

void RectSetEmpty(SRect* r) { r->xmin = r->xmax = r->ymin = r->ymax = kEmptyMarker; }
bool RectIsEmpty(const SRect& r) { return r.xmin == kEmptyMarker; }

}  // namespace glim
