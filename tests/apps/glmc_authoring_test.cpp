// The compiler's authoring features: keyframe animation, repeats, lengths with units, fonts by
// family, texts of several lines, and --watch.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "apps/glmc_fixture.h"
#include "author/truetype_import.h"
#include "glmc/keyframes.h"
#include "glmc/watch.h"
#include "movie/text_definition.h"

namespace glim {
namespace {

// The timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1) at time x, found by Newton's
// method on x(s) (the compiler halves intervals instead).
double CurveAt(double x1, double y1, double x2, double y2, double x) {
  auto coordinate = [](double c1, double c2, double s) {
    return 3 * (1 - s) * (1 - s) * s * c1 + 3 * (1 - s) * s * s * c2 + s * s * s;
  };
  auto slope = [](double c1, double c2, double s) {
    return 3 * (1 - s) * (1 - s) * c1 + 6 * (1 - s) * s * (c2 - c1) + 3 * s * s * (1 - c2);
  };
  double s = x;
  for (int i = 0; i < 50; ++i) {
    double d = slope(x1, x2, s);
    if (std::fabs(d) < 1e-12) break;
    s -= (coordinate(x1, x2, s) - x) / d;
  }
  return coordinate(y1, y2, s);
}

TEST(GlmcEasing, CurvesFollowTheStandardTimingFunctions) {
  struct Curve {
    glmc::Easing easing;
    double x1, y1, x2, y2;
  };
  const Curve curves[] = {{glmc::Easing::EaseIn, 0.42, 0, 1, 1},
                          {glmc::Easing::EaseOut, 0, 0, 0.58, 1},
                          {glmc::Easing::EaseInOut, 0.42, 0, 0.58, 1}};
  for (const Curve& c : curves) {
    EXPECT_EQ(glmc::EasedProgress(c.easing, 0), 0);
    EXPECT_EQ(glmc::EasedProgress(c.easing, 1), 1);
    for (double t : {0.1, 0.25, 0.5, 0.8, 0.95})
      EXPECT_NEAR(glmc::EasedProgress(c.easing, t), CurveAt(c.x1, c.y1, c.x2, c.y2, t), 1e-9)
          << static_cast<int>(c.easing) << " at " << t;
  }
  // Slow starts stay below the straight line, slow ends above it; ease-in-out is symmetric.
  EXPECT_LT(glmc::EasedProgress(glmc::Easing::EaseIn, 0.3), 0.3);
  EXPECT_GT(glmc::EasedProgress(glmc::Easing::EaseOut, 0.3), 0.3);
  EXPECT_NEAR(glmc::EasedProgress(glmc::Easing::EaseInOut, 0.5), 0.5, 1e-12);
  EXPECT_EQ(glmc::EasedProgress(glmc::Easing::Linear, 0.3), 0.3);
}

// Per frame, what the stream handed to the stage at each depth.
std::vector<std::vector<StageCall>> CallsPerFrame(LoadedMovie& movie, int frames) {
  std::vector<std::vector<StageCall>> perFrame;
  for (int f = 0; f < frames; ++f) {
    movie.display.calls.clear();
    EXPECT_EQ(movie.stream->Seek(f), kStepDone) << f;
    perFrame.push_back(movie.display.calls);
  }
  return perFrame;
}

const char* kSquare = R"("sq": {"type": "shape", "path": "M0 0 H10 V10 H0 Z", "fill": "#FF0000"})";

class GlmcAnimation : public GlmcTest {
 protected:
  // Compiles a source of the square and the timeline given; the movie's path.
  std::string Compile(const std::string& timeline) {
    std::string source = std::string(R"({"movie": {"width": 400, "height": 300}, "library": {)") +
                         kSquare + R"(}, "timeline": )" + timeline + "}";
    CommandRun run = Glmc(WriteText("anim.json", source) + " -o " + Path("anim.glm"));
    EXPECT_EQ(run.status, 0) << run.out;
    return Path("anim.glm");
  }
};

TEST_F(GlmcAnimation, KeyframesAreInterpolatedAndOnlyChangesWritten) {
  // Depth 1 goes linearly from (0, 0) to (100, 50) px and turns 90 degrees over frames 0..10,
  // then holds until frame 14 and ends at frame 16; depth 2 eases in and out over 8 frames;
  // depth 3 stands still.
  std::string movie = Compile(R"([{"place": [
    {"character": "sq", "depth": 1, "keyframes": [
      {"frame": 0}, {"frame": 10, "translate": [100, 50], "rotate": 90},
      {"frame": 14}, {"frame": 16, "scale": 2}]},
    {"character": "sq", "depth": 2, "easing": "ease-in-out", "keyframes": [
      {"frame": 0, "translate": [0, 100]}, {"frame": 8, "translate": [200, 100]}]},
    {"character": "sq", "depth": 3, "translate": [5, 5]}]}])");
  EXPECT_EQ(InfoTags(movie)["frameCount"], 17);  // the timeline lasts as long as its animations

  LoadedMovie loaded(movie);
  std::vector<std::vector<StageCall>> frames = CallsPerFrame(loaded, 17);
  ASSERT_EQ(frames[0].size(), 3u);
  for (int f = 1; f < 17; ++f) {
    std::map<uint32_t, Matrix2D> placed;
    for (size_t i = 0; i < frames[f].size(); ++i) {
      const StageCall& call = frames[f][i];
      // Every change is a removal followed by the placement of the same object.
      if (!call.place) {
        ASSERT_LT(i + 1, frames[f].size());
        EXPECT_EQ(frames[f][i + 1].depth, call.depth);
        EXPECT_TRUE(frames[f][i + 1].place);
      } else {
        placed[call.depth] = call.matrix;
      }
    }
    EXPECT_EQ(placed.count(3), 0u) << "the still object is never placed again, frame " << f;
    // Depth 1: position and angle linear in time, rounded to twips and 16.16.
    if (f <= 10) {
      ASSERT_EQ(placed.count(1), 1u) << f;
      double angle = 9.0 * f * M_PI / 180;
      EXPECT_EQ(placed[1], M(std::lround(std::cos(angle) * 65536), std::lround(std::sin(angle) * 65536),
                             std::lround(-std::sin(angle) * 65536),
                             std::lround(std::cos(angle) * 65536), 200 * f, 100 * f))
          << f;
    } else if (f <= 14) {
      EXPECT_EQ(placed.count(1), 0u) << "held, frame " << f;
    } else {
      ASSERT_EQ(placed.count(1), 1u) << f;
      double s = f == 15 ? 1.5 : 2;
      EXPECT_EQ(placed[1], M(0, std::lround(s * 65536), std::lround(-s * 65536), 0, 2000, 1000));
    }
    // Depth 2: x follows the ease-in-out curve over 200 px = 4000 twips.
    if (f <= 8) {
      ASSERT_EQ(placed.count(2), 1u) << f;
      EXPECT_EQ(placed[2].tx, std::lround(4000 * CurveAt(0.42, 0, 0.58, 1, f / 8.0))) << f;
      EXPECT_EQ(placed[2].ty, 2000);
    } else {
      EXPECT_EQ(placed.count(2), 0u) << f;
    }
  }
  EXPECT_EQ(frames[4][0].depth, 1u);
  // The middle of an ease-in-out is the middle of the way.
  LoadedMovie again(movie);
  std::vector<std::vector<StageCall>> replay = CallsPerFrame(again, 5);
  EXPECT_EQ(replay[4].back().matrix.tx, 2000);
}

