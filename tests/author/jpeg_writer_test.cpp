#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "author/jpeg_writer.h"
#include "author/movie_writer.h"
#include "movie/movie_stream.h"
#include "support/jpeg_fixtures.h"
#include "surface/bitmap.h"

namespace glim {
namespace {

using test::JpegSegment;
using test::JpegSegments;
using test::SolidPixels;

constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kDqt = 0xDB, kDht = 0xC4, kSos = 0xDA, kApp0 = 0xE0;

std::vector<uint8_t> MarkersOf(const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> markers;
  for (const JpegSegment& segment : JpegSegments(stream)) markers.push_back(segment.marker);
  return markers;
}

TEST(JpegEncoder, TablesStreamHoldsOnlyTables) {
  std::vector<uint8_t> tables = JpegEncoder().Tables();
  // Two quantisation tables (luminance, chrominance), four Huffman tables (DC and AC of each).
  EXPECT_EQ(MarkersOf(tables),
            std::vector<uint8_t>({kSoi, kDqt, kDqt, kDht, kDht, kDht, kDht, kEoi}));
  std::vector<JpegSegment> segments = JpegSegments(tables);
  EXPECT_EQ(segments.back().offset + segments.back().size, tables.size());
}

// Images carry no quantisation tables and, when baseline, no Huffman tables: both come from the
// JPEGTables tag. Progressive scans bring Huffman codes of their own, numbered 2 and 3.
TEST(JpegEncoder, ImagesAreAbbreviated) {
  struct Case {
    int32_t components;
    bool progressive;
    uint8_t frameMarker;
  };
  const Case cases[] = {{3, false, 0xC0}, {1, false, 0xC0}, {4, false, 0xC0}, {2, false, 0xC0},
                        {3, true, 0xC2},  {1, true, 0xC2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.components * 10 + c.progressive);
    std::vector<uint8_t> samples(static_cast<size_t>(24 * 16 * c.components), 100);
    std::vector<uint8_t> image =
        JpegEncoder().Image(JpegPixels{samples.data(), 24, 16, c.components, c.progressive});
    std::vector<JpegSegment> segments = JpegSegments(image);
    ASSERT_GE(segments.size(), 4u);
    EXPECT_EQ(segments.front().marker, kSoi);
    EXPECT_EQ(segments.back().marker, kEoi);
    EXPECT_EQ(segments.back().offset + 2, image.size());
    std::set<uint8_t> markers;
    for (const JpegSegment& s : segments) {
      markers.insert(s.marker);
      if (s.marker == kDht) {
        EXPECT_TRUE(c.progressive);
        EXPECT_GE(image[s.offset + 4] & 0x0F, 2);  // Tc:4 Th:4 - table number 2 or 3
      }
    }
    EXPECT_EQ(markers.count(kDqt), 0u);
    EXPECT_EQ(markers.count(kApp0), 0u);  // no JFIF header inside a movie
    EXPECT_EQ(markers.count(kSos), 1u);
    size_t frame = test::FrameHeaderOffset(image);
    EXPECT_EQ(image[frame + 1], c.frameMarker);
    EXPECT_EQ(image[frame + 5] << 8 | image[frame + 6], 16);  // height
    EXPECT_EQ(image[frame + 7] << 8 | image[frame + 8], 24);  // width
    EXPECT_EQ(image[frame + 9], c.components);
  }
}

// First (DC) entries of the two quantisation tables: the standard tables (16 and 17) scaled by
// 5000 / quality below 50 and 200 - 2 * quality above, limited to 1..255.
TEST(JpegEncoder, QualityScalesTheTables) {
  struct Case {
    int quality;
    uint8_t luminance, chrominance;
  };
  for (Case c : {Case{50, 16, 17}, Case{75, 8, 9}, Case{100, 1, 1}, Case{1, 255, 255},
                 Case{0, 255, 255}, Case{400, 1, 1}}) {
    SCOPED_TRACE(c.quality);
    std::vector<uint8_t> tables = JpegEncoder(c.quality).Tables();
    std::vector<uint8_t> dc;
    for (const JpegSegment& s : JpegSegments(tables))
      if (s.marker == kDqt) dc.push_back(tables[s.offset + 5]);  // after FF DB, length, Pq/Tq
    EXPECT_EQ(dc, std::vector<uint8_t>({c.luminance, c.chrominance}));
  }
}

TEST(JpegEncoder, UnusablePixelsAreRefused) {
  std::vector<uint8_t> samples(65501 * 5, 0);
  const JpegPixels cases[] = {
      {nullptr, 4, 4, 3}, {samples.data(), 0, 4, 3},     {samples.data(), 4, 0, 3},
      {samples.data(), 65501, 1, 1}, {samples.data(), 4, 4, 0}, {samples.data(), 4, 4, 5},
  };
  for (const JpegPixels& pixels : cases) {
    SCOPED_TRACE(pixels.width * 100 + pixels.components);
    EXPECT_TRUE(JpegEncoder().Image(pixels).empty());
    MovieWriter movie;
    WriteDefineBits(movie, 7, JpegEncoder(), pixels);
    EXPECT_TRUE(movie.Failed());
  }
}

// Baseline and progressive, colour and gray images of one encoder share one JPEGTables tag and
// all decode in a player, in any order.
TEST(JpegWriter, MovieOfMixedImagesPlaysBack) {
  struct Image {
    std::vector<uint8_t> sample;
    bool progressive;
    uint16_t expected;
  };
  const Image images[] = {
      {{252, 132, 4}, false, Pixel555(252, 132, 4)}, {{4, 60, 252}, true, Pixel555(4, 60, 252)},
      {{132}, false, Pixel555(132, 132, 132)},       {{60}, true, Pixel555(60, 60, 60)},
      {{60, 252, 132}, false, Pixel555(60, 252, 132)},
  };
  JpegEncoder encoder(85);
  MovieWriter movie;
  WriteJpegTables(movie, encoder);
  uint16_t id = 1;
  std::vector<std::vector<uint8_t>> samples;
  for (const Image& image : images) {
    samples.push_back(SolidPixels(24, 16, image.sample));
    int32_t components = static_cast<int32_t>(image.sample.size());
    WriteDefineBits(movie, id++, encoder,
                    JpegPixels{samples.back().data(), 24, 16, components, image.progressive});
  }
  movie.ShowFrame();
  movie.End();
  ASSERT_FALSE(movie.Failed());
  std::vector<uint8_t> file = movie.Finish();

  MovieStream stream;
  stream.Append(file.data(), static_cast<int32_t>(file.size()));
  ASSERT_EQ(stream.Seek(0), kStepDone);
  id = 1;
  for (const Image& image : images) {
    SCOPED_TRACE(id);
    const Character* c = stream.Characters().Find(id++);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->type, CharacterType::Bitmap);
    ASSERT_EQ(c->bitmap.width, 24);
    ASSERT_EQ(c->bitmap.height, 16);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x) ASSERT_EQ(BitmapRow(c->bitmap, y)[x], image.expected);
  }
}

}  // namespace
}  // namespace glim
