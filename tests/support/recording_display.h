// A MovieDisplay that records every call as a line of text, for tests of the movie stream.
#pragma once

#include <string>
#include <vector>

#include "movie/character_table.h"
#include "movie/movie_display.h"

namespace glim::testing {

class RecordingDisplay : public MovieDisplay {
 public:
  void Place(Character* character, uint32_t key, const Matrix2D& matrix) override;
  void Remove(uint32_t key) override;
  void ClearAll() override;
  void SetBackgroundColor(Rgba color, int priority) override;
  void ForgetCharacter(const Character* character) override;

  std::vector<std::string> calls;
};

}  // namespace glim::testing
