// What the compiler's tests share: running glmc and glimplay info, a compiled movie loaded into
// a stream whose placements and removals are captured, and a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "movie/button_definition.h"
#include "movie/movie_display.h"
#include "movie/movie_stream.h"
#include "movie/shape_definition.h"
#include "support/command.h"

namespace glim {
namespace {


using testing::CommandRun;
using testing::RunCommand;

inline CommandRun Glmc(const std::string& arguments) {
  return RunCommand(GLMC_CLI, arguments, true);
}

inline nlohmann::json InfoTags(const std::string& movie) {
  CommandRun run = RunCommand(GLIMPLAY_CLI, "info --json --tags " + movie, false);
  EXPECT_EQ(run.status, 0) << run.out;
  return nlohmann::json::parse(run.out, nullptr, false);
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Placements and removals as the movie stream hands them to the stage.
struct StageCall {
  bool place = false;
  uint32_t id = 0;
  uint32_t depth = 0;
  Matrix2D matrix;
};

class CapturingDisplay : public MovieDisplay {
 public:
  void Place(Character* character, uint32_t key, const Matrix2D& matrix) override {
    calls.push_back({true, character->id, key & 0xFFFF, matrix});
  }
  void Remove(uint32_t key) override { calls.push_back({false, key >> 16, key & 0xFFFF, {}}); }
  void ClearAll() override {}
  void SetBackgroundColor(Rgba, int) override {}
  void ForgetCharacter(const Character*) override {}
  std::vector<StageCall> calls;
};

// A compiled movie loaded into a stream, with the definitions read back through the readers.
struct LoadedMovie {
  explicit LoadedMovie(const std::string& path) : bytes(ReadBytes(path)) {
    stream = std::make_unique<MovieStream>();
    stream->AttachDisplay(&display);
    stream->Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  const Character* Find(uint32_t id) const { return stream->Characters().Find(id); }
  std::unique_ptr<ShapeStyles> Styles(uint32_t id, StreamReader* reader) const {
    *reader = stream->ReaderAt(Find(id)->dataOffset);
    auto styles = std::make_unique<ShapeStyles>();
    ReadShapeStyles(*reader, &stream->Characters(), styles.get());
    return styles;
  }
  std::vector<Action> FrameActions() {
    std::vector<Action> actions;
    for (int i = 0; i < stream->ActionQueue().count; ++i) {
      ActionListReader reader(stream->ReaderAt(stream->ActionQueue().offsets[i]));
      for (Action a; reader.Next(&a);) actions.push_back(a);
    }
    stream->ActionQueue().Clear();
    return actions;
  }

  std::vector<uint8_t> bytes;
  CapturingDisplay display;  // outlives the stream
  std::unique_ptr<MovieStream> stream;
};

inline Matrix2D M(Fixed a, Fixed b, Fixed c, Fixed d, int32_t tx, int32_t ty) {
  return {a, b, c, d, tx, ty};
}

// JSON written with single quotes, for sources inside C++ strings.
inline std::string Quoted(std::string text) {
  std::replace(text.begin(), text.end(), '\'', '"');
  return text;
}

constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class GlmcTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  std::string WriteText(const std::string& name, const std::string& text) const {
    return dir_.Write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }

  testing::ScratchDir dir_{std::string("glmc-") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

}  // namespace
}  // namespace glim