TEST_F(GlmcAnimation, RepeatsWriteTheirFramesOutAndMovesThatChangeNothingAreDropped) {
  std::string movie = Compile(R"([
    {"place": [{"character": "sq", "depth": 1}]},
    {"repeat": 3, "frames": [
      {"label": "out", "move": [{"depth": 1, "translate": [10, 0]}]},
      {"move": [{"depth": 1, "translate": [10, 0]}]},
      {"move": [{"depth": 1}], "actions": [{"gotoFrame": "out"}]}]},
    {"frame": 12, "repeat": 2, "frames": [
      {"move": [{"depth": 1, "keyframes": [{"frame": 0}, {"frame": 2, "rotate": 180}]}]}]},
    {"frame": 19, "actions": ["stop"]}])");
  nlohmann::json info = InfoTags(movie);
  EXPECT_EQ(info["frameCount"], 20);
  LoadedMovie loaded(movie);
  std::vector<std::vector<StageCall>> frames = CallsPerFrame(loaded, 20);
  // The three frames three times: out, the same place again (nothing written), back.
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(f);
    if ((f - 1) % 3 == 1) {
      EXPECT_TRUE(frames[f].empty());
      continue;
    }
    ASSERT_EQ(frames[f].size(), 2u);
    EXPECT_EQ(frames[f][1].matrix.tx, (f - 1) % 3 == 0 ? 200 : 0);
  }
  // Each copy's gotoFrame goes to the first copy's labelled frame.
  LoadedMovie jumps(movie);
  ASSERT_EQ(jumps.stream->Seek(6), kStepDone);
  std::vector<Action> queued = jumps.FrameActions();  // of frames 3 and 6
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].frame, 1);
  EXPECT_EQ(queued[1].frame, 1);
  EXPECT_TRUE(frames[10].empty());
  EXPECT_TRUE(frames[11].empty());
  // The turn of half a circle over two frames, twice from the start; each copy runs three
  // frames (its keyframes), so the second starts at 15.
  auto b = [&](int f) { return frames[f].empty() ? -1 : frames[f].back().matrix.b; };
  for (int start : {12, 15}) {
    EXPECT_EQ(b(start), start == 12 ? -1 : 0) << start;  // the first starts where it stands
    EXPECT_EQ(b(start + 1), 0x10000) << start;          // 90 degrees
    EXPECT_EQ(b(start + 2), 0) << start;                // 180 degrees: sin is 0
    EXPECT_EQ(frames[start + 2].back().matrix.a, -0x10000) << start;
  }
  for (int f = 18; f < 20; ++f) EXPECT_TRUE(frames[f].empty()) << f;
}

