// MovieDisplay: what the movie stream asks of the stage it plays on.
//
// The display list implements this; the stream works without one (nothing is placed). Keys are
// character id << 16 | depth.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "movie/stream_reader.h"

namespace glim {

struct Character;

constexpr uint32_t PlacementKey(uint32_t characterId, uint32_t depth) {
  return (characterId & 0xFFFF) << 16 | (depth & 0xFFFF);
}

// Background priorities: the movie's own colour, and the container's setting that overrides it.
constexpr int kBackgroundPriorityMovie = 1;
constexpr int kBackgroundPriorityControl = 3;

class MovieDisplay {
 public:
  virtual ~MovieDisplay() = default;
  virtual void Place(Character* character, uint32_t key, const Matrix2D& matrix) = 0;
  virtual void Remove(uint32_t key) = 0;
  // Removes every object (a rewind replays the movie from its first tag).
  virtual void ClearAll() = 0;
  virtual void SetBackgroundColor(Rgba color, int priority) = 0;
  // `character` is about to be released while it may still be placed: every object that shows
  // it must go, so that none keeps a reference to a released record.
  virtual void ForgetCharacter(const Character* character) = 0;
};

}  // namespace glim
