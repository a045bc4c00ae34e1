/*
 * Simulates a screen's palette state without a display. The constructor fills a 256-entry system
 * palette: the first and last ten entries come from the static table, entries 10..225 hold the
 * 6x6x6 colour cube, and the remaining twenty hold greys. CreatePalette stores each logical
 * palette under a new handle. Realize writes one into the system palette between the static
 * entries. ReadSystemPalette reports as many entries as the depth allows. TimeTrialBlit answers
 * from the owner's table while it lasts, then times a real row copy.
 */
#include "platform/headless/headless_screen.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "surface/render_surface.h"

namespace glim {
namespace {

// The 20 static colours of a palette screen: 10 at each end of the system palette.
constexpr uint8_t kStatic[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

}  // namespace

HeadlessScreen::HeadlessScreen(int32_t depth, bool paletteDevice)
    : depth_(depth), paletteDevice_(paletteDevice), system_(256) {
  // Entries 0..9 take the table's first ten colours and entries 246..255 its last ten, all with
  // flags zero.
  for (int32_t i = 0; i < 10; ++i) {
    system_[static_cast<size_t>(i)] = {kStatic[i][0], kStatic[i][1], kStatic[i][2], 0};
    system_[static_cast<size_t>(246 + i)] = {kStatic[10 + i][0], kStatic[10 + i][1], kStatic[10 + i][2], 0};
  }
  // The middle: the colour cube's 216 colours (entries 10..225), then greys.
  static constexpr uint8_t kLevels[6] = {0, 51, 102, 153, 204, 255};
  size_t at = 10;
  // Red varies fastest, then green, then blue: entry 10 is black, entry 11 has red 51, entry 16
  // has green 51, and entry 225 is white.
  for (int b = 0; b < 6; ++b)
    for (int g = 0; g < 6; ++g)
      for (int r = 0; r < 6; ++r) system_[at++] = {kLevels[r], kLevels[g], kLevels[b], 0};
  // The twenty entries left, 226..245, get greys 8, 20, 32 ... 236 in steps of 12, so the loop
  // ends exactly at the static block.
  for (uint8_t v = 8; at < 246; v = static_cast<uint8_t>(v + 12)) system_[at++] = {v, v, v, 0};
}

int32_t HeadlessScreen::ReadSystemPalette(PaletteEntry* entries, int32_t capacity) {
  // A palette screen reports 2^depth entries, at least 2, capped by capacity and by the 256 held:
  // depth 4 gives the first 16 entries, and depth 16 gives none.
  int32_t count = depth_ <= 8 ? std::min<int32_t>(capacity, 1 << std::max(1, depth_)) : 0;
  count = std::min<int32_t>(count, static_cast<int32_t>(system_.size()));
  for (int32_t i = 0; i < count; ++i) entries[i] = system_[static_cast<size_t>(i)];
  return count;
}

PaletteHandle HeadlessScreen::CreatePalette(const LogPalette& log) {
  // Handles start at 1 and only grow, so a deleted handle is never given out again.
  PaletteHandle handle = nextHandle_++;
  palettes_[handle] = log;
  return handle;
}

void HeadlessScreen::Realize(PaletteHandle handle) {
  auto it = palettes_.find(handle);
  // An unknown or deleted handle changes nothing.
  if (it == palettes_.end()) return;
  const LogPalette& log = it->second;
  // Static entries stay; the palette's colours fill the entries between them.
  for (int32_t i = 0; i < log.count && 10 + i < 246; ++i) {
    PaletteEntry e = log.entries[i];
    e.flags = 0;
    system_[static_cast<size_t>(10 + i)] = e;
  }
}

int64_t HeadlessScreen::TimeTrialBlit(const uint8_t* header, const uint8_t* bits) {
  // Every call counts as a trial, whether its time comes from the table or from the clock, so the
  // table is used up in call order.
  size_t trial = static_cast<size_t>(trialsRun_++);
  if (trial < trialTimes_.size()) return trialTimes_[trial];
  BitmapInfoHeader info = ReadBitmapHeader(header);
  // Rows are padded to whole 32-bit words: 8 bits per pixel and width 3 give (24 + 31) / 32 * 4 =
  // 4 bytes. A negative height only marks top-down order, so its magnitude is the row count.
  int32_t rowBytes = ((info.bitCount * info.width + 31) / 32) * 4;
  int32_t rows = info.height < 0 ? -info.height : info.height;
  std::vector<uint8_t> target(static_cast<size_t>(rowBytes) * static_cast<size_t>(rows));
  auto start = std::chrono::steady_clock::now();
  for (int32_t y = 0; y < rows; ++y)
    std::memcpy(&target[static_cast<size_t>(y * rowBytes)], bits + static_cast<size_t>(y * rowBytes),
                static_cast<size_t>(rowBytes));
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::microseconds>(end - start).count();
}

}  // namespace glim