TEST_F(GlmcAnimation, AMoveReplacesAnAnimationAndARemovalEndsIt) {
  std::string movie = Compile(R"([
    {"place": [{"character": "sq", "depth": 1, "keyframes": [
                 {"frame": 0}, {"frame": 10, "translate": [100, 0]}]},
               {"character": "sq", "depth": 2, "keyframes": [
                 {"frame": 0}, {"frame": 10, "translate": [0, 100]}]}]},
    {"frame": 3, "move": [{"depth": 1, "translate": [0, 50]}], "remove": [2]},
    {"frame": 5, "place": [{"character": "sq", "depth": 2}]}])");
  LoadedMovie loaded(movie);
  std::vector<std::vector<StageCall>> frames = CallsPerFrame(loaded, 11);
  ASSERT_EQ(frames[3].size(), 3u);  // the removal, then the move
  EXPECT_EQ(frames[3][0].depth, 2u);
  EXPECT_EQ(frames[3][2].matrix, M(0x10000, 0, 0, 0x10000, 0, 1000));
  ASSERT_EQ(frames[5].size(), 1u);  // the new object at depth 2 stands where it is placed
  EXPECT_EQ(frames[5][0].matrix, Matrix2D{});
  for (int f : {4, 6, 7, 8, 9, 10}) EXPECT_TRUE(frames[f].empty()) << f;
}

