// SVG import and CSS colours in glmc: imported drawings rendered by `glimplay render` against
// rsvg-convert's rendering of the same files, the colour parser, and the import's warnings and
// errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <png.h>
#include <nlohmann/json.hpp>

#include "glmc/compiler.h"
#include "glmc/css_colour.h"
#include "glmc/svg_import.h"
#include "support/command.h"

namespace glim {
namespace {

using testing::CommandRun;
using testing::RunCommand;
using testing::RunShell;

const std::string kFixtures = std::string(GLIMPLAY_SOURCE_DIR) + "/tests/fixtures/svg/";

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes per pixel
  // Returns the address of pixel (x, y)'s red byte in row-major order. For example, in a picture
  // 160 wide, pixel (2, 1) starts at (1 * 160 + 2) * 3 = 486. Nothing checks the bounds, so
  // callers keep x and y inside the picture.
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// Decodes a PNG with libpng's simplified API into tightly packed 8-bit RGB. On any failure it
// returns a picture whose width is 0, which RenderBoth treats as no picture.
Picture ReadPng(const std::string& path) {
  png_image image;
  // The simplified API needs a zeroed png_image with its version set before begin_read.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  // The format is set after the header is read, so PNG_IMAGE_SIZE sizes the buffer at 3 bytes per
  // pixel whatever the file stores.
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for rows packed with no padding, which is what At assumes. Width and
  // height are set only after the read succeeds, so a half-read file still reports width 0.
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return picture;
  picture.width = int(image.width);
  picture.height = int(image.height);
  return picture;
}

// Returns the largest absolute difference over R, G and B. For example, (10, 200, 30) against (20,
// 190, 70) gives max(10, 10, 40) = 40.
int ChannelDifference(const uint8_t* a, const uint8_t* b) {
  int most = 0;
  for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(int(a[k]) - int(b[k])));
  return most;
}

// The measure of agreement. Anti-aliasing along edges differs between any two renderers, so only
// pixels away from edges count: those whose 3 x 3 neighbourhood in the reference is uniform (no
// channel more than kUniform from the centre; gradients change by a level or two per pixel and
// stay in). Of those, the share that differ from the reference by more than kThreshold in any
// channel must stay under kMaxShare.
constexpr int kUniform = 12;
// A pixel counts as differing when any one channel is off by more than this.
constexpr int kThreshold = 24;
// At most half a percent of interior pixels may differ. For example, about 19000 interior pixels
// allow fewer than 95 differing ones.
constexpr double kMaxShare = 0.005;

// Counts filled in by Compare.
struct Agreement {
  long interior = 0;  // pixels away from edges
  long differing = 0;
  // An empty comparison returns a share of 1, so it fails the kMaxShare check instead of passing
  // with nothing measured.
  double Share() const { return interior ? double(differing) / double(interior) : 1; }
};

// Visits every pixel except the one-pixel border, where a 3 x 3 neighbourhood would leave the
// picture. Only the reference decides which pixels count. `ours` is read at the same coordinates,
// so it must be at least as large as the reference; RenderBoth makes sure both sizes are equal.
Agreement Compare(const Picture& ours, const Picture& reference) {
  Agreement result;
  for (int y = 1; y + 1 < reference.height; ++y)
    for (int x = 1; x + 1 < reference.width; ++x) {
      const uint8_t* centre = reference.At(x, y);
      bool uniform = true;
      // The `&& uniform` conditions end the scan at the first neighbour beyond kUniform.
      for (int dy = -1; dy <= 1 && uniform; ++dy)
        for (int dx = -1; dx <= 1 && uniform; ++dx)
          uniform = ChannelDifference(reference.At(x + dx, y + dy), centre) <= kUniform;
      if (!uniform) continue;
      ++result.interior;
      // Our pixel is judged against the reference's centre pixel, which its neighbours matched
      // within kUniform.
      if (ChannelDifference(ours.At(x, y), centre) > kThreshold) ++result.differing;
    }
  return result;
}

// Each test works in a scratch directory of its own; Path and Write resolve names inside it.
class GlmcSvgTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  std::string Write(const std::string& name, const std::string& text) const {
    return dir_.Write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }

