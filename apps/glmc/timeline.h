// The timeline: frames that change the display list and carry actions.
//
// Source: "timeline" is an array of entries; together they make the movie's frames (at least
// one, at most 65535), counted from 0. An entry is a frame or a repeat. A frame is an object
// with any of
//   "frame":   N                            its number (default: the one after the previous
//                                           entry); the frames skipped change nothing
//   "label":   "name"                       a name for gotoFrame
//   "remove":  [depth, ...]                 take away what stands at these depths
//   "move":    [{"depth": d, transform}]    give the object at depth d a new transform
//   "place":   [{"character": name, "depth": d, transform}]   put a shape, text or button there
//   "actions": [ACTION, ...]                run when the frame is shown: play, stop, gotoFrame
//                                           or getURL (the player ignores the other actions
//                                           in frames, so they are refused here)
// applied in that order (remove, move, place); {} is a frame that changes nothing. A placement
// or a move may give "keyframes" instead of a transform (keyframes.h): the object is then
// animated over the frames that follow; a later move of the object replaces its animation, a
// removal ends it. An object stays from the frame that places it until a frame removes it. One
// object per depth: placing onto a taken depth, or moving or removing an empty one, is an error.
// Depths are 0..65535; higher depths are drawn on top.
//
// A repeat is {"repeat": N, "frames": [entry, ...], "frame": start}: its entries, with frame
// numbers counted from the repeat's start, written out N times one after another; a label
// inside names the first time. Entries (frames and repeats) run as long as their frames and
// the keyframes of the animations they start, so a timeline is at least as long as its
// animations.
//
// Tags per frame: RemoveObject for each removal; RemoveObject and PlaceObject for each move and
// for each frame of an animation, only when the object's stored matrix changes; PlaceObject for
// each placement; one DoAction with the frame's actions; then ShowFrame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "author/movie_writer.h"
#include "glmc/actions.h"
#include "glmc/json_reader.h"
#include "glmc/keyframes.h"
#include "glmc/library.h"
#include "glmc/style.h"

namespace glmc {

// Where a placed object stands on a frame: a transform, or an animation from this frame on.
struct Motion {
  Affine transform;
  std::optional<Animation> animation;
};

struct PlaceSpec {
  Pointer where;
  std::string character;
  uint16_t depth = 0;
  Motion motion;
};

struct MoveSpec {
  Pointer where;
  uint16_t depth = 0;
  Motion motion;
};

struct RemoveSpec {
  Pointer where;
  uint16_t depth = 0;
};

// One frame of the movie, the timeline's entries written out.
struct FrameSpec {
  Pointer where;
  std::string label;
  std::vector<RemoveSpec> removes;
  std::vector<MoveSpec> moves;
  std::vector<PlaceSpec> places;
  std::vector<ActionSpec> actions;
};

// The movie's frames; lengths are read with `twipsPerUnit` twips per source unit.
std::vector<FrameSpec> ReadTimeline(const Json& value, const Pointer& where, double twipsPerUnit);

// The frame count and labels; throws on a label given twice.
FrameIndex IndexFrames(const std::vector<FrameSpec>& frames);

void WriteTimeline(const std::vector<FrameSpec>& frames, const Library& library,
                   double twipsPerUnit, const FrameIndex& index, glim::MovieWriter& movie);

}  // namespace glmc
