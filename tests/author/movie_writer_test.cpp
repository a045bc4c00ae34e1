/*
 * Tests MovieWriter and WriteTagHeader by building movies and parsing the bytes back with
 * StreamReader, in the order the player reads them. Parse reads the 'GMV' file header, version,
 * total length, frame rect, frame rate and frame count. It then splits the rest into tags using
 * each 16-bit tag word: the low 6 bits are the body length, with 63 meaning a U32 length follows,
 * and the high 10 bits are the code. The tests check exact header bytes, header fields and simple
 * tag bodies after a round trip, and that fields too wide for their slots set the writer's failure
 * flag.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "author/movie_writer.h"
#include "author/records.h"
#include "movie/stream_reader.h"

namespace glim {
namespace {

// One tag as Parse split it out: its code, the bytes its header used and its body.
struct ParsedTag {
  uint32_t code = 0;
  // 2 for the short form and 6 when a U32 length follows, so a round trip shows which form the
  // writer chose.
  int32_t headerSize = 0;
  std::vector<uint8_t> body;
};

// Header fields in file order, plus every tag read, the closing End tag included.
struct ParsedMovie {
  uint32_t version = 0;
  uint32_t totalLength = 0;
  SRect frameRect;
  uint32_t frameRate = 0;
  uint32_t frameCount = 0;
  std::vector<ParsedTag> tags;
};

// Reads a file the way the player does: file header, movie header, then tag words and bodies
// up to the end of the data.
ParsedMovie Parse(const std::vector<uint8_t>& file) {
  ParsedMovie movie;
  StreamReader r(file.data(), static_cast<int32_t>(file.size()), 0);
  EXPECT_EQ(r.U8(), uint32_t{'G'});
  EXPECT_EQ(r.U8(), uint32_t{'M'});
  EXPECT_EQ(r.U8(), uint32_t{'V'});
  movie.version = r.U8();
  movie.totalLength = r.U32();
  movie.frameRect = r.ReadRect();
  movie.frameRate = r.U16();
  movie.frameCount = r.U16();
  while (r.Remaining() > 0) {
    ParsedTag tag;
    int32_t start = r.position;
    uint32_t word = r.U16();
    // The tag word is little-endian. For example, bytes 0x40 0x00 make word 0x0040, which gives
    // code 1 and length 0.
    uint32_t length = word & 0x3F;
    // 63 is the escape value, so a 63-byte body cannot use the short form.
    if (length == 63) length = r.U32();
    tag.code = word >> 6;
    tag.headerSize = r.position - start;
    tag.body.resize(length);
    // The limit is set to the end of the declared body, and the EXPECT below checks that the whole
    // declared length could be read.
    r.limit = r.position + static_cast<int32_t>(length);
    EXPECT_EQ(r.ReadBytes(tag.body.data(), static_cast<int32_t>(length)),
              static_cast<int32_t>(length));
    movie.tags.push_back(tag);
  }
  // A declared length running past the data shows up here as an overrun.
  EXPECT_FALSE(r.Overrun());
  return movie;
}

StreamReader Over(const std::vector<uint8_t>& bytes) {
  return StreamReader(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
}

// The cases cover both sides of the 63 escape, a U32 length above 16 bits, and forceLong, which
// uses the 6-byte form even for lengths that fit in 6 bits.
TEST(MovieWriter, TagHeaderShortAndLongForms) {
  struct Case {
    uint64_t length;
    bool forceLong;
    std::vector<uint8_t> header;
  };
  // Code 1023, the largest: the word is 0xFFC0 | length, or 0xFFFF before a U32 length.
  const Case cases[] = {
      {0, false, {0xC0, 0xFF}},
      {62, false, {0xFE, 0xFF}},
      {63, false, {0xFF, 0xFF, 63, 0, 0, 0}},
      {64, false, {0xFF, 0xFF, 64, 0, 0, 0}},
      {0x12345, false, {0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
      {0, true, {0xFF, 0xFF, 0, 0, 0, 0}},
      {62, true, {0xFF, 0xFF, 62, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    BitWriter w;
    WriteTagHeader(w, 1023, c.length, c.forceLong);
    EXPECT_FALSE(w.Failed());
    EXPECT_EQ(w.Bytes(), c.header) << c.length << (c.forceLong ? " forced long" : "");

    // Through the movie writer with a real body, read back the way the player reads it.
    if (c.length > 64) continue;
    std::vector<uint8_t> body(c.length);
    // Bytes 1, 2, 3 and so on, so a body shifted by a wrong header size would not compare equal.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i + 1);
    MovieWriter movie;
    movie.Tag(1023, body, c.forceLong);
    movie.End();
    ParsedMovie parsed = Parse(movie.Finish());
    // The tag under test, then End with code 0.
    ASSERT_EQ(parsed.tags.size(), 2u);
    EXPECT_EQ(parsed.tags[0].code, 1023u);
    EXPECT_EQ(parsed.tags[0].headerSize, static_cast<int32_t>(c.header.size()));
    EXPECT_EQ(parsed.tags[0].body, body);
    EXPECT_EQ(parsed.tags[1].code, 0u);
  }
  BitWriter bad;
  // 1024 needs 11 bits and does not fit the 10-bit code field.
  WriteTagHeader(bad, 1024, 0);
  EXPECT_TRUE(bad.Failed());
}

// Total length 21 = 8 (file header) + 3 (rect) + 2 (rate) + 2 (count) + 2 × 2 (ShowFrame) + 2
// (End).
TEST(MovieWriter, WholeMovieBytes) {
  MovieWriter movie;
  movie.SetVersion(3);
  movie.SetFrameRect({0, 4, 0, 2});
  movie.SetFrameRate(0x0C00);
  movie.ShowFrame();
  movie.ShowFrame();
  movie.End();
  // The count comes from the ShowFrame tags written, since no count was set.
  EXPECT_EQ(movie.FrameCount(), 2u);
  // RECT: nbits 4 = 00100, then 0000 0100 0000 0010, padded: 00100000 00100000 00010000.
  const std::vector<uint8_t> expected = {
      'G',  'M',  'V',  3,    21,   0, 0, 0,  // file header; 21 bytes in all
      0x20, 0x20, 0x10,                       // frame rect (0, 4, 0, 2)
      0x00, 0x0C,                             // 12.0 frames per second
      0x02, 0x00,                             // 2 frames
      0x40, 0x00, 0x40, 0x00,                 // ShowFrame, ShowFrame
      0x00, 0x00,                             // End
  };
  EXPECT_EQ(movie.Finish(), expected);
  EXPECT_FALSE(movie.Failed());
}

// Checks the defaults (version 1, rect 0..1440, rate 0x0C00) and how frame counting works.
TEST(MovieWriter, HeaderFieldsAndFrameCount) {
  MovieWriter counted;
  counted.SetFrameRect({-200, 11000, 0, 8000});
  counted.SetFrameRate(0x1800);
  counted.ShowFrame();
  // Any tag with code 1 counts as a frame, so this movie has 3 frames.
  counted.Tag(1, std::vector<uint8_t>{1, 2, 3, 4, 5});  // a ShowFrame with a body counts too
  counted.ShowFrame();
  std::vector<uint8_t> file = counted.Finish();
  ParsedMovie parsed = Parse(file);
  EXPECT_EQ(parsed.version, 1u);
  EXPECT_EQ(parsed.totalLength, file.size());
  EXPECT_EQ(parsed.frameRect, (SRect{-200, 11000, 0, 8000}));
  EXPECT_EQ(parsed.frameRate, 0x1800u);
  EXPECT_EQ(parsed.frameCount, 3u);

  MovieWriter set;
  // An explicit count wins over the single ShowFrame actually written.
  set.SetFrameCount(7);
  set.ShowFrame();
  parsed = Parse(set.Finish());
  EXPECT_EQ(parsed.frameCount, 7u);
  EXPECT_EQ(parsed.frameRect, (SRect{0, 1440, 0, 1440}));
  EXPECT_EQ(parsed.frameRate, 0x0C00u);
}

// Expected codes in writing order: 9 background, 4 twice for PlaceObject, 12 DoAction, 1
// ShowFrame, 5 RemoveObject, 3 FreeCharacter, 0 End.
TEST(MovieWriter, SimpleTagsReadBack) {
  const Matrix2D moved{0x20000, 0, 0, 0x20000, 100, -60};
  const std::vector<uint8_t> actions = {0x07, 0x00};
  MovieWriter movie;
  movie.SetBackgroundColor(MakeRgba(10, 20, 30));
  movie.PlaceObject(5, 2, moved);
  // The body is FF FF FF FF 00: id and depth as U16s, then the identity matrix, which is a single
  // zero byte.
  movie.PlaceObject(0xFFFF, 0xFFFF, Matrix2D{});
  movie.DoAction(actions);
  movie.ShowFrame();
  movie.RemoveObject(5, 2);
  movie.FreeCharacter(5);
  movie.End();
  ASSERT_FALSE(movie.Failed());

  ParsedMovie parsed = Parse(movie.Finish());
  const uint32_t codes[] = {9, 4, 4, 12, 1, 5, 3, 0};
  ASSERT_EQ(parsed.tags.size(), std::size(codes));
  for (size_t i = 0; i < std::size(codes); ++i) EXPECT_EQ(parsed.tags[i].code, codes[i]) << i;

  StreamReader background = Over(parsed.tags[0].body);
  EXPECT_EQ(background.ReadRgb(), MakeRgba(10, 20, 30));
  StreamReader place = Over(parsed.tags[1].body);
  EXPECT_EQ(place.U16(), 5u);
  EXPECT_EQ(place.U16(), 2u);
  EXPECT_EQ(place.ReadMatrix(), moved);
  // Nothing follows the matrix in the PlaceObject body.
  EXPECT_EQ(place.position, static_cast<int32_t>(parsed.tags[1].body.size()));
  EXPECT_EQ(parsed.tags[2].body, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
  EXPECT_EQ(parsed.tags[3].body, actions);
  EXPECT_TRUE(parsed.tags[4].body.empty());
  // RemoveObject stores the character id, then the depth, each as a little-endian U16.
  EXPECT_EQ(parsed.tags[5].body, (std::vector<uint8_t>{5, 0, 2, 0}));
  EXPECT_EQ(parsed.tags[6].body, (std::vector<uint8_t>{5, 0}));
  EXPECT_TRUE(parsed.tags[7].body.empty());
}

// Each case puts one out-of-range value into an otherwise default movie.
TEST(MovieWriter, FieldsThatDoNotFitMarkFailure) {
  struct Case {
    const char* what;
    void (*build)(MovieWriter&);
  };
  const Case cases[] = {
      {"tag code 1024", [](MovieWriter& m) { m.Tag(1024, std::vector<uint8_t>{}); }},
      {"version 256", [](MovieWriter& m) { m.SetVersion(256); }},
      {"frame rate", [](MovieWriter& m) { m.SetFrameRate(0x10000); }},
      {"frame count", [](MovieWriter& m) { m.SetFrameCount(0x10000); }},
      {"frame rect", [](MovieWriter& m) { m.SetFrameRect({0, INT32_MAX, 0, 0}); }},
      {"character id", [](MovieWriter& m) { m.PlaceObject(0x10000, 1, Matrix2D{}); }},
      {"depth", [](MovieWriter& m) { m.RemoveObject(1, 0x10000); }},
      {"failed body", [](MovieWriter& m) {
         BitWriter body;
         // 300 does not fit a byte, so the body BitWriter is failed before it reaches Tag. Tag
         // must carry that failure into the movie.
         body.WriteU8(300);
         m.Tag(MovieWriter::TagCode::DefineShape, body);
       }},
  };
  for (const Case& c : cases) {
    MovieWriter movie;
    c.build(movie);
    // Finish is called first, so failures caught while writing the header count as well.
    movie.Finish();
    EXPECT_TRUE(movie.Failed()) << c.what;
  }
  // With every field at its default, nothing fails.
  MovieWriter fine;
  fine.Finish();
  EXPECT_FALSE(fine.Failed());
}

}  // namespace
}  // namespace glim