  // A movie of the SVG's size showing the whole drawing at the origin on white.
  CommandRun Compile(const std::string& svg, int width, int height, const std::string& entry = "",
                     const std::string& timeline = "") {
    // Builds the movie source by joining strings. `svg` sits between quotes as it stands, so it
    // must hold no character JSON would need escaped. `entry` is inserted after that closing
    // quote, inside the art definition, so it must begin with a comma, as in `, "groups": true`. A
    // non-empty `timeline` replaces the default single placement of "art" at depth 1.
    std::string source = R"~({"movie": {"width": )~" + std::to_string(width) + R"~(, "height": )~" +
                         std::to_string(height) + R"~(, "background": "#FFFFFF"},
      "library": {"art": {"svg": ")~" + svg + "\"" + entry + R"~(}},
      "timeline": [{"place": [)~" +
                         (timeline.empty() ? R"~({"character": "art", "depth": 1})~" : timeline) +
                         "]}]}";
    // Every call rewrites movie.json and movie.glm, so a later render reads whichever movie was
    // compiled last.
    Write("movie.json", source);
    return RunCommand(GLMC_CLI, Path("movie.json") + " -o " + Path("movie.glm"), true);
  }

  // Our rendering and rsvg-convert's of the same file, `scale` times the drawing's size.
  Agreement RenderBoth(const std::string& svg, int width, int height, int scale = 1) {
    // The movie is compiled at the drawing's own size. The scale is applied only when rendering,
    // so the player's scaling is what gets tested.
    CommandRun compiled = Compile(svg, width, height);
    EXPECT_EQ(compiled.status, 0) << compiled.out;
    std::string size = " --width " + std::to_string(width * scale) + " --height " +
                       std::to_string(height * scale);
    CommandRun ours =
        RunCommand(GLIMPLAY_CLI, "render " + Path("movie.glm") + size + " -o " + Path("ours.png"), true);
    EXPECT_EQ(ours.status, 0) << ours.out;
    // rsvg-convert draws the same file at the same pixel size on white, which matches the movie's
    // background. `2>&1` puts its errors into `out` for the failure message.
    CommandRun theirs = RunShell("rsvg-convert -w " + std::to_string(width * scale) + " -h " +
                                 std::to_string(height * scale) + " -b white -o " +
                                 Path("reference.png") + " " + svg + " 2>&1");
    EXPECT_EQ(theirs.status, 0) << theirs.out;
    Picture a = ReadPng(Path("ours.png")), b = ReadPng(Path("reference.png"));
    EXPECT_EQ(a.width, width * scale);
    EXPECT_EQ(b.width, width * scale);
    // A size mismatch or a failed decode returns an empty Agreement, whose share of 1 then fails
    // the caller's check. The width expectations above show which side went wrong.
    if (a.width != b.width || a.height != b.height || a.width == 0) return {};
    return Compare(a, b);
  }

  // The directory is named after the current test, so tests share no files. It is set up when the
  // fixture is constructed, while current_test_info is available.
  testing::ScratchDir dir_{std::string("glmc-svg-") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// Asks the shell whether rsvg-convert is on PATH; tests that need a reference rendering skip when
// it is not.
bool HaveRsvg() {
  return RunShell("command -v rsvg-convert >/dev/null").status == 0;
}

TEST_F(GlmcSvgTest, FixturesAgreeWithRsvgAwayFromEdges) {
  if (!HaveRsvg()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  struct Fixture {
    const char* file;
    // The size in user units that the file itself declares; scale multiplies it for both
    // renderers.
    int width, height;  // the drawing's
    int scale;
  };
  const Fixture fixtures[] = {
      {"shapes.svg", 160, 120, 1},
      {"transforms.svg", 200, 150, 1},
      {"gradients.svg", 200, 140, 1},
      {"paths.svg", 220, 120, 1},
      // Twice the size: the player's view and rsvg's viewBox scale alike.
      {"gradients.svg", 200, 140, 2},
      {"paths.svg", 220, 120, 2},
  };
  for (const Fixture& f : fixtures) {
    Agreement agreement = RenderBoth(kFixtures + f.file, f.width, f.height, f.scale);
    // Prints the measured counts for each fixture, so the margin to kMaxShare shows even when the
    // test passes.
    std::printf("[ figures  ] %s at %dx%d: %ld of %ld pixels away from edges differ by more than "
                "%d (%.3f%%)\n",
                f.file, f.width * f.scale, f.height * f.scale, agreement.differing,
                agreement.interior, kThreshold, agreement.Share() * 100);
    // At least half the pixels must be interior, so a blank render or a drawing made mostly of
    // edges cannot pass on a handful of pixels. For example, gradients.svg at scale 2 needs more
    // than 200 * 140 * 4 / 2 = 56000.
    EXPECT_GT(agreement.interior, long(f.width) * f.height * f.scale * f.scale / 2) << f.file;
    EXPECT_LT(agreement.Share(), kMaxShare) << f.file;
  }
}

// Every alignment of preserveAspectRatio, in a viewport wider and one taller than the viewBox.
TEST_F(GlmcSvgTest, ViewBoxAlignmentAgreesWithRsvg) {
  if (!HaveRsvg()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  // Covers the min, mid and max alignments on each axis, mixed corners, "none" and one slice.
  const char* aligns[] = {"xMinYMin meet", "xMidYMid meet", "xMaxYMax meet", "xMinYMax meet",
                          "xMaxYMin meet", "none", "xMidYMin slice"};
  for (const char* align : aligns)
    for (const char* size : {R"~(width="160" height="80")~", R"~(width="80" height="160")~"}) {
      // The viewBox starts at (10, 10) rather than the origin, so translation is tested as well.
      // The first rect fills the viewBox exactly, so its edges show where the alignment placed it.
      std::string svg = std::string(R"~(<svg xmlns="http://www.w3.org/2000/svg" )~") + size +
                        R"~( viewBox="10 10 100 100" preserveAspectRatio=")~" + align + R"~(">
          <rect x="10" y="10" width="100" height="100" fill="#E0E0F0"/>
          <circle cx="60" cy="60" r="40" fill="#C04020"/>
          <rect x="20" y="20" width="30" height="20" fill="#2040C0"/></svg>)~";
      Write("aspect.svg", svg);
      // size[7] is the first digit of the width value: '1' in width="160" and '8' in width="80".
      bool wide = size[7] == '1';
      Agreement agreement = RenderBoth(Path("aspect.svg"), wide ? 160 : 80, wide ? 80 : 160);
      EXPECT_LT(agreement.Share(), kMaxShare) << align << " " << size;
      // 160 * 80 / 2 = 6400, half the 12800 pixels of either viewport.
      EXPECT_GT(agreement.interior, 160 * 80 / 2) << align << " " << size;
    }
}

TEST(CssColour, FormsAndMistakes) {
  struct Case {
    const char* text;
    int rgb;       // 0xRRGGBB, or -1 for an error
    double alpha;  // when parsed
    const char* error;
  };
  // "#F80" doubles each digit. "rgb(300, -5, 12.6)" clamps to 0..255 and rounds 12.6 to 13, which
  // is 0x0D. "#0000FF80" has alpha 0x80 = 128/255, and "#00F8" doubles 8 to 0x88 = 136/255.
  const Case cases[] = {
      {"#1a2B3c", 0x1A2B3C, 1, ""},
      {"#F80", 0xFF8800, 1, ""},
      {"  red ", 0xFF0000, 1, ""},
      {"CornflowerBlue", 0x6495ED, 1, ""},
      {"rebeccapurple", 0x663399, 1, ""},
      {"grey", 0x808080, 1, ""},
      {"lightgoldenrodyellow", 0xFAFAD2, 1, ""},
      {"rgb(255, 128, 0)", 0xFF8000, 1, ""},
      {"rgb(255 128 0)", 0xFF8000, 1, ""},
      {"RGB(100%, 50%, 0%)", 0xFF8000, 1, ""},
      {"rgb(300, -5, 12.6)", 0xFF000D, 1, ""},
      {"rgba(0, 0, 255, 0.5)", 0x0000FF, 0.5, ""},
      {"rgb(0 0 255 / 25%)", 0x0000FF, 0.25, ""},
      {"#0000FF80", 0x0000FF, 128 / 255.0, ""},
      {"#00F8", 0x0000FF, 136 / 255.0, ""},
      {"transparent", 0x000000, 0, ""},
      {"#12345", -1, 0, "expected '#RGB' or '#RRGGBB'"},
      {"#GG0000", -1, 0, "expected '#RGB' or '#RRGGBB'"},
      {"gren", -1, 0, "unknown colour name 'gren' (did you mean 'green'?)"},
      {"rgb(1, 2)", -1, 0, "expected rgb(R, G, B)"},
      {"rgb(1 2, 3, 4)", -1, 0, "expected rgb(R, G, B)"},
      {"rgb(1, 2, 3", -1, 0, "not closed"},
      {"", -1, 0, "empty"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<glmc::CssColour> colour = glmc::ParseCssColour(c.text, &error);
    // Error cases expect no colour, and the message need only contain the fragment.
    if (c.rgb < 0) {
      EXPECT_FALSE(colour) << c.text;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
      continue;
    }
    ASSERT_TRUE(colour) << c.text << ": " << error;
    // Splits 0xRRGGBB into bytes; for example, 0x1A2B3C becomes 0x1A, 0x2B and 0x3C.
    EXPECT_EQ(colour->rgb, MakeRgba(c.rgb >> 16, (c.rgb >> 8) & 0xFF, c.rgb & 0xFF)) << c.text;
    EXPECT_NEAR(colour->alpha, c.alpha, 1e-9) << c.text;
  }
}

// The source's colours take every opaque form and refuse alpha with a clear message.
TEST_F(GlmcSvgTest, SourceColoursRefuseAlpha) {
  // Writes a minimal source with the given background and runs glmc with --check.
  auto compile = [&](const std::string& colour) {
    Write("c.json", R"~({"movie": {"width": 10, "height": 10, "background": ")~" + colour +
                        R"~("}, "timeline": [{}]})~");
    return RunCommand(GLMC_CLI, Path("c.json") + " --check", true);
  };
  for (const char* opaque : {"teal", "#0F0", "rgb(0 50% 100%)", "#102030"})
    EXPECT_EQ(compile(opaque).status, 0) << opaque << ": " << compile(opaque).out;
  // Each form carries alpha below 1, including the keyword "transparent". The error must quote the
  // text as written after the JSON pointer /movie/background.
  for (const char* alpha : {"rgba(0, 0, 0, 0.5)", "transparent", "#00000080", "rgb(0 0 0 / 10%)"}) {
    CommandRun run = compile(alpha);
    EXPECT_EQ(run.status, 1) << alpha;
    EXPECT_NE(run.out.find(std::string("/movie/background: '") + alpha +
                           "' is not opaque: movies hold opaque colours only"),
              std::string::npos)
        << run.out;
  }
}

std::string Svg(const std::string& body) {
  return R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100">)~" +
         body + "</svg>";
}

// What cannot be drawn is reported, naming the element, and never stops the import.
TEST(SvgImport, WarnsAboutWhatItCannotDraw) {
  struct Case {
    std::string body;
    std::string warning;
  };
  // Each case is one body and a fragment that one of its warnings must contain.
  const Case cases[] = {
      {"\n<rect id=\"r\" width=\"9\" height=\"9\" opacity=\"0.5\"/>",
       "line 2, <rect id=\"r\">: opacity below 1 is not supported; drawn opaque"},
      {R"~(<rect width="9" height="9" fill="red" fill-opacity="0.3"/>)~", "opacity below 1"},
      {R"~(<rect width="9" height="9" fill="rgba(0,0,0,0.5)"/>)~", "colours with alpha"},
      {R"~(<g filter="url(#f)"><rect width="9" height="9"/></g>)~", "<g>: filter is not supported"},
      {R"~(<rect width="9" height="9" mask="url(#m)"/>)~", "mask is not supported"},
      {R"~(<rect width="9" height="9" clip-path="url(#c)"/>)~", "clip-path is not supported"},
      {R"~(<text x="1" y="9">Hi</text>)~", "<text>: text is not imported"},
      {R"~(<image href="a.png" width="9" height="9"/>)~", "images are not imported"},
      {R"~(<pattern id="p"/><rect width="9" height="9" fill="url(#p)"/>)~",
       "<pattern> paint (#p) is not supported"},
      {R"~(<path d="M0 0 L9 9" stroke="red" stroke-dasharray="2 2"/>)~", "dashes are not supported"},
      {R"~(<path d="M0 0 L9 9" stroke="red"/>)~", "stroke-linecap butt is drawn round"},
      {R"~(<rect width="9" height="9" stroke="red" stroke-linejoin="bevel"/>)~",
       "stroke-linejoin bevel is drawn round"},
      {R"~(<use href="other.svg#a"/>)~", "in another file; references are not followed"},
      {R"~(<use href="#missing"/>)~", "no element with id 'missing'"},
      {R"~(<path d="M0 0 L9 9 X"/>)~", "path data: unknown command 'X' at character 11; drawn up to there"},
      {R"~(<style>rect { fill: red }</style>)~", "style sheets are not applied"},
      {R"~(<radialGradient id="g" fx="0.2"><stop stop-color="red"/><stop offset="1"/></radialGradient>
          <rect width="9" height="9" fill="url(#g)"/>)~",
       "the focal point is not supported"},
      {R"~(<linearGradient id="g" spreadMethod="reflect"><stop stop-color="red"/><stop offset="1"/></linearGradient>
          <rect width="9" height="9" fill="url(#g)"/>)~",
       "spreadMethod reflect is drawn as pad"},
      {R"~(<linearGradient id="g"><stop stop-color="red" stop-opacity="0.5"/><stop offset="1"/></linearGradient>
          <rect width="9" height="9" fill="url(#g)"/>)~",
       "stop-opacity below 1"},
      {R"~(<path d="M0 0 h9 v9 h-9 z M5 5 v9 h9 v-9 z" fill="red"/>)~",
       "fill-rule nonzero with crossing outlines"},
      {R"~(<path d="M0 0 h30 v30 h-30 z M5 5 h9 v9 h-9 z M10 10 h9 v9 h-9 z" fill="red"/>)~",
       "fill-rule nonzero with crossing outlines"},
      {R"~(<linearGradient id="g"><stop stop-color="red"/><stop offset=".1"/><stop offset=".2"/>
          <stop offset=".3"/><stop offset=".4"/><stop offset=".5"/><stop offset=".6"/><stop offset=".7"/>
          <stop offset="1" stop-color="blue"/></linearGradient><rect width="9" height="9" fill="url(#g)"/>)~",
       "gradients hold at most 8 stops"},
      {R"~(<circle r="5" stroke="black" stroke-linejoin="round"/><rect width="9" height="9"/>)~",
       "in the drawing, a stroke shows over a fill drawn after it"},
  };
  // Each body is imported on its own with default options. `found` is set when any warning
  // contains the fragment, and `all` gathers every warning for the failure message.
  for (const Case& c : cases) {
    glmc::SvgDrawing drawing = glmc::ImportSvg(Svg(c.body), {});
    bool found = false;
    for (const std::string& w : drawing.warnings) found |= w.find(c.warning) != std::string::npos;
    std::string all;
    for (const std::string& w : drawing.warnings) all += "\n  " + w;
    EXPECT_TRUE(found) << c.body << "\nwarnings:" << all;
  }
  // Well-formed drawings of what the format holds warn about nothing.
  glmc::SvgDrawing clean = glmc::ImportSvg(
      Svg(R"~(<title>t</title><path d="M0 0 h30 v30 h-30 z M5 5 v9 h9 v-9 z" fill="red"/>
             <path d="M0 0 h9 v9 h-9 z M5 5 h9 v9 h-9 z" fill="red"/>
             <rect width="9" height="9" fill="teal" stroke="red" stroke-linejoin="round"/>)~"),
      {});
  // A title, outlines nested one inside another, outlines overlapping in the same direction, and a
  // round join each pass without warnings, unlike the opposite-direction crossing above.
  EXPECT_TRUE(clean.warnings.empty()) << clean.warnings.front();
}

// The drawing's size and viewBox decide its size in pixels; the far corner of a rect that
// fills the viewBox shows where it ends.
TEST(SvgImport, SizesInUnitsAndFromTheViewBox) {
  struct Case {
    const char* attributes;
    double right, bottom;
  };
  // 1in is 96 px, so 0.5in is 48. 72pt and 2.54cm are both 96, and "none" stretches the 10 x 5 box
  // to fit. With 100 x 100 and meet, the scale is 10 and the 50 rows are centred, so bottom = 25 +
  // 50 = 75. With no viewBox the rect stays at 10 x 5 whatever width and height say.
  const Case cases[] = {
      {R"~(viewBox="0 0 10 5")~", 10, 5},
      {R"~(width="1in" height="0.5in" viewBox="0 0 10 5")~", 96, 48},
      {R"~(width="72pt" height="2.54cm" viewBox="0 0 10 5" preserveAspectRatio="none")~", 96, 96},
      {R"~(width="40mm" height="20mm" viewBox="0 0 10 5")~", 40 * 96 / 25.4, 20 * 96 / 25.4},
      {R"~(width="100" height="100" viewBox="0 0 10 5")~", 100, 75},  // meet, centred
      {R"~(width="30" height="20")~", 10, 5},                        // no viewBox: user units
  };
  for (const Case& c : cases) {
    std::string text = std::string(R"~(<svg xmlns="http://www.w3.org/2000/svg" )~") + c.attributes +
                       R"~(><rect width="10" height="5"/></svg>)~";
    glmc::SvgDrawing drawing = glmc::ImportSvg(text, {});
    // The rect must become exactly one path in the first part.
    ASSERT_EQ(drawing.parts[0].shape.paths.size(), 1u) << c.attributes;
    const glmc::SubPath& rect = drawing.parts[0].shape.paths[0].geometry[0];
    glmc::Point corner = rect.segments[1].to;  // M0 0 H10 V5: the second edge ends at (10, 5)
    EXPECT_NEAR(corner.x, c.right, 1e-9) << c.attributes;
    EXPECT_NEAR(corner.y, c.bottom, 1e-9) << c.attributes;
  }
}

// Untrusted files: cycles, deep nesting and runaway copies end in a clear error.
TEST(SvgImport, RefusesWhatWouldNotEnd) {
  // Wraps a single rect in `levels` nested groups.
  auto nested = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<g>";
    text += "<rect width=\"1\" height=\"1\"/>";
    for (int i = 0; i < levels; ++i) text += "</g>";
    return Svg(text);
  };
  // At the edge: the rect under 255 groups stands at level 256.
  EXPECT_EQ(glmc::ImportSvg(nested(glmc::kMaxSvgDepth - 1), {}).parts[0].shape.paths.size(), 1u);
  // Ten uses of the level below on each of seven levels: 10^7 copies.
  std::string bomb = R"~(<rect id="l0" width="1" height="1"/>)~";
  // l0 is a rect, and each group at level k holds ten uses of level k - 1, so l7 expands to 10^7
  // rects.
  for (int level = 1; level <= 7; ++level) {
    bomb += "<g id=\"l" + std::to_string(level) + "\">";
    for (int i = 0; i < 10; ++i) bomb += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
    bomb += "</g>";
  }
  struct Case {
    std::string text;
    std::string error;
  };
  // Covers a self-reference through one use and through two, depth one past the limit, the use
  // bomb, malformed XML and a non-SVG root.
  const Case cases[] = {
      {Svg(R"~(<g id="a"><use href="#a"/></g>)~"), "<use>: refers back to itself through '#a'"},
      {Svg(R"~(<use id="b" href="#c"/><use id="c" href="#b"/>)~"), "refers back to itself"},
      {nested(glmc::kMaxSvgDepth), "elements nest deeper than 256 levels"},
      {Svg(bomb), "more than 100000 elements to draw"},
      {"<svg><rect></svg>", "line 1: not well-formed XML"},
      {"<html/>", "the document is not an SVG drawing (its root is <html>)"},
  };
  for (const Case& c : cases) {
    // Each case must throw SvgError with the fragment; returning normally records a failure, and
    // any other exception type ends the test.
    try {
      glmc::ImportSvg(c.text, {});
      ADD_FAILURE() << "no error for " << c.error;
    } catch (const glmc::SvgError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

// Huge numbers are refused where they would leave the movie's ranges, never turned into
// infinities or wrapped coordinates.
TEST_F(GlmcSvgTest, HugeNumbersAreErrorsOfTheSource) {
  // 1e30 reads as a finite number but leaves the coordinate range, so compiling fails with status
  // 1 and an error under the entry's JSON pointer.
  Write("huge.svg", Svg(R"~(<rect width="1e30" height="9"/>)~"));
  CommandRun run = Compile(Path("huge.svg"), 10, 10);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("/library/art/svg: a point lies outside the coordinate range"),
            std::string::npos)
      << run.out;
  // 1e999 overflows a double, so the attribute cannot be read. That is only a warning naming the
  // file, line and element, and the compile still succeeds.
  Write("inf.svg", Svg(R"~(<rect width="1e999" height="9" fill="red"/><rect width="9" height="9" stroke="red" stroke-width="1e999"/>)~"));
  run = Compile(Path("inf.svg"), 10, 10);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("inf.svg: line 1, <rect>: cannot read width '1e999'"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("cannot read stroke-width '1e999'"), std::string::npos) << run.out;
}

// With "groups", each top-level element is a shape of its own, named by id or number, and the
// SVG file counts as an input of the source.
TEST_F(GlmcSvgTest, GroupsBecomeShapesOfTheirOwn) {
  // Top-level parts: a group with id "back", an unnamed circle that comes second and is therefore
  // "2", and defs holding a rect.
  Write("parts.svg", Svg(R"~(<g id="back"><rect width="50" height="50" fill="navy"/></g>
      <circle cx="50" cy="50" r="20" fill="gold"/><defs><rect id="unused"/></defs>)~"));
  // Both parts placed alike draw what the whole drawing draws.
  CommandRun run = Compile(Path("parts.svg"), 100, 100, R"~(, "groups": true)~",
                           R"~({"character": "art/back", "depth": 1},
                              {"character": "art/2", "depth": 2})~");
  ASSERT_EQ(run.status, 0) << run.out;
  // With exceptions disabled, bad output parses to a discarded value, so the check below fails
  // instead of throwing.
  nlohmann::json info = nlohmann::json::parse(
      RunCommand(GLIMPLAY_CLI, "info --json " + Path("movie.glm"), false).out, nullptr, false);
  // Only the two placed parts count as characters; the defs add none.
  EXPECT_EQ(info["characters"], 2) << info;
  ASSERT_EQ(RunCommand(GLIMPLAY_CLI, "render " + Path("movie.glm") + " -o " + Path("parts.png"), true).status, 0);
  // Recompiles the same file whole, overwriting movie.glm, so whole.png can be compared byte for
  // byte with parts.png.
  ASSERT_EQ(Compile(Path("parts.svg"), 100, 100).status, 0);
  ASSERT_EQ(RunCommand(GLIMPLAY_CLI, "render " + Path("movie.glm") + " -o " + Path("whole.png"), true).status, 0);
  EXPECT_EQ(ReadPng(Path("parts.png")).rgb, ReadPng(Path("whole.png")).rgb);
  // Split, the drawing has no shape of the entry's own name.
  run = Compile(Path("parts.svg"), 100, 100, R"~(, "groups": true)~");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("no definition named 'art' in the library"), std::string::npos) << run.out;
  // The drawing is one of the source's files, once for all its parts.
  glmc::Source source = glmc::ReadSource(
      glmc::ParseSourceJson(R"~({"movie": {"width": 1, "height": 1}, "timeline": [{}],
                               "library": {"art": {"svg": "parts.svg", "groups": true}}})~"),
      Path(""));
  EXPECT_EQ(source.library.size(), 2u);
  EXPECT_EQ(glmc::ReferencedFiles(source), std::vector<std::filesystem::path>{Path("parts.svg")});
}

// The fenced block of `language` after `heading` in docs/glmc.md.
std::string DocsBlock(const std::string& heading, const std::string& language) {
  // Finds the first fence for `language` after the first occurrence of `heading` and returns the
  // text up to the next fence. It returns an empty string when either is missing.
  std::ifstream docs(std::string(GLIMPLAY_SOURCE_DIR) + "/docs/glmc.md");
  std::string text{std::istreambuf_iterator<char>(docs), std::istreambuf_iterator<char>()};
  size_t start = text.find("```" + language + "\n", text.find(heading));
  if (text.find(heading) == std::string::npos || start == std::string::npos) return "";
  // Skips the opening fence: three backticks, the language and the newline, so "```xml\n" is 7
  // characters.
  start += 4 + language.size();
  return text.substr(start, text.find("```", start) - start);
}

// The examples of the docs compile as pasted.
TEST_F(GlmcSvgTest, DocsExamplesCompile) {
  // The drawing is written under art/ in the scratch directory, beside the JSON example that is
  // compiled from there.
  std::filesystem::create_directories(Path("art"));
  Write("art/logo.svg", DocsBlock("### SVG drawings\n", "xml"));
  Write("logo.json", DocsBlock("A complete example: a drawing", "json"));
  CommandRun run = RunCommand(GLMC_CLI, Path("logo.json"), true);
  EXPECT_EQ(run.status, 0) << run.out;
  // Empty output means the import gave no warnings.
  EXPECT_EQ(run.out, "");  // the drawing holds nothing a movie cannot show
  // The colours example is compiled as a movie on its own.
  Write("colours.json", DocsBlock("### Colours\n", "json"));
  run = RunCommand(GLMC_CLI, Path("colours.json"), true);
  EXPECT_EQ(run.status, 0) << run.out;
}

}  // namespace
}  // namespace glim
