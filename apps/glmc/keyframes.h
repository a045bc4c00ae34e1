// Keyframe animation of a placed object: its transform given at some frames and interpolated
// in between.
//
// Source, on a placement or a move of the timeline, instead of a transform:
//   "easing": "linear",                      the default easing of the keyframes below
//   "keyframes": [{"frame": 0, "translate": [x, y], "scale": s or [sx, sy], "rotate": degrees,
//                  "skew": ax or [ax, ay], "easing": "ease-out"}, ...]
// "frame" counts from the frame that places or moves the object (0: that frame) and increases
// from one keyframe to the next. A part a keyframe leaves out keeps its value from the keyframe
// before (the first starts from no transform). Before the first keyframe the object holds the
// first keyframe's transform, after the last one the last one's. Each part (x, y, scale x and y,
// rotation, skew angles) is interpolated on its own, rotation in degrees, so 0 to 720 turns
// twice; the transform is then made of the parts in the order scale, skew, rotate, translate.
// A keyframe's "easing" shapes the way from it to the next keyframe:
//   linear       progress as time goes
//   ease-in      the timing curve cubic-bezier(0.42, 0, 1, 1): starts slowly
//   ease-out     cubic-bezier(0, 0, 0.58, 1): ends slowly
//   ease-in-out  cubic-bezier(0.42, 0, 0.58, 1): both
// where a curve from (0, 0) to (1, 1) with the two control points maps time (x) to progress (y).
#pragma once

#include <cstdint>
#include <vector>

#include "glmc/json_reader.h"
#include "glmc/style.h"

namespace glmc {

enum class Easing { Linear, EaseIn, EaseOut, EaseInOut };

struct Keyframe {
  Pointer where;
  int64_t frame = 0;  // from the frame that starts the animation
  TransformParts parts;
  Easing easing = Easing::Linear;  // towards the next keyframe
};

struct Animation {
  std::vector<Keyframe> keys;  // at least one, frames increasing
  int64_t LastFrame() const { return keys.back().frame; }
};

// Progress at time `t` (0..1) along the easing's curve: 0 at 0 and 1 at 1 exactly.
double EasedProgress(Easing easing, double t);

// "easing" and "keyframes" of a placement or move (the caller checks that "keyframes" is there).
Animation ReadAnimation(ObjectReader& object, double twipsPerUnit);

// The parts at `frame` frames after the animation started.
TransformParts PartsAt(const Animation& animation, int64_t frame);

}  // namespace glmc
