// The timeline: frames that change the display list and carry actions.
//
// Source: "timeline" is an array of frames (at least one, at most 65535); frame i is shown as
// the movie's frame i, counted from 0. A frame is an object with any of
//   "label":   "name"                       a name for gotoFrame
//   "remove":  [depth, ...]                 take away what stands at these depths
//   "move":    [{"depth": d, transform}]    give the object at depth d a new transform
//   "place":   [{"character": name, "depth": d, transform}]   put a shape, text or button there
//   "actions": [ACTION, ...]                run when the frame is shown: play, stop, gotoFrame
//                                           or getURL (the player ignores the other actions
//                                           in frames, so they are refused here)
// applied in that order (remove, move, place); {} is a frame that changes nothing. An object
// stays from the frame that places it until a frame removes it. One object per depth: placing
// onto a taken depth, or moving or removing an empty one, is an error. Depths are 0..65535;
// higher depths are drawn on top.
//
// Tags per frame: RemoveObject for each removal, RemoveObject and PlaceObject for each move,
// PlaceObject for each placement, one DoAction with the frame's actions, then ShowFrame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "author/movie_writer.h"
#include "glmc/actions.h"
#include "glmc/json_reader.h"
#include "glmc/library.h"
#include "glmc/style.h"

namespace glmc {

struct PlaceSpec {
  Pointer where;
  std::string character;
  uint16_t depth = 0;
  Affine transform;
};

struct MoveSpec {
  Pointer where;
  uint16_t depth = 0;
  Affine transform;
};

struct RemoveSpec {
  Pointer where;
  uint16_t depth = 0;
};

struct FrameSpec {
  Pointer where;
  std::string label;
  std::vector<RemoveSpec> removes;
  std::vector<MoveSpec> moves;
  std::vector<PlaceSpec> places;
  std::vector<ActionSpec> actions;
};

std::vector<FrameSpec> ReadTimeline(const Json& value, const Pointer& where);

// The frame count and labels; throws on a label given twice.
FrameIndex IndexFrames(const std::vector<FrameSpec>& frames);

void WriteTimeline(const std::vector<FrameSpec>& frames, const Library& library,
                   double twipsPerUnit, const FrameIndex& index, glim::MovieWriter& movie);

}  // namespace glmc
