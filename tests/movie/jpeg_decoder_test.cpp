#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "author/jpeg_writer.h"
#include "author/movie_writer.h"
#include "movie/jpeg_decoder.h"
#include "movie/movie_display.h"
#include "movie/movie_stream.h"
#include "support/jpeg_fixtures.h"
#include "surface/bitmap.h"

namespace glim {
namespace {

using test::FindSegment;
using test::JpegSegments;
using test::QuadrantPixels;
using test::SolidPixels;
using Tag = MovieWriter::TagCode;

constexpr int32_t kAllFrames = 0x7FFF;

// Sample values in the middle of their 5-bit steps (8 levels each), so that the small error of
// a flat JPEG block cannot move them to a neighbouring 5-bit value.
const std::vector<uint8_t> kRed = {252, 4, 4};
const std::vector<uint8_t> kGreen = {4, 252, 4};
const std::vector<uint8_t> kBlue = {4, 4, 252};
const std::vector<uint8_t> kOlive = {132, 132, 60};

JpegPixels Pixels(const std::vector<uint8_t>& samples, int32_t width, int32_t height,
                  int32_t components = 3) {
  return JpegPixels{samples.data(), width, height, components};
}

std::vector<uint8_t> DefineBitsBody(uint16_t id, const std::vector<uint8_t>& image) {
  BitWriter body;
  body.WriteU16(id);
  body.WriteBytes(image);
  return body.Take();
}

// Appends `file` to a fresh stream and plays it to its End tag.
void PlayAll(MovieStream* stream, const std::vector<uint8_t>& file) {
  stream->Append(file.data(), static_cast<int32_t>(file.size()));
  EXPECT_EQ(stream->Seek(kAllFrames), kStepEnd);
}

std::vector<uint8_t> Finish(MovieWriter& movie) {
  movie.ShowFrame();
  movie.End();
  EXPECT_FALSE(movie.Failed());
  return movie.Finish();
}

const Bitmap* BitmapOf(const MovieStream& stream, uint16_t id) {
  const Character* c = stream.Characters().Find(id);
  if (!c || c->type != CharacterType::Bitmap) return nullptr;
  return &c->bitmap;
}

// Every pixel of the bitmap equals `expected`.
void ExpectSolid(const Bitmap* bitmap, int32_t width, int32_t height, uint16_t expected) {
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(bitmap->pixels, nullptr);
  EXPECT_EQ(bitmap->format, kBitmapFormat555);
  ASSERT_EQ(bitmap->width, width);
  ASSERT_EQ(bitmap->height, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      ASSERT_EQ(BitmapRow(*bitmap, y)[x], expected) << x << "," << y;
}

uint16_t Pixel555Of(const std::vector<uint8_t>& rgb) { return Pixel555(rgb[0], rgb[1], rgb[2]); }

TEST(JpegDecoder, SolidColourThroughTheTagPath) {
  JpegEncoder encoder;
  MovieWriter movie;
  WriteJpegTables(movie, encoder);
  std::vector<uint8_t> orange = SolidPixels(8, 8, {255, 128, 7});
  WriteDefineBits(movie, 3, encoder, Pixels(orange, 8, 8));
  std::vector<uint8_t> file = Finish(movie);

  // The image tag arrives in two pieces: nothing is decoded until all of it is there.
  MovieStream stream;
  int32_t firstPiece = static_cast<int32_t>(file.size()) - 40;
  stream.Append(file.data(), firstPiece);
  EXPECT_EQ(stream.Seek(0), kStepNeedData);
  EXPECT_EQ(stream.Characters().Find(3), nullptr);
  stream.Append(file.data() + firstPiece, static_cast<int32_t>(file.size()) - firstPiece);
  EXPECT_EQ(stream.Seek(0), kStepDone);
  const Character* c = stream.Characters().Find(3);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(RectIsUnset(c->bounds));
  ExpectSolid(BitmapOf(stream, 3), 8, 8, 0x7E00);  // red 31, green 16, blue 0
}

TEST(JpegDecoder, RowStrideFollowsWidth) {
  struct Case {
    int32_t width, height, stride;
  };
  for (Case c : {Case{2, 3, 4}, Case{3, 2, 8}, Case{5, 1, 12}}) {
    JpegEncoder encoder;
    MovieWriter movie;
    WriteJpegTables(movie, encoder);
    std::vector<uint8_t> samples = SolidPixels(c.width, c.height, kBlue);
    WriteDefineBits(movie, 1, encoder, Pixels(samples, c.width, c.height));
    MovieStream stream;
    PlayAll(&stream, Finish(movie));
    const Bitmap* bitmap = BitmapOf(stream, 1);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->rowStride, c.stride) << c.width;
    ExpectSolid(bitmap, c.width, c.height, Pixel555Of(kBlue));
  }
}

// Rows land top first, pixels left to right, and every component count becomes 5-5-5 without
// reading past the decoder's row: 1 and 2 components are gray (the first sample), 3 are RGB,
// 4 (CMYK) give their first three samples.
TEST(JpegDecoder, ComponentCountsAndPixelPlacement) {
  struct Case {
    int32_t components;
    std::vector<std::vector<uint8_t>> quadrants;  // top-left, top-right, bottom-left, bottom-right
    std::vector<uint16_t> expected;
  };
  const Case cases[] = {
      {3, {kRed, kGreen, kBlue, kOlive},
       {Pixel555Of(kRed), Pixel555Of(kGreen), Pixel555Of(kBlue), Pixel555Of(kOlive)}},
      {1, {{4}, {60}, {132}, {252}},
       {Pixel555(4, 4, 4), Pixel555(60, 60, 60), Pixel555(132, 132, 132), Pixel555(252, 252, 252)}},
      {2, {{60, 252}, {252, 4}, {4, 132}, {132, 60}},
       {Pixel555(60, 60, 60), Pixel555(252, 252, 252), Pixel555(4, 4, 4), Pixel555(132, 132, 132)}},
      {4, {{252, 4, 132, 60}, {4, 132, 252, 4}, {132, 252, 4, 252}, {60, 60, 60, 132}},
       {Pixel555(252, 4, 132), Pixel555(4, 132, 252), Pixel555(132, 252, 4), Pixel555(60, 60, 60)}},
  };
  constexpr int32_t kHalf = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.components);
    JpegEncoder encoder;
    MovieWriter movie;
    WriteJpegTables(movie, encoder);
    std::vector<uint8_t> samples = QuadrantPixels(kHalf, c.quadrants);
    WriteDefineBits(movie, 9, encoder, Pixels(samples, 2 * kHalf, 2 * kHalf, c.components));
    MovieStream stream;
    PlayAll(&stream, Finish(movie));
    const Bitmap* bitmap = BitmapOf(stream, 9);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->width, 2 * kHalf);
    ASSERT_EQ(bitmap->height, 2 * kHalf);
    // Pixels that are not next to a quadrant border.
    for (int32_t y = 0; y < 2 * kHalf; ++y) {
      for (int32_t x = 0; x < 2 * kHalf; ++x) {
        if (x == kHalf - 1 || x == kHalf || y == kHalf - 1 || y == kHalf) continue;
        uint16_t expected = c.expected[(y >= kHalf ? 2 : 0) + (x >= kHalf ? 1 : 0)];
        ASSERT_EQ(BitmapRow(*bitmap, y)[x], expected) << x << "," << y;
      }
    }
  }
}

