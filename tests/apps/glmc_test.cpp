// The movie compiler: sources compiled by the glmc binary and read back (through `glimplay info`
// and through the movie readers), and the messages of broken sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <png.h>
#include <nlohmann/json.hpp>

#include "author/jpeg_writer.h"
#include "author/truetype_import.h"
#include "movie/button_definition.h"
#include "movie/movie_display.h"
#include "movie/movie_stream.h"
#include "movie/shape_definition.h"
#include "movie/text_definition.h"
#include "apps/glmc_fixture.h"

namespace glim {
namespace {

// Checks the glmc movie compiler end to end: the tests write JSON sources and the image assets
// they name into the fixture's folder, run the glmc binary through the GlmcTest fixture, and read
// the compiled movie back in two ways. One way is the JSON that `glimplay info` reports through
// InfoTags. The other is the movie readers, which parse definitions through LoadedMovie and the
// record readers and replay frames into a display that records its calls. GlmcEveryConstruct
// compiles one source holding every construct in SetUp, so its three tests inspect the same
// every.glm. Other tests cover fonts and texts, the messages of broken sources, the command line,
// and the example sources in the repository and its docs. WritePng and WriteJpeg only produce
// input files for those sources.
void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr));
}

// A complete JPEG file: the encoder's tables stream and image stream joined (the tables' EOI
// and the image's SOI dropped).
void WriteJpeg(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  // The test needs only a decodable image: the green it encodes is later checked with a tolerance
  // of one step of five-bit precision.
  JpegEncoder encoder(95);
  std::vector<uint8_t> tables = encoder.Tables();
  std::vector<uint8_t> image = encoder.Image({rgb.data(), width, height, 3});
  // Both streams must be longer than the two-byte markers trimmed below; otherwise the size
  // arithmetic would cut into the data or wrap around.
  ASSERT_GT(tables.size(), 4u);
  ASSERT_GT(image.size(), 4u);
  std::ofstream file(path, std::ios::binary);
  // Writing all but the last two bytes drops the tables stream's two-byte EOI marker, so the file
  // does not end before the image.
  file.write(reinterpret_cast<const char*>(tables.data()),
             static_cast<std::streamsize>(tables.size() - 2));
  // Starting two bytes in skips the image stream's own SOI marker, so the file has exactly one SOI
  // at its start and one EOI at its end.
  file.write(reinterpret_cast<const char*>(image.data() + 2),
             static_cast<std::streamsize>(image.size() - 2));
}

// Every construct of the source format, compiled and read back field by field.
const char* kEveryConstruct = R"({
  "movie": {"width": 320, "height": 240, "units": "px", "frameRate": 24.5,
            "background": "#102030", "jpegQuality": 90},
  "library": {
    "photo": {"type": "bitmap", "file": "photo.png", "matte": "#0000FF"},
    "snap": {"type": "bitmap", "file": "snap.jpg"},
    "box": {"type": "shape", "path": "M0 0 H10 V5 H0 Z", "fill": "#FF8000",
            "line": {"color": "#000080", "width": 2}},
    "art": {"type": "shape", "paths": [
      {"path": "M0 0 H100 V100 H0 Z",
       "fill": {"type": "linear", "from": [0, 0], "to": [100, 0],
                "stops": [[0, "#FF0000"], [0.5, "#00FF00"], [1, "#0000FF"]]}},
      {"path": "M30 50 a20 20 0 1 0 40 0 a20 20 0 1 0 -40 0",
       "fill": {"type": "radial", "center": [50, 50], "radius": [20, 10],
                "stops": [[0, "#FFFFFF"], [1, "#000000"]]}},
      {"path": "M0 0 L16 0 L16 16 L0 16",
       "fill": {"type": "bitmap", "bitmap": "photo", "translate": [1, 2], "scale": 2}},
      {"path": "M0 0 C10 -10 20 10 30 0", "line": {"color": "#00FF00"}}
    ]},
    "btn": {"type": "button", "records": [
      {"character": "box", "states": ["up", "hit"]},
      {"character": "art", "states": ["over", "down"], "depth": 7, "rotate": 90,
       "translate": [5, 6]}
    ], "actions": ["play", "stop", "nextFrame", "previousFrame", "toggleQuality",
                   {"gotoFrame": "end"}, {"getURL": "http://example.com/", "target": "_blank"}]}
  },
  "timeline": [
    {"place": [{"character": "box", "depth": 1, "translate": [10, 20]},
               {"character": "btn", "depth": 2, "matrix": [1, 0.5, -0.5, 1, 3, 4]}],
     "actions": ["stop"]},
    {"move": [{"depth": 1, "scale": [2, 3], "rotate": 90, "translate": [1, 1]}]},
    {"label": "end", "remove": [1], "place": [{"character": "art", "depth": 1}],
     "actions": [{"gotoFrame": 0}, "play", {"getURL": "GMCommand:hello"}]}
  ]
})";

// These are the character ids the tests expect glmc to assign: 1 upward, in the order the library
// lists photo, snap, box, art and btn.
enum : uint32_t { kPhoto = 1, kSnap = 2, kBox = 3, kArt = 4, kButton = 5 };

// The source is compiled once in SetUp, and every test of this fixture reads the resulting
// every.glm.
class GlmcEveryConstruct : public GlmcTest {
 protected:
  // The assets are written before glmc runs because the source names them by file: photo.png and
  // snap.jpg are looked up in the same folder as every.json.
  void SetUp() override {
    // The base setup runs first, before any Path or WriteText call here.
    GlmcTest::SetUp();
    // 16 x 8: the left half opaque red, the right half fully transparent red (shows the matte).
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) rgba.insert(rgba.end(), {255, 0, 0, uint8_t(x < 8 ? 255 : 0)});
    WritePng(Path("photo.png"), 16, 8, rgba);
    std::vector<uint8_t> green;
    // 24 × 16 = 384 pixels, each (0, 200, 0), so a sampled JPEG pixel can be compared with a known
    // green.
    for (int i = 0; i < 24 * 16; ++i) green.insert(green.end(), {0, 200, 0});
    WriteJpeg(Path("snap.jpg"), 24, 16, green);
    std::string source = WriteText("every.json", kEveryConstruct);
    // The -o option names the output explicitly; without it the output would be every.glm next to
    // the source anyway, as CommandLine shows.
    CommandRun run = Glmc(source + " -o " + Path("every.glm"));
    ASSERT_EQ(run.status, 0) << run.out;
    // A clean compile prints nothing, so any warning glmc emits fails this check.
    EXPECT_EQ(run.out, "");
  }
};

