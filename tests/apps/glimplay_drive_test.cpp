// `glimplay drive` and `glimplay bench` on the bundled demo: a scripted person clicks its
// buttons and menu, a scripted page reads and sets the control's properties, and the window shows
// exactly what `glimplay render` draws; the movie also arrives in pieces and over HTTP.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/command.h"
#include "support/loopback_http_server.h"

namespace glim {
namespace {

using testing::CommandRun;
using Json = nlohmann::json;

// Window pixel positions of the demo's pause and play buttons, written as the "x y" arguments of a
// script click.
constexpr const char* kPauseButton = "470 364";
constexpr const char* kPlayButton = "520 364";

// Every call writes its script to the same script.txt in the scratch directory, so a later call
// replaces the script of an earlier one.
CommandRun Drive(const testing::ScratchDir& dir, const std::string& script, bool withStderr = false,
                 const std::string& location = GLIMPLAY_DEMO_MOVIE, const std::string& options = "") {
  std::string path = dir.Write("script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  return testing::RunCommand(GLIMPLAY_CLI, "drive " + location + " " + options + " --script " + path, withStderr);
}

// Each output line must be one JSON object; a blank or non-JSON line makes the parse throw and
// fails the test.
std::vector<Json> Lines(const std::string& out) {
  std::vector<Json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

// Keeps only the lines whose "event" field equals the given kind.
std::vector<Json> Events(const std::vector<Json>& lines, const std::string& kind) {
  std::vector<Json> events;
  for (const Json& line : lines)
    if (line["event"] == kind) events.push_back(line);
  return events;
}

std::vector<Json> States(const std::vector<Json>& lines) { return Events(lines, "state"); }

TEST(Drive, ThePauseButtonHoldsTheFrameAndPlayResumes) {
  testing::ScratchDir dir("drive-buttons");
  // After the play click, 250 ms at 83 ms a frame gives the three frames the last check expects.
  CommandRun run = Drive(dir, std::string("wait 500\nclick ") + kPauseButton + "\nstate\nwait 1000\nstate\n" +
                                  "click " + kPlayButton + "\nwait 250\nstate\n");
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<Json> states = States(Lines(run.out));
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0]["playing"], false);
  EXPECT_EQ(states[1]["frame"], states[0]["frame"]);  // a second later, the same frame
  // The time reported in a state line is expected to advance by exactly the scripted wait of 1000.
  EXPECT_EQ(states[1]["time"].get<int>() - states[0]["time"].get<int>(), 1000);
  EXPECT_EQ(states[2]["playing"], true);
  EXPECT_EQ(states[2]["frame"].get<int>(), states[1]["frame"].get<int>() + 3);  // 83 ms a frame
}

TEST(Drive, TheWindowShowsWhatRenderDraws) {
  testing::ScratchDir dir("drive-pixels");
  std::string snapshot = dir.Path("window.png"), rendered = dir.Path("render.png");
  // The paused frame number is read from the state line so that the same frame can be drawn by
  // render for comparison.
  CommandRun run = Drive(dir, std::string("wait 500\nclick ") + kPauseButton +
                                  "\nmove 10 10\nstate\nsnapshot " + snapshot + "\n");
  ASSERT_EQ(run.status, 0) << run.out;
  int frame = States(Lines(run.out)).at(0)["frame"];
  CommandRun render = testing::RunCommand(
      GLIMPLAY_CLI, std::string("render ") + GLIMPLAY_DEMO_MOVIE + " --quality high --frame " +
                        std::to_string(frame) + " -o " + rendered, true);
  ASSERT_EQ(render.status, 0) << render.out;
  // The two PNG files are compared byte for byte, so the snapshot and render must encode identical
  // pictures.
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
    if (line["event"] == "cursor" || line["event"] == "menu" || line["event"] == "state") kinds.push_back(line["event"]);
  // Only cursor, menu and state lines are compared, so events of other kinds between them do not
  // change the order being checked.
  EXPECT_EQ(kinds, (std::vector<std::string>{"cursor", "menu", "cursor", "state"}));
  Json state = States(Lines(run.out)).at(0);
  // After Zoom In with no button tracked, the view reports the open hand that a zoomed view shows.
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
      {"get Volume\n", "line 1: the player has no property or method 'Volume'"},
      {"call Zoom\n", "line 1: 'call Zoom' does not fit it (DISP_E_BADPARAMCOUNT): Zoom takes 1 argument: "},
      {"set Quality banana\n", "'set Quality' does not fit it (DISP_E_TYPEMISMATCH): Quality takes a whole number"},
      {"call\n", "line 1: 'call' takes at least 1 argument"},
  };
  for (const Case& c : cases) {
    CommandRun run = Drive(dir, c.script, true);
    // Status 2 marks a mistake in the script itself, as opposed to 1 for a failure to carry it
    // out.
    EXPECT_EQ(run.status, 2) << c.script;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
  // A snapshot the machine will not write is a failure (1), not a mistake in the script (2).
  CommandRun unwritable = Drive(dir, "snapshot " + dir.Path("no-such-folder/window.png") + "\n", true);
  EXPECT_EQ(unwritable.status, 1) << unwritable.out;
  EXPECT_NE(unwritable.out.find("no-such-folder/window.png"), std::string::npos) << unwritable.out;
  // Ten bytes that are not a playable movie; drive must report it as no movie, and bench must also
  // exit with 1.
  std::string junk = dir.Write("junk.glm", std::vector<uint8_t>{'G', 'M', 'V', 'x', 'x', 'x', 'x', 'x', 'x', 'x'});
  CommandRun notMovie = testing::RunCommand(GLIMPLAY_CLI, "drive " + junk + " --script /dev/null", true);
  EXPECT_EQ(notMovie.status, 1);
  EXPECT_NE(notMovie.out.find("junk.glm: not a Glimmora movie"), std::string::npos) << notMovie.out;
  CommandRun noFrame = testing::RunCommand(GLIMPLAY_CLI, "bench " + junk, true);
  EXPECT_EQ(noFrame.status, 1);
  // A missing file is a failure, 1, and the output must name the file.
  CommandRun missing = testing::RunCommand(GLIMPLAY_CLI, "drive " + dir.Path("absent.glm") + " --script /dev/null", true);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("absent.glm"), std::string::npos);
}

TEST(Drive, AScriptReadsAndSetsTheControlAndHearsItsEvents) {
  testing::ScratchDir dir("drive-control");
  std::string saved = dir.Path("settings.bin");
  // The parameters set the background colour and the quality mode before the script runs; the
  // saved bag below is expected to hold them in its own spelling.
  CommandRun run = Drive(dir, std::string("get TotalFrames\nset ScaleMode 17\nget AlignMode\nset FrameNum -3\n") +
                                  "get FrameNum\ncall Play\nwait 100\nclick " + kPauseButton + "\nsave-bag\n" +
                                  "save-binary " + saved + "\nset Loop false\nload-binary " + saved + "\nget Loop\n",
                         false, GLIMPLAY_DEMO_MOVIE, "--param BGColor=#102030 --param quality=autohigh");
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<Json> lines = Lines(run.out);
  std::vector<Json> gets = Events(lines, "get");
  ASSERT_EQ(gets.size(), 4u);
  // Expected reads: 24 total frames, AlignMode 1 after ScaleMode 17, and FrameNum 0 after it was
  // set to -3.
  EXPECT_EQ(gets[0]["value"], 24);
  EXPECT_EQ(gets[1]["value"], 1);  // 17 set the Left flag too
  EXPECT_EQ(gets[2]["value"], 0);
  // Loop was true when saved, so loading the binary settings undoes the later set to false.
  EXPECT_EQ(gets[3]["value"], true);  // loaded back
  std::vector<Json> ready = Events(lines, "OnReadyStateChange");
  // The ready state is expected to move from 3 to 4 and to raise exactly those two changes.
  ASSERT_EQ(ready.size(), 2u);
  EXPECT_EQ(ready[0]["state"], 3);
  EXPECT_EQ(ready[1]["state"], 4);
  std::vector<Json> commands = Events(lines, "GMCommand");
  ASSERT_EQ(commands.size(), 1u);  // the demo's pause button tells its page
  EXPECT_EQ(commands[0]["command"], "paused");
  EXPECT_EQ(commands[0]["args"], "demo");
  Json bag = Events(lines, "bag").at(0)["values"];
  EXPECT_EQ(bag["BGColor"], "102030");
  EXPECT_EQ(bag["Quality"], "AutoHigh");
  // The Left flag set through ScaleMode 17 shows up in the bag as SAlign "L".
  EXPECT_EQ(bag["SAlign"], "L");
}

TEST(Drive, AMovieArrivingInPiecesStartsEarlyAndCompletesAtItsLastByte) {
  testing::ScratchDir dir("drive-pieces");
  CommandRun run = Drive(dir, "get ReadyState\nwait 2000\nget ReadyState\n", false, GLIMPLAY_DEMO_MOVIE,
                         "--download-chunk 512 --download-interval 100");
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<Json> lines = Lines(run.out);
  std::vector<Json> gets = Events(lines, "get");
  EXPECT_EQ(gets.at(0)["value"], 3);
  EXPECT_EQ(gets.at(1)["value"], 4);
  // Frames were shown before the last byte: the first frame event comes before state 4.
  size_t firstFrame = SIZE_MAX, complete = SIZE_MAX;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i]["event"] == "frame" && firstFrame == SIZE_MAX) firstFrame = i;
    if (lines[i]["event"] == "OnReadyStateChange" && lines[i]["state"] == 4) complete = i;
  }
  EXPECT_LT(firstFrame, complete);
  std::vector<Json> progress = Events(lines, "OnProgress");
  // More than five progress events, starting below 20 percent and ending at exactly 100, show that
  // the download was reported step by step.
  ASSERT_GT(progress.size(), 5u);
  EXPECT_LT(progress.front()["percent"].get<int>(), 20);
  EXPECT_EQ(progress.back()["percent"], 100);
}