// A tag the decoder cannot use costs only that tag: the next image still decodes with the
// tables of JPEGTables.
TEST(JpegDecoder, NextImageDecodesAfterAFaultyTag) {
  JpegEncoder encoder;
  std::vector<uint8_t> tables = encoder.Tables();
  std::vector<uint8_t> solid = SolidPixels(16, 16, kOlive);
  std::vector<uint8_t> image = encoder.Image(Pixels(solid, 16, 16));
  std::vector<test::JpegSegment> segments = JpegSegments(image);
  const test::JpegSegment* frame = FindSegment(segments, 0xC0);
  const test::JpegSegment* scan = FindSegment(segments, 0xDA);
  const test::JpegSegment* end = FindSegment(segments, 0xD9);
  ASSERT_TRUE(frame && scan && end);

  std::vector<uint8_t> withoutScan(image.begin(), image.begin() + static_cast<long>(scan->offset));
  // A frame header again after the scan: fatal only at the end, once the pixels exist.
  std::vector<uint8_t> secondFrame = image;
  secondFrame.insert(secondFrame.begin() + static_cast<long>(end->offset),
                     image.begin() + static_cast<long>(frame->offset),
                     image.begin() + static_cast<long>(frame->offset + frame->size));
  std::vector<uint8_t> missingTable = image;
  missingTable[frame->offset + 12] = 3;  // first component's quantisation table: never defined
  std::vector<uint8_t> trailingJunk = image;
  trailingJunk.insert(trailingJunk.end(), {0x12, 0x34, 0xFF, 0xC0, 0x00});
  std::vector<uint8_t> wholeImage(tables.begin(), tables.end() - 2);  // tables, then the image
  wholeImage.insert(wholeImage.end(), image.begin() + 2, image.end());

  struct Case {
    const char* name;
    std::vector<uint8_t> tablesBody;                  // JPEGTables
    std::optional<std::vector<uint8_t>> faultyImage;  // DefineBits 1
    bool faultyImageKept;
  };
  const Case cases[] = {
      {"garbage", tables, std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x9A}, false},
      {"no image bytes", tables, std::vector<uint8_t>{}, false},
      {"no scan", tables, withoutScan, false},
      {"second frame header", tables, secondFrame, false},
      {"missing table", tables, missingTable, false},
      {"bytes after the image", tables, trailingJunk, true},
      {"tables tag holding a whole image", wholeImage, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovieWriter movie;
    movie.Tag(Tag::JPEGTables, c.tablesBody);
    if (c.faultyImage) movie.Tag(Tag::DefineBits, DefineBitsBody(1, *c.faultyImage));
    movie.Tag(Tag::DefineBits, DefineBitsBody(2, image));
    MovieStream stream;
    PlayAll(&stream, Finish(movie));
    EXPECT_EQ(stream.Characters().Find(1) != nullptr, c.faultyImageKept);
    if (c.faultyImageKept) ExpectSolid(BitmapOf(stream, 1), 16, 16, Pixel555Of(kOlive));
    ExpectSolid(BitmapOf(stream, 2), 16, 16, Pixel555Of(kOlive));
  }
}