TEST_F(GlmcEveryConstruct, HeaderTagsAndDefinitionsThroughInfo) {
  nlohmann::json info = InfoTags(Path("every.glm"));
  // Values are in twips at 20 per pixel, ordered xmin, xmax, ymin, ymax: 320 px gives 6400 and 240
  // px gives 4800.
  EXPECT_EQ(info["frameRect"], nlohmann::json::array({0, 6400, 0, 4800}));
  EXPECT_DOUBLE_EQ(info["frameRate"].get<double>(), 24.5);
  // Each of the three timeline entries is one frame.
  EXPECT_EQ(info["frameCount"], 3);
  EXPECT_EQ(info["hasEnd"], true);
  EXPECT_EQ(info["truncated"], false);
  nlohmann::json counts = nlohmann::json::object();
  // Builds a map from each tag code to how many times it occurs.
  for (const auto& [code, tag] : info["tags"].items()) counts[code] = tag["count"];
  // These counts agree with the names below: three ShowFrame, four PlaceObject, two each of
  // DefineShape, DefineBits, RemoveObject and DoAction, and one each of the rest.
  EXPECT_EQ(counts, (nlohmann::json{{"0", 1},
                                    {"1", 3},
                                    {"2", 2},
                                    {"4", 4},
                                    {"5", 2},
                                    {"6", 2},
                                    {"7", 1},
                                    {"8", 1},
                                    {"9", 1},
                                    {"12", 2}}));
  const nlohmann::json& list = info["tagList"];
  std::vector<std::string> names;
  for (const nlohmann::json& tag : list) names.push_back(tag["name"]);
  // The JPEG tables come before both DefineBits, so the PNG is stored as DefineBits too. Frame 1's
  // move is written as a RemoveObject followed by a PlaceObject. Frame 2 removes depth 1 before
  // placing the art there.
  const std::vector<std::string> expected = {
      "SetBackgroundColor", "JPEGTables",   "DefineBits",  "DefineBits",  "DefineShape",
      "DefineShape",        "DefineButton", "PlaceObject", "PlaceObject", "DoAction",
      "ShowFrame",          "RemoveObject", "PlaceObject", "ShowFrame",   "RemoveObject",
      "PlaceObject",        "DoAction",     "ShowFrame",   "End"};
  ASSERT_EQ(names, expected);
  // Index 2 is the first DefineBits, the photo. Index 3 is the snap.
  EXPECT_EQ(list[2]["id"], kPhoto);
  EXPECT_EQ(list[2]["decoded"], true);
  EXPECT_EQ(list[2]["width"], 16);
  EXPECT_EQ(list[2]["height"], 8);
  EXPECT_EQ(list[3]["width"], 24);
  EXPECT_EQ(list[3]["height"], 16);
  // The box: 200 x 100 twips widened by half its 40-twip line.
  EXPECT_EQ(list[4]["id"], kBox);
  // The edges are H, V, H and the closing Z, which gives the four straight edges checked below.
  EXPECT_EQ(list[4]["bounds"], nlohmann::json::array({-20, 220, -20, 120}));
  EXPECT_EQ(list[4]["fillStyles"], 1);
  EXPECT_EQ(list[4]["lineStyles"], 1);
  EXPECT_EQ(list[4]["edges"], 4);
  EXPECT_EQ(list[5]["id"], kArt);
  // The art has three fills (linear, radial and bitmap) and one line style, from its fourth path.
  EXPECT_EQ(list[5]["fillStyles"], 3);
  EXPECT_EQ(list[5]["lineStyles"], 1);
  // The button has two records and the seven actions in source order.
  EXPECT_EQ(list[6]["records"], 2);
  EXPECT_EQ(list[6]["actions"], 7);
  EXPECT_EQ(list[7]["characterId"], kBox);
  EXPECT_EQ(list[7]["depth"], 1);
  EXPECT_EQ(list[8]["characterId"], kButton);
  // Index 9 is frame 0's DoAction, holding "stop". Index 16 is frame 2's DoAction, holding
  // gotoFrame, play and getURL.
  EXPECT_EQ(list[9]["actions"], 1);
  EXPECT_EQ(list[16]["actions"], 3);
}

