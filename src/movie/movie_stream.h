// MovieStream: the progressive parser of a movie.
//
// Usage: construct, AttachDisplay (optional), then Append every downloaded chunk (any size, even
// one byte) and call Seek(frame) or Step as playback needs. A tag is interpreted only once all of
// its bytes have arrived; until then Step and Seek answer kStepNeedData and resume at the same
// tag after the next Append. Going back in time rewinds and replays from the first tag.
//
// File layout (little-endian): "GMV", version byte, U32 total length (header included), then the
// body: the movie header (RECT frame rectangle in twips, U16 frame rate in 8.8 frames per
// second, U16 frame count) and the tags. A tag header is a U16 word, code = word >> 6, length =
// word & 0x3F, where length 63 means a U32 length follows.
//
// The body is stored once, in a buffer sized from the file header; characters keep offsets into
// it, so the stream must stay in place (it cannot be copied or moved) while they exist.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/limit_report.h"
#include "movie/character_table.h"
#include "movie/stream_reader.h"

namespace glim {

class MovieDisplay;
struct JpegDecoder;

// Results of Step and Seek.
enum StepResult : int32_t {
  kStepDone = 0,           // one tag interpreted / target frame reached
  kStepNeedData = 1,       // more data is needed; nothing was consumed
  kStepEnd = 2,            // the End tag was interpreted earlier
  kStepBadSignature = -1,  // not a movie
  kStepOutOfMemory = -2,   // the body buffer could not be allocated
};

enum TagCode : uint16_t {
  kTagEnd = 0,
  kTagShowFrame = 1,
  kTagDefineShape = 2,
  kTagFreeCharacter = 3,
  kTagPlaceObject = 4,
  kTagRemoveObject = 5,
  kTagDefineBits = 6,
  kTagDefineButton = 7,
  kTagJpegTables = 8,
  kTagSetBackgroundColor = 9,
  kTagDefineFont = 10,
  kTagDefineText = 11,
  kTagDoAction = 12,
  kTagDefineFontInfo = 13,
};
constexpr int kTagCodeCount = 14;
const char* TagName(uint32_t code);  // "Unknown" for codes 14 and above

constexpr int32_t kFileHeaderSize = 8;
// The longest movie header: a RECT of 5 + 4 * 31 bits (17 bytes) and two U16s.
constexpr int32_t kLongestMovieHeader = 21;
// The largest body a movie may announce. A larger file header is refused like a failed
// allocation, so a forged length cannot make the player reserve gigabytes.
constexpr int64_t kMaxBodyBytes = int64_t{256} << 20;
// Interval given to a movie whose frame rate is 0 (one frame per second).
constexpr int32_t kZeroRateFrameInterval = 1000;

struct TagHeader {
  uint32_t code = 0;
  int64_t length = 0;      // body bytes
  int32_t start = 0;       // body offset of the tag word
  int32_t bodyStart = 0;   // body offset of the tag body
  int64_t end = 0;         // bodyStart + length
};

// Reads the tag header at `position` from `size` bytes of body. False when the header itself
// has not fully arrived.
bool ReadTagHeader(const uint8_t* body, int32_t size, int32_t position, TagHeader* out);

// Bodies of the DoAction tags met since the queue was last emptied; at most 16.
struct FrameActionQueue {
  static constexpr int kCapacity = 16;
  uint32_t offsets[kCapacity] = {};
  int32_t count = 0;

  bool Push(uint32_t offset) {
    if (count >= kCapacity) return false;
    offsets[count++] = offset;
    return true;
  }
  void Clear() { count = 0; }
};

class MovieStream {
 public:
  MovieStream();
  ~MovieStream();
  MovieStream(const MovieStream&) = delete;
  MovieStream& operator=(const MovieStream&) = delete;

  // The display must outlive the stream (or be detached with nullptr): rewinding, and so the
  // destructor, clears it.
  void AttachDisplay(MovieDisplay* display) { display_ = display; }
  MovieDisplay* Display() const { return display_; }

  void Append(const uint8_t* bytes, int32_t count);
  bool EnsureHeader();
  bool IsComplete() const { return body_ && received_ >= expected_; }
  int32_t Step();
  int32_t Seek(int32_t frame);
  void RewindStream();
  void Reset();

  // Header values.
  int32_t Error() const { return error_; }
  uint8_t Version() const { return version_; }
  bool HeaderParsed() const { return headerParsed_; }
  const SRect& FrameRect() const { return frameRect_; }
  Fixed FrameRate() const { return frameRate_; }  // frames per second, 16.16
  int32_t FrameInterval() const { return frameInterval_; }  // milliseconds
  uint16_t FrameCount() const { return frameCount_; }
  int32_t Expected() const { return expected_; }  // body length; -1 until the file header is in
  int32_t Received() const { return received_; }

  // Playback state.
  int32_t CurrentFrame() const { return currentFrame_; }
  bool EndReached() const { return endReached_; }
  int32_t Position() const { return reader_.position; }
  int32_t RewindPosition() const { return rewindPosition_; }
  FrameActionQueue& ActionQueue() { return actions_; }
  CharacterTable& Characters() { return characters_; }
  const CharacterTable& Characters() const { return characters_; }

  // The body and a reader for re-reading a stored definition at `offset`: bounded by the bytes
  // received, without a tag limit.
  const uint8_t* Body() const { return body_; }
  StreamReader ReaderAt(uint32_t offset) const;

  // What reading the movie dropped at a limit (characters, font names, JPEG images, frame
  // actions), counted since the stream was made or Reset; replays count again.
  LimitReport& Limits() { return limits_; }
  const LimitReport& Limits() const { return limits_; }

  // The JPEG bridge keeps its decoder here (created by JPEGTables, destroyed by a rewind).
  JpegDecoder*& JpegDecoderSlot() { return jpeg_; }

 private:
  void InterpretTag(uint32_t code);
  void DefineCharacter(CharacterType type, bool hasBounds);
  void FreeCharacterTag();
  void PlaceObjectTag();
  void RemoveObjectTag();
  void SetBackgroundColorTag();
  void DefineFontInfoTag();
  void DestroyJpeg();

  StreamReader reader_;
  int32_t tagEnd_ = 0;
  int32_t rewindPosition_ = 0;
  int32_t error_ = 0;
  int32_t received_ = 0;
  int32_t expected_ = -1;
  SRect frameRect_{0, 1440, 0, 1440};
  Fixed frameRate_ = 0;
  int32_t frameInterval_ = 0;
  uint16_t frameCount_ = 0;
  uint8_t version_ = 0;
  uint8_t headerBytes_[kFileHeaderSize] = {};
  int32_t headerByteCount_ = 0;
  bool headerParsed_ = false;
  bool endReached_ = false;
  int32_t currentFrame_ = -1;
  uint8_t* body_ = nullptr;
  JpegDecoder* jpeg_ = nullptr;
  MovieDisplay* display_ = nullptr;
  FrameActionQueue actions_;
  CharacterTable characters_;
  LimitReport limits_;
};

}  // namespace glim