// The source stops at the tag end with an end-of-image marker: a cut image still yields its
// bitmap, and the next tag's bytes are not taken for the rest of the image.
TEST(JpegDecoder, TruncatedImageStillYieldsBitmap) {
  JpegEncoder encoder;
  std::vector<uint8_t> samples = QuadrantPixels(16, {kRed, kGreen, kBlue, kOlive});
  std::vector<uint8_t> image = encoder.Image(Pixels(samples, 32, 32));
  std::vector<test::JpegSegment> segments = JpegSegments(image);
  const test::JpegSegment* scan = FindSegment(segments, 0xDA);
  ASSERT_NE(scan, nullptr);
  struct Case {
    const char* name;
    size_t length;
    bool complete;
  };
  const Case cases[] = {
      {"without end marker", image.size() - 2, true},
      {"cut in the scan", scan->offset + scan->size * 2 / 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<long>(c.length));
    MovieWriter movie;
    WriteJpegTables(movie, encoder);
    movie.Tag(Tag::DefineBits, DefineBitsBody(1, cut));
    WriteDefineBits(movie, 2, encoder, Pixels(samples, 32, 32));
    MovieStream stream;
    PlayAll(&stream, Finish(movie));
    const Bitmap* truncated = BitmapOf(stream, 1);
    ASSERT_NE(truncated, nullptr);
    ASSERT_EQ(truncated->width, 32);
    ASSERT_EQ(truncated->height, 32);
    const Bitmap* whole = BitmapOf(stream, 2);
    ASSERT_NE(whole, nullptr);
    // The top rows arrived in full either way; the bottom rows only in the complete case.
    for (int32_t y = 0; y < 32; ++y) {
      for (int32_t x = 0; x < 32; ++x) {
        if (y < 8 || c.complete) {
          ASSERT_EQ(BitmapRow(*truncated, y)[x], BitmapRow(*whole, y)[x]) << x << "," << y;
        }
      }
    }
    EXPECT_EQ(BitmapRow(*whole, 4)[4], Pixel555Of(kRed));
    EXPECT_EQ(BitmapRow(*whole, 27)[27], Pixel555Of(kOlive));
  }
}

