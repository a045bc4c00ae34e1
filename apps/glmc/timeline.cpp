#include "glmc/timeline.h"

#include <map>

#include "author/button_writer.h"

namespace glmc {
namespace {

constexpr size_t kMaxFrames = 0xFFFF;

uint16_t ReadDepth(const Json& value, const Pointer& where) {
  return static_cast<uint16_t>(ReadInteger(value, where, 0, 0xFFFF));
}

std::vector<RemoveSpec> ReadRemoves(const Json& value, const Pointer& where) {
  const Json& list = ReadArray(value, where);
  std::vector<RemoveSpec> removes;
  for (size_t i = 0; i < list.size(); ++i)
    removes.push_back({where / i, ReadDepth(list[i], where / i)});
  return removes;
}

std::vector<MoveSpec> ReadMoves(const Json& value, const Pointer& where) {
  const Json& list = ReadArray(value, where);
  std::vector<MoveSpec> moves;
  for (size_t i = 0; i < list.size(); ++i) {
    ObjectReader entry(list[i], where / i);
    MoveSpec move;
    move.where = entry.Where();
    move.depth = ReadDepth(entry.Required("depth"), entry.At("depth"));
    move.transform = ReadTransform(entry);
    entry.Finish();
    moves.push_back(std::move(move));
  }
  return moves;
}

std::vector<PlaceSpec> ReadPlaces(const Json& value, const Pointer& where) {
  const Json& list = ReadArray(value, where);
  std::vector<PlaceSpec> places;
  for (size_t i = 0; i < list.size(); ++i) {
    ObjectReader entry(list[i], where / i);
    PlaceSpec place;
    place.where = entry.Where();
    place.character = ReadString(entry.Required("character"), entry.At("character"));
    place.depth = ReadDepth(entry.Required("depth"), entry.At("depth"));
    place.transform = ReadTransform(entry);
    entry.Finish();
    places.push_back(std::move(place));
  }
  return places;
}

// Frames run only these; the player skips the others there.
void CheckFrameActions(const std::vector<ActionSpec>& actions) {
  for (const ActionSpec& action : actions) {
    if (action.kind == ActionKind::Play || action.kind == ActionKind::Stop ||
        action.kind == ActionKind::GotoFrame || action.kind == ActionKind::GetUrl)
      continue;
    throw SourceError(action.where, std::string("'") + ActionName(action.kind) +
                                        "' does nothing in a frame; frames run play, stop, "
                                        "gotoFrame and getURL (use it in a button)");
  }
}

FrameSpec ReadFrame(const Json& value, const Pointer& where) {
  ObjectReader object(value, where);
  FrameSpec frame;
  frame.where = where;
  if (const Json* label = object.Find("label")) {
    frame.label = ReadString(*label, object.At("label"));
    if (frame.label.empty()) throw SourceError(object.At("label"), "a label must not be empty");
  }
  if (const Json* removes = object.Find("remove"))
    frame.removes = ReadRemoves(*removes, object.At("remove"));
  if (const Json* moves = object.Find("move")) frame.moves = ReadMoves(*moves, object.At("move"));
  if (const Json* places = object.Find("place"))
    frame.places = ReadPlaces(*places, object.At("place"));
  if (const Json* actions = object.Find("actions")) {
    frame.actions = ReadActions(*actions, object.At("actions"));
    CheckFrameActions(frame.actions);
  }
  object.Finish();
  return frame;
}

// What stands on the display list at each depth while the frames are written.
struct Placed {
  uint16_t id = 0;
  std::string name;
};

}  // namespace

std::vector<FrameSpec> ReadTimeline(const Json& value, const Pointer& where) {
  const Json& list = ReadArray(value, where, 0, kMaxFrames);
  if (list.empty()) throw SourceError(where, "the timeline needs at least one frame");
  std::vector<FrameSpec> frames;
  for (size_t i = 0; i < list.size(); ++i) frames.push_back(ReadFrame(list[i], where / i));
  return frames;
}

FrameIndex IndexFrames(const std::vector<FrameSpec>& frames) {
  FrameIndex index;
  index.frameCount = frames.size();
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].label.empty()) continue;
    auto [it, added] = index.labels.emplace(frames[i].label, i);
    if (!added)
      throw SourceError(frames[i].where / "label", "the label '" + frames[i].label +
                                                       "' is already given to frame " +
                                                       std::to_string(it->second));
  }
  return index;
}

void WriteTimeline(const std::vector<FrameSpec>& frames, const Library& library,
                   double twipsPerUnit, const FrameIndex& index, glim::MovieWriter& movie) {
  std::map<uint16_t, Placed> display;
  auto occupant = [&](uint16_t depth, const Pointer& where) -> const Placed& {
    auto it = display.find(depth);
    if (it == display.end())
      throw SourceError(where, "nothing stands at depth " + std::to_string(depth));
    return it->second;
  };
  for (const FrameSpec& frame : frames) {
    for (const RemoveSpec& remove : frame.removes) {
      movie.RemoveObject(occupant(remove.depth, remove.where).id, remove.depth);
      display.erase(remove.depth);
    }
    for (const MoveSpec& move : frame.moves) {
      uint16_t id = occupant(move.depth, move.where / "depth").id;
      movie.RemoveObject(id, move.depth);
      movie.PlaceObject(id, move.depth, PlacementMatrix(move.transform, twipsPerUnit, move.where));
    }
    for (const PlaceSpec& place : frame.places) {
      auto taken = display.find(place.depth);
      if (taken != display.end())
        throw SourceError(place.where / "depth", "depth " + std::to_string(place.depth) +
                                                     " already holds '" + taken->second.name +
                                                     "'; remove it first, or move it");
      uint16_t id = library.Resolve(
          place.character, place.where / "character",
          {DefinitionKind::Shape, DefinitionKind::Text, DefinitionKind::Button}, "a placement");
      movie.PlaceObject(id, place.depth,
                        PlacementMatrix(place.transform, twipsPerUnit, place.where));
      display[place.depth] = {id, place.character};
    }
    if (!frame.actions.empty()) {
      glim::ActionListWriter actions;
      WriteActions(frame.actions, index, &actions);
      glim::DoAction(movie, actions);
    }
    movie.ShowFrame();
  }
}

}  // namespace glmc