TEST(Drive, PlaysOverHttpWhileTheMovieArrivesAndSurvivesACutConnection) {
  testing::LoopbackHttpServer server;
  ASSERT_TRUE(server.Listening());
  std::vector<uint8_t> demo = testing::ScratchDir("drive-http-read").Read(GLIMPLAY_DEMO_MOVIE);
  std::string body(demo.begin(), demo.end());
  server.Route("/demo.glm", testing::BodyResponse(body, 1024, 60));
  // This route passes half the body's size as a fourth argument; the run against it expects a
  // downloadFailed event while the movie stays at ReadyState 3 and still reports 24 frames.
  server.Route("/cut.glm", testing::BodyResponse(body, 1024, 10, body.size() / 2));
  testing::ScratchDir dir("drive-http");
  CommandRun run = Drive(dir, "wait 1500\nget ReadyState\nstate\n", false, server.Url("/demo.glm"));
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<Json> lines = Lines(run.out);
  EXPECT_EQ(Events(lines, "get").at(0)["value"], 4);
  EXPECT_GT(States(lines).at(0)["frame"].get<int>(), 0);

  CommandRun cut = Drive(dir, "wait 500\nget ReadyState\nget TotalFrames\n", true, server.Url("/cut.glm"));
  ASSERT_EQ(cut.status, 0) << cut.out;
  EXPECT_NE(cut.out.find("\"event\":\"downloadFailed\""), std::string::npos) << cut.out;
  // These searches match raw text, so they rely on the output being written without spaces after
  // colons or commas.
  EXPECT_NE(cut.out.find("\"name\":\"ReadyState\",\"value\":3"), std::string::npos) << cut.out;
  EXPECT_NE(cut.out.find("\"name\":\"TotalFrames\",\"value\":24"), std::string::npos) << cut.out;
}