int64_t PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A header may declare any size. One whose bitmap would exceed the limit is refused before the
// library starts decoding: started, a progressive image buffers all of its coefficients first
// (6000 x 6000 pixels x 1.5 samples with 2x2 chroma x 2 bytes = 108 MB here).
TEST(JpegDecoder, OversizedImageRefusedBeforeAnyLargeAllocation) {
  JpegEncoder encoder;
  struct Case {
    uint16_t width, height;
    bool progressive;
  };
  for (Case c : {Case{65535, 65535, false}, Case{6000, 6000, true}, Case{65500, 520, false}}) {
    SCOPED_TRACE(c.width);
    std::vector<uint8_t> samples = SolidPixels(16, 16, kRed);
    JpegPixels pixels = Pixels(samples, 16, 16);
    pixels.progressive = c.progressive;
    std::vector<uint8_t> forged = encoder.Image(pixels);
    test::SetFrameSize(&forged, c.width, c.height);
    MovieWriter movie;
    WriteJpegTables(movie, encoder);
    movie.Tag(Tag::DefineBits, DefineBitsBody(1, forged));
    WriteDefineBits(movie, 2, encoder, Pixels(samples, 16, 16));
    int64_t peakBefore = PeakResidentKilobytes();
    MovieStream stream;
    PlayAll(&stream, Finish(movie));
    EXPECT_LT(PeakResidentKilobytes() - peakBefore, 32 * 1024);
    EXPECT_EQ(stream.Characters().Find(1), nullptr);
    EXPECT_EQ(stream.Limits().Count(LimitKind::kJpegSize), 1u);  // told, not just dropped
    ExpectSolid(BitmapOf(stream, 2), 16, 16, Pixel555Of(kRed));
  }
}

// Every scan of a progressive image walks all of its blocks: the usual 10 scans decode, an image
// with a scan per coefficient (190) is refused, and the next image still decodes. (These images
// carry their own tables.)
TEST(JpegDecoder, ProgressiveImagesWithTooManyScansAreRefused) {
  JpegEncoder encoder;
  std::vector<uint8_t> samples = QuadrantPixels(16, {kRed, kGreen, kBlue, kOlive});
  std::vector<uint8_t> usual = test::ProgressiveJpeg(samples, 32, 32, false);
  std::vector<uint8_t> perCoefficient = test::ProgressiveJpeg(samples, 32, 32, true);
  auto scans = [](const std::vector<uint8_t>& image) {
    std::vector<test::JpegSegment> segments = JpegSegments(image);
    return std::count_if(segments.begin(), segments.end(),
                         [](const test::JpegSegment& s) { return s.marker == 0xDA; });
  };
  ASSERT_EQ(scans(usual), 10);
  ASSERT_EQ(scans(perCoefficient), 190);
  MovieWriter movie;
  WriteJpegTables(movie, encoder);
  movie.Tag(Tag::DefineBits, DefineBitsBody(1, usual));
  movie.Tag(Tag::DefineBits, DefineBitsBody(2, perCoefficient));
  movie.Tag(Tag::DefineBits, DefineBitsBody(3, usual));
  MovieStream stream;
  PlayAll(&stream, Finish(movie));
  for (uint16_t id : {1, 3}) {
    const Bitmap* bitmap = BitmapOf(stream, id);
    ASSERT_NE(bitmap, nullptr) << id;
    EXPECT_EQ(BitmapRow(*bitmap, 4)[4], Pixel555Of(kRed)) << id;
    EXPECT_EQ(BitmapRow(*bitmap, 28)[28], Pixel555Of(kOlive)) << id;
  }
  EXPECT_EQ(stream.Characters().Find(2), nullptr);
  EXPECT_EQ(stream.Limits().Count(LimitKind::kJpegScans), 1u);
  EXPECT_EQ(stream.Limits().Count(LimitKind::kJpegSize), 0u);
}

