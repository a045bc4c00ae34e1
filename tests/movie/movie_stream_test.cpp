/*
 * Checks that MovieStream interprets a movie the same way however its bytes arrive. Tests build
 * movies with MovieWriter or RawMovie and append them whole, in chunks or cut at a byte. They then
 * drive the stream with Seek and Step and compare what a RecordingDisplay recorded. A display is
 * attached before appending and must outlive the stream. Step and Seek return kStepDone,
 * kStepNeedData, kStepEnd or an error that persists until Reset; frames count from zero, and -1
 * means rewound to before the first frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "author/bit_writer.h"
#include "author/movie_writer.h"
#include "author/records.h"
#include "movie/movie_stream.h"
#include "support/movie_feed.h"
#include "support/recording_display.h"

namespace glim {
namespace {

using testing::AppendInChunks;
using testing::AppendRange;
using testing::RecordingDisplay;
using Tag = MovieWriter::TagCode;

// An empty shape: no styles, and the end record right after the index widths.
void DefineEmptyShape(MovieWriter& movie, uint16_t id, const SRect& bounds) {
  BitWriter body;
  body.WriteU16(id);
  WriteRect(body, bounds);
  body.WriteU8(0);  // fill styles
  body.WriteU8(0);  // line styles
  // Fill and line index widths of 0 bits, so any style change record in this shape would read no
  // index bits.
  body.WriteUBits(0, 4);
  body.WriteUBits(0, 4);
  body.WriteUBits(0, 6);  // non-edge record, flags 0: end
  // Pads the six record bits out to a whole byte, so the tag body has a whole-byte length.
  body.FlushBits();
  movie.Tag(Tag::DefineShape, body);
}

// Starts from the default Matrix2D, which the shape tests compare with an identity MATRIX, so only
// the translation differs.
Matrix2D Translate(int32_t tx, int32_t ty) {
  Matrix2D m;
  m.tx = tx;
  m.ty = ty;
  return m;
}

// Four frames: objects appear, move to another depth, disappear; a frame action and a
// background colour on the way.
std::vector<uint8_t> SampleMovie() {
  // Frame 0 sets the background, defines shape 1 and places it at depth 1. Frame 1 adds shape 2 at
  // depth 2 and a frame action. Frame 2 removes depth 1, and frame 3 places shape 1 again at depth
  // 3.
  MovieWriter movie;
  movie.SetFrameRect({0, 11000, 0, 8000});
  // The rate is 8.8 fixed point: 0x0C00 is 12 frames per second, the same value RawMovie writes as
  // the bytes 0x00 0x0C.
  movie.SetFrameRate(0x0C00);
  movie.SetBackgroundColor(MakeRgba(0x33, 0x66, 0x99));
  DefineEmptyShape(movie, 1, {0, 200, 0, 100});
  movie.PlaceObject(1, 1, Translate(20, 40));
  movie.ShowFrame();
  DefineEmptyShape(movie, 2, {-10, 10, -10, 10});
  movie.PlaceObject(2, 2, Translate(100, 0));
  const uint8_t play[] = {0x06, 0x00};
  // The action only goes to the frame action queue; it leaves no entry in the display record.
  movie.DoAction(play);
  movie.ShowFrame();
  movie.RemoveObject(1, 1);
  movie.ShowFrame();
  movie.PlaceObject(1, 3, Translate(0, 0));
  movie.ShowFrame();
  // The End tag is what lets Seek report kStepEnd instead of waiting for more data, as the 'no End
  // tag' case shows.
  movie.End();
  return movie.Finish();
}

// Outcome of one playback: the display calls, the last Seek result, the frame reached and whether
// End was interpreted.
struct Playback {
  std::vector<std::string> calls;
  int32_t result = 0;
  int32_t frame = 0;
  bool endReached = false;
};

// Appends in chunks and, after every chunk, seeks as far as the data allows, as playback does.
Playback PlayInChunks(const std::vector<uint8_t>& bytes, size_t chunk) {
  RecordingDisplay display;  // outlives the stream, which clears it when destroyed
  MovieStream stream;
  stream.AttachDisplay(&display);
  Playback p;
  // Seeking after each chunk makes the stream interpret what has arrived and stop with
  // kStepNeedData mid-movie. Frame 1000 lies past the last frame, so only once every byte is in
  // can the result become kStepEnd.
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    // The last chunk is clipped to the data end, so a chunk size that does not divide the length
    // still appends every byte exactly once.
    AppendRange(&stream, bytes, at, std::min(bytes.size(), at + chunk));
    p.result = stream.Seek(1000);
  }
  p.calls = display.calls;
  p.frame = stream.CurrentFrame();
  p.endReached = stream.EndReached();
  return p;
}

TEST(MovieStream, ChunkSizeDoesNotChangeTheResult) {
  std::vector<uint8_t> bytes = SampleMovie();
  // A single chunk holding the whole file gives the reference result: the four frames end at frame
  // 3.
  Playback whole = PlayInChunks(bytes, bytes.size());
  EXPECT_EQ(whole.result, kStepEnd);
  EXPECT_EQ(whole.frame, 3);
  EXPECT_TRUE(whole.endReached);
  // Keys carry the character id in the high 16 bits and the depth in the low 16 bits: id 1 at
  // depth 3 gives 00010003.
  const std::vector<std::string> expected = {
      "background ff996633 priority=1", "place id=1 type=0 key=00010001 tx=20 ty=40",
      "place id=2 type=0 key=00020002 tx=100 ty=0", "remove key=00010001",
      "place id=1 type=0 key=00010003 tx=0 ty=0"};
  EXPECT_EQ(whole.calls, expected);
  // Sizes 1, 2, 3 and 7 split tags and headers at many offsets. A stream that repeated or lost a
  // tag when resuming would record different calls.
  for (size_t chunk : {1, 2, 3, 7, 64}) {
    Playback p = PlayInChunks(bytes, chunk);
    EXPECT_EQ(p.calls, whole.calls) << "chunk " << chunk;
    EXPECT_EQ(p.result, whole.result);
    EXPECT_EQ(p.frame, whole.frame);
  }
}

TEST(MovieStream, CutAtAnyByteWaitsForMoreData) {
  std::vector<uint8_t> bytes = SampleMovie();
  Playback whole = PlayInChunks(bytes, bytes.size());
  // Tries every cut from 0 (nothing appended) to one byte short of the file. The stream must wait,
  // not fail or stop early, and then finish with the same calls as a single whole append.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    RecordingDisplay display;  // outlives the stream, which clears it when destroyed
    MovieStream stream;
    stream.AttachDisplay(&display);
    AppendRange(&stream, bytes, 0, cut);
    ASSERT_EQ(stream.Seek(1000), kStepNeedData) << "cut at " << cut;
    // A Step while waiting also reports kStepNeedData. If it consumed anything, the record would
    // differ once the rest arrives.
    ASSERT_EQ(stream.Step(), kStepNeedData);
    AppendRange(&stream, bytes, cut, bytes.size());
    ASSERT_EQ(stream.Seek(1000), kStepEnd) << "cut at " << cut;
    EXPECT_EQ(display.calls, whole.calls) << "cut at " << cut;
  }
}

TEST(MovieStream, SeekBackwardsReplaysForwardsInterpretsOnlyTheGap) {
  std::vector<uint8_t> bytes = SampleMovie();
  RecordingDisplay display;  // outlives the stream, which clears it when destroyed
  MovieStream stream;
  stream.AttachDisplay(&display);
  stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));

  // Seek(3) plays every frame; shape 2, defined in frame 1, is now in the character table.
  ASSERT_EQ(stream.Seek(3), kStepDone);
  EXPECT_EQ(stream.CurrentFrame(), 3);
  EXPECT_NE(stream.Characters().Find(2), nullptr);

  display.calls.clear();
  // Going back cannot undo display calls. The stream therefore clears the display and replays
  // frames 0 and 1 from the start, issuing the background and both placements again.
  ASSERT_EQ(stream.Seek(1), kStepDone);
  EXPECT_EQ(stream.CurrentFrame(), 1);
  const std::vector<std::string> replay = {
      "clear", "background ff996633 priority=1", "place id=1 type=0 key=00010001 tx=20 ty=40",
      "place id=2 type=0 key=00020002 tx=100 ty=0"};
  EXPECT_EQ(display.calls, replay);

  display.calls.clear();
  // Seeking forward from frame 1 interprets only frames 2 and 3, so only their removal and
  // placement appear.
  ASSERT_EQ(stream.Seek(3), kStepDone);
  const std::vector<std::string> gap = {"remove key=00010001",
                                        "place id=1 type=0 key=00010003 tx=0 ty=0"};
  EXPECT_EQ(display.calls, gap);

  display.calls.clear();
  EXPECT_EQ(stream.Seek(3), kStepDone);  // already there: nothing interpreted
  EXPECT_TRUE(display.calls.empty());

  // Seek(-1) rewinds to before frame 0 without interpreting anything: the display gets a clear and
  // the character table is emptied.
  EXPECT_EQ(stream.Seek(-1), kStepDone);  // only rewinds
  EXPECT_EQ(stream.CurrentFrame(), -1);
  EXPECT_EQ(stream.Characters().Find(1), nullptr);
  EXPECT_EQ(display.calls, std::vector<std::string>{"clear"});

  // After End, the read position equals Expected(), and further Steps keep returning kStepEnd.
  EXPECT_EQ(stream.Seek(50), kStepEnd);  // beyond the last frame: stops after End
  EXPECT_EQ(stream.Position(), stream.Expected());
  EXPECT_EQ(stream.Step(), kStepEnd);
}

TEST(MovieStream, FrameActionsQueueUpToSixteen) {
  MovieWriter movie;
  const uint8_t stop[] = {0x07, 0x00};
  // Seventeen actions in frame 0 and one in frame 1.
  for (int i = 0; i < 17; ++i) movie.DoAction(stop);
  movie.ShowFrame();
  movie.DoAction(stop);
  movie.ShowFrame();
  movie.End();
  std::vector<uint8_t> bytes = movie.Finish();
  MovieStream stream;
  stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  ASSERT_EQ(stream.Seek(0), kStepDone);
  FrameActionQueue& queue = stream.ActionQueue();
  ASSERT_EQ(queue.count, 16);  // the 17th is dropped
  // Each queued offset points into Body() at the first byte of that action's data.
  for (int i = 0; i < queue.count; ++i) EXPECT_EQ(stream.Body()[queue.offsets[i]], 0x07);
  // The queue keeps its entries across seeks until its user clears it. After Clear, Seek(1) adds
  // only frame 1's action.
  queue.Clear();
  ASSERT_EQ(stream.Seek(1), kStepDone);
  EXPECT_EQ(queue.count, 1);
  stream.RewindStream();  // a rewind leaves the queue to its users
  EXPECT_EQ(queue.count, 1);
}

// Raw tag streams after a one-byte-RECT movie header, for the tag-level cases.
std::vector<uint8_t> RawMovie(const std::vector<uint8_t>& tags, uint32_t declaredLength = 0) {
  std::vector<uint8_t> body = {0x00, 0x00, 0x0C, 0x01, 0x00};  // RECT(0), 12 fps, 1 frame
  body.insert(body.end(), tags.begin(), tags.end());
  // The file length counts the 8-byte file header (three signature bytes, a version byte, the U32
  // length) plus the body. A nonzero declaredLength overrides it, which lets the tests write bad
  // lengths.
  uint32_t total = declaredLength ? declaredLength : static_cast<uint32_t>(body.size() + 8);
  BitWriter file;
  file.WriteU8('G');
  file.WriteU8('M');
  file.WriteU8('V');
  file.WriteU8(1);
  file.WriteU32(total);
  file.WriteBytes(body);
  return file.Take();
}

TEST(MovieStream, TagHeaders) {
  struct Case {
    const char* name;
    std::vector<uint8_t> tags;
    int32_t frames;  // frame reached after stepping as far as possible
    int32_t lastResult;
  };
  // As the cases show, each tag starts with a little-endian 16-bit word whose low six bits hold
  // the body length. 0x40 0x00 is ShowFrame with no body and 0x45 0x00 the same tag with five body
  // bytes. 0x7F puts 0x3F in those bits, which means a U32 length follows. 0xC3 0xFF is an unknown
  // code with a 3-byte body, and 0x00 0x00 is End.
  const Case cases[] = {
      {"ShowFrame", {0x40, 0x00, 0x00, 0x00}, 0, kStepEnd},
      {"ShowFrame with a 5-byte body", {0x45, 0x00, 1, 2, 3, 4, 5, 0x00, 0x00}, 0, kStepEnd},
      {"long ShowFrame", {0x7F, 0x00, 3, 0, 0, 0, 9, 9, 9, 0x40, 0x00, 0x00, 0x00}, 1, kStepEnd},
      {"unknown code skipped", {0xC3, 0xFF, 0xAA, 0xBB, 0xCC, 0x40, 0x00, 0x00, 0x00}, 0, kStepEnd},
      {"no End tag", {0x40, 0x00}, 0, kStepNeedData},
      {"long length missing", {0x40, 0x00, 0x7F, 0x00, 3, 0}, 0, kStepNeedData},
      {"length beyond the data", {0x40, 0x00, 0x7F, 0x00, 0xFF, 0xFF, 0xFF, 0x7F}, 0, kStepNeedData},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = RawMovie(c.tags);
    MovieStream stream;
    stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
    int32_t result = kStepDone;
    // Stops at the first result other than kStepDone; 100 steps is more than any case needs. 'long
    // ShowFrame' reaches frame 1 because a second ShowFrame follows, while the truncated cases
    // stay at frame 0 and wait.
    for (int i = 0; i < 100 && result == kStepDone; ++i) result = stream.Step();
    EXPECT_EQ(result, c.lastResult) << c.name;
    EXPECT_EQ(stream.CurrentFrame(), c.frames) << c.name;
    EXPECT_EQ(stream.Step(), c.lastResult) << c.name << ": stays there";
  }
}

TEST(MovieStream, LongLengthArrivingLaterIsInterpreted) {
  // An unknown tag with a 20-byte body first, so that the movie header is readable early.
  std::vector<uint8_t> tags = {0xD4, 0x0F};
  // The 20-byte body (0xD4 & 0x3F = 20) plus its two-byte tag word gives 22 bytes ahead of the
  // long ShowFrame.
  tags.resize(22, 0);
  const std::vector<uint8_t> rest = {0x7F, 0x00, 2, 0, 0, 0, 7, 7, 0x00, 0x00};  // long ShowFrame, End
  tags.insert(tags.end(), rest.begin(), rest.end());
  std::vector<uint8_t> bytes = RawMovie(tags);
  // 8 file header bytes, 5 movie header bytes and the 22-byte unknown tag: the long ShowFrame's
  // offset in the file.
  size_t tagStart = 8 + 5 + 22;
  MovieStream stream;
  AppendRange(&stream, bytes, 0, tagStart + 4);  // the tag word and half of the U32
  EXPECT_EQ(stream.Seek(0), kStepNeedData);
  // Position counts from the start of the body, after the 8-byte file header. It falls back to the
  // tag word, so the half-read length is read again in full later.
  EXPECT_EQ(stream.Position(), 5 + 22);  // back at the tag start
  AppendRange(&stream, bytes, tagStart + 4, bytes.size());
  EXPECT_EQ(stream.Seek(0), kStepDone);
  // Interpreting the End tag itself returns kStepDone; only the Step after it reports kStepEnd.
  EXPECT_EQ(stream.Step(), kStepDone);  // End
  EXPECT_EQ(stream.Step(), kStepEnd);
}

TEST(MovieStream, HalfReceivedDefinitionIsNotDefined) {
  MovieWriter movie;
  DefineEmptyShape(movie, 9, {0, 100, 0, 100});
  movie.End();
  std::vector<uint8_t> bytes = movie.Finish();
  MovieStream stream;
  // The last 4 bytes are held back, so the shape tag is not all there and its definition must not
  // appear in the table yet.
  AppendRange(&stream, bytes, 0, bytes.size() - 4);
  EXPECT_EQ(stream.Seek(0), kStepNeedData);
  EXPECT_EQ(stream.Characters().Find(9), nullptr);
  AppendRange(&stream, bytes, bytes.size() - 4, bytes.size());
  EXPECT_EQ(stream.Seek(0), kStepEnd);
  const Character* shape = stream.Characters().Find(9);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->type, CharacterType::Shape);
  EXPECT_EQ(shape->bounds, (SRect{0, 100, 0, 100}));
  // dataOffset points into Body() just past the bounds, at the zero fill style count.
  EXPECT_EQ(stream.Body()[shape->dataOffset], 0);  // the fill style count
}

TEST(MovieStream, FileHeaderOutcomes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t error;
  };
  // Changing the third byte breaks the signature while the length stays valid.
  std::vector<uint8_t> wrongSignature = RawMovie({0x00, 0x00});
  wrongSignature[2] = 'X';
  // Lengths of 7 and 1 are shorter than the 8-byte file header and count as a bad signature.
  // 0xFFFFFFFF is refused as too large to hold.
  const Case cases[] = {
      {"wrong signature", wrongSignature, kStepBadSignature},
      {"length below the header", RawMovie({0x00, 0x00}, 7), kStepBadSignature},
      {"length of one", RawMovie({0x00, 0x00}, 1), kStepBadSignature},
      {"length beyond what a movie may be", RawMovie({0x00, 0x00}, 0xFFFFFFFF), kStepOutOfMemory},
  };
  for (const Case& c : cases) {
    MovieStream stream;
    // The first seven bytes go in one at a time, so a verdict given too early would show.
    for (size_t i = 0; i < 7; ++i) {
      stream.Append(&c.bytes[i], 1);
      ASSERT_EQ(stream.Error(), 0) << c.name << ": no verdict before the eighth byte";
    }
    stream.Append(&c.bytes[7], static_cast<int32_t>(c.bytes.size() - 7));
    EXPECT_EQ(stream.Error(), c.error) << c.name;
    // The error persists: Step and Seek return it as well, until Reset.
    EXPECT_EQ(stream.Step(), c.error) << c.name;
    EXPECT_EQ(stream.Seek(3), c.error) << c.name;
    stream.Reset();
    EXPECT_EQ(stream.Error(), 0) << c.name << ": reset leaves the failed state";
  }
}

TEST(MovieStream, FrameIntervals) {
  struct Case {
    uint16_t rate;
    int32_t interval;
  };
  // FrameRate() is the header value shifted left by 8. Each expected interval is 1000 divided by
  // the frames per second of the 8.8 rate, rounded down: 0x0C00 is 12 and 1000/12 = 83; 0x1800 is
  // 24, giving 41; 0xFFFF is just under 256, giving 3. A zero rate gets kZeroRateFrameInterval
  // instead of a division.
  for (Case c : {Case{0x0100, 1000}, Case{0x1800, 41}, Case{0x0C00, 83}, Case{0x0F00, 66},
                 Case{0xFFFF, 3}, Case{0, kZeroRateFrameInterval}}) {
    MovieWriter movie;
    movie.SetFrameRate(c.rate);
    movie.End();
    std::vector<uint8_t> bytes = movie.Finish();
    MovieStream stream;
    stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
    // EnsureHeader parses the movie header once enough data is present and reports whether it
    // could.
    ASSERT_TRUE(stream.EnsureHeader());
    EXPECT_EQ(stream.FrameRate(), c.rate << 8);
    EXPECT_EQ(stream.FrameInterval(), c.interval) << c.rate;
  }
}

TEST(MovieStream, ShortCompleteBodyStillHasAHeader) {
  // A one-byte RECT header and an End tag: a body of 7 bytes, shorter than the longest header.
  std::vector<uint8_t> bytes = RawMovie({0x00, 0x00});
  MovieStream stream;
  AppendRange(&stream, bytes, 0, bytes.size() - 1);
  EXPECT_FALSE(stream.EnsureHeader());  // not all there yet: wait
  AppendRange(&stream, bytes, bytes.size() - 1, bytes.size());
  // Once the declared length has arrived, the short body is enough, and the header reads a frame
  // count of 1.
  EXPECT_TRUE(stream.IsComplete());
  EXPECT_TRUE(stream.EnsureHeader());
  EXPECT_EQ(stream.FrameCount(), 1);
  EXPECT_EQ(stream.Seek(0), kStepEnd);
}

TEST(MovieStream, FreeCharacterDropsItsObjectsFirst) {
  MovieWriter movie;
  DefineEmptyShape(movie, 4, {0, 10, 0, 10});
  // Redefining id 4 makes no display call: the record starts with the placement.
  DefineEmptyShape(movie, 4, {0, 20, 0, 20});
  movie.PlaceObject(4, 1, Matrix2D{});
  // Freeing id 4 records two forget calls for it and removes it from the table, so the later
  // placement of id 4 records nothing.
  movie.FreeCharacter(4);
  movie.PlaceObject(4, 2, Matrix2D{});  // nothing left to place
  movie.ShowFrame();
  movie.End();
  std::vector<uint8_t> bytes = movie.Finish();
  RecordingDisplay display;  // outlives the stream, which clears it when destroyed
  MovieStream stream;
  stream.AttachDisplay(&display);
  stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(stream.Seek(0), kStepDone);
  const std::vector<std::string> expected = {"place id=4 type=0 key=00040001 tx=0 ty=0",
                                             "forget id=4", "forget id=4"};
  EXPECT_EQ(display.calls, expected);
  EXPECT_EQ(stream.Characters().Find(4), nullptr);
}

TEST(MovieStream, DefinitionRecords) {
  MovieWriter movie;
  BitWriter button;
  // Button body: id 3, then two zero bytes. The button's bounds stay unset.
  button.WriteU16(3);
  button.WriteU8(0);
  button.WriteU8(0);
  movie.Tag(Tag::DefineButton, button);
  BitWriter font;
  font.WriteU16(5);
  font.WriteU16(0);
  movie.Tag(Tag::DefineFont, font);
  BitWriter info;  // names the font
  info.WriteU16(5);
  info.WriteU8(0);
  info.WriteU8(0);
  movie.Tag(Tag::DefineFontInfo, info);
  DefineEmptyShape(movie, 6, {0, 1, 0, 1});
  BitWriter infoOnShape;  // names a shape: no effect
  infoOnShape.WriteU16(6);
  infoOnShape.WriteU8(0);
  movie.Tag(Tag::DefineFontInfo, infoOnShape);
  BitWriter text;
  text.WriteU16(8);
  WriteRect(text, {-5, 5, -6, 6});
  WriteMatrix(text, Matrix2D{});
  movie.Tag(Tag::DefineText, text);
  movie.End();
  std::vector<uint8_t> bytes = movie.Finish();
  MovieStream stream;
  stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  ASSERT_EQ(stream.Seek(0), kStepEnd);

  const Character* b = stream.Characters().Find(3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->type, CharacterType::Button);
  EXPECT_TRUE(RectIsUnset(b->bounds));
  const Character* f = stream.Characters().Find(5);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->type, CharacterType::Font);
  // A zero fontInfoOffset means no info, as for shape 6. For font 5 it is set, and the U16 two
  // bytes before it is the font id the info named.
  EXPECT_NE(f->fontInfoOffset, 0u);
  EXPECT_EQ(stream.ReaderAt(f->fontInfoOffset - 2).U16(), 5u);  // just after the info's font id
  const Character* s = stream.Characters().Find(6);
  EXPECT_EQ(s->fontInfoOffset, 0u);
  const Character* t = stream.Characters().Find(8);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->type, CharacterType::Text);
  EXPECT_EQ(t->bounds, (SRect{-5, 5, -6, 6}));
  // A text's dataOffset points at its MATRIX, which follows the id and the bounds.
  EXPECT_EQ(stream.ReaderAt(t->dataOffset).ReadMatrix(), Matrix2D{});
}

TEST(MovieStream, ResetForgetsTheMovie) {
  std::vector<uint8_t> bytes = SampleMovie();
  MovieStream stream;
  stream.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  ASSERT_EQ(stream.Seek(2), kStepDone);
  stream.Reset();
  // Reset returns to the state before any append: no expected length (-1), nothing received, no
  // body, no header and no characters.
  EXPECT_EQ(stream.Expected(), -1);
  EXPECT_EQ(stream.Received(), 0);
  EXPECT_EQ(stream.Body(), nullptr);
  EXPECT_FALSE(stream.HeaderParsed());
  EXPECT_EQ(stream.Characters().Find(1), nullptr);
  // With nothing appended, Seek waits rather than failing.
  EXPECT_EQ(stream.Seek(0), kStepNeedData);
  AppendInChunks(&stream, bytes, 5);  // a second movie plays as the first did
  EXPECT_EQ(stream.Seek(1000), kStepEnd);
  EXPECT_EQ(stream.CurrentFrame(), 3);
}

}  // namespace
}  // namespace glim
