/*
 * Runs the glimplay program's info subcommand on movies built in memory with MovieWriter, on the
 * bundled demo movie and on broken files, and checks its text report, its JSON, its tag list and
 * its exit statuses. Each test writes its movie into a scratch folder through the GlimplayInfo
 * fixture, runs the program through Glimplay and then parses standard output as JSON or searches
 * it as text. ThreeFrameMovie is the shared movie, with or without its End tag, and dropping its
 * last byte gives a truncated file. One test ties every JSON field name to the README.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "author/font_writer.h"
#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "author/text_writer.h"
#include "support/command.h"

namespace glim {
namespace {

using testing::CommandRun;

// With withStderr set, the program's error output is captured into out as well, so failure
// messages can be searched there.
CommandRun Glimplay(const std::string& arguments, bool withStderr = false) {
  return testing::RunCommand(GLIMPLAY_CLI, arguments, withStderr);
}

class GlimplayInfo : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    return scratch_.Write(name, bytes);
  }
  testing::ScratchDir scratch_{"glimplay-info"};
};

std::vector<uint8_t> ThreeFrameMovie(bool withEnd) {
  MovieWriter movie;
  movie.SetFrameRect({0, 11000, 0, 8000});
  // Info reports this rate as 24 per second, as the JSON and text checks below expect.
  movie.SetFrameRate(0x1800);
  movie.SetBackgroundColor(MakeRgba(255, 255, 255));
  for (int i = 0; i < 3; ++i) movie.ShowFrame();
  if (withEnd) movie.End();
  return movie.Finish();
}

TEST_F(GlimplayInfo, JsonDescribesTheMovie) {
  std::string path = Write("three.glm", ThreeFrameMovie(true));
  CommandRun run = Glimplay("info --json " + path);
  ASSERT_EQ(run.status, 0);
  nlohmann::json j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["version"], 1);
  EXPECT_EQ(j["frameRect"], nlohmann::json::array({0, 11000, 0, 8000}));
  EXPECT_DOUBLE_EQ(j["frameRate"].get<double>(), 24.0);
  // The interval is 1000 / 24 = 41.67 ms, reported as the whole number 41.
  EXPECT_EQ(j["frameIntervalMs"], 41);
  EXPECT_EQ(j["frameCount"], 3);
  EXPECT_EQ(j["hasEnd"], true);
  EXPECT_EQ(j["truncated"], false);
  // Tag counts are keyed by the tag code as a string; the three ShowFrame tags share one entry
  // with count 3.
  EXPECT_EQ(j["tags"], (nlohmann::json{{"0", {{"name", "End"}, {"count", 1}}},
                                       {"1", {{"name", "ShowFrame"}, {"count", 3}}},
                                       {"9", {{"name", "SetBackgroundColor"}, {"count", 1}}}}));
  // The reported body length plus 8 bytes is the whole file size, so every byte after the first 8
  // is counted.
  EXPECT_EQ(j["bodyLength"].get<int64_t>() + 8, std::filesystem::file_size(path));
  EXPECT_FALSE(j.contains("tagList"));

  CommandRun tags = Glimplay("info --json --tags " + path);
  ASSERT_EQ(tags.status, 0);
  nlohmann::json list = nlohmann::json::parse(tags.out)["tagList"];
  // Five tags in file order: SetBackgroundColor, three ShowFrame and End.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0]["name"], "SetBackgroundColor");
  EXPECT_EQ(list[0]["code"], 9);
  EXPECT_EQ(list[0]["length"], 3);
  EXPECT_EQ(list[4]["name"], "End");
  // End is the last tag and takes the final 2 bytes, so its offset is the file size minus 2.
  EXPECT_EQ(list[4]["offset"].get<int64_t>() + 2, std::filesystem::file_size(path));
}

TEST_F(GlimplayInfo, TextReportAndCutMovie) {
  std::vector<uint8_t> bytes = ThreeFrameMovie(false);
  std::string complete = Write("noend.glm", bytes);
  CommandRun run = Glimplay("info " + complete);
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("end tag         missing"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("24 per second (interval 41 ms)"), std::string::npos) << run.out;

  // Without the End tag the final byte belongs to the last ShowFrame, so the cut movie is
  // truncated with only 2 complete ShowFrame tags.
  bytes.resize(bytes.size() - 1);  // the last ShowFrame loses its second byte
  CommandRun cut = Glimplay("info --json " + Write("cut.glm", bytes));
  ASSERT_EQ(cut.status, 0);
  nlohmann::json j = nlohmann::json::parse(cut.out);
  EXPECT_EQ(j["truncated"], true);
  EXPECT_EQ(j["tags"]["1"]["count"], 2);
}

TEST_F(GlimplayInfo, TextCountsAndColumns) {
  MovieWriter single;
  single.SetFrameRect({0, 2000, 0, 2000});
  single.ShowFrame();
  single.End();
  CommandRun run = Glimplay("info " + Write("one.glm", single.Finish()));
  ASSERT_EQ(run.status, 0);
  // The count line uses the singular "tag" for 1 and the plural for 3.
  EXPECT_NE(run.out.find("  frame count     1 (1 ShowFrame tag)\n"), std::string::npos) << run.out;
  CommandRun three = Glimplay("info " + Write("three.glm", ThreeFrameMovie(true)));
  EXPECT_NE(three.out.find("  frame count     3 (3 ShowFrame tags)\n"), std::string::npos) << three.out;

  // Both tables of the demo's tag report line up under their headings: names start in one
  // column, numbers end in one.
  CommandRun demo = Glimplay(std::string("info --tags ") + GLIMPLAY_DEMO_MOVIE);
  ASSERT_EQ(demo.status, 0);
  std::istringstream lines(demo.out);
  std::string line, heading;
  int rows = 0;
  while (std::getline(lines, line)) {
    // A line containing "  name  " starts a new table; its heading gives the columns for the rows
    // that follow.
    if (line.find("  name  ") != std::string::npos) {
      heading = line;
      continue;
    }
    // Only lines indented by four spaces after a heading count as rows, so summary lines and the
    // text before the first table are skipped.
    if (heading.empty() || !line.starts_with("    ")) continue;
    ++rows;
    size_t name = heading.find("name");
    // The name column starts where the heading's "name" starts: a space before it and a letter on
    // it.
    EXPECT_TRUE(line[name - 1] == ' ' && std::isalpha(static_cast<unsigned char>(line[name]))) << line;
    for (const char* number : {"code", "count", "length"}) {
      size_t at = heading.find(number);
      if (at == std::string::npos) continue;
      size_t end = at + std::strlen(number);  // numbers are aligned to the heading's right edge
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[end - 1])) &&
                  (end == line.size() || line[end] == ' ')) << number << ": " << line;
    }
  }
  // The demo has more than 200 rows in all, so the alignment checks cannot pass on an empty
  // report.
  EXPECT_GT(rows, 200);
}

// Unreadable movies exit with status 1 and usage mistakes with 2; an empty message always matches,
// so those cases check only the status.
TEST_F(GlimplayInfo, FailuresAndUsage) {
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  };
  std::string text = Write("notes.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  // Three bytes are too short to be a movie header, so this is refused like the text file.
  std::string stub = Write("stub.glm", {'G', 'M', 'V'});
  const Case cases[] = {
      {"info " + text, 1, text + ": not a Glimmora movie"},
      {"info " + stub, 1, stub + ": not a Glimmora movie"},
      {"info " + scratch_.Path("missing.glm"), 1, "missing.glm': it does not exist"},
      {"info", 2, "glimplay: info: the MOVIE argument is missing"},
      {"frobnicate", 2, ""},
      {"info --bogus " + text, 2, ""},
      {"--help", 0, "info"},
  };
  for (const Case& c : cases) {
    CommandRun run = Glimplay(c.arguments, true);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << "\n" << run.out;
  }
}

TEST_F(GlimplayInfo, FontAndTextDetails) {
  MovieWriter movie;
  std::vector<ShapeRecordWriter> glyphs;
  // Each glyph is the same square, 600 units wide and 700 high, drawn from the baseline upward.
  for (int i = 0; i < 3; ++i) {  // three square glyphs in the 1024-unit em square
    ShapeRecordWriter outline(1, 0);
    outline.ChangeStyle({.moveTo = SPoint{0, -700}, .fill0 = 1u});
    outline.LineTo(600, -700);
    outline.LineTo(600, 0);
    outline.LineTo(0, 0);
    outline.LineTo(0, -700);
    outline.End();
    glyphs.push_back(outline);
  }
  DefineFont(movie, 1, glyphs);
  DefineFontInfo(movie, 1, {"DejaVu Sans", 0x12, {'a', 'b', 'c'}});
  TextSource text;
  text.bounds = {0, 3000, -800, 0};
  TextRecordSource run;
  run.font = TextFontChange{1, 240};
  run.color = MakeRgba(0, 0, 0);
  run.x = 0;
  run.y = 0;
  run.glyphs = {{0, 200}, {1, 200}, {2, 200}, {1, 200}};
  text.records.push_back(run);
  DefineText(movie, 2, text);
  movie.End();
  CommandRun tags = Glimplay("info --json --tags " + Write("text.glm", movie.Finish()));
  ASSERT_EQ(tags.status, 0) << tags.out;
  nlohmann::json list = nlohmann::json::parse(tags.out)["tagList"];
  // The tags are DefineFont, DefineFontInfo, DefineText and End, in that order.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]["glyphs"], 3);
  EXPECT_EQ(list[1]["name"], "DefineFontInfo");
  EXPECT_EQ(list[1]["attached"], true);
  EXPECT_EQ(list[1]["fontName"], "DejaVu Sans");
  EXPECT_EQ(list[1]["bold"], true);
  EXPECT_EQ(list[1]["italic"], false);
  EXPECT_EQ(list[1]["systemFont"], true);
  EXPECT_EQ(list[1]["codes"], 3);
  // The text has one record holding four glyph entries, and its bounds come back exactly as given.
  EXPECT_EQ(list[2]["records"], 1);
  EXPECT_EQ(list[2]["glyphs"], 4);
  EXPECT_EQ(list[2]["bounds"], nlohmann::json::array({0, 3000, -800, 0}));
}

// Every field `info --json --tags` prints, for the demo and a cut movie, is in the README's
// tables.
TEST_F(GlimplayInfo, ReadmeDocumentsEveryJsonField) {
  // The README is read whole into one string; each field must appear in it between backquotes.
  std::ifstream file(std::string(GLIMPLAY_SOURCE_DIR) + "/README.md");
  const std::string readme{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<uint8_t> cut = ThreeFrameMovie(false);
  // Dropping the last byte makes the movie truncated, so the fields printed only for a cut movie
  // are gathered too.
  cut.pop_back();
  std::set<std::string> fields;
  for (const std::string& movie : {std::string(GLIMPLAY_DEMO_MOVIE), Write("cut.glm", cut)}) {
    CommandRun run = Glimplay("info --json --tags " + movie);
    ASSERT_EQ(run.status, 0);
    nlohmann::json j = nlohmann::json::parse(run.out);
    // Field names are collected at three levels: the top object, each entry of the tag counts and
    // each entry of the tag list.
    for (const auto& [key, value] : j.items()) fields.insert(key);
    for (const auto& [code, tag] : j["tags"].items())
      for (const auto& [key, value] : tag.items()) fields.insert(key);
    for (const nlohmann::json& tag : j["tagList"])
      for (const auto& [key, value] : tag.items()) fields.insert(key);
  }
  // More than 30 distinct names, so the README check covers a real set of fields.
  EXPECT_GT(fields.size(), 30u);
  for (const std::string& field : fields)
    EXPECT_NE(readme.find("`" + field + "`"), std::string::npos) << field;
}

TEST(GlimplayDemo, BundledMovieIsAMovie) {
  CommandRun run = Glimplay(std::string("info --json ") + GLIMPLAY_DEMO_MOVIE);
  ASSERT_EQ(run.status, 0) << run.out;
  nlohmann::json j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["hasEnd"], true);
  EXPECT_GT(j["frameCount"].get<int>(), 1);

  CommandRun tags = Glimplay(std::string("info --json --tags ") + GLIMPLAY_DEMO_MOVIE);
  ASSERT_EQ(tags.status, 0);
  int bitmaps = 0, buttons = 0, shapes = 0;
  nlohmann::json parsed = nlohmann::json::parse(tags.out);
  // Only the three tag kinds checked here are counted; every other tag in the list is passed over.
  for (const nlohmann::json& tag : parsed["tagList"]) {
    if (tag["name"] == "DefineBits") {
      ++bitmaps;
      EXPECT_EQ(tag["decoded"], true);
      EXPECT_EQ(tag["width"], 192);  // examples/lake.png
      EXPECT_EQ(tag["height"], 128);
    } else if (tag["name"] == "DefineButton") {
      ++buttons;
      EXPECT_EQ(tag["records"], 3);
      EXPECT_EQ(tag["actions"], 2);  // stop or play, then the command to the page
    } else if (tag["name"] == "DefineShape") {
      ++shapes;
      EXPECT_GE(tag["fillStyles"].get<int>(), 1);
      EXPECT_GE(tag["edges"].get<int>(), 3);
    }
  }
  EXPECT_EQ(bitmaps, 1);
  EXPECT_EQ(buttons, 2);  // stop and play
  EXPECT_GE(shapes, 5);
}

}  // namespace
}  // namespace glim
