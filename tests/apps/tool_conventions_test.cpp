// What both tools do the same way, as a first-time user meets it: inputs that cannot be read,
// outputs that would overwrite an input, standard input and output, write errors, requests that
// produce nothing, sizes, file patterns, and the wording of every refusal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "common/text_lines.h"
#include "support/command.h"

namespace glim {
namespace {

using testing::CommandRun;
using testing::RunShell;

// The program paths are fixed at compile time, and Run prefixes every command with a change into
// the scratch folder, so both programs must be named by paths that do not depend on the current
// folder.
const std::string kGlimplay = GLIMPLAY_CLI;
const std::string kGlmc = GLMC_CLI;

// Three frames of a square moving over a 160 x 120 pixel stage.
std::vector<uint8_t> SmallMovie(int frames = 3, SRect stage = {0, 3200, 0, 2400}) {
  // The calls follow one order: stage and background first, then the shape definition, then one
  // placement and ShowFrame per frame, and End before Finish hands back the bytes.
  MovieWriter movie;
  movie.SetFrameRect(stage);
  movie.SetBackgroundColor(MakeRgba(250, 250, 240));
  // fill0 = 1u in the style change below points at the single entry of this array.
  const ShapeFill fills[] = {SolidFill(MakeRgba(200, 40, 40))};
  ShapeRecordWriter records(1, 0);
  // Pen moves to the origin and the four edges close a 400 x 400 outline that matches the bounds
  // given to DefineShape.
  records.ChangeStyle({.moveTo = SPoint{0, 0}, .fill0 = 1u});
  records.LineTo(400, 0);
  records.LineTo(400, 400);
  records.LineTo(0, 400);
  records.LineTo(0, 0);
  records.End();
  DefineShape(movie, 1, {0, 400, 0, 400}, fills, {}, records);
  for (int frame = 0; frame < frames; ++frame) {
    // After the first frame the previous placement is removed before the next PlaceObject, so the
    // square is moved rather than placed a second time.
    if (frame > 0) movie.RemoveObject(1, 1);
    // Unscaled, shifted right by 300 units per frame and down by 600 units: frame 2 puts the
    // square at x = 600, y = 600, which is 30 by 30 pixels.
    movie.PlaceObject(1, 1, Matrix2D{kFixedOne, 0, 0, kFixedOne, 300 * frame, 600});
    // Three calls give frames 0, 1 and 2, which is why other tests expect the last frame to be 2.
    movie.ShowFrame();
  }
  movie.End();
  return movie.Finish();
}

// Single quotes keep the shell from splitting or expanding the scratch path.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Each test gets its own scratch folder, and every helper takes names relative to it.
class ToolConventions : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return scratch_.Path(name); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    return scratch_.Write(name, bytes);
  }
  std::string WriteText(const std::string& name, const std::string& text) const {
    return scratch_.Write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::vector<uint8_t> Read(const std::string& name) const { return scratch_.Read(name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
  // Runs a command line in the scratch folder (the programs by their full paths).
  CommandRun Run(const std::string& command) const {
    // The && runs the command only if the cd succeeded, so relative names such as out.png always
    // land in the scratch folder.
    return RunShell("cd " + Quote(Path("")) + " && " + command);
  }
  // A 10 x 10 movie with one empty timeline entry, about the smallest source glmc compiles;
  // returns the path of tiny.json.
  std::string TinySource() const {
    return WriteText("tiny.json", R"({"movie": {"width": 10, "height": 10}, "timeline": [{}]})");
  }

  // The folder is named after the running test, so tests never see each other's files.
  testing::ScratchDir scratch_{std::string("tools-") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// Every unreadable input is tried directly by each command and also as the bitmap or font file
// named by a source, and every attempt must end with status 1 and a single line of output.
TEST_F(ToolConventions, UnreadableInputsFailWithOneLineNamingThem) {
  std::string directory = Path("folder.glm");
  std::filesystem::create_directory(directory);
  std::string fifo = Path("pipe.glm");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // nobody ever writes to it: opening it must not wait
  struct Input {
    std::string path;
    std::string reason;
  };
  // An empty regular file; putting it in the middle of a path gives the not-a-directory case.
  WriteText("plain.glm", "");
  std::vector<Input> inputs = {{directory, "it is a directory"},
                               {fifo, "it is a named pipe, not a regular file"},
                               {"/dev/zero", "it is a device, not a regular file"},
                               {Path("absent.glm"), "it does not exist"},
                               {Path("plain.glm") + "/movie.glm", "a part of its path is not a directory"}};
  if (geteuid() != 0) {  // permissions do not stop the superuser
    std::string locked = Write("locked.glm", SmallMovie());
    // Mode 0 removes every permission, so opening the file is refused for an ordinary user.
    chmod(locked.c_str(), 0);
    inputs.push_back({locked, "permission denied"});
  }
  for (const Input& input : inputs) {
    // The sources name the input as a library file, so glmc has to report the referenced file
    // rather than the source itself.
    const std::string json = "{\"movie\": {\"width\": 10, \"height\": 10}, \"library\": {";
    std::string bitmap = WriteText("bitmap.json", json + "\"p\": {\"type\": \"bitmap\", \"file\": \"" +
                                                      input.path + "\"}}, \"timeline\": [{}]}");
    std::string font = WriteText("font.json", json + "\"f\": {\"type\": \"font\", \"file\": \"" +
                                                  input.path + "\"}}, \"timeline\": [{}]}");
    const std::string commands[] = {
        kGlimplay + " info " + input.path,
        kGlimplay + " render " + input.path + " -o out.png",
        kGlimplay + " export " + input.path + " -o 'f%d.png'",
        kGlmc + " " + input.path + " -o out.glm",
        kGlmc + " " + bitmap + " -o out.glm",
        kGlmc + " " + font + " -o out.glm",
    };
    for (const std::string& command : commands) {
      // timeout ends a run that waits on the pipe after 20 seconds, making its status differ from
      // 1 instead of hanging the test; 2>&1 lets the single error line be captured.
      CommandRun run = Run("timeout 20 " + command + " 2>&1");
      SCOPED_TRACE(command + "\n" + run.out);
      EXPECT_EQ(run.status, 1);
      std::vector<std::string> lines = glimcli::SplitLines(run.out);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_TRUE(lines[0].starts_with("glimplay: ") || lines[0].starts_with("glmc: "));
      // The line must quote the path and give the reason after a colon, as in cannot read
      // 'absent.glm': it does not exist.
      EXPECT_NE(lines[0].find("cannot read '" + input.path + "': " + input.reason), std::string::npos);
    }
  }
  // No failed run may leave a partial output behind.
  EXPECT_FALSE(Exists("out.png"));
  EXPECT_FALSE(Exists("out.glm"));
}

// Outputs are compared with inputs as files, not by name or extension: symbolic links, hard links
// and files whose extension misleads must all be caught, with status 2 and the input left byte for
// byte unchanged.
TEST_F(ToolConventions, OutputsThatAreInputsAreRefused) {
  std::string source = TinySource();
  std::string movie = Write("movie.glm", SmallMovie());
  // A movie under a .png name shows the check does not rely on extensions.
  std::string oddMovie = Write("movie.png", SmallMovie());  // a movie under a picture's name
  std::filesystem::create_symlink(source, Path("link.glm"));
  // Another name for the same file; writing hard.png would overwrite movie.png.
  std::filesystem::create_hard_link(oddMovie, Path("hard.png"));
  // The pattern f%d.png would write frame 1 through this link into movie.png.
  std::filesystem::create_symlink(oddMovie, Path("f1.png"));
  // A PNG image under a movie's name, used as a bitmap by a source.
  ASSERT_EQ(Run(kGlimplay + " render movie.glm -o picture.png").status, 0);
  // The copy gives a PNG a movie's extension, so the bitmap source below reads a picture named
  // picture.glm.
  std::filesystem::copy_file(Path("picture.png"), Path("picture.glm"));
  std::string withBitmap = WriteText(
      "bitmap.json", R"({"movie": {"width": 10, "height": 10},
                         "library": {"p": {"type": "bitmap", "file": "picture.glm"}},
                         "timeline": [{}]})");
  struct Case {
    std::string command;
    std::string input;  // must come out unchanged
  };
  const Case cases[] = {
      {kGlmc + " tiny.json -o tiny.json", "tiny.json"},
      {kGlmc + " tiny.json -o link.glm", "tiny.json"},
      {kGlmc + " bitmap.json -o picture.glm", "picture.glm"},
      {kGlimplay + " render movie.glm -o movie.glm", "movie.glm"},
      {kGlimplay + " render movie.png -o movie.png", "movie.png"},
      {kGlimplay + " render movie.png -o hard.png", "movie.png"},
      {kGlimplay + " export movie.png -o 'f%d.png'", "movie.png"},
      {kGlimplay + " export movie.png --format y4m -o movie.png", "movie.png"},
  };
  for (const Case& c : cases) {
    // The bytes are taken before the run so that any partial write would show up as a difference.
    std::vector<uint8_t> before = Read(c.input);
    CommandRun run = Run(c.command + " 2>&1");
    EXPECT_EQ(run.status, 2) << c.command << "\n" << run.out;
    EXPECT_NE(run.out.find("it is an input of this command"), std::string::npos) << c.command << "\n" << run.out;
    EXPECT_EQ(Read(c.input), before) << c.command;
  }
  // f0.png is the first name the export would write, so its absence shows the refusal came before
  // any frame.
  EXPECT_FALSE(Exists("f0.png"));
}

// A dash stands for standard input or standard output, and output sent to a pipe must be the same
// bytes as output written to a file.
TEST_F(ToolConventions, DashIsStandardInputForMoviesAndStandardOutputForResults) {
  std::string movie = Write("movie.glm", SmallMovie());
  TinySource();
  CommandRun info = Run(kGlimplay + " info - < movie.glm");
  EXPECT_EQ(info.status, 0);
  // The source is named standard input in place of a file name.
  EXPECT_TRUE(info.out.starts_with("standard input: Glimmora movie")) << info.out;

  ASSERT_EQ(Run(kGlimplay + " render movie.glm --frame 1 -o file.png").status, 0);
  // Rendered with the same frame as file.png, so the piped bytes must equal that file exactly.
  CommandRun piped = Run(kGlimplay + " render - --frame 1 -o - < movie.glm");
  EXPECT_EQ(piped.status, 0);
  std::vector<uint8_t> file = Read("file.png");
  EXPECT_EQ(std::vector<uint8_t>(piped.out.begin(), piped.out.end()), file);
  CommandRun frames = Run(kGlimplay + " export movie.glm --from 1 --to 2 -o -");  // PNGs back to back
  EXPECT_EQ(frames.status, 0);
  // Frame 1 comes first and equals the single rendered frame.
  EXPECT_EQ(frames.out.substr(0, file.size()), std::string(file.begin(), file.end()));
  // The second PNG signature begins exactly where the first image ends, so the images have nothing
  // between them.
  EXPECT_EQ(frames.out.find("\x89PNG", file.size()), file.size());

  // Video: -o is honoured; without it the stream goes to standard output when that is no terminal.
  CommandRun toFile = Run(kGlimplay + " export movie.glm --format y4m -o video.y4m");
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.out, "");
  // No -o here, and the captured standard output is a pipe, so the stream must go there and match
  // video.y4m.
  CommandRun toPipe = Run(kGlimplay + " export movie.glm --format y4m");
  EXPECT_EQ(toPipe.status, 0);
  std::vector<uint8_t> video = Read("video.y4m");
  EXPECT_EQ(toPipe.out, std::string(video.begin(), video.end()));
  // W160 H120 is the 160 x 120 stage from SmallMovie.
  const std::string header = "YUV4MPEG2 W160 H120 F12:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n";
  EXPECT_EQ(toPipe.out.substr(0, header.size()), header);
  // Each frame is a 6-byte FRAME line plus 4:2:0 samples: 19200 luma and two 4800-byte chroma
  // planes make 160 * 120 * 3 / 2 = 28800, so three frames add 3 * 28806 bytes after the header.
  EXPECT_EQ(toPipe.out.size(), header.size() + 3 * (6 + 160 * 120 * 3 / 2));

  ASSERT_EQ(Run(kGlmc + " tiny.json -o tiny.glm").status, 0);
  CommandRun compiled = Run(kGlmc + " - -o - < tiny.json");
  EXPECT_EQ(compiled.status, 0);
  std::vector<uint8_t> tiny = Read("tiny.glm");
  EXPECT_EQ(compiled.out, std::string(tiny.begin(), tiny.end()));

  // Binary output never goes to a terminal, nor is a movie read from one.
  struct Case {
    std::string command;
    int status;
    std::string message;
  };
  // Writing binary output to a terminal is a usage refusal with status 2, while standard input
  // being a terminal is a read failure with status 1.
  const Case terminal[] = {
      {kGlimplay + " export movie.glm --format y4m", 2, "refusing to write YUV4MPEG2 video to a terminal"},
      {kGlimplay + " export movie.glm --format y4m -o -", 2, "refusing to write YUV4MPEG2 video to a terminal"},
      {kGlimplay + " render movie.glm -o -", 2, "refusing to write PNG images to a terminal"},
      {kGlmc + " tiny.json -o -", 2, "refusing to write Glimmora movies to a terminal"},
      {kGlimplay + " info -", 1, "cannot read standard input: it is a terminal"},
  };
  for (const Case& c : terminal) {
    // The same cd prefix as Run, written out because the whole command line is handed to
    // RunOnTerminal.
    CommandRun run = testing::RunOnTerminal("cd " + Quote(Path("")) + " && " + c.command);
    EXPECT_EQ(run.status, c.status) << c.command << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.command << "\n" << run.out;
    EXPECT_LT(run.out.size(), 200u) << c.command;  // the message alone
  }
}

// The output goes to /dev/full, where every write fails, and each run must then end with status 1
// and the system's error text.
TEST_F(ToolConventions, WriteErrorsFailTheRun) {
  Write("movie.glm", SmallMovie());
  TinySource();
  const std::string commands[] = {
      kGlimplay + " info movie.glm",
      kGlimplay + " info --json --tags movie.glm",
      kGlimplay + " --help",
      kGlimplay + " render movie.glm -o -",
      kGlimplay + " export movie.glm --format y4m",
      kGlmc + " tiny.json -o -",
      kGlmc + " --version",
  };
  for (const std::string& command : commands) {
    // The order matters: 2>&1 first points standard error at the captured pipe, then >/dev/full
    // moves only standard output, so the error message is still captured.
    CommandRun run = Run(command + " 2>&1 >/dev/full");
    EXPECT_EQ(run.status, 1) << command << "\n" << run.out;
    EXPECT_NE(run.out.find("No space left on device"), std::string::npos) << command << "\n" << run.out;
  }
  // A device named by -o is written in place, and its errors count too.
  CommandRun device = Run(kGlimplay + " render movie.glm -o /dev/full 2>&1");
  EXPECT_EQ(device.status, 1) << device.out;
  EXPECT_NE(device.out.find("cannot write '/dev/full'"), std::string::npos) << device.out;
  // The same command succeeds on /dev/null, so a device named by -o is written to and not refused.
  EXPECT_EQ(Run(kGlimplay + " render movie.glm -o /dev/null").status, 0);
}

// A request that would write nothing ends with status 1 and writes no file, while a range that
// only partly runs past the end still writes the frames that exist.
TEST_F(ToolConventions, RequestsThatProduceNothingFail) {
  Write("movie.glm", SmallMovie());
  MovieWriter frameless;  // its tags stop before the first frame is complete
  frameless.SetFrameRect({0, 3200, 0, 2400});
  frameless.SetBackgroundColor(MakeRgba(0, 0, 0));
  // End is called with no ShowFrame, so not even one frame is complete.
  frameless.End();
  Write("frameless.glm", frameless.Finish());
  struct Case {
    std::string command;
    std::string message;
  };
  // SmallMovie's frames are 0 to 2, so --from 40 and --from 3 both lie past the last one.
  const Case cases[] = {
      {kGlimplay + " export movie.glm --from 40 -o 'f%d.png'",
       "movie.glm: --from 40 lies past the movie's last frame (2)"},
      {kGlimplay + " export movie.glm --from 3 --format y4m -o video.y4m", "lies past the movie's last frame (2)"},
      {kGlimplay + " render frameless.glm -o f0.png",
       "frameless.glm: the movie has no complete frame, so there is nothing to render"},
      {kGlimplay + " export frameless.glm -o 'f%d.png'", "the movie has no complete frame"},
      {kGlimplay + " export frameless.glm --format y4m -o video.y4m", "the movie has no complete frame"},
  };
  for (const Case& c : cases) {
    CommandRun run = Run(c.command + " 2>&1");
    EXPECT_EQ(run.status, 1) << c.command << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.command << "\n" << run.out;
  }
  EXPECT_FALSE(Exists("f0.png"));
  EXPECT_FALSE(Exists("video.y4m"));
  // A range that runs past the end still writes what there is, with a warning (none with -q).
  CommandRun partial = Run(kGlimplay + " export movie.glm --from 1 --to 9 -o 'f%d.png' 2>&1");
  EXPECT_EQ(partial.status, 0);
  EXPECT_NE(partial.out.find("warning: the movie ends at frame 2; frames 3 to 9 are not exported"),
            std::string::npos) << partial.out;
  EXPECT_TRUE(Exists("f1.png") && Exists("f2.png") && !Exists("f3.png"));
  // Without --from the export starts at frame 0, and -q silences the same warning, so nothing at
  // all is printed.
  CommandRun quiet = Run(kGlimplay + " export movie.glm --to 9 -q -o 'f%d.png' 2>&1");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
}

// Each bad command line must end with status 2 and print exactly one line: the tool's name, then
// the message.
TEST_F(ToolConventions, UsageMessagesAreSentencesFromTheTool) {
  Write("movie.glm", SmallMovie());
  TinySource();
  // The trailing space lets each case append its options.
  const std::string render = kGlimplay + " render movie.glm -o x.png ";
  struct Case {
    std::string command;
    std::string message;  // the whole line after the tool's name
  };
  const Case cases[] = {
      {render + "--width abc", "render: --width must be a whole number from 1 to 16384, not 'abc'"},
      {render + "--width 0", "render: --width must be a whole number from 1 to 16384, not '0'"},
      {render + "--height -5", "render: --height must be a whole number from 1 to 16384, not '-5'"},
      {render + "--frame x", "render: --frame must be a whole number, 0 or more, not 'x'"},
      {render + "--frame 1 --frame 2", "render: --frame is given more than once"},
      {render + "--width", "render: --width needs a value"},
      {render + "--align LR", "render: --align cannot hold both L and R, nor both T and B: 'LR' contradicts itself"},
      {render + "--align tb", "render: --align cannot hold both L and R, nor both T and B: 'tb' contradicts itself"},
      {render + "--align X", "render: --align takes the letters L, R, T and B (leave it out to centre), not 'X'"},
      {render + "--bgcolor ''", "render: --bgcolor must be six hexadecimal digits RRGGBB, not ''"},
      {render + "--scale stretch", "render: --scale must be showall, noborder or exactfit, not 'stretch'"},
      {render + "--quality ultra", "render: --quality must be low, high or best, not 'ultra'"},
      {render + "--surface-format 3", "render: --surface-format must be 1, 2, 4, 8, 555, 565, 24 or 32, not '3'"},
      {render + "--bogus", "render: there is no option --bogus ('glimplay render --help' lists them)"},
      {kGlimplay + " render movie.glm", "render: the option --output is required"},
      {kGlimplay + " render movie.glm -o x.jpg",
       "-o x.jpg: this writes PNG images; give a name ending in .png (or - for standard output)"},
      {kGlimplay + " export movie.glm -o f.png",
       "-o f.png: the file pattern needs exactly one %d for the frame number (such as frame%04d.png; "
       "%% stands for a percent sign)"},
      {kGlimplay + " export movie.glm -o 'f%d%d.png'",
       "-o f%d%d.png: the file pattern needs exactly one %d for the frame number (such as "
       "frame%04d.png; %% stands for a percent sign)"},
      {kGlimplay + " export movie.glm -o 'f%d.y4m'",
       "-o f%d.y4m: PNG frames need a pattern such as frame%04d.png; add --format y4m to write video"},
      {kGlimplay + " export movie.glm --format y4m -o v.png",
       "-o v.png: this writes YUV4MPEG2 video; give a name ending in .y4m (or - for standard output)"},
      {kGlimplay + " export movie.glm", "export: -o is required for PNG frames: a file pattern such as "
                                        "frame%04d.png, or - for standard output"},
      {kGlimplay + " export movie.glm --from 2 --to 1 -o 'f%d.png'", "export: --to 1 lies before --from 2"},
      {kGlimplay + " export movie.glm --format gif", "export: --format must be png or y4m, not 'gif'"},
      {kGlimplay + " info movie.glm other.glm", "info: unexpected argument 'other.glm' ('glimplay info --help' shows the usage)"},
      {kGlimplay + " frobnicate", "there is no command 'frobnicate'; the commands are info, render, export, drive, bench, play, register or unregister"},
      {kGlimplay, "a command is needed: info, render, export, drive, bench, play, register or unregister (see 'glimplay --help')"},
      {kGlmc, "the SOURCE argument is missing"},
      {kGlmc + " tiny.json --bogus", "there is no option --bogus ('glmc --help' lists them)"},
      {kGlmc + " tiny.json -o tiny.png",
       "-o tiny.png: this writes Glimmora movies; give a name ending in .glm (or - for standard output)"},
      {kGlmc + " - < tiny.json", "a source read from standard input needs -o (a .glm file, or -)"},
  };
  for (const Case& c : cases) {
    CommandRun run = Run(c.command + " 2>&1");
    std::string tool = c.command.starts_with(kGlmc) ? "glmc: " : "glimplay: ";
    EXPECT_EQ(run.status, 2) << c.command << "\n" << run.out;
    // Comparing the whole output checks that no usage text or second line follows the message.
    EXPECT_EQ(run.out, tool + c.message + "\n") << c.command;
  }
  // Names of modes and extensions are taken in any case, and mean what they mean in lower case.
  ASSERT_EQ(Run(kGlimplay + " render movie.glm -o lower.png --scale exactfit --align lt --width 33 "
                "--quality low").status, 0);
  ASSERT_EQ(Run(kGlimplay + " render movie.glm -o UPPER.PNG --scale EXACTFIT --align LT --width 33 "
                "--quality LOW").status, 0);
  EXPECT_EQ(Read("UPPER.PNG"), Read("lower.png"));
  ASSERT_EQ(Run(kGlimplay + " render movie.glm -o high.png --scale exactfit --align lt --width 33").status, 0);
  EXPECT_NE(Read("high.png"), Read("lower.png"));  // low differs from the default, high
  // Upper-case format name and extension are accepted as well.
  EXPECT_EQ(Run(kGlimplay + " export movie.glm --format Y4M -o video.Y4M").status, 0);
}

// The PNG's width and height from its IHDR chunk.
std::pair<uint32_t, uint32_t> PngSize(const std::vector<uint8_t>& png) {
  auto be32 = [&](size_t at) {
    return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
  };
  // Anything shorter than 24 bytes gives 0 x 0 instead of reading past the end.
  return png.size() < 24 ? std::pair<uint32_t, uint32_t>{0, 0} : std::pair{be32(16), be32(20)};
}

// With one side given, the other follows the stage's aspect ratio; with both given, the picture
// takes both as they are.
TEST_F(ToolConventions, OneSideGivenKeepsTheAspectRatio) {
  Write("movie.glm", SmallMovie());                              // 160 x 120
  // 200 by 40000 units at 20 per pixel is 10 x 2000 pixels.
  Write("tall.glm", SmallMovie(1, {0, 20 * 10, 0, 20 * 2000}));  // 10 x 2000
  struct Case {
    std::string options;
    uint32_t width, height;
  };
  // Worked against 160 x 120: width 80 gives 120 * 80 / 160 = 60, height 30 gives 160 * 30 / 120 =
  // 40, and width 33 gives 24.75.
  const Case cases[] = {{"", 160, 120},
                        {"--width 80", 80, 60},
                        {"--height 30", 40, 30},
                        {"--width 33", 33, 25},  // 24.75 rounds up
                        {"--width 50 --height 50", 50, 50}};
  for (const Case& c : cases) {
    ASSERT_EQ(Run(kGlimplay + " render movie.glm -o out.png " + c.options).status, 0) << c.options;
    EXPECT_EQ(PngSize(Read("out.png")), (std::pair{c.width, c.height})) << c.options;
  }
  // Width 100 on a 10 x 2000 stage makes the height 2000 * 100 / 10 = 20000, over the 16384 limit,
  // so the run ends with status 1 and no file.
  CommandRun tooTall = Run(kGlimplay + " render tall.glm --width 100 -o tall.png 2>&1");
  EXPECT_EQ(tooTall.status, 1);
  EXPECT_NE(tooTall.out.find("the picture would be 100 x 20000 pixels, more than the largest 16384"),
            std::string::npos) << tooTall.out;
  EXPECT_FALSE(Exists("tall.png"));
}

TEST_F(ToolConventions, PatternsWritePercentSignsAndPaddedNumbers) {
  Write("movie.glm", SmallMovie());
  // %% becomes one percent sign and %03d pads to three digits; with no --from the frames start at
  // 0, so --to 1 writes 000 and 001.
  ASSERT_EQ(Run(kGlimplay + " export movie.glm --to 1 -o '100%%_%03d.png'").status, 0);
  EXPECT_TRUE(Exists("100%_000.png") && Exists("100%_001.png"));
  // %3d pads with spaces, and --from 2 writes only the last frame.
  ASSERT_EQ(Run(kGlimplay + " export movie.glm --from 2 -o 'f%3d.png'").status, 0);
  EXPECT_TRUE(Exists("f  2.png"));
}

TEST_F(ToolConventions, VersionAndHelp) {
  EXPECT_EQ(Run(kGlimplay + " --version").out, "glimplay " GLIMPLAY_VERSION "\n");
  EXPECT_EQ(Run(kGlmc + " --version").out, "glmc " GLIMPLAY_VERSION "\n");
  // Every option that takes a value says its default, unless the command cannot go without it.
  for (const std::string command : {"render", "export"}) {
    CommandRun help = Run(kGlimplay + " " + command + " --help");
    ASSERT_EQ(help.status, 0);
    struct Entry {
      std::string names;  // "--width PIXELS", "-o,--output FILE.png REQUIRED"
      std::string text;   // all of its lines
    };
    std::vector<Entry> entries;
    for (const std::string& line : glimcli::SplitLines(help.out)) {
      // An entry line starts with two spaces and a dash, and its names run up to the first double
      // space, as in '  --width PIXELS  ...' giving '--width PIXELS'.
      if (line.starts_with("  -"))
        entries.push_back({line.substr(2, line.find("  ", 2) - 2), line});
      else if (line.starts_with("      ") && !entries.empty())
        entries.back().text += " " + line.substr(line.find_first_not_of(' '));
    }
    int options = 0;
    for (const Entry& entry : entries) {
      // Names without a space take no value, and REQUIRED options have no default to state, so
      // both are skipped.
      if (entry.names.find(' ') == std::string::npos || entry.names.ends_with("REQUIRED")) continue;
      ++options;
      EXPECT_NE(entry.text.find("(default"), std::string::npos) << command << ": " << entry.text;
    }
    // Requiring at least 8 checked entries keeps a help layout the parser cannot read from passing
    // with nothing checked.
    EXPECT_GE(options, 8) << help.out;
    std::string flowing;  // the help with its lines joined
    for (const std::string& line : glimcli::SplitLines(help.out))
      flowing += " " + line.substr(std::min(line.size(), line.find_first_not_of(' ')));
    // These phrases may wrap across help lines, which is why they are looked for in the joined
    // text.
    for (const char* explained : {"showall: all of the movie", "noborder: the picture filled",
                                  "exactfit: the picture filled, the movie stretched",
                                  "1 to 16384 pixels"})
      EXPECT_NE(flowing.find(explained), std::string::npos) << explained;
  }
}

// The long options in a help text's option entries ("  --width PIXELS  ..."), and its commands.
struct HelpNames {
  std::vector<std::string> options;
  std::vector<std::string> commands;
};
// Scans help text for option names and, under the Subcommands: heading, command names.
HelpNames NamesInHelp(const std::string& help) {
  HelpNames names;
  bool inCommands = false;
  for (const std::string& line : glimcli::SplitLines(help)) {
    // Lines that are not entries, those not indented or indented three or more spaces, set
    // inCommands anew: it is true only after a line that is exactly Subcommands:.
    if (!line.starts_with("  ") || line[2] == ' ') {
      inCommands = line == "Subcommands:";
      continue;
    }
    // The first word of an entry, from column 2 up to the next space.
    std::string first = line.substr(2, line.find(' ', 2) - 2);  // "-o,--output", "render"
    if (inCommands) names.commands.push_back(first);
    // Every -- in the word starts an option name cut at a following comma, so '-o,--output' yields
    // '--output' and the short form is dropped; with no comma the name runs to the end.
    for (size_t at = first.find("--"); at != std::string::npos; at = first.find("--", at + 2))
      names.options.push_back(first.substr(at, first.find(',', at) - at));
  }
  return names;
}

// Reads a file below the source folder whole; a file that cannot be opened gives an empty string.
std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(GLIMPLAY_SOURCE_DIR) + "/" + relative);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every option and command listed by --help, and every option of each command, must appear
// somewhere in both the bash and the zsh completion script.
TEST_F(ToolConventions, CompletionsKnowEveryCommandAndOption) {
  struct Tool {
    std::string program, bash, zsh;
  };
  for (const Tool& tool : {Tool{kGlimplay, "glimplay.bash", "_glimplay"}, Tool{kGlmc, "glmc.bash", "_glmc"}}) {
    const std::string scripts[] = {ReadSourceFile("apps/completion/" + tool.bash),
                                   ReadSourceFile("apps/completion/" + tool.zsh)};
    HelpNames names = NamesInHelp(Run(tool.program + " --help").out);
    std::vector<std::string> wanted = names.options;
    for (const std::string& command : names.commands) {
      wanted.push_back(command);
      HelpNames ofCommand = NamesInHelp(Run(tool.program + " " + command + " --help").out);
      wanted.insert(wanted.end(), ofCommand.options.begin(), ofCommand.options.end());
    }
    // At least 4 names, so a help text that yields nothing cannot pass.
    EXPECT_GE(wanted.size(), 4u) << tool.program;
    for (const std::string& script : scripts) {
      // An empty script means it could not be read, which would otherwise make every search below
      // fail one by one.
      ASSERT_FALSE(script.empty());
      for (const std::string& name : wanted)
        EXPECT_NE(script.find(name), std::string::npos) << tool.program << ": a completion lacks " << name;
    }
  }
}

}  // namespace
}  // namespace glim