TEST_F(GlmcAnimation, LengthsWithUnitsAndTransformPartsReachTheMatrices) {
  struct Case {
    std::string transform;  // members of a placement
    Matrix2D expected;
  };
  const double tan30 = std::tan(M_PI / 6);
  const Case cases[] = {
      {R"("translate": [12, 0])", M(0x10000, 0, 0, 0x10000, 240, 0)},
      {R"("translate": ["12px", "240twips"])", M(0x10000, 0, 0, 0x10000, 240, 240)},
      {R"("translate": ["9pt", "1in"])", M(0x10000, 0, 0, 0x10000, 180, 1440)},
      {R"("translate": ["2.54cm", "25.4mm"])", M(0x10000, 0, 0, 0x10000, 1440, 1440)},
      {R"("translate": ["10mm", "-0.5in"])", M(0x10000, 0, 0, 0x10000, 567, -720)},
      {R"("translate": ["+1e1px", "0.05twips"])", M(0x10000, 0, 0, 0x10000, 200, 0)},
      {R"("matrix": [1, 0, 0, 1, "1cm", 3])", M(0x10000, 0, 0, 0x10000, 567, 60)},
      {R"("skew": 30)", M(0x10000, 0, std::lround(tan30 * 65536), 0x10000, 0, 0)},
      {R"("skew": [0, -30], "scale": 2)",
       M(0x20000, -std::lround(2 * tan30 * 65536), 0, 0x20000, 0, 0)},
      // scale, then skew, then rotate 90 degrees: (x, y) -> (-(tan30 x + y), x) scaled by 2.
      {R"("skew": [0, 30], "scale": 2, "rotate": 90, "translate": ["1in", 0])",
       M(-std::lround(2 * tan30 * 65536), 0x20000, -0x20000, 0, 1440, 0)},
  };
  std::string places;
  for (size_t i = 0; i < std::size(cases); ++i)
    places += (i ? ", " : "") + std::string(R"({"character": "sq", "depth": )") +
              std::to_string(i + 1) + ", " + cases[i].transform + "}";
  std::string movie = Compile(R"([{"place": [)" + places + "]}]");
  LoadedMovie loaded(movie);
  ASSERT_EQ(loaded.stream->Seek(0), kStepDone);
  ASSERT_EQ(loaded.display.calls.size(), std::size(cases));
  for (const StageCall& call : loaded.display.calls)
    EXPECT_EQ(call.matrix, cases[call.depth - 1].expected) << cases[call.depth - 1].transform;

  // In a movie counted in twips, plain numbers are twips and named units keep their size.
  std::string source = Quoted(
      "{'movie': {'width': '2in', 'height': '1cm', 'units': 'twips'}, 'library': {'sq': {"
      "'type': 'shape', 'path': 'M0 0 H10 V10 Z', 'line': {'color': '#000000', 'width': '1pt'}}},"
      " 'timeline': [{'place': [{'character': 'sq', 'depth': 1, 'translate': [12, '12px']}]}]}");
  ASSERT_EQ(Glmc(WriteText("twips.json", source)).status, 0);
  nlohmann::json info = InfoTags(Path("twips.glm"));
  EXPECT_EQ(info["frameRect"], nlohmann::json::array({0, 2880, 0, 567}));
  EXPECT_EQ(info["tagList"][0]["bounds"], nlohmann::json::array({-10, 20, -10, 20}));  // 1pt wide
  LoadedMovie twips(Path("twips.glm"));
  ASSERT_EQ(twips.stream->Seek(0), kStepDone);
  EXPECT_EQ(twips.display.calls.at(0).matrix, M(0x10000, 0, 0, 0x10000, 12, 240));
}

// The fixture under a suite name of its own (each test file has its own GlmcTest class).
using GlmcAuthoring = GlmcTest;

TEST_F(GlmcAuthoring, FontsByFamilyAreTheInstalledFiles) {
  // The same text with the font named by family and by file gives the same movie.
  auto compile = [&](const std::string& name, const std::string& font) {
    std::string source = Quoted("{'movie': {'width': 100, 'height': 50}, 'library': {'f': " +
                                font +
                                ", 't': {'type': 'text', 'runs': [{'text': 'Glimmora', "
                                "'font': 'f', 'size': 12}]}}, 'timeline': [{}]}");
    CommandRun run = Glmc(WriteText(name + ".json", source));
    EXPECT_EQ(run.status, 0) << run.out;
    return ReadBytes(Path(name + ".glm"));
  };
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  EXPECT_EQ(compile("family", "{'type': 'font', 'family': 'dejavu sans'}"),
            compile("file", "{'type': 'font', 'file': '" + dejavu + "DejaVuSans.ttf'}"));
  std::vector<uint8_t> bold =
      compile("bold", "{'type': 'font', 'family': 'DejaVu Sans', 'weight': 'bold'}");
  EXPECT_EQ(bold, compile("boldFile", "{'type': 'font', 'file': '" + dejavu + "DejaVuSans-Bold.ttf'}"));
  EXPECT_EQ(bold, compile("weight", "{'type': 'font', 'family': 'DejaVu Sans', 'weight': 650}"));
  EXPECT_EQ(InfoTags(Path("bold.glm"))["tagList"][1]["bold"], true);
}

