// `glimplay drive` and `glimplay bench` on the bundled demo: a scripted person clicks its
// buttons and menu, and the window shows exactly what `glimplay render` draws.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/command.h"

namespace glim {
namespace {

using testing::CommandRun;
using Json = nlohmann::json;

constexpr const char* kPauseButton = "470 364";
constexpr const char* kPlayButton = "520 364";

CommandRun Drive(const testing::ScratchDir& dir, const std::string& script, bool withStderr = false) {
  std::string path = dir.Write("script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  return testing::RunCommand(GLIMPLAY_CLI, std::string("drive ") + GLIMPLAY_DEMO_MOVIE + " --script " + path,
                             withStderr);
}

std::vector<Json> Lines(const std::string& out) {
  std::vector<Json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

std::vector<Json> States(const std::vector<Json>& lines) {
  std::vector<Json> states;
  for (const Json& line : lines)
    if (line["event"] == "state") states.push_back(line);
  return states;
}

TEST(Drive, ThePauseButtonHoldsTheFrameAndPlayResumes) {
  testing::ScratchDir dir("drive-buttons");
  CommandRun run = Drive(dir, std::string("wait 500\nclick ") + kPauseButton + "\nstate\nwait 1000\nstate\n" +
                                  "click " + kPlayButton + "\nwait 250\nstate\n");
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<Json> states = States(Lines(run.out));
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0]["playing"], false);
  EXPECT_EQ(states[1]["frame"], states[0]["frame"]);  // a second later, the same frame
  EXPECT_EQ(states[1]["time"].get<int>() - states[0]["time"].get<int>(), 1000);
  EXPECT_EQ(states[2]["playing"], true);
  EXPECT_EQ(states[2]["frame"].get<int>(), states[1]["frame"].get<int>() + 3);  // 83 ms a frame
}

TEST(Drive, TheWindowShowsWhatRenderDraws) {
  testing::ScratchDir dir("drive-pixels");
  std::string snapshot = dir.Path("window.png"), rendered = dir.Path("render.png");
  CommandRun run = Drive(dir, std::string("wait 500\nclick ") + kPauseButton +
                                  "\nmove 10 10\nstate\nsnapshot " + snapshot + "\n");
  ASSERT_EQ(run.status, 0) << run.out;
  int frame = States(Lines(run.out)).at(0)["frame"];
  CommandRun render = testing::RunCommand(
      GLIMPLAY_CLI, std::string("render ") + GLIMPLAY_DEMO_MOVIE + " --quality high --frame " +
                        std::to_string(frame) + " -o " + rendered, true);
  ASSERT_EQ(render.status, 0) << render.out;
  EXPECT_EQ(dir.Read("window.png"), dir.Read("render.png"));
}

TEST(Drive, EventsComeInTheOrderTheyHappen) {
  testing::ScratchDir dir("drive-events");
  // The cursor is asked for before each move is handled, as window systems do: the second move
  // off the button shows the hand of a zoomed view.
  CommandRun run = Drive(dir, "move 470 364\nrclick 100 100\nmenu \"Zoom In\"\nmove 100 100\nmove 101 100\nstate\n");
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<std::string> kinds;
  for (const Json& line : Lines(run.out))
    if (line["event"] != "frame") kinds.push_back(line["event"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"cursor", "menu", "cursor", "state"}));
  Json state = States(Lines(run.out)).at(0);
  EXPECT_EQ(state["zoomed"], true);
  EXPECT_EQ(state["cursor"], "open-hand");
}

TEST(Drive, ScriptMistakesAreReportedWithTheirLine) {
  testing::ScratchDir dir("drive-mistakes");
  struct Case {
    std::string script;
    std::string message;
  };
  const Case cases[] = {
      {"wait 10\njump 3\n", "line 2: unknown command 'jump'"},
      {"# comment\n\nclick 10\n", "line 3: 'click' takes 2 arguments"},
      {"wait ten\n", "line 1: 'ten' is not a whole number"},
      {"menu Play\n", "line 1: no menu is open"},
      {"rclick 5 5\nmenu Rewind\n", "line 2: the menu item 'Rewind' is grayed"},
      {"rclick 5 5\nmenu Nonsense\n", "line 2: the menu has no item 'Nonsense'"},
  };
  for (const Case& c : cases) {
    CommandRun run = Drive(dir, c.script, true);
    EXPECT_EQ(run.status, 2) << c.script;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
  CommandRun missing = testing::RunCommand(GLIMPLAY_CLI, "drive " + dir.Path("absent.glm") + " --script /dev/null", true);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("absent.glm"), std::string::npos);
}

TEST(Bench, ReportsItsFiguresAsJson) {
  CommandRun run = testing::RunCommand(
      GLIMPLAY_CLI, std::string("bench ") + GLIMPLAY_DEMO_MOVIE + " --frames 30 --quality low --full --json", false);
  ASSERT_EQ(run.status, 0);
  Json figures = Json::parse(run.out);
  EXPECT_EQ(figures["frames"], 30);
  EXPECT_EQ(figures["width"], 550);
  EXPECT_GT(figures["framesPerSecond"].get<double>(), 0);
  EXPECT_LE(figures["medianUs"].get<int64_t>(), figures["p95Us"].get<int64_t>());
  EXPECT_LE(figures["p95Us"].get<int64_t>(), figures["maxUs"].get<int64_t>());
}

}  // namespace
}  // namespace glim
