/*
 * Implements drawing into a 32-bit window image held as a RenderSurface. Every pixel write goes
 * through Pixel, which checks the current clip and the image's bounds, so FillRect, the line and
 * rectangle drawers and StretchSurface never write outside them. CopySurface instead hands the
 * clipped area to the shared row copier. The clip works as a stack: SaveState pushes it,
 * IntersectClip narrows it and RestoreState pops it, so the calls must be paired for the outer
 * clip to return. Palette calls are only recorded.
 */
#include "platform/image_device_context.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/surface_rows.h"

namespace glim {
namespace {

constexpr uint32_t kBlack = 0x000000;

// Rgba (red in the low byte) to the image's 0x00RRGGBB word.
uint32_t ImageWord(Rgba colour) {
  // Red and blue swap bytes and the top byte is dropped: red 0x11, green 0x22 and blue 0x33, held
  // as 0x00332211, become 0x112233.
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

}  // namespace

bool CreateWindowImage(RenderSurface* image, int32_t width, int32_t height) {
  // A negative dimension fails; a zero one leaves an image without pixels and succeeds.
  if (width <= 0 || height <= 0) {
    FreeSurface(image);
    return width == 0 || height == 0;
  }
  if (!CreateFormatSurface(image, 7, nullptr, width, height, false)) return false;
  // Every byte, unused ones included, is set to 0xFF, which makes the image white.
  std::memset(image->pixels, 0xFF, static_cast<size_t>(image->rowBytes) * static_cast<size_t>(height));
  return true;
}

// The clip starts as the whole image, so the image's size must be set before the context is made.
ImageDeviceContext::ImageDeviceContext(RenderSurface* image)
    : image_(image), clip_{0, image->width, 0, image->height} {}

void ImageDeviceContext::RestoreState() {
  // A restore without a matching save is ignored.
  if (saved_.empty()) return;
  clip_ = saved_.back();
  saved_.pop_back();
}

void ImageDeviceContext::IntersectClip(const SRect& rect) {
  SRect narrowed;
  RectIntersect(clip_, rect, &narrowed);
  // An empty intersection becomes the zero rectangle, so any later intersection stays empty.
  clip_ = RectHasNoArea(narrowed) ? SRect{0, 0, 0, 0} : narrowed;
}

uint32_t* ImageDeviceContext::Pixel(int32_t x, int32_t y) {
  // Both the clip and the image are checked, so a write stays inside the image even where the clip
  // reaches beyond it or a row is missing.
  if (x < clip_.xmin || x >= clip_.xmax || y < clip_.ymin || y >= clip_.ymax) return nullptr;
  uint8_t* row = SurfaceRow(*image_, y);
  if (!row || x < 0 || x >= image_->width) return nullptr;
  return reinterpret_cast<uint32_t*>(row) + x;
}

void ImageDeviceContext::Plot(int32_t x, int32_t y, uint32_t value) {
  if (uint32_t* p = Pixel(x, y)) *p = value;
}

void ImageDeviceContext::InvertPixel(int32_t x, int32_t y) {
  // XOR with 0xFFFFFF flips the colour bits and keeps the top byte, so doing it twice restores the
  // pixel.
  if (uint32_t* p = Pixel(x, y)) *p ^= 0xFFFFFF;
}

void ImageDeviceContext::CopySurface(const RenderSurface& surface, const SRect& rect) {
  SRect area;
  RectIntersect(rect, clip_, &area);
  if (RectHasNoArea(area) || !SurfaceHasBitmap(*image_)) return;
  // The observer sees the requested area before the copy. After the copy it sees the area actually
  // copied, but only when something was copied.
  if (copyObserver_) copyObserver_(copyContext_, area, false);
  // The image is top-down 32-bit: its rows take the surface's rows as 0x00RRGGBB words.
  SRect copied = CopySurfaceArea(surface, area, RowLayout::kBgrZero, image_->pixels,
                                 image_->rowBytes, image_->width, image_->height);
  if (copyObserver_ && !RectHasNoArea(copied)) copyObserver_(copyContext_, copied, true);
}

// Nearest neighbour: destination pixel (x, y) takes the source pixel whose area holds its
// centre, so a stretch by a whole factor repeats each source pixel exactly.
void ImageDeviceContext::StretchSurface(const RenderSurface& surface, const SRect& destination) {
  int64_t dw = int64_t{destination.xmax} - destination.xmin;
  int64_t dh = int64_t{destination.ymax} - destination.ymin;
  if (!SurfaceHasBitmap(surface) || dw <= 0 || dh <= 0 || RectIsUnset(destination)) return;
  SRect area;
  RectIntersect(destination, clip_, &area);
  if (RectHasNoArea(area)) return;
  SurfaceRowReader reader;
  if (!SurfaceRowReaderBegin(&reader, surface, RowLayout::kBgrZero)) return;
  std::vector<uint32_t> words(static_cast<size_t>(surface.width));  // one source row, 0x00RRGGBB
  int32_t loadedRow = -1;
  for (int32_t y = area.ymin; y < area.ymax; ++y) {
    // Centre sampling uses 64-bit arithmetic: with 4 destination rows over a source of height 2,
    // rows 0..3 take source rows 1*2/8=0, 3*2/8=0, 5*2/8=1 and 7*2/8=1.
    int32_t sy = static_cast<int32_t>(((y - destination.ymin) * 2 + 1) * int64_t{surface.height} / (2 * dh));
    // A source row is read once for each run of destination rows that map to it.
    if (sy != loadedRow &&
        SurfaceRowRead(reader, sy, 0, surface.width, reinterpret_cast<uint8_t*>(words.data()))) {
      loadedRow = sy;
    }
    for (int32_t x = area.xmin; x < area.xmax; ++x) {
      int32_t sx = static_cast<int32_t>(((x - destination.xmin) * 2 + 1) * int64_t{surface.width} / (2 * dw));
      Plot(x, y, words[static_cast<size_t>(sx)]);
    }
  }
}

void ImageDeviceContext::FillRect(const SRect& rect, Rgba colour) {
  SRect area;
  RectIntersect(rect, clip_, &area);
  if (RectHasNoArea(area)) return;
  uint32_t value = ImageWord(colour);
  // Each pixel goes through Plot, and so through the clip check.
  for (int32_t y = area.ymin; y < area.ymax; ++y)
    for (int32_t x = area.xmin; x < area.xmax; ++x) Plot(x, y, value);
}

void ImageDeviceContext::XorRectangle(const SRect& r) {
  if (RectHasNoArea(r)) return;
  // Each outline pixel is inverted exactly once; drawing the outline as four lines would invert
  // the corners twice.
  ForEachOutlinePixel(r, [this](int32_t x, int32_t y) { InvertPixel(x, y); });
}

void ImageDeviceContext::BlackRectangle(const SRect& r) {
  if (RectHasNoArea(r)) return;
  // The outline lies on the last column and row, xmax-1 and ymax-1. The corners are plotted twice,
  // which does no harm in black.
  DrawLine(SPoint{r.xmin, r.ymin}, SPoint{r.xmax - 1, r.ymin});
  DrawLine(SPoint{r.xmax - 1, r.ymin}, SPoint{r.xmax - 1, r.ymax - 1});
  DrawLine(SPoint{r.xmax - 1, r.ymax - 1}, SPoint{r.xmin, r.ymax - 1});
  DrawLine(SPoint{r.xmin, r.ymax - 1}, SPoint{r.xmin, r.ymin});
}

void ImageDeviceContext::BlackLine(const SPoint& from, const SPoint& to) { DrawLine(from, to); }

// Bresenham's line, both ends included. A line much longer than the image could draw is left
// out, so that a forged far-away end cannot cost billions of steps.
void ImageDeviceContext::DrawLine(const SPoint& from, const SPoint& to) {
  // Coordinates widen to 64 bits so their differences cannot overflow.
  int64_t x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
  int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
  int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
  // For a 550 x 400 image the limit is 4 * 950 + 4 = 3804 steps. A line whose larger extent
  // exceeds it is not drawn at all, not even in part.
  int64_t limit = 4 * (int64_t{image_->width} + image_->height) + 4;
  if (std::max(dx, -dy) > limit) return;  // longer than any line through the image
  for (;;) {
    Plot(static_cast<int32_t>(x0), static_cast<int32_t>(y0), kBlack);
    if (x0 == x1 && y0 == y1) break;
    int64_t e2 = 2 * err;
    // The error term decides whether x, y or both step, keeping each plotted pixel within half a
    // pixel of the true line.
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

PaletteHandle ImageDeviceContext::SelectPalette(PaletteHandle palette, bool background) {
  (void)background;
  // Only records the handle and returns the previous one, so a caller can select it back.
  PaletteHandle previous = palette_;
  palette_ = palette;
  return previous;
}

}  // namespace glim
