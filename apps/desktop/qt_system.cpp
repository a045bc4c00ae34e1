/*
 * Answers the screen's questions through Qt. The depth is the primary screen's, rounded to 16, 24
 * or 32. A trial rebuilds the given bitmap as a render surface and times only its copy into a kept
 * RGB32 image.
 */
#include "qt_system.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstring>

#include "surface/palette.h"
#include "surface/render_surface.h"
#include "surface_copy.h"

namespace desktop {
namespace {

// The surface format a bitmap header describes, or -1.
int32_t FormatOfHeader(const glim::BitmapInfoHeader& info) {
  switch (info.bitCount) {
    // Bit counts map to format numbers in rising order; 16 bits splits into two formats by its
    // compression.
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return info.compression == glim::kCompressionBitFields ? 5 : 4;
    case 24: return 6;
    case 32: return 7;
    default: return -1;
  }
}

// The colour table after the header, as a palette (palette formats only).
glim::PaletteObject* HeaderPalette(const uint8_t* header, const glim::BitmapInfoHeader& info) {
  glim::ColourList list;
  list.count = static_cast<int32_t>(std::min<uint32_t>(info.coloursUsed, glim::kMaxPaletteColours));
  const uint8_t* entry = header + info.size;
  // The table starts at the header's own size, with 4 bytes per entry, passed third byte first and
  // the fourth unused; at most kMaxPaletteColours are read.
  for (int32_t i = 0; i < list.count; ++i, entry += 4) list.colours[i] = glim::ListColour(entry[2], entry[1], entry[0]);
  return glim::GetSharedPalette(list);
}

}  // namespace

int32_t QtScreenDevice::Depth() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, 32 is assumed; 8-bit and other depths also count as 32.
  int depth = screen ? screen->depth() : 32;
  if (depth == 15 || depth == 16) return 16;
  if (depth == 24) return 24;
  return 32;
}

int64_t QtScreenDevice::TimeTrialBlit(const uint8_t* header, const uint8_t* bits) {
  glim::BitmapInfoHeader info = glim::ReadBitmapHeader(header);
  int32_t format = FormatOfHeader(info);
  int32_t height = info.height < 0 ? -info.height : info.height;
  if (format < 0 || info.width <= 0 || height <= 0) return -1;

  glim::PaletteObject* palette = glim::IsPaletteFormat(format) ? HeaderPalette(header, info) : nullptr;
  glim::RenderSurface trial;
  bool made = glim::CreateFormatSurface(&trial, format, palette, info.width, height, info.height > 0);
  glim::ReleasePalette(palette);
  if (!made) return -1;
  // The caller's bits must hold rowBytes times height bytes.
  std::memcpy(trial.pixels, bits, static_cast<size_t>(trial.rowBytes) * static_cast<size_t>(height));
  if (target_.width() != info.width || target_.height() != height) {
    target_ = QImage(info.width, height, QImage::Format_RGB32);
    if (target_.isNull()) return -1;
  }

  QElapsedTimer timer;
  timer.start();
  CopySurfaceToImage(trial, glim::SRect{0, info.width, 0, height}, &target_);
  // Only the copy is timed: 2.5 ms is 2,500,000 ns, which returns 25,000 ticks.
  return timer.nsecsElapsed() / kTickNanoseconds;
}

}  // namespace desktop
