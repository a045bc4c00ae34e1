/*
 * Reads the source's timeline entries into a flat list with one FrameSpec per frame, then writes
 * those frames as display-list tags. ReadEntries walks the entries in order, pads numbered gaps
 * with empty frames, and expands each repeat by copying its block. It also lengthens the list so
 * every animation a frame starts has frames to run on. WriteTimeline replays the frames against a
 * map from depth to Placed, applying removals, then moves, then running animations, then
 * placements, and ends each frame with its actions and ShowFrame. The FrameIndex it takes is the
 * one IndexFrames built from the same frames, and it is handed to WriteActions.
 */
#include "glmc/timeline.h"

#include <algorithm>
#include <map>

#include "author/button_writer.h"

namespace glmc {
namespace {

// The most frames a timeline may have, so frame numbers run from 0 to kMaxFrames - 1.
constexpr size_t kMaxFrames = 0xFFFF;

uint16_t ReadDepth(const Json& value, const Pointer& where) {
  // ReadInteger bounds the value to 0..0xFFFF, so the narrowing cast keeps it whole.
  return static_cast<uint16_t>(ReadInteger(value, where, 0, 0xFFFF));
}

std::vector<RemoveSpec> ReadRemoves(const Json& value, const Pointer& where) {
  const Json& list = ReadArray(value, where);
  std::vector<RemoveSpec> removes;
  for (size_t i = 0; i < list.size(); ++i)
    removes.push_back({where / i, ReadDepth(list[i], where / i)});
  return removes;
}

Motion ReadMotion(ObjectReader& entry, double twipsPerUnit) {
  Motion motion;
  // Without keyframes the entry is a static transform, and an "easing" there has nothing to act
  // on, so it is refused. With keyframes, a transform beside them is refused because the first
  // keyframe already gives the starting matrix.
  if (!entry.Has("keyframes")) {
    if (entry.Has("easing"))
      throw SourceError(entry.At("easing"), "'easing' belongs to an object with 'keyframes'");
    motion.transform = ReadTransform(entry, twipsPerUnit);
    return motion;
  }
  if (HasTransform(entry))
    throw SourceError(entry.At("keyframes"),
                      "give either a transform or 'keyframes', not both (the first keyframe "
                      "places the object)");
  motion.animation = ReadAnimation(entry, twipsPerUnit);
  return motion;
}

std::vector<MoveSpec> ReadMoves(const Json& value, const Pointer& where, double twipsPerUnit) {
  const Json& list = ReadArray(value, where);
  std::vector<MoveSpec> moves;
  for (size_t i = 0; i < list.size(); ++i) {
    ObjectReader entry(list[i], where / i);
    MoveSpec move;
    move.where = entry.Where();
    move.depth = ReadDepth(entry.Required("depth"), entry.At("depth"));
    move.motion = ReadMotion(entry, twipsPerUnit);
    entry.Finish();
    moves.push_back(std::move(move));
  }
  return moves;
}

std::vector<PlaceSpec> ReadPlaces(const Json& value, const Pointer& where, double twipsPerUnit) {
  const Json& list = ReadArray(value, where);
  std::vector<PlaceSpec> places;
  for (size_t i = 0; i < list.size(); ++i) {
    ObjectReader entry(list[i], where / i);
    PlaceSpec place;
    place.where = entry.Where();
    place.character = ReadString(entry.Required("character"), entry.At("character"));
    place.depth = ReadDepth(entry.Required("depth"), entry.At("depth"));
    place.motion = ReadMotion(entry, twipsPerUnit);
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

FrameSpec ReadFrame(ObjectReader& object, double twipsPerUnit) {
  FrameSpec frame;
  frame.where = object.Where();
  if (const Json* label = object.Find("label")) {
    frame.label = ReadString(*label, object.At("label"));
    // The empty label is refused here because IndexFrames skips empty labels, so an empty one
    // would otherwise vanish without a word.
    if (frame.label.empty()) throw SourceError(object.At("label"), "a label must not be empty");
  }
  if (const Json* removes = object.Find("remove"))
    frame.removes = ReadRemoves(*removes, object.At("remove"));
  if (const Json* moves = object.Find("move"))
    frame.moves = ReadMoves(*moves, object.At("move"), twipsPerUnit);
  if (const Json* places = object.Find("place"))
    frame.places = ReadPlaces(*places, object.At("place"), twipsPerUnit);
  if (const Json* actions = object.Find("actions")) {
    frame.actions = ReadActions(*actions, object.At("actions"));
    CheckFrameActions(frame.actions);
  }
  return frame;
}

// How many frames, counted from its own, the animations a frame starts run for.
size_t AnimationSpan(const FrameSpec& frame) {
  size_t span = 1;
  auto widen = [&span](const Motion& motion) {
    // LastFrame is the animation's last offset, so the span counts the starting frame too. An
    // animation with LastFrame 10 needs 11 frames, from its own through offset 10.
    if (motion.animation) span = std::max(span, static_cast<size_t>(motion.animation->LastFrame()) + 1);
  };
  for (const MoveSpec& move : frame.moves) widen(move.motion);
  for (const PlaceSpec& place : frame.places) widen(place.motion);
  return span;
}

void CheckLength(size_t frames, const Pointer& where) {
  if (frames > kMaxFrames)
    throw SourceError(where, "the timeline grows beyond 65535 frames here (" +
                                 std::to_string(frames) + ")");
}

// Frames that change nothing, up to `length`.
void PadFrames(std::vector<FrameSpec>& frames, size_t length, const Pointer& where) {
  // Nothing is added when `length` is not above the current size. Each padding frame carries
  // `where`, so errors point at the entry that caused the gap.
  CheckLength(length, where);
  while (frames.size() < length) frames.push_back(FrameSpec{where, {}, {}, {}, {}, {}});
}

std::vector<FrameSpec> ReadEntries(const Json& value, const Pointer& where, double twipsPerUnit);

// A repeat's frames, written out `repeat` times after `frames`.
void AppendRepeat(ObjectReader& object, std::vector<FrameSpec>& frames, double twipsPerUnit) {
  // The count must be between 1 and kMaxFrames.
  int64_t count = ReadInteger(object.Required("repeat"), object.At("repeat"), 1, kMaxFrames);
  Pointer at = object.At("frames");
  std::vector<FrameSpec> block =
      ReadEntries(ReadArray(object.Required("frames"), at, 1), at, twipsPerUnit);
  // Checked before anything is copied: a large count of a long block is refused unwritten.
  if (block.size() * static_cast<size_t>(count) > kMaxFrames - frames.size())
    CheckLength(frames.size() + block.size() * static_cast<size_t>(count), object.At("repeat"));
  for (int64_t copy = 0; copy < count; ++copy) {
    for (const FrameSpec& frame : block) {
      frames.push_back(frame);
      if (copy > 0) frames.back().label.clear();  // a label names the first time through
    }
  }
}

// The frames of a list of entries, the list's first frame first.
std::vector<FrameSpec> ReadEntries(const Json& value, const Pointer& where, double twipsPerUnit) {
  const Json& list = ReadArray(value, where);
  std::vector<FrameSpec> frames;
  size_t end = 0;  // where the animations started so far have run their course
  for (size_t i = 0; i < list.size(); ++i) {
    ObjectReader object(list[i], where / i);
    if (const Json* number = object.Find("frame")) {
      auto start = static_cast<size_t>(
          ReadInteger(*number, object.At("frame"), 0, kMaxFrames - 1));
      // Entries only move forward. After three frames (0..2), "frame": 1 throws and names frame 2;
      // "frame": 3 is accepted and pads nothing.
      if (start < frames.size())
        throw SourceError(object.At("frame"),
                          "frame " + std::to_string(start) + " is taken already: the entries "
                          "before run to frame " + std::to_string(frames.size() - 1));
      // With three frames and "frame": 7, frames 3..6 are added as frames that change nothing. A
      // repeat's "frame" pads here, before its copies are appended.
      PadFrames(frames, start, object.Where());
    }
    if (object.Find("repeat")) {
      // `end` is not widened for a repeat, since each copy of the block was already padded to its
      // own animations.
      AppendRepeat(object, frames, twipsPerUnit);
    } else {
      frames.push_back(ReadFrame(object, twipsPerUnit));
      // A frame at index 4 starting an animation with LastFrame 10 sets end to at least 4 + 11 =
      // 15, so at least 15 frames (0..14) will be written.
      end = std::max(end, frames.size() - 1 + AnimationSpan(frames.back()));
    }
    object.Finish();
    CheckLength(frames.size(), object.Where());
  }
  // Padding is only for animations still running. A later entry that already runs past `end` is
  // left as it is.
  PadFrames(frames, std::max(frames.size(), end), where);
  return frames;
}

// What stands on the display list at a depth while the frames are written.
struct Placed {
  // The library id, the character name used in error messages, and the last written matrix. The
  // matrix lets MoveObject skip unchanged frames.
  uint16_t id = 0;
  std::string name;
  glim::Matrix2D matrix;  // as last written
  const Animation* animation = nullptr;  // running since frame `animationStart`
  size_t animationStart = 0;
  Pointer animationWhere;
};

// The stored matrix of an animation `offset` frames after it began; `where` is the placement or
// move that started it.
glim::Matrix2D AnimatedMatrix(const Animation& animation, int64_t offset, double twipsPerUnit,
                              const Pointer& where) {
  // The keyframe parts at this offset are composed and converted. Conversion errors are reported
  // under the starting entry's "keyframes" key.
  return PlacementMatrix(Compose(PartsAt(animation, offset)), twipsPerUnit, where / "keyframes");
}

// The stored matrix a placement or move starts with.
glim::Matrix2D FirstMatrix(const Motion& motion, double twipsPerUnit, const Pointer& where) {
  if (motion.animation) return AnimatedMatrix(*motion.animation, 0, twipsPerUnit, where);
  return PlacementMatrix(motion.transform, twipsPerUnit, where);
}

// Moves the object to `matrix`: a removal and a placement, only when the matrix changes.
void MoveObject(glim::MovieWriter& movie, uint16_t depth, Placed& placed,
                const glim::Matrix2D& matrix) {
  // An unchanged matrix writes no tags. A change is written as a removal followed by a placement
  // of the same id at the same depth.
  if (matrix == placed.matrix) return;
  movie.RemoveObject(placed.id, depth);
  movie.PlaceObject(placed.id, depth, matrix);
  placed.matrix = matrix;
}

void StartMotion(Placed& placed, const Motion& motion, size_t frame, const Pointer& where) {
  // A motion without keyframes clears any running animation, so a plain move stops the object's
  // animation. The pointer refers into the frames that WriteTimeline reads, and is used only
  // during that call.
  placed.animation = motion.animation ? &*motion.animation : nullptr;
  placed.animationStart = frame;
  placed.animationWhere = where;
}

}  // namespace

std::vector<FrameSpec> ReadTimeline(const Json& value, const Pointer& where, double twipsPerUnit) {
  std::vector<FrameSpec> frames = ReadEntries(value, where, twipsPerUnit);
  // An empty entry list pads to max(0, 0) frames, so `"timeline": []` reaches this check.
  if (frames.empty()) throw SourceError(where, "the timeline needs at least one frame");
  return frames;
}

FrameIndex IndexFrames(const std::vector<FrameSpec>& frames) {
  FrameIndex index;
  index.frameCount = frames.size();
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].label.empty()) continue;
    // The first frame holding a label keeps it. Repeats clear the labels of later copies, so they
    // pass this check.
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
  // Being a std::map, the display is walked in ascending depth when animations advance.
  std::map<uint16_t, Placed> display;
  auto occupant = [&](uint16_t depth, const Pointer& where) -> Placed& {
    auto it = display.find(depth);
    if (it == display.end())
      throw SourceError(where, "nothing stands at depth " + std::to_string(depth));
    return it->second;
  };
  for (size_t f = 0; f < frames.size(); ++f) {
    const FrameSpec& frame = frames[f];
    // Removals come first, so a depth freed here can be placed again in the same frame.
    for (const RemoveSpec& remove : frame.removes) {
      movie.RemoveObject(occupant(remove.depth, remove.where).id, remove.depth);
      display.erase(remove.depth);
    }
    for (const MoveSpec& move : frame.moves) {
      Placed& placed = occupant(move.depth, move.where / "depth");
      // A move restarts the object's motion from this frame and writes its first matrix at once.
      StartMotion(placed, move.motion, f, move.where);
      MoveObject(movie, move.depth, placed, FirstMatrix(move.motion, twipsPerUnit, move.where));
    }
    for (auto& [depth, placed] : display) {
      // An animation started this frame already had its offset 0 matrix written by its move.
      // Placements are handled after this loop, so they too start at offset 0 untouched.
      if (!placed.animation || placed.animationStart == f) continue;
      auto offset = static_cast<int64_t>(f - placed.animationStart);
      MoveObject(movie, depth, placed,
                 AnimatedMatrix(*placed.animation, offset, twipsPerUnit, placed.animationWhere));
      // Once the last offset is written, the animation is dropped and the object keeps that
      // matrix. For example, an animation started at frame 5 with LastFrame 3 is updated on frames
      // 6, 7 and 8, then cleared.
      if (offset >= placed.animation->LastFrame()) placed.animation = nullptr;
    }
    for (const PlaceSpec& place : frame.places) {
      auto taken = display.find(place.depth);
      if (taken != display.end())
        throw SourceError(place.where / "depth", "depth " + std::to_string(place.depth) +
                                                     " already holds '" + taken->second.name +
                                                     "'; remove it first, or move it");
      // Only shapes, texts and buttons can be placed. Resolve is given the character's pointer for
      // its error.
      uint16_t id = library.Resolve(
          place.character, place.where / "character",
          {DefinitionKind::Shape, DefinitionKind::Text, DefinitionKind::Button}, "a placement");
      glim::Matrix2D matrix = FirstMatrix(place.motion, twipsPerUnit, place.where);
      movie.PlaceObject(id, place.depth, matrix);
      Placed& placed = display[place.depth];
      // The whole record is reset, so nothing from a depth's earlier occupant carries over.
      // StartMotion then sets the animation.
      placed = Placed{id, place.character, matrix, nullptr, 0, Pointer()};
      StartMotion(placed, place.motion, f, place.where);
    }
    // A DoAction tag is written only when the frame has actions.
    if (!frame.actions.empty()) {
      glim::ActionListWriter actions;
      WriteActions(frame.actions, index, &actions);
      glim::DoAction(movie, actions);
    }
    // ShowFrame is written even for frames that change nothing, so the movie has exactly
    // frames.size() frames.
    movie.ShowFrame();
  }
}

}  // namespace glmc