TEST_F(GlmcEveryConstruct, StylesAndRecordsReadBack) {
  LoadedMovie movie(Path("every.glm"));
  // All definition tags come before the first ShowFrame in the tag list, so they have been read
  // once frame 0 is reached.
  ASSERT_EQ(movie.stream->Seek(0), kStepDone);

  StreamReader reader;
  // Styles leaves the reader at the shape records, which is why the same reader is passed to
  // ShapeRecordReader next.
  auto box = movie.Styles(kBox, &reader);
  // Style lists are indexed from 1, because index 0 selects no fill or no line, as the line-only
  // path shows below.
  EXPECT_EQ(box->fills[1].kind, FillStyleKind::Solid);
  EXPECT_EQ(box->fills[1].color, (StyleColor{255, 128, 0}));
  // The line width of 2 px becomes 40 twips; #000080 gives the blue 128.
  EXPECT_EQ(box->lines[1], (LineStyle{40, {0, 0, 128}}));
  ShapeRecordReader boxRecords(reader, box->fillCount, box->lineCount);
  ShapeRecord first = boxRecords.Next();
  EXPECT_EQ(first.kind, ShapeRecordKind::StyleChange);
  EXPECT_EQ(first.flags, kShapeMoveTo | kShapeFill0 | kShapeLine);
  EXPECT_EQ(boxRecords.fill0, 1u);
  EXPECT_EQ(boxRecords.line, 1u);
  std::vector<SPoint> corners;
  // Collects edge end points until the first record that is not a straight edge.
  for (ShapeRecord r = boxRecords.Next(); r.kind == ShapeRecordKind::StraightEdge;
       r = boxRecords.Next())
    corners.push_back(r.to);
  // M0 0 H10 V5 H0 Z in twips, as absolute points: (200, 0), (200, 100), (0, 100), then back to
  // (0, 0).
  EXPECT_EQ(corners, (std::vector<SPoint>{{200, 0}, {200, 100}, {0, 100}, {0, 0}}));

  auto art = movie.Styles(kArt, &reader);
  // Linear from (0, 0) to (100, 0) px: the square's half side 16384 onto 50 px = 1000 twips.
  const FillStyle& linear = art->fills[1];
  EXPECT_EQ(linear.type, kFillTypeLinearGradient);
  // The 16.16 scale 4000 / 65536 × 16384 gives 1000, and the translate of 1000 twips puts the
  // centre at 50 px.
  EXPECT_EQ(linear.matrix, M(4000, 0, 0, 4000, 1000, 0));
  ASSERT_EQ(linear.entryCount, 3);
  // Offsets 0, 0.5 and 1 map to ratios 0, 128 and 255: 0.5 × 255 = 127.5 rounds up.
  EXPECT_EQ(linear.entries[0], (GradientEntry{0, MakeRgba(255, 0, 0)}));
  EXPECT_EQ(linear.entries[1], (GradientEntry{128, MakeRgba(0, 255, 0)}));
  EXPECT_EQ(linear.entries[2], (GradientEntry{255, MakeRgba(0, 0, 255)}));
  const FillStyle& radial = art->fills[2];
  EXPECT_TRUE(radial.IsRadialGradient());
  // Radius 20 px: 1600 / 65536 × 16384 = 400 twips. Radius 10 px: 800 gives 200 twips. The centre
  // (50, 50) px becomes (1000, 1000) twips.
  EXPECT_EQ(radial.matrix, M(1600, 0, 0, 800, 1000, 1000));  // radii 20 and 10 px
  const FillStyle& bitmap = art->fills[3];
  EXPECT_EQ(bitmap.kind, FillStyleKind::Bitmap);
  EXPECT_EQ(bitmap.bitmapId, kPhoto);
  // Scale 2 is 40 twips per bitmap pixel, written as 16.16 fixed point, and translate (1, 2) px
  // becomes (20, 40) twips.
  EXPECT_EQ(bitmap.matrix, M(40 << 16, 0, 0, 40 << 16, 20, 40));  // 2 px per bitmap pixel
  EXPECT_EQ(art->lines[1].width, 20);                             // one pixel by default

  // Per path: the style selection of its first move, and where its contours end.
  struct PathSeen {
    // The fill and line indices in effect after the style change that starts the path.
    uint32_t fill0, line;
    // The edges counted since that style change, and where the last of them ends.
    int edges;
    SPoint end;
  };
  std::vector<PathSeen> paths;
  ShapeRecordReader records(reader, art->fillCount, art->lineCount);
  // A new entry begins at each style change that carries the fill-0 flag. The line-only path still
  // carries that flag, only with index 0, so every path is found. Any other style change is
  // ignored.
  for (ShapeRecord r = records.Next(); r.kind != ShapeRecordKind::End; r = records.Next()) {
    if (r.kind == ShapeRecordKind::StyleChange && (r.flags & kShapeFill0)) {
      paths.push_back({records.fill0, records.line, 0, r.to});
    } else if (r.kind != ShapeRecordKind::StyleChange) {
      // Straight and curved edges alike count, and each moves the path's end point.
      ++paths.back().edges;
      paths.back().end = r.to;
    }
  }
  // Each of the four source paths must have produced exactly one entry.
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_EQ(paths[0].fill0, 1u);
  EXPECT_EQ(paths[0].line, 0u);
  EXPECT_EQ(paths[1].fill0, 2u);
  // The circle starts at (30, 50) px; the first arc ends at (70, 50) and the second at (30, 50),
  // which is (600, 1000) twips.
  EXPECT_EQ(paths[1].end, (SPoint{600, 1000}));  // the second arc returns to the start
  EXPECT_EQ(paths[2].fill0, 3u);
  // The path has three L edges and one closing edge back to (0, 0).
  EXPECT_EQ(paths[2].edges, 4);  // the open filled path gets its closing edge
  EXPECT_EQ(paths[2].end, (SPoint{0, 0}));
  EXPECT_EQ(paths[3].fill0, 0u);  // line only
  EXPECT_EQ(paths[3].line, 1u);
  // The cubic ends at (30, 0) px, which is 600 twips.
  EXPECT_EQ(paths[3].end, (SPoint{600, 0}));

  // Bitmaps: the transparent half of the PNG lies on the blue matte; the JPEG stays green.
  const Bitmap& photo = movie.Find(kPhoto)->bitmap;
  // Row 4 at column 2 lies in the opaque half and column 13 in the transparent half. The checks
  // read five-bit channels, with red in bits 10 to 14 and blue in bits 0 to 4.
  uint16_t left = BitmapRow(photo, 4)[2], right = BitmapRow(photo, 4)[13];
  // The opaque side must stay red, with little blue.
  EXPECT_GE(left >> 10 & 31, 28);
  EXPECT_LE(left & 31, 3);
  // The transparent side must show the blue matte, with little red.
  EXPECT_LE(right >> 10 & 31, 3);
  EXPECT_GE(right & 31, 28);
  uint16_t snap = BitmapRow(movie.Find(kSnap)->bitmap, 8)[12];
  // 200 >> 3 = 25 in the green bits 5 to 9; one step either way is allowed for JPEG loss, and red
  // must be nearly 0.
  EXPECT_NEAR(snap >> 5 & 31, 200 >> 3, 1);
  EXPECT_LE(snap >> 10 & 31, 1);
}

