// Action lists of buttons and frames.
//
// An action list is a JSON array; each action is one of
//   "play"  "stop"  "nextFrame"  "previousFrame"  "toggleQuality"
//   {"gotoFrame": N}           N counts from 0, like the timeline's indices
//   {"gotoFrame": "label"}     the frame with that "label"
//   {"getURL": "url", "target": "name"}   target optional (empty: the player's own frame)
// Frame numbers and labels are checked against the timeline when the list is written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "author/button_writer.h"
#include "glmc/json_reader.h"

namespace glmc {

enum class ActionKind { Play, Stop, NextFrame, PreviousFrame, ToggleQuality, GotoFrame, GetUrl };

struct ActionSpec {
  ActionKind kind = ActionKind::Play;
  Pointer where;
  int64_t frame = -1;  // GotoFrame by number
  std::string label;   // GotoFrame by label
  std::string url;     // GetUrl
  std::string target;
};

std::vector<ActionSpec> ReadActions(const Json& value, const Pointer& where);

// The source's name of an action ("play", "gotoFrame", ...).
const char* ActionName(ActionKind kind);

// What gotoFrame may name: the number of frames and the frame of each label.
struct FrameIndex {
  size_t frameCount = 0;
  std::map<std::string, size_t> labels;
};

// Appends the actions and the end code. Throws SourceError for a frame past the last one or an
// unknown label.
void WriteActions(const std::vector<ActionSpec>& actions, const FrameIndex& frames,
                  glim::ActionListWriter* out);

}  // namespace glmc
