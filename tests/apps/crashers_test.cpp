// Every movie that once crashed, hung or exhausted the player (tests/fixtures/crashers/, the
// minimized fuzzer inputs) goes through the three paths the fuzz targets drive: the stream fed in
// small chunks with seeks both ways and rewinds, `glimplay info` with the tag list, and `glimplay
// render` at low and high quality into small surfaces of several formats. Each must end normally:
// a result or a refusal (exit status 0 or 1), never a signal or a sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/display_list.h"
#include "movie/movie_stream.h"
#include "support/command.h"

namespace glim {
namespace {

std::vector<std::filesystem::path> Crashers() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(GLIMPLAY_SOURCE_DIR "/tests/fixtures/crashers"))
    if (entry.path().extension() == ".glm") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Plays the movie through chunks of `chunk` bytes, seeking on after each, then back and forth;
// returns the last frame reached, which must not depend on how the bytes arrived.
int32_t PlayInChunks(const std::vector<uint8_t>& bytes, size_t chunk) {
  DisplayList display;  // outlives the stream, which clears it when destroyed
  MovieStream stream;
  stream.AttachDisplay(&display);
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    stream.Append(bytes.data() + at, static_cast<int32_t>(std::min(chunk, bytes.size() - at)));
    stream.Seek(stream.CurrentFrame() + 1);
    stream.ActionQueue().Clear();
  }
  stream.Seek(0xFFFF);
  stream.ActionQueue().Clear();
  stream.Seek(0);
  stream.RewindStream();
  stream.Seek(0xFFFF);
  return stream.CurrentFrame();
}

TEST(Crashers, EveryPathEndsNormally) {
  std::vector<std::filesystem::path> files = Crashers();
  if (files.empty()) GTEST_SKIP() << "no crasher fixtures";
  testing::ScratchDir scratch("crashers");
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::vector<uint8_t> bytes = ReadAll(file);
    EXPECT_EQ(PlayInChunks(bytes, 7), PlayInChunks(bytes, bytes.size() + 1));
    const std::string movie = "'" + file.string() + "'";
    testing::CommandRun info = testing::RunCommand(GLIMPLAY_CLI, "info --json --tags " + movie, false);
    EXPECT_TRUE(info.status == 0 || info.status == 1) << "info exit " << info.status;
    struct View {
      const char* quality;
      const char* format;
    };
    for (View view : {View{"low", "1"}, View{"high", "8"}, View{"high", "565"}, View{"low", "32"}}) {
      testing::CommandRun render = testing::RunCommand(
          GLIMPLAY_CLI,
          "render " + movie + " --frame 2 --width 64 --height 48 --quality " + view.quality +
              " --surface-format " + view.format + " -o " + scratch.Path("frame.png"),
          false);
      EXPECT_TRUE(render.status == 0 || render.status == 1)
          << view.quality << " " << view.format << ": exit " << render.status;
    }
  }
}

}  // namespace
}  // namespace glim
