// Values of the control's automation members by name (their dispatch ids are in
// automation_table.h): what a container or script passes instead of bare numbers.
#pragma once

#include <cstdint>

namespace glim {

// The Quality property: bit 0 anti-aliased, bit 1 switched by the frame rate (the automatic
// modes start low or high). The page parameter "best" is high that is never switched.
enum GlimmoraQuality : int32_t {
  kQualityLow = 0,
  kQualityHigh = 1,
  kQualityAutoLow = 2,
  kQualityAutoHigh = 3,
};

// The Pan method's mode: x and y in pixels, or in percent of the window.
enum GlimmoraPanMode : int32_t { kPanPixels = 0, kPanPercent = 1 };

// The AlignMode property's flags (the scale-and-align word's align bits shifted down by 4).
enum GlimmoraAlignFlag : int32_t { kAlignModeLeft = 1, kAlignModeRight = 2, kAlignModeTop = 4, kAlignModeBottom = 8 };

}  // namespace glim