// A movie that cannot be shown, or not whole, is one event line: a cut file plays what it has
// (status 0), data that is no movie ends the run (status 1).
TEST(Drive, MoviesThatCannotBeShownWholeAreReported) {
  testing::ScratchDir dir("drive-problems");
  std::vector<uint8_t> demo = dir.Read(GLIMPLAY_DEMO_MOVIE);
  // The first half of the demo's bytes, written as a file, makes a movie that announces 24 frames
  // but ends early.
  std::vector<uint8_t> cutBytes(demo.begin(), demo.begin() + static_cast<std::ptrdiff_t>(demo.size() / 2));
  std::string cutMovie = dir.Write("cut.glm", cutBytes);
  CommandRun cut = Drive(dir, "wait 100\nget ReadyState\n", false, cutMovie);
  ASSERT_EQ(cut.status, 0) << cut.out;
  std::vector<Json> problems = Events(Lines(cut.out), "movieProblem");
  ASSERT_EQ(problems.size(), 1u) << cut.out;
  EXPECT_EQ(problems[0]["problem"], "cutShort");
  EXPECT_EQ(problems[0]["framesAnnounced"], 24);
  EXPECT_LT(problems[0]["framesArrived"].get<int>(), 24);
  // The reported offset is expected to equal the length of the cut file, the point where its data
  // ended.
  EXPECT_EQ(problems[0]["byteOffset"], cutBytes.size());

  // Forty '<' bytes; even with an empty script the run must end with status 1 and one notAMovie
  // problem.
  std::string text = dir.Write("page.glm", std::vector<uint8_t>(40, '<'));
  CommandRun notMovie = Drive(dir, "", false, text);
  EXPECT_EQ(notMovie.status, 1);
  problems = Events(Lines(notMovie.out), "movieProblem");
  ASSERT_EQ(problems.size(), 1u) << notMovie.out;
  EXPECT_EQ(problems[0]["problem"], "notAMovie");
}