TEST(JpegDecoder, TagsOutOfPlaceAreIgnored) {
  JpegEncoder encoder(90);
  std::vector<uint8_t> samples = SolidPixels(8, 8, kGreen);
  MovieWriter movie;
  WriteDefineBits(movie, 1, encoder, Pixels(samples, 8, 8));  // before any tables: no effect
  WriteJpegTables(movie, encoder);
  // Tables that would wreck the images if they replaced the first ones.
  WriteJpegTables(movie, JpegEncoder(1));
  WriteDefineBits(movie, 2, encoder, Pixels(samples, 8, 8));
  MovieStream stream;
  PlayAll(&stream, Finish(movie));
  EXPECT_EQ(stream.Characters().Find(1), nullptr);
  ExpectSolid(BitmapOf(stream, 2), 8, 8, Pixel555Of(kGreen));
}

std::vector<uint16_t> PixelsOf(const Bitmap* bitmap) {
  std::vector<uint16_t> pixels;
  for (int32_t y = 0; y < bitmap->height; ++y)
    pixels.insert(pixels.end(), BitmapRow(*bitmap, y), BitmapRow(*bitmap, y) + bitmap->width);
  return pixels;
}

TEST(JpegDecoder, RewindAndReplayDecodeTheSameBitmaps) {
  JpegEncoder encoder;
  std::vector<uint8_t> first = QuadrantPixels(16, {kRed, kGreen, kBlue, kOlive});
  std::vector<uint8_t> second = QuadrantPixels(8, {{10}, {90}, {170}, {250}});
  MovieWriter movie;
  WriteJpegTables(movie, encoder);
  WriteDefineBits(movie, 1, encoder, Pixels(first, 32, 32));
  movie.ShowFrame();
  WriteDefineBits(movie, 2, encoder, Pixels(second, 16, 16, 1));
  MovieStream stream;
  PlayAll(&stream, Finish(movie));
  ASSERT_TRUE(BitmapOf(stream, 1) && BitmapOf(stream, 2));
  std::vector<uint16_t> firstPixels = PixelsOf(BitmapOf(stream, 1));
  std::vector<uint16_t> secondPixels = PixelsOf(BitmapOf(stream, 2));

  stream.RewindStream();
  EXPECT_EQ(stream.JpegDecoderSlot(), nullptr);
  EXPECT_EQ(stream.Characters().Find(1), nullptr);
  EXPECT_EQ(stream.Seek(0), kStepDone);  // frame 0: the tables and the first image
  ASSERT_NE(BitmapOf(stream, 1), nullptr);
  EXPECT_EQ(PixelsOf(BitmapOf(stream, 1)), firstPixels);
  EXPECT_EQ(stream.Characters().Find(2), nullptr);
  EXPECT_EQ(stream.Seek(kAllFrames), kStepEnd);
  ASSERT_NE(BitmapOf(stream, 2), nullptr);
  EXPECT_EQ(PixelsOf(BitmapOf(stream, 2)), secondPixels);
}

// Records the display's calls.
class RecordingDisplay : public MovieDisplay {
 public:
  void Place(Character* character, uint32_t, const Matrix2D&) override {
    placed.push_back(character);
  }
  void Remove(uint32_t) override {}
  void ClearAll() override {}
  void SetBackgroundColor(Rgba, int) override {}
  void ForgetCharacter(const Character* character) override { forgotten.push_back(character); }
  std::vector<const Character*> placed;
  std::vector<const Character*> forgotten;
};

// A failed image removes every record with its id; one of them may be on the stage already,
// and the stage must let go of it before it is released.
TEST(JpegDecoder, FailedImageTakesItsIdOffTheStageFirst) {
  JpegEncoder encoder;
  MovieWriter movie;
  WriteJpegTables(movie, encoder);
  BitWriter shape;
  shape.WriteU16(5);
  shape.WriteU8(0);  // an empty RECT; the rest of the shape does not matter here
  movie.Tag(Tag::DefineShape, shape);
  movie.PlaceObject(5, 1, Matrix2D{});
  movie.Tag(Tag::DefineBits, DefineBitsBody(5, {0x12, 0x34}));
  RecordingDisplay display;  // outlives the stream, which clears it when destroyed
  MovieStream stream;
  stream.AttachDisplay(&display);
  PlayAll(&stream, Finish(movie));
  ASSERT_EQ(display.placed.size(), 1u);
  EXPECT_NE(std::find(display.forgotten.begin(), display.forgotten.end(), display.placed[0]),
            display.forgotten.end());
  EXPECT_EQ(stream.Characters().Find(5), nullptr);
}

}  // namespace
}  // namespace glim