TEST_F(GlmcEveryConstruct, ButtonTimelineAndActionsReadBack) {
  LoadedMovie movie(Path("every.glm"));
  ASSERT_EQ(movie.stream->Seek(0), kStepDone);

  const Character* button = movie.Find(kButton);
  // The button's record list starts at its dataOffset in the stream.
  ButtonRecordReader records(movie.stream->ReaderAt(button->dataOffset));
  ButtonRecord record;
  ASSERT_TRUE(records.Next(&record));
  EXPECT_EQ(record.flags, kButtonUp | kButtonHitTest);
  EXPECT_EQ(record.characterId, kBox);
  // The record gives no depth, so it gets 1, its position in the list counted from 1.
  EXPECT_EQ(record.depthOffset, 1);  // its place in the list
  EXPECT_EQ(record.matrix, Matrix2D{});
  ASSERT_TRUE(records.Next(&record));
  EXPECT_EQ(record.flags, kButtonOver | kButtonDown);
  EXPECT_EQ(record.characterId, kArt);
  EXPECT_EQ(record.depthOffset, 7);
  // Rotating 90 degrees gives (0, 1, -1, 0) in 16.16 fixed point, and translate (5, 6) px gives
  // (100, 120) twips.
  EXPECT_EQ(record.matrix, M(0, 0x10000, -0x10000, 0, 100, 120));  // 90 degrees, then (5, 6) px
  // The list ends after the two records.
  EXPECT_FALSE(records.Next(&record));
  std::vector<uint8_t> codes;
  // SkipButtonRecords moves past the records, so the action reader starts at the click actions.
  ActionListReader clicks(SkipButtonRecords(movie.stream->ReaderAt(button->dataOffset)));
  Action action;
  while (clicks.Next(&action)) {
    codes.push_back(action.code);
    if (action.code == kActionGotoFrame) {
      // Frames count from 0, so "end", the third timeline entry, is frame 2.
      EXPECT_EQ(action.frame, 2);  // the frame labelled "end"
    }
    if (action.code == kActionGetUrl) {
      EXPECT_EQ(action.url, "http://example.com/");
      EXPECT_EQ(action.target, "_blank");
    }
  }
  // The action codes keep the order they have in the source list.
  EXPECT_EQ(codes,
            (std::vector<uint8_t>{kActionPlay, kActionStop, kActionNextFrame, kActionPreviousFrame,
                                  kActionToggleQuality, kActionGotoFrame, kActionGetUrl}));

  // Frame 0 places the box at (10, 20) px and the button with the six numbers as given.
  std::vector<StageCall>& calls = movie.display.calls;
  // The display records one StageCall per place or remove, so frame 0 shows exactly the two
  // placements.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].place);
  EXPECT_EQ(calls[0].id, kBox);
  EXPECT_EQ(calls[0].depth, 1u);
  // Translate (10, 20) px becomes (200, 400) twips, with a unit scale of 0x10000.
  EXPECT_EQ(calls[0].matrix, M(0x10000, 0, 0, 0x10000, 200, 400));
  EXPECT_EQ(calls[1].id, kButton);
  EXPECT_EQ(calls[1].depth, 2u);
  // The six given numbers [1, 0.5, -0.5, 1, 3, 4] become 0x10000, 0x8000, -0x8000 and 0x10000,
  // plus (3, 4) px = (60, 80) twips.
  EXPECT_EQ(calls[1].matrix, M(0x10000, 0x8000, -0x8000, 0x10000, 60, 80));
  // FrameActions returns the actions of the frame just reached.
  std::vector<Action> frame0 = movie.FrameActions();
  ASSERT_EQ(frame0.size(), 1u);
  EXPECT_EQ(frame0[0].code, kActionStop);

  // Frame 1 moves the box: scale (2, 3), then 90 degrees, then (1, 1) px.
  calls.clear();
  // The calls were cleared first, so only frame 1's calls are counted.
  ASSERT_EQ(movie.stream->Seek(1), kStepDone);
  ASSERT_EQ(calls.size(), 2u);
  // The move arrives as a removal of the box followed by a new placement.
  EXPECT_FALSE(calls[0].place);
  EXPECT_EQ(calls[0].id, kBox);
  // Scaling (2, 3) and then rotating 90 degrees gives (0, 2, -3, 0); (1, 1) px becomes (20, 20)
  // twips.
  EXPECT_EQ(calls[1].matrix, M(0, 2 << 16, -3 << 16, 0, 20, 20));
  EXPECT_TRUE(movie.FrameActions().empty());

  // Frame 2 swaps the box for the art at depth 1.
  calls.clear();
  // Frame 2 removes the box, then places the art with no transform.
  ASSERT_EQ(movie.stream->Seek(2), kStepDone);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[0].place);
  EXPECT_EQ(calls[0].id, kBox);
  EXPECT_EQ(calls[1].id, kArt);
  EXPECT_EQ(calls[1].matrix, Matrix2D{});
  std::vector<Action> frame2 = movie.FrameActions();
  ASSERT_EQ(frame2.size(), 3u);
  EXPECT_EQ(frame2[0].code, kActionGotoFrame);
  // The frame action's gotoFrame 0 is kept as given.
  EXPECT_EQ(frame2[0].frame, 0);
  EXPECT_EQ(frame2[1].code, kActionPlay);
  EXPECT_EQ(frame2[2].url, "GMCommand:hello");
  // A getURL with no target stores an empty target.
  EXPECT_EQ(frame2[2].target, "");
}