// The pen position each record of a text starts at, as a player walks the records.
struct DrawnRecord {
  int32_t x, y, width;
};
std::vector<DrawnRecord> DrawnRecords(const std::string& movie, uint32_t textId) {
  LoadedMovie loaded(movie);
  EXPECT_EQ(loaded.stream->Seek(0), kStepDone);
  const Character* text = loaded.Find(textId);
  std::vector<DrawnRecord> drawn;
  if (!text) return drawn;
  TextRecordReader records(loaded.stream->Body(), static_cast<int32_t>(text->dataOffset),
                           static_cast<int32_t>(text->dataEnd));
  int32_t x = 0, y = 0;
  for (TextRecord record; records.NextRecord(&record);) {
    if (record.flags & kTextHasX) x = record.x;
    if (record.flags & kTextHasY) y = record.y;
    int32_t width = 0;
    for (TextGlyphEntry glyph; records.NextGlyph(&glyph);) width += glyph.advance;
    drawn.push_back({x, y, width});
    x += width;
  }
  return drawn;
}

TEST_F(GlmcAuthoring, TextLinesAreSetBelowEachOtherAndAligned) {
  ImportedFont font;
  std::string error;
  ASSERT_TRUE(ImportTrueTypeFont(kDejaVuSans, U"Wide linemoi", {}, &font, &error)) << error;
  auto width = [&](std::u32string_view text, uint32_t height) {
    TextLine line;
    EXPECT_TRUE(LayOutLine(font, text, height, &line));
    return line.width;
  };
  // Sizes of 20 px (400 twips); lines anchored at x = 100 px (2000 twips).
  const std::string runs[] = {
      // left, with the default line height of 1.2 times the size
      "{'text': 'Wide line\\nmoi', 'font': 'f', 'size': 20, 'x': 100, 'y': 40}",
      // right, a line height of 30 px
      "{'text': 'Wide line\\nmoi', 'font': 'f', 'size': 20, 'x': 100, 'y': 40, "
      "'align': 'right', 'lineHeight': 30}",
      // center, the first line made of two runs of two sizes, an empty line between
      "{'text': 'Wide ', 'font': 'f', 'size': 20, 'x': 100, 'y': 40, 'align': 'center', "
      "'lineHeight': '15mm'}, {'text': 'line\\n\\nmoi', 'size': 10, 'color': '#FF0000'}",
  };
  std::string library = "'f': {'type': 'font', 'file': '" + std::string(kDejaVuSans) + "'}";
  for (size_t i = 0; i < std::size(runs); ++i)
    library += ", 't" + std::to_string(i) + "': {'type': 'text', 'runs': [" + runs[i] + "]}";
  std::string source = Quoted("{'movie': {'width': 300, 'height': 200}, 'library': {" + library +
                              "}, 'timeline': [{}]}");
  CommandRun run = Glmc(WriteText("lines.json", source));
  ASSERT_EQ(run.status, 0) << run.out;

  int32_t wide = width(U"Wide line", 400), moi = width(U"moi", 400);
  std::vector<DrawnRecord> left = DrawnRecords(Path("lines.glm"), 2);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].x, 2000);
  EXPECT_EQ(left[1].x, 2000);
  EXPECT_EQ(left[0].y, 800);
  EXPECT_EQ(left[1].y, 800 + 480);

  std::vector<DrawnRecord> right = DrawnRecords(Path("lines.glm"), 3);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[0].width, wide);
  EXPECT_EQ(right[0].x + wide, 2000);
  EXPECT_EQ(right[1].x + moi, 2000);
  EXPECT_EQ(right[1].y - right[0].y, 600);

  std::vector<DrawnRecord> center = DrawnRecords(Path("lines.glm"), 4);
  ASSERT_EQ(center.size(), 3u);
  int32_t first = width(U"Wide ", 400) + width(U"line", 200);
  EXPECT_EQ(center[0].x, 2000 - first / 2);
  EXPECT_EQ(center[1].x, center[0].x + center[0].width);  // the second run goes on the same line
  EXPECT_EQ(center[1].y, 800);
  EXPECT_EQ(center[2].x, 2000 - width(U"moi", 200) / 2);
  EXPECT_EQ(center[2].y, 800 + 2 * 850);  // two lines of 15 mm (850.39 twips) lower
}