TEST(Drive, RefusedLocationsAreReportedAndNeverOpened) {
  testing::ScratchDir dir("drive-refused");
  std::string movie = dir.Path("links.glm");
  // A one-frame movie compiled by GLMC_CLI that runs three getURL actions and then stops; the
  // script-scheme link must be refused, the web link navigated, and the GMCommand link delivered
  // as a command event.
  std::string source = R"json({"movie": {"width": 100, "height": 100, "frameRate": 10},
    "library": {"dot": {"type": "shape", "path": "M0 0 H10 V10 H0 Z", "fill": "#000000"}},
    "timeline": [{"place": [{"character": "dot", "depth": 1}], "actions": [
      {"getURL": "javascript:alert(1)", "target": ""}, {"getURL": "https://example.com/", "target": "_blank"},
      {"getURL": "GMCommand:hello", "target": "world"}, "stop"]}]})json";
  std::string sourcePath = dir.Write("links.json", std::vector<uint8_t>(source.begin(), source.end()));
  ASSERT_EQ(testing::RunCommand(GLMC_CLI, sourcePath + " -o " + movie, true).status, 0);
  CommandRun run = Drive(dir, "state\n", false, movie);
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<Json> lines = Lines(run.out);
  ASSERT_EQ(Events(lines, "navigationRefused").size(), 1u);
  EXPECT_EQ(Events(lines, "navigationRefused")[0]["url"], "javascript:alert(1)");
  ASSERT_EQ(Events(lines, "navigate").size(), 1u);
  EXPECT_EQ(Events(lines, "navigate")[0]["url"], "https://example.com/");
  ASSERT_EQ(Events(lines, "GMCommand").size(), 1u);
  EXPECT_EQ(Events(lines, "GMCommand")[0]["command"], "hello");
}

TEST(ExportAsPlayed, RecordsWhatAViewerSeesNotEveryFrame) {
  testing::ScratchDir dir("export-played");
  struct Case {
    std::string movie;
    std::string options;
    size_t pictures;
  };
  // The directory of the demo path, trailing slash included; with no slash, rfind gives npos, plus
  // one wraps to 0, and the prefix is empty.
  std::string examples = std::string(GLIMPLAY_DEMO_MOVIE).substr(0, std::string(GLIMPLAY_DEMO_MOVIE).rfind('/') + 1);
  const Case cases[] = {
      {GLIMPLAY_DEMO_MOVIE, "", 24},              // loops: one pass
      {GLIMPLAY_DEMO_MOVIE, "--seconds 3", 36},   // 12 frames a second, around the loop
      {examples + "buttons.glm", "", 1},          // stops itself on its first frame
  };
  for (const Case& c : cases) {
    // Each case writes pictures under its own "p<count>-" prefix in the shared directory, so a
    // case only counts its own files, and two cases with the same count would mix.
    std::string pattern = dir.Path("p" + std::to_string(c.pictures) + "-%03d.png");
    CommandRun run = testing::RunCommand(GLIMPLAY_CLI, "export " + c.movie + " --as-played -q " + c.options +
                                                           " -o " + pattern, true);
    ASSERT_EQ(run.status, 0) << run.out;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("")))
      if (entry.path().filename().string().rfind("p" + std::to_string(c.pictures) + "-", 0) == 0) ++files;
    EXPECT_EQ(files, c.pictures) << c.movie << " " << c.options;
  }
  CommandRun mixed = testing::RunCommand(GLIMPLAY_CLI, std::string("export ") + GLIMPLAY_DEMO_MOVIE +
                                                           " --as-played --from 3 -o " + dir.Path("x%d.png"), true);
  // Combining --as-played with --from is a usage mistake and must exit with 2.
  EXPECT_EQ(mixed.status, 2);
}

TEST(Bench, ReportsItsFiguresAsJson) {
  CommandRun run = testing::RunCommand(
      GLIMPLAY_CLI, std::string("bench ") + GLIMPLAY_DEMO_MOVIE + " --frames 30 --quality low --full --json", false);
  ASSERT_EQ(run.status, 0);
  Json figures = Json::parse(run.out);
  EXPECT_EQ(figures["frames"], 30);
  EXPECT_EQ(figures["width"], 550);
  EXPECT_GT(figures["framesPerSecond"].get<double>(), 0);
  // Median, 95th percentile and maximum times must not decrease in that order.
  EXPECT_LE(figures["medianUs"].get<int64_t>(), figures["p95Us"].get<int64_t>());
  EXPECT_LE(figures["p95Us"].get<int64_t>(), figures["maxUs"].get<int64_t>());
}

}  // namespace
}  // namespace glim
