// MovieWriter: builds a complete movie file in memory.
//
// File layout written by Finish():
//   "GMV"  version:U8  total length:U32 (the whole file, these 8 bytes included)
//   movie header: frame rect:RECT (twips)  frame rate:U16 (8.8 frames per second)
//                 frame count:U16
//   tags, in the order they were added.
// Tag header: a U16 word code << 6 | length for bodies shorter than 63 bytes; otherwise (or
// when forced) the word code << 6 | 63 followed by the length as U32. Codes are 0..1023.
//
// Usage: set the header fields (defaults: version 1, frame rect (0, 1440, 0, 1440), 12 frames
// per second), add tags with the helpers or with Tag(code, body), add End() yourself (a movie
// without it is legal to write, the player then waits for more data), then call Finish().
// The frame count is the one set with SetFrameCount, or else the number of ShowFrame tags
// added. A new definition tag is written by building its body in a BitWriter and passing it to
// Tag(); Failed() reports any value that did not fit its field, in the header or any tag.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "author/bit_writer.h"
#include "base/geometry.h"
#include "movie/stream_reader.h"

namespace glim {

// Appends the header of a tag with `length` body bytes: the short form when the length is below
// 63 and not forced long, the long form otherwise. Code above 1023 marks the writer failed.
void WriteTagHeader(BitWriter& out, uint32_t code, uint64_t length, bool forceLong = false);

class MovieWriter {
 public:
  enum class TagCode : uint32_t {
    End = 0,
    ShowFrame = 1,
    DefineShape = 2,
    FreeCharacter = 3,
    PlaceObject = 4,
    RemoveObject = 5,
    DefineBits = 6,
    DefineButton = 7,
    JPEGTables = 8,
    SetBackgroundColor = 9,
    DefineFont = 10,
    DefineText = 11,
    DoAction = 12,
    DefineFontInfo = 13,
  };
  static constexpr uint32_t kMaxTagCode = 1023;
  static constexpr uint32_t kShortLengthLimit = 63;  // lengths from here on take the long form

  void SetVersion(uint32_t byte) { version = byte; }              // 0..255
  void SetFrameRect(const SRect& twips) { frameRect = twips; }
  void SetFrameRate(uint32_t rate8x8) { frameRate = rate8x8; }    // 8.8: 0x0C00 = 12.0
  void SetFrameCount(uint32_t count) { frameCount = count; }      // 0..0xFFFF
  // The count Finish() writes: the one set, or the ShowFrame tags added so far.
  uint32_t FrameCount() const { return frameCount ? *frameCount : showFrames; }

  // Any tag; `body` is copied.
  void Tag(uint32_t code, std::span<const uint8_t> body, bool forceLong = false);
  void Tag(TagCode code, std::span<const uint8_t> body, bool forceLong = false);
  // The body writer's failure carries over to this writer.
  void Tag(TagCode code, const BitWriter& body, bool forceLong = false);

  // The simple tags. Ids and depths are 16-bit.
  void End();
  void ShowFrame();
  void PlaceObject(uint32_t characterId, uint32_t depth, const Matrix2D& matrix);
  void RemoveObject(uint32_t characterId, uint32_t depth);
  void SetBackgroundColor(Rgba color);
  void FreeCharacter(uint32_t characterId);
  void DoAction(std::span<const uint8_t> actions);  // a complete action list

  // The whole file. May be called again after more tags are added.
  std::vector<uint8_t> Finish();
  // True once any header field or tag did not fit its encoding; never cleared.
  bool Failed() const { return failed || tags.Failed(); }

 private:
  uint32_t version = 1;
  SRect frameRect{0, 1440, 0, 1440};
  uint32_t frameRate = 0x0C00;
  std::optional<uint32_t> frameCount;
  uint32_t showFrames = 0;
  BitWriter tags;  // every tag, header and body, in order
  bool failed = false;
};

}  // namespace glim