// The units are twips, so the sizes and positions in the runs are stored as given.
TEST_F(GlmcTest, FontsAndTextsReadBack) {
  const std::string source = R"({
    "movie": {"width": 4000, "height": 2000, "units": "twips"},
    "library": {
      "sans": {"type": "font", "file": ")" + std::string(kDejaVuSans) + R"("},
      "greeting": {"type": "text", "runs": [
        {"text": "abca", "font": "sans", "size": 240, "color": "#102030", "x": 100, "y": 400},
        {"text": "b", "color": "#FF0000"},
        {"text": "c", "size": 480, "x": 50, "y": 900}
      ]}
    },
    "timeline": [{"place": [{"character": "greeting", "depth": 1}]}]
  })";
  // Without -o, glmc writes text.glm next to the source.
  CommandRun run = Glmc(WriteText("text.json", source));
  ASSERT_EQ(run.status, 0) << run.out;

  nlohmann::json info = InfoTags(Path("text.glm"));
  const nlohmann::json& list = info["tagList"];
  ASSERT_EQ(list[0]["name"], "DefineFont");
  // The subset holds only a, b and c, the characters the runs use.
  EXPECT_EQ(list[0]["glyphs"], 3);  // a, b and c: only the characters the text uses
  EXPECT_EQ(list[1]["name"], "DefineFontInfo");
  EXPECT_EQ(list[1]["fontName"], "DejaVu Sans");
  EXPECT_EQ(list[1]["systemFont"], false);
  EXPECT_EQ(list[1]["codes"], 3);
  EXPECT_EQ(list[2]["name"], "DefineText");
  // One record per run; 6 glyphs = 4 + 1 + 1.
  EXPECT_EQ(list[2]["records"], 3);
  EXPECT_EQ(list[2]["glyphs"], 6);

  // The runs as records: what changes is stored, advances are the font's scaled to the size.
  ImportedFont font;
  std::string error;
  // The same font, imported for "abc" alone, gives the expected layouts without reading them from
  // the movie.
  ASSERT_TRUE(ImportTrueTypeFont(kDejaVuSans, U"abc", {}, &font, &error)) << error;
  TextLine first, second, third;
  // Each run is laid out at its own size; the second inherits 240 from the first.
  ASSERT_TRUE(LayOutLine(font, U"abca", 240, &first));
  ASSERT_TRUE(LayOutLine(font, U"b", 240, &second));
  ASSERT_TRUE(LayOutLine(font, U"c", 480, &third));
  LoadedMovie movie(Path("text.glm"));
  ASSERT_EQ(movie.stream->Seek(0), kStepDone);
  // The font is character 1 and the text character 2, in library order.
  const Character* text = movie.Find(2);
  ASSERT_NE(text, nullptr);
  TextRecordReader records(movie.stream->Body(), static_cast<int32_t>(text->dataOffset),
                           static_cast<int32_t>(text->dataEnd));
  ASSERT_TRUE(records.Valid());
  // The text has no transform of its own.
  EXPECT_EQ(records.Matrix(), Matrix2D{});
  struct Expected {
    TextRecord record;
    const TextLine* line;
  };
  // The second run only changes colour, so its other fields are 0. The third changes size, and the
  // size is stored with the font flag even though the font is the same. Its colour is not given,
  // so it has no colour flag.
  const Expected expected[] = {
      {{kTextHasFont | kTextHasColor | kTextHasX | kTextHasY, 1, MakeRgba(0x10, 0x20, 0x30), 100,
        400, 240, 4},
       &first},
      {{kTextHasColor, 0, MakeRgba(255, 0, 0), 0, 0, 0, 1}, &second},
      {{kTextHasFont | kTextHasX | kTextHasY, 1, 0, 50, 900, 480, 1}, &third},
  };
  for (const Expected& e : expected) {
    TextRecord record;
    ASSERT_TRUE(records.NextRecord(&record));
    EXPECT_EQ(record, e.record);
    std::vector<TextGlyphEntry> glyphs;
    // Reads the glyph entries of the current record until it runs out.
    for (TextGlyphEntry glyph; records.NextGlyph(&glyph);) glyphs.push_back(glyph);
    // The stored glyph indices and advances must match the font's layout at that run's size.
    EXPECT_EQ(glyphs, e.line->glyphs);
  }
  TextRecord end;
  EXPECT_FALSE(records.NextRecord(&end));
  // Bounds: the outlines of every run at its pen position.
  SRect bounds{100 + first.bounds.xmin, 100 + first.width + second.bounds.xmax,
               400 + std::min(first.bounds.ymin, second.bounds.ymin), 900 + third.bounds.ymax};
  // The third run starts at x 50, so it may reach further left than the first.
  bounds.xmin = std::min(bounds.xmin, 50 + third.bounds.xmin);
  EXPECT_EQ(list[2]["bounds"], nlohmann::json::array({bounds.xmin, bounds.xmax, bounds.ymin,
                                                      bounds.ymax}));
}

// Every source that once crashed a fuzzer (tests/fixtures/crashers/glmc/) ends with a message and
// exit status 1, never a signal.
TEST_F(GlmcTest, FuzzerFindingsEndWithAMessage) {
  // GLIMPLAY_SOURCE_DIR is pasted in front of the relative folder as a string literal.
  const std::filesystem::path folder = GLIMPLAY_SOURCE_DIR "/tests/fixtures/crashers/glmc";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".json") continue;
    // Each source is compiled to the same output file; only the status and the message are
    // checked.
    CommandRun run = Glmc(entry.path().string() + " -o " + Path("e.glm"));
    EXPECT_EQ(run.status, 1) << entry.path().filename() << "\n" << run.out;
    // rfind at position 0 returning 0 means the output starts with the "glmc: " prefix.
    EXPECT_EQ(run.out.rfind("glmc: ", 0), 0u) << entry.path().filename() << "\n" << run.out;
  }
}

