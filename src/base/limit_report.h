// LimitReport: what the engine dropped at one of its limits, counted per kind of limit.
//
// A movie can ask for more than the player holds (more placed objects, more edges, deeper
// buttons, larger images ...). The engine then drops the piece, as the format rules say, and
// counts it here, so that a tool can answer "why did my shape not draw?". Counting is one
// saturating increment at the point of dropping; nothing is reported by exception or logged.
//
// Usage: an owner keeps one report (the movie stream for what reading meets, the display list
// for what placing and drawing meet) and hands a pointer to the code that may drop; a tool adds
// the reports together (Add) and reads Count per kind. Kinds and their names are stable: tools
// print the names and scripts read them.
#pragma once

#include <cstdint>

namespace glim {

enum class LimitKind : uint8_t {
  kCharacters,         // a definition dropped: no memory for its character record
  kFontName,           // a system font name longer than 31 bytes: outlines drawn instead
  kJpegSize,           // a JPEG image above the bitmap size limit: the bitmap is dropped
  kJpegScans,          // a progressive JPEG of more than 64 scans: the bitmap is dropped
  kFrameActions,       // a DoAction tag past the 16 queued in one frame
  kGradientColours,    // gradient colour entries past the 8 a fill style holds
  kPlacedObjects,      // placements past the display's object cap
  kButtonNesting,      // button records not shown: buttons nested more than 16 deep
  kButtonRecords,      // button state changes cut short after 1024 records
  kEdges,              // edge pieces past the display's edge cap
  kFills,              // fill and line styles past the display's fill cap
  kCurveSplitting,     // curve pieces dropped at the split depth of 16
  kCoordinateRange,    // outline pieces beyond the 16-bit raster coordinate range
};
constexpr int kLimitKindCount = 13;

struct LimitInfo {
  const char* name;      // stable snake_case name: "placed_objects"
  const char* unit;      // what one count is: "placement dropped"
  const char* units;     // and several: "placements dropped"
  int64_t limit;         // the value of the limit (0 when it is not one number)
  const char* sentence;  // what the limit is and what happens beyond it
};

// One row per kind, in the order of LimitKind. The owners of the limits check their constants
// against these values (static_assert), so the numbers a tool prints stay the ones in force.
inline constexpr LimitInfo kLimitTable[kLimitKindCount] = {
    {"characters", "definition dropped", "definitions dropped", 0,
     "no memory was left for the character record, so the definition was dropped"},
    {"font_name", "font name too long", "font names too long", 31,
     "a system font name is kept up to 31 bytes; a longer one is never looked up, so the "
     "font's outlines draw instead"},
    {"jpeg_size", "image dropped", "images dropped", int64_t{64} << 20,
     "a bitmap holds at most 64 MiB of 16-bit pixels, and a side at most 65500; a larger JPEG "
     "image is dropped undecoded"},
    {"jpeg_scans", "image dropped", "images dropped", 64,
     "a progressive JPEG image may have at most 64 scans; one with more is dropped"},
    {"frame_actions", "action list not queued", "action lists not queued", 16,
     "one frame queues at most 16 DoAction tags; further ones are not run"},
    {"gradient_colours", "colour entry dropped", "colour entries dropped", 8,
     "a gradient holds at most 8 colour entries; the further ones are read past"},
    {"placed_objects", "placement dropped", "placements dropped", 16384,
     "the display holds at most 16384 placed objects; further placements show nothing"},
    {"button_nesting", "button not placed", "buttons not placed", 16,
     "buttons inside buttons are shown down to 16 levels; deeper ones are not placed"},
    {"button_records", "button state change cut short", "button state changes cut short", 1024,
     "one placement or state change works through at most 1024 button records; the rest are "
     "skipped"},
    {"edges", "edge piece dropped", "edge pieces dropped", 1200000,
     "the display caches at most 1200000 edges; further edge pieces are dropped, so shapes draw "
     "incomplete"},
    {"fills", "style dropped", "styles dropped", 131072,
     "the display holds at most 131072 fill and line styles; a shape or text whose style is "
     "dropped draws only up to that style"},
    {"curve_splitting", "curve piece dropped", "curve pieces dropped", 16,
     "a curve is split at most 16 times to make pieces the rasterizer can step; a piece that "
     "needs more is dropped"},
    {"coordinate_range", "outline piece dropped", "outline pieces dropped", 16000,
     "outline pieces wholly beyond 16000 raster units above or below the origin, or that stay "
     "outside the 16-bit coordinate range, are dropped"},
};

constexpr const LimitInfo& LimitInfoOf(LimitKind kind) {
  return kLimitTable[static_cast<int>(kind)];
}

struct LimitReport {
  uint32_t counts[kLimitKindCount] = {};

  // The hot-path call: one saturating increment (a count never wraps to "nothing dropped").
  void Hit(LimitKind kind, uint32_t n = 1) {
    uint32_t& c = counts[static_cast<int>(kind)];
    c = c > UINT32_MAX - n ? UINT32_MAX : c + n;
  }
  [[nodiscard]] uint32_t Count(LimitKind kind) const { return counts[static_cast<int>(kind)]; }
  [[nodiscard]] bool Any() const;
  void Add(const LimitReport& other);
  void Clear() { *this = LimitReport{}; }
};

// Hits `kind` on `report` when there is one: for code that may run without a report.
inline void CountLimit(LimitReport* report, LimitKind kind, uint32_t n = 1) {
  if (report) report->Hit(kind, n);
}

}  // namespace glim