// ---- --watch ----

class GlmcWatch : public GlmcTest {
 protected:
  void Write(const std::string& name, const std::string& text) { WriteText(name, text); }
};

TEST_F(GlmcWatch, ACompileFollowsEachSettledChange) {
  std::vector<std::filesystem::path> files = {Path("source.json"), Path("image.png")};
  Write("source.json", "one");
  Write("image.png", "pixels");
  int compiles = 0;
  // Each wait runs the next step; the loop ends when the steps are used up.
  std::vector<std::function<void()>> steps = {
      [] {},                                                      // compile 1's change seen
      [] {},                                                      // settled: compile 2
      [&] { Write("source.json", "two, longer"); },              // an edit
      [] {},                                                      // it settles: compile 3
      [&] { Write("image.png", "half"); },                        // written in two steps
      [&] { Write("image.png", "half and the rest"); },
      [] {},                                                      // settled: compile 4
      [&] {                                                       // replaced by a rename
        Write("new.png", "pixels!");
        std::filesystem::rename(Path("new.png"), Path("image.png"));
      },
      [] {},                                                      // compile 5
      [&] { std::filesystem::remove(Path("image.png")); },        // removed
      [] {},                                                      // compile 6
      [] {}, [] {},                                               // nothing more
  };
  size_t step = 0;
  glmc::RunWatchLoop(
      {files[0]},
      [&] {
        // The first compile's change is seen although it comes while the source is read.
        if (++compiles == 1) Write("source.json", "one, then more");
        return files;
      },
      [&] {
        if (step == steps.size()) return false;
        steps[step++]();
        return true;
      });
  EXPECT_EQ(step, steps.size());
  EXPECT_EQ(compiles, 6);
}

TEST_F(GlmcWatch, TheCommandRecompilesUntilInterrupted) {
  const std::string good =
      Quoted("{'movie': {'width': WIDTH, 'height': 10}, 'timeline': [{}]}");
  auto sourceOfWidth = [&](int width) {
    std::string text = good;
    return text.replace(text.find("WIDTH"), 5, std::to_string(width));
  };
  Write("w.json", sourceOfWidth(10));
  // The loops below wait for what the log shows; their bounds only guard against a hang.
  const std::string waitFor =
      "for i in $(seq 300); do grep -c \"$1\" log | grep -qx \"$2\" && return 0; sleep 0.05; "
      "done; echo timed out waiting for \"$1\" >&2; return 1";
  std::string script = "cd " + Path("") + " && waitfor() { " + waitFor + "; }; " + GLMC_CLI +
                       " --watch w.json -o w.glm 2>log & pid=$!; waitfor wrote 1 &&"
                       " printf '{' > w.json && waitfor 'syntax error' 1 &&"
                       " cat w2.json > w.json && waitfor wrote 2; kill -INT $pid; wait $pid;"
                       " echo status=$?";
  Write("w2.json", sourceOfWidth(20));
  CommandRun run = testing::RunShell(script + " 2>&1");
  EXPECT_NE(run.out.find("status=0"), std::string::npos) << run.out;
  std::ifstream logFile(Path("log"));
  std::string log{std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()};
  EXPECT_NE(log.find("glmc: watching w.json and the files it uses; Ctrl-C ends"),
            std::string::npos) << log;
  EXPECT_NE(log.find("glmc: w.json:1:2: syntax error"), std::string::npos) << log;
  EXPECT_EQ(InfoTags(Path("w.glm"))["frameRect"], nlohmann::json::array({0, 400, 0, 200}));
  EXPECT_EQ(Glmc("--watch - -o " + Path("x.glm")).status, 2);
}

}  // namespace
}  // namespace glim
