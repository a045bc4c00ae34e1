/*
 * Drives the render and export subcommands on BusyMovie, an eight-frame movie built in memory, and
 * checks their output PNG files, Y4M stream, warnings and exit statuses. BusyMovie uses DefineDisc
 * and At to place, move and remove discs and a button across its frames, so that each frame
 * changes the display. The tests compare frames exported in one pass with frames rendered one at a
 * time, read PNG sizes through PngSize, and check how a truncated movie, a frame beyond the end
 * and bad options are reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "author/button_writer.h"
#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "support/command.h"

namespace glim {
namespace {

using testing::CommandRun;

CommandRun Glimplay(const std::string& arguments, bool withStderr = false) {
  return testing::RunCommand(GLIMPLAY_CLI, arguments, withStderr);
}

// The disc is drawn with four curves from (r, 0) through the corners of its r by r square, filled
// with the colour and outlined 40 units wide in black; its bounds are the square from -r to r on
// each axis.
void DefineDisc(MovieWriter& movie, uint16_t id, int32_t r, Rgba colour) {
  const ShapeFill fills[] = {SolidFill(colour)};
  const ShapeLine lines[] = {{40, MakeRgba(0, 0, 0)}};
  ShapeRecordWriter records(1, 1);
  records.ChangeStyle({.moveTo = SPoint{r, 0}, .fill0 = 1u, .line = 1u});
  records.CurveTo(r, r, 0, r);
  records.CurveTo(-r, r, -r, 0);
  records.CurveTo(-r, -r, 0, -r);
  records.CurveTo(r, -r, r, 0);
  records.End();
  DefineShape(movie, id, {-r, r, -r, r}, fills, lines, records);
}

// A matrix with unit scale, no rotation and a translation of (x, y).
Matrix2D At(int32_t x, int32_t y) { return Matrix2D{kFixedOne, 0, 0, kFixedOne, x, y}; }

// Eight frames at 160 x 120 pixels: discs appear, move by remove and place, overlap at several
// depths and disappear; a button sits on the stage; the background changes on frame 5.
std::vector<uint8_t> BusyMovie() {
  MovieWriter movie;
  movie.SetFrameRect({0, 3200, 0, 2400});
  movie.SetBackgroundColor(MakeRgba(240, 240, 220));
  DefineDisc(movie, 1, 400, MakeRgba(200, 30, 30));
  DefineDisc(movie, 2, 300, MakeRgba(30, 160, 60));
  DefineDisc(movie, 3, 250, MakeRgba(40, 60, 200));
  // The button shows disc 3 in its up state and uses it as its hit area; its action list only
  // stops the movie.
  const ButtonRecord button[] = {{kButtonUp | kButtonHitTest, 3, 1, Matrix2D{}}};
  ActionListWriter actions;
  actions.Stop();
  actions.End();
  DefineButton(movie, 4, button, actions);
  movie.PlaceObject(4, 20, At(2800, 2000));
  for (int frame = 0; frame < 8; ++frame) {
    // From frame 1 the red disc is removed before it is placed again at depth 5, 250 units further
    // right each frame: x is 500 on frame 0 and 2250 on frame 7.
    if (frame > 0) movie.RemoveObject(1, 5);
    movie.PlaceObject(1, 5, At(500 + frame * 250, 1200));
    if (frame == 2) movie.PlaceObject(2, 7, At(1600, 1000));
    if (frame == 4) movie.PlaceObject(2, 3, At(1300, 1400));  // under the red disc
    if (frame == 6) movie.RemoveObject(2, 7);
    if (frame == 5) movie.SetBackgroundColor(MakeRgba(20, 20, 40));
    movie.ShowFrame();
  }
  movie.End();
  return movie.Finish();
}

class GlimplayRender : public ::testing::Test {
 protected:
  testing::ScratchDir scratch_{"glimplay-render"};
};

// For both quality settings, each frame from one export pass must be byte for byte the PNG that
// render makes for that frame alone.
TEST_F(GlimplayRender, IncrementalExportEqualsFramesFromScratch) {
  std::string movie = scratch_.Write("busy.glm", BusyMovie());
  for (const char* quality : {"low", "high"}) {
    std::string q = std::string(" --quality ") + quality;
    // The %02d pattern names the exported frames low-00.png to low-07.png, matching the names
    // built below.
    CommandRun exported =
        Glimplay("export " + movie + q + " -o " + scratch_.Path(std::string(quality) + "-%02d.png"), true);
    ASSERT_EQ(exported.status, 0) << exported.out;
    for (int frame = 0; frame < 8; ++frame) {
      std::string single = scratch_.Path("single.png");
      CommandRun rendered = Glimplay("render " + movie + q + " --frame " + std::to_string(frame) + " -o " + single);
      ASSERT_EQ(rendered.status, 0);
      char name[32];
      std::snprintf(name, sizeof name, "%s-%02d.png", quality, frame);
      std::vector<uint8_t> incremental = scratch_.Read(name);
      ASSERT_FALSE(incremental.empty()) << name;
      EXPECT_EQ(incremental, scratch_.Read("single.png")) << quality << " frame " << frame;
    }
  }
}

// The PNG's width and height from its IHDR chunk.
std::pair<uint32_t, uint32_t> PngSize(const std::vector<uint8_t>& png) {
  // Reads four bytes at a given offset as a big-endian unsigned number, as PNG stores its header
  // values.
  auto be32 = [&](size_t at) {
    return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
  };
  // Width and height sit at bytes 16 and 20, after the 8-byte signature and the IHDR chunk's
  // length and type; under 24 bytes gives (0, 0) so a short file fails the comparison instead of
  // being read past its end.
  return png.size() < 24 ? std::pair<uint32_t, uint32_t>{0, 0} : std::pair{be32(16), be32(20)};
}

TEST_F(GlimplayRender, SizesFormatsAndWarnings) {
  std::string movie = scratch_.Write("busy.glm", BusyMovie());
  std::string out = scratch_.Path("out.png");
  ASSERT_EQ(Glimplay("render " + movie + " -o " + out).status, 0);
  EXPECT_EQ(PngSize(scratch_.Read("out.png")), (std::pair<uint32_t, uint32_t>{160, 120}));
  // Every surface format must still produce a PNG of the requested 64 by 48 pixels.
  for (const char* format : {"1", "2", "4", "8", "555", "565", "24"}) {
    CommandRun run = Glimplay("render " + movie + " --surface-format " + format +
                              " --width 64 --height 48 --scale exactfit --align LT -o " + out);
    ASSERT_EQ(run.status, 0) << format;
    EXPECT_EQ(PngSize(scratch_.Read("out.png")), (std::pair<uint32_t, uint32_t>{64, 48})) << format;
  }
  // Asking for frame 50 of an 8-frame movie succeeds with a warning and draws the last frame, so
  // its output equals frame 7.
  CommandRun beyond = Glimplay("render " + movie + " --frame 50 -o " + out, true);
  EXPECT_EQ(beyond.status, 0);
  EXPECT_NE(beyond.out.find("warning: the movie has no frame 50"), std::string::npos) << beyond.out;
  std::vector<uint8_t> lastAvailable = scratch_.Read("out.png");
  ASSERT_EQ(Glimplay("render " + movie + " --frame 7 -o " + out).status, 0);
  EXPECT_EQ(lastAvailable, scratch_.Read("out.png"));
}

// A file cut after its first frames: every command that draws it says so once, and -q silences it.
TEST_F(GlimplayRender, AMovieCutShortIsSaidByEveryCommandThatDrawsIt) {
  std::vector<uint8_t> bytes = BusyMovie();
  size_t whole = bytes.size();
  // The file keeps its first three quarters; the warning reports both sizes, for instance byte 750
  // of 1000.
  bytes.resize(whole * 3 / 4);
  std::string movie = scratch_.Write("cut.glm", bytes);
  std::string warning = "warning: the movie is cut short: its data ends at byte " + std::to_string(bytes.size()) +
                        " of the " + std::to_string(whole) + " its header announces";
  const std::string commands[] = {
      "render " + movie + " -o " + scratch_.Path("cut.png"),
      "export " + movie + " -o " + scratch_.Path("cut%02d.png"),
      "export " + movie + " --as-played --seconds 0.5 -o " + scratch_.Path("played%02d.png"),
      "export " + movie + " -o " + scratch_.Path("cut.webm"),
  };
  for (const std::string& command : commands) {
    CommandRun run = Glimplay(command, true);
    EXPECT_EQ(run.status, 0) << command << "\n" << run.out;
    size_t at = run.out.find(warning);
    EXPECT_NE(at, std::string::npos) << command << "\n" << run.out;
    // Searching again after the first match must find nothing, so the warning appears only once
    // per command.
    EXPECT_EQ(run.out.find(warning, at + 1), std::string::npos) << "said twice: " << command;
    EXPECT_EQ(Glimplay(command + " -q", true).out.find("cut short"), std::string::npos) << command;
  }
  // The uncut movie gives no cut-short warning.
  EXPECT_EQ(Glimplay("render " + scratch_.Write("busy.glm", BusyMovie()) + " -o " + scratch_.Path("whole.png"), true)
                .out.find("cut short"),
            std::string::npos);
}

TEST_F(GlimplayRender, Y4mStream) {
  std::string movie = scratch_.Write("busy.glm", BusyMovie());
  // Frames 2 to 4 inclusive, so the stream holds three frames.
  CommandRun run = Glimplay("export " + movie + " --format y4m --from 2 --to 4 --quality low");
  ASSERT_EQ(run.status, 0);
  const std::string header = "YUV4MPEG2 W160 H120 F12:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n";
  ASSERT_EQ(run.out.substr(0, header.size()), header);
  // At 160 by 120 a frame holds 6 + 28800 bytes: 19200 of Y plus 4800 each of U and V.
  const size_t frame = 6 + 160 * 120 * 3 / 2;  // "FRAME\n", Y, then U and V at quarter size
  EXPECT_EQ(run.out.size(), header.size() + 3 * frame);
  EXPECT_EQ(run.out.substr(header.size(), 6), "FRAME\n");
}

// Usage mistakes exit with status 2, and a missing movie or an unwritable output file with status
// 1.
TEST_F(GlimplayRender, UsageAndFailures) {
  std::string movie = scratch_.Write("busy.glm", BusyMovie());
  std::string out = scratch_.Path("x.png");
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"render " + movie, 2, "the option --output is required"},
      {"render " + movie + " --quality ultra -o " + out, 2, "--quality must be low, high or best"},
      {"render " + movie + " --surface-format 3 -o " + out, 2, "--surface-format must be"},
      {"render " + movie + " --align X -o " + out, 2, "--align takes the letters"},
      {"render " + movie + " --bgcolor 12345 -o " + out, 2, "--bgcolor must be six hexadecimal digits"},
      {"render " + movie + " --width 99999 -o " + out, 2, "--width must be a whole number from 1 to 16384"},
      {"render " + scratch_.Path("none.glm") + " -o " + out, 1, "none.glm': it does not exist"},
      {"render " + movie + " -o /nonexistent-dir/x.png", 1, "cannot write '/nonexistent-dir/x.png'"},
      {"export " + movie + " -o frames.png", 2, "one %d"},
      {"export " + movie + " --from 5 --to 2 -o " + scratch_.Path("f%d.png"), 2, "--from"},
  };
  for (const Case& c : cases) {
    CommandRun run = Glimplay(c.arguments, true);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << "\n" << run.out;
  }
}

}  // namespace
}  // namespace glim