TEST_F(GlmcTest, BrokenSourcesSayWhereAndWhat) {
  // A text file named like a PNG, used by both the bitmap and the font cases.
  WriteText("notes.png", "not an image");
  // A valid 1 × 1 PNG, which the 'p' bitmap fragment refers to.
  WritePng(Path("dot.png"), 1, 1, {1, 2, 3, 255});
  // The fragments below use single quotes and are wrapped by Quoted. The first two cases are raw
  // JSON because they check line and column positions.
  const std::string movie = "'movie': {'width': 100, 'height': 100}";
  const std::string square = "{'type': 'shape', 'path': 'M0 0 H10 V10 H0 Z', 'fill': '#FF0000'}";
  const std::string photo = "'p': {'type': 'bitmap', 'file': 'dot.png'}";
  const std::string font = "'f': {'type': 'font', 'file': '" + std::string(kDejaVuSans) + "'}";
  // A whole source around a library's members and a timeline.
  auto source = [&](const std::string& library, const std::string& timeline = "[{}]") {
    return Quoted("{" + movie + ", 'library': {" + library + "}, 'timeline': " + timeline + "}");
  };
  auto shape = [](const std::string& members) {
    // The triangle path is closed, so each case varies only the members passed in.
    return "'s': {'type': 'shape', 'path': 'M0 0 H9 V9 Z', " + members + "}";
  };
  auto gradient = [&](const std::string& members) {
    // A linear fill along the x axis; each case supplies its stops or omits them.
    return shape("'fill': {'type': 'linear', 'from': [0, 0], 'to': [9, 0], " + members + "}");
  };
  auto button = [](const std::string& members) {
    return "'b': {'type': 'button', 'records': [{'character': 'x', 'states': ['up']}], " +
           members + "}";
  };
  // The square placed at depth 1 with the members given.
  auto placed = [&](const std::string& members) {
    // The square is placed at depth 1 of frame 0, with the placement members under test added.
    return source("'sq': " + square,
                  "[{'place': [{'character': 'sq', 'depth': 1, " + members + "}]}]");
  };
  // One case is a whole source and the text expected after its path in glmc's output.
  struct Case {
    std::string source;
    std::string message;  // what follows the file name
  };
  // clang-format off
  const Case cases[] = {
      {"{\n  \"movie\": {\"width\": 1,\n    }\n}", ":3:5: syntax error while parsing object key"},
      // A number beyond a double is named where it stands (it once ended glmc with an abort).
      {"{\"movie\": {\"width\": 10,\n  \"height\": -1e400}}", ":2:13: the number -1e400 is too large to be read"},
      {"[]", ": expected an object, found an array"},
      {Quoted("{" + movie + ", 'timline': [{}]}"),
       ": /timline: unknown key 'timline' (did you mean 'timeline'?)"},
      {Quoted("{" + movie + "}"), ": missing key 'timeline'"},
      {Quoted("{" + movie + ", 'movie': {}, 'timeline': [{}]}"), ": /movie: duplicate key 'movie'"},
      {source("", "[]"), ": /timeline: the timeline needs at least one frame"},
      {source("", "[3]"), ": /timeline/0: expected an object, found a number"},
      {Quoted("{'movie': {'width': 10, 'height': 10, 'units': 'em'}, 'timeline': [{}]}"),
       ": /movie/units: unknown units 'em'; expected px, twips, pt, mm, cm or in"},
      {Quoted("{'movie': {'width': '10 mm', 'height': 10}, 'timeline': [{}]}"),
       ": /movie/width: expected a length such as 12, \"12px\" or \"3mm\""},
      {Quoted("{'movie': {'width': '-1in', 'height': 10}, 'timeline': [{}]}"),
       ": /movie/width: the stage side is out of range"},
      {Quoted("{'movie': {'width': 10, 'height': 10, 'frameRate': 0}, 'timeline': [{}]}"),
       ": /movie/frameRate: 0 is out of range (0.00390625 to 255.996)"},
      {Quoted("{'movie': {'width': 10, 'height': 10, 'background': '#12345'}, 'timeline': [{}]}"),
       ": /movie/background: '#12345': expected '#RGB' or '#RRGGBB' with hex digits"},
      {source("'logo': {'type': 'shape', 'path': 'M0 0 L10 10 X 5', 'fill': '#FF0000'}"),
       ": /library/logo/path: unknown command 'X' at character 13"},
      {source("'logo': {'type': 'shape', 'path': 'M0 0 L9 9', 'fil': '#FF0000'}"),
       ": /library/logo/fil: unknown key 'fil' (did you mean 'fill'?)"},
      {source("'logo': {'type': 'shape', 'path': 'M0 0 L9 9'}"),
       ": /library/logo: the path has neither a fill nor a line"},
      {source("'logo': {'type': 'shap', 'path': 'M0 0 L9 9'}"),
       ": /library/logo/type: unknown definition type 'shap'"},
      {source(shape("'fill': {'type': 'conic'}")),
       ": /library/s/fill/type: unknown fill type 'conic'"},
      {source(gradient("'stops': [[0, '#000000'], [1, '#FFFFFF'], [0.5, '#FF0000']]")),
       ": /library/s/fill/stops/2/0: stop offsets must not decrease"},
      {source(gradient("'stops': [[0, '#000000'], [0.1, '#000000'], [0.2, '#000000'], "
                       "[0.3, '#000000'], [0.4, '#000000'], [0.5, '#000000'], [0.6, '#000000'], "
                       "[0.7, '#000000'], [1, '#FFFFFF']]")),
       ": /library/s/fill/stops: expected 1 to 8 elements, found 9"},
      {source(shape("'fill': {'type': 'radial', 'stops': [[0, '#000000']]}")),
       ": /library/s/fill: the gradient needs 'center' and 'radius' or a transform"},
      {source(shape("'line': {'color': '#000000', 'width': 4000}")),
       ": /library/s/line/width: the line is too wide (at most 65535 twips)"},
      {source("'far': {'type': 'shape', 'path': 'M0 0 H60000000', 'line': {'color': '#000000'}}"),
       ": /library/far/path: a point lies outside the coordinate range"},
      {source("'p': {'type': 'bitmap', 'file': 'missing.png'}"),
       ": /library/p/file: cannot read '" + Path("missing.png") + "': it does not exist"},
      {source("'p': {'type': 'bitmap', 'file': '.'}"),
       ": /library/p/file: cannot read '" + Path(".") + "': it is a directory"},
      {source("'p': {'type': 'bitmap', 'file': 'notes.png'}"),
       ": /library/p/file: '" + Path("notes.png") + "' is neither a PNG nor a JPEG image"},
      {source(photo + ", " + shape("'fill': {'type': 'bitmap', 'bitmap': 's'}")),
       ": /library/s/fill/bitmap: 's' is a shape; a bitmap fill takes a bitmap"},
      {source(photo + ", " + shape("'fill': {'type': 'bitmap', 'bitmap': 'p', 'scale': 0}")),
       ": /library/s/fill: the transform flattens the fill to a line or a point"},
      {source("'b': {'type': 'button', 'records': [{'character': 'b', 'states': ['up']}]}"),
       ": /library/b/records/0/character: 'b' is a button; a button record takes a shape or text"},
      {source("'b': {'type': 'button', 'records': [{'character': 'x', 'states': ['pressed']}]}"),
       ": /library/b/records/0/states/0: unknown state 'pressed'; expected up, over, down or hit"},
      {source(button("'actions': ['pause']")), ": /library/b/actions/0: unknown action 'pause'"},
      {source(button("'actions': ['gotoFrame']")),
       ": /library/b/actions/0: 'gotoFrame' needs an object"},
      {source("'ball': " + square, "[{'place': [{'character': 'bal', 'depth': 1}]}]"),
       ": /timeline/0/place/0/character: no definition named 'bal' in the library "
       "(did you mean 'ball'?)"},
      {source(photo, "[{'place': [{'character': 'p', 'depth': 1}]}]"),
       ": /timeline/0/place/0/character: 'p' is a bitmap; a placement takes a shape, text or "
       "button"},
      {source("'sq': " + square,
              "[{'place': [{'character': 'sq', 'depth': 1}, {'character': 'sq', 'depth': 1}]}]"),
       ": /timeline/0/place/1/depth: depth 1 already holds 'sq'; remove it first, or move it"},
      {source("", "[{'remove': [4]}]"), ": /timeline/0/remove/0: nothing stands at depth 4"},
      {source("", "[{'move': [{'depth': 4, 'rotate': 10}]}]"),
       ": /timeline/0/move/0/depth: nothing stands at depth 4"},
      {source("'sq': " + square, "[{'place': [{'character': 'sq', 'depth': 70000}]}]"),
       ": /timeline/0/place/0/depth: 70000 is out of range (0 to 65535)"},
      {source("'sq': " + square, "[{'place': [{'character': 'sq', 'depth': 1, "
                                 "'matrix': [1, 0, 0, 1, 0, 0], 'rotate': 5}]}]"),
       ": /timeline/0/place/0/matrix: give either 'matrix' or translate/scale/rotate/skew, not "
       "both"},
      {placed("'skew': [0, -90]"),
       ": /timeline/0/place/0/skew: a skew angle must lie between -90 and 90 degrees"},
      {placed("'translate': ['3furlong', 0]"),
       ": /timeline/0/place/0/translate/0: expected a length such as 12"},
      {placed("'keyframes': [{'frame': 5}, {'frame': 5}]"),
       ": /timeline/0/place/0/keyframes/1/frame: keyframes must come in increasing frame order "
       "(after frame 5)"},
      {placed("'rotate': 3, 'keyframes': [{'frame': 0}]"),
       ": /timeline/0/place/0/keyframes: give either a transform or 'keyframes', not both"},
      {placed("'keyframes': [{'frame': 0, 'easing': 'bounce'}]"),
       ": /timeline/0/place/0/keyframes/0/easing: unknown easing 'bounce'"},
      {placed("'keyframes': [{'frame': 0, 'matrix': [1, 0, 0, 1, 0, 0]}]"),
       ": /timeline/0/place/0/keyframes/0/matrix: a keyframe takes translate, scale, rotate and "
       "skew"},
      {placed("'easing': 'linear'"),
       ": /timeline/0/place/0/easing: 'easing' belongs to an object with 'keyframes'"},
      {placed("'keyframes': [{'frame': 0}, {'frame': 9, 'scale': 20000}]"),
       ": /timeline/0/place/0/keyframes: a factor of the transform is out of range"},
      {source("", "[{'repeat': 30000, 'frames': [{}, {}, {}]}]"),
       ": /timeline/0/repeat: the timeline grows beyond 65535 frames here (90000)"},
      {source("", "[{}, {'repeat': 2, 'frames': []}]"),
       ": /timeline/1/frames: expected at least 1 element, found 0"},
      {source("", "[{}, {}, {'frame': 1}]"),
       ": /timeline/2/frame: frame 1 is taken already: the entries before run to frame 1"},
      {source("'sq': " + square, "[{'place': [{'character': 'sq', 'depth': 1, 'scale': 20000}]}]"),
       ": /timeline/0/place/0: a factor of the transform is out of range"},
      {source("", "[{'actions': ['nextFrame']}]"),
       ": /timeline/0/actions/0: 'nextFrame' does nothing in a frame"},
      {source("", "[{'actions': [{'gotoFrame': 3}]}, {}]"),
       ": /timeline/0/actions/0/gotoFrame: frame 3 is past the last frame (1)"},
      {source("", "[{'label': 'intro'}, {'actions': [{'gotoFrame': 'intra'}]}]"),
       ": /timeline/1/actions/0/gotoFrame: no frame is labelled 'intra' (did you mean 'intro'?)"},
      {source("", "[{'label': 'a'}, {'label': 'a'}]"),
       ": /timeline/1/label: the label 'a' is already given to frame 0"},
      {source("", "[{'actions': [{'getURL': 'x', 'gotoFrame': 1}]}]"),
       ": /timeline/0/actions/0: one action per object"},
      {source(font + ", 't': {'type': 'text', 'runs': [{'text': 'hi', 'font': 'f'}]}"),
       ": /library/t/runs/0: the first run needs a 'font' and a 'size'"},
      {source(font + ", 't': {'type': 'text', 'runs': [{'text': 'hi', 'font': 'g', 'size': 9}]}"),
       ": /library/t/runs/0/font: no definition named 'g' in the library (did you mean 'f'?)"},
      {source(font + ", 't': {'type': 'text', 'runs': [{'text': 'a', 'font': 'f', 'size': 9, "
                     "'align': 'justify'}]}"),
       ": /library/t/runs/0/align: unknown alignment 'justify'; expected left, center or right"},
      {source("'f': {'type': 'font', 'family': 'No Such Family Sans'}"),
       ": /library/f/family: no installed font of the family 'No Such Family Sans' (the family "
       "is not installed)"},
      {source("'f': {'type': 'font', 'family': 'DejaVu Sans Mono', 'weight': 100}"),
       ": /library/f/family: no installed font of the family 'DejaVu Sans Mono' of weight 100 "
       "(installed: "},
      {source("'f': {'type': 'font', 'family': 'DejaVu Sans', 'file': 'x.ttf'}"),
       ": /library/f/file: give either 'family' or 'file', not both"},
      {source("'f': {'type': 'font', 'file': 'x.ttf', 'weight': 'bold'}"),
       ": /library/f/weight: 'weight' picks a face of a 'family', not of a file"},
      {source("'f': {'type': 'font', 'file': 'missing.ttf'}"),
       ": /library/f/file: cannot read '" + Path("missing.ttf") + "': it does not exist"},
      {source("'f': {'type': 'font', 'file': '.'}"),
       ": /library/f/file: cannot read '" + Path(".") + "': it is a directory"},
      {source("'f': {'type': 'font', 'file': 'notes.png'}"),
       ": /library/f/file: " + Path("notes.png") + ": not a font file FreeType can read"},
      // A character the font lacks is the text's mistake: the run is named, with the character.
      {source(font + ", 't': {'type': 'text', 'runs': [{'text': 'ab', 'font': 'f', 'size': 9}, "
                     "{'text': 'a\\u4E2D'}]}"),
       ": /library/t/runs/1/text: the font 'f' (" + std::string(kDejaVuSans) +
           ") has no glyph for '\xE4\xB8\xAD' (U+4E2D)"},
      {source(font, "[{'place': [{'character': 'f', 'depth': 1}]}]"),
       ": /timeline/0/place/0/character: 'f' is a font; a placement takes a shape, text or button"},
      {source("", "[{'sound': 1}]"),
       ": /timeline/0/sound: unknown key 'sound'; expected one of: frame, repeat, label, remove, "
       "move, place, actions"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case overwrites the same e.json.
    std::string path = WriteText("e.json", c.source);
    // Removing the output first makes the existence check below mean that this run wrote nothing,
    // not that an earlier one did.
    std::filesystem::remove(Path("e.glm"));
    CommandRun run = Glmc(path);
    // A broken source ends with status 1.
    EXPECT_EQ(run.status, 1) << c.source << "\n" << run.out;
    // The message names the file, then the place in the source.
    EXPECT_NE(run.out.find(path + c.message), std::string::npos) << c.source << "\n" << run.out;
    // A failed compile leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists(Path("e.glm"))) << c.source;
  }
}

TEST_F(GlmcTest, CommandLine) {
  std::string source =
      WriteText("tiny.json", R"({"movie": {"width": 10, "height": 10}, "timeline": [{}]})");
  // Without -o, the output takes the source's stem and folder.
  CommandRun run = Glmc(source);  // writes tiny.glm beside the source
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(std::filesystem::exists(Path("tiny.glm")));
  // --check compiles the source but writes no file, even when -o is given.
  EXPECT_EQ(Glmc(source + " --check -o " + Path("checked.glm")).status, 0);
  EXPECT_FALSE(std::filesystem::exists(Path("checked.glm")));

  // A missing source gives status 1 and a message naming the path.
  CommandRun missing = Glmc(Path("absent.json"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("glmc: cannot read '" + Path("absent.json") + "': it does not exist"),
            std::string::npos) << missing.out;
  // A directory that does not exist makes the output unwritable, which is also status 1.
  CommandRun unwritable = Glmc(source + " -o " + Path("no/such/dir/out.glm"));
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.out.find("glmc: cannot write '" + Path("no/such/dir/out.glm") + "'"),
            std::string::npos) << unwritable.out;
  // A missing source argument and an unknown option are usage errors, with status 2.
  EXPECT_EQ(Glmc("").status, 2);
  EXPECT_EQ(Glmc(source + " --frobnicate").status, 2);
  // --help succeeds and its usage text names the SOURCE argument.
  CommandRun help = Glmc("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("SOURCE"), std::string::npos) << help.out;
}

TEST_F(GlmcTest, BundledExamplesCompile) {
  int compiled = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(GLIMPLAY_SOURCE_DIR) + "/examples")) {
    if (entry.path().extension() != ".json") continue;
    // Each example's output goes to the fixture folder, named after the example file.
    std::string movie = Path(entry.path().stem().string() + ".glm");
    CommandRun run = Glmc(entry.path().string() + " -o " + movie);
    ASSERT_EQ(run.status, 0) << entry.path() << "\n" << run.out;
    // Every compiled example must end with an End tag and have at least one frame.
    nlohmann::json info = InfoTags(movie);
    EXPECT_EQ(info["hasEnd"], true) << entry.path();
    EXPECT_GE(info["frameCount"].get<int>(), 1) << entry.path();
    ++compiled;
  }
  // Guards against the examples folder being empty or not found.
  EXPECT_GE(compiled, 3);

  // Every complete source in docs/glmc.md (a json block that starts with an object or a
  // comment) compiles as it stands; the complete example has its six frames.
  std::ifstream docs(std::string(GLIMPLAY_SOURCE_DIR) + "/docs/glmc.md");
  // Reads the whole document into one string.
  std::string text{std::istreambuf_iterator<char>(docs), std::istreambuf_iterator<char>()};
  int examples = 0;
  // Each search resumes from the end of the previous block's opening fence.
  for (size_t start = text.find("```json\n"); start != std::string::npos;
       start = text.find("```json\n", start)) {
    // 8 is the length of "```json\n", so start points at the block's first character.
    start += 8;
    // The block runs up to the next fence.
    std::string block = text.substr(start, text.find("```", start) - start);
    if (block.rfind("{", 0) != 0 && block.rfind("//", 0) != 0) continue;  // a fragment
    // A source that imports the page's SVG drawing is compiled beside it by the SVG tests.
    if (block.find("\"svg\":") != std::string::npos) continue;
    // The names doc0, doc1 and so on follow the order of the compiled blocks; skipped blocks get
    // no number.
    std::string name = "doc" + std::to_string(examples++);
    // Without -o, each block compiles to its docN.glm.
    CommandRun run = Glmc(WriteText(name + ".json", block));
    ASSERT_EQ(run.status, 0) << block << "\n" << run.out;
    // The block that mentions roll.json is the complete example, which has six frames.
    if (block.find("roll.json") != std::string::npos) {
      EXPECT_EQ(InfoTags(Path(name + ".glm"))["frameCount"], 6);
    }
  }
  // Guards against the docs file being unread or its blocks not matching.
  EXPECT_GE(examples, 5);
}

}  // namespace
}  // namespace glim
