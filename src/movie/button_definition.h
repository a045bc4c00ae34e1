// Button definitions and action lists.
//
// A DefineButton body is: U16 id, button records, U8 0, action list. The Button character's data
// offset points at the first record. A DoAction body is one action list.
//
//   Button record: U8 flags (not 0; Up 0x01, Over 0x02, Down 0x04, HitTest 0x08), U16 child
//                  character id, U16 depth offset (added modulo 65536 to the button's depth),
//                  MATRIX (child to button space). A zero flags byte ends the records.
//   Action:        U8 code (0 ends the list); when code & 0x80: U16 length and length data
//                  bytes. The next action starts right after the data (after the code when bit
//                  0x80 is clear), whatever the action read.
//     0x04 NextFrame  0x05 PreviousFrame  0x06 Play  0x07 Stop  0x08 ToggleQuality
//     0x81 GotoFrame: U16 frame number, counted from 0
//     0x83 GetURL:    URL and target, each a zero-terminated string
//   Other codes are skipped.
//
// Usage:
//   ButtonRecordReader records(stream.ReaderAt(button->dataOffset));
//   for (ButtonRecord rec; records.Next(&rec);) ...
//   ActionListReader actions(SkipButtonRecords(stream.ReaderAt(button->dataOffset)));
//   for (Action action; actions.Next(&action);) ...   // also over a queued DoAction offset
//
// Both readers end on any bytes: reads past the data give zeros, and a zero flags byte or code
// ends them. A record or action that runs off the data ends the list without being returned.
#pragma once

#include <cstdint>
#include <string>

#include "base/geometry.h"
#include "movie/stream_reader.h"

namespace glim {

// Button state bits; HitTest only marks records of the clickable area.
constexpr uint32_t kButtonUp = 0x01;
constexpr uint32_t kButtonOver = 0x02;
constexpr uint32_t kButtonDown = 0x04;
constexpr uint32_t kButtonHitTest = 0x08;

struct ButtonRecord {
  uint8_t flags = 0;
  uint16_t characterId = 0;
  uint16_t depthOffset = 0;
  Matrix2D matrix;  // child space to button space
};

// Reads the button records up to the zero byte that ends them.
class ButtonRecordReader {
 public:
  // `reader` at the first record (the Button character's data offset).
  explicit ButtonRecordReader(const StreamReader& reader) : reader_(reader) {}

  // The next record; false at the end byte (consumed) or when the data ran out. Once false,
  // always false.
  bool Next(ButtonRecord* out);
  // After Next has returned false at the end byte: positioned at the action list.
  const StreamReader& Reader() const { return reader_; }

 private:
  StreamReader reader_;
  bool done_ = false;
};

// A reader at the action list of a button whose records start where `reader` stands.
StreamReader SkipButtonRecords(const StreamReader& reader);

enum ActionCode : uint8_t {
  kActionEnd = 0x00,
  kActionNextFrame = 0x04,
  kActionPreviousFrame = 0x05,
  kActionPlay = 0x06,
  kActionStop = 0x07,
  kActionToggleQuality = 0x08,
  kActionGotoFrame = 0x81,
  kActionGetUrl = 0x83,
};
constexpr uint8_t kActionHasData = 0x80;

// One action. `frame` is set for GotoFrame, `url` and `target` for GetURL; other codes carry
// only their code, and their data (if any) is skipped.
struct Action {
  uint8_t code = kActionEnd;
  uint16_t length = 0;     // data bytes (0 when bit 0x80 is clear)
  int32_t dataOffset = 0;  // position of the data in the reader's bytes
  uint16_t frame = 0;
  std::string url;
  std::string target;
};

// Walks an action list.
class ActionListReader {
 public:
  explicit ActionListReader(const StreamReader& reader) : reader_(reader) {}

  // The next action; false at code 0 or when the data ran out. Once false, always false.
  bool Next(Action* out);
  const StreamReader& Reader() const { return reader_; }

 private:
  StreamReader reader_;
  bool done_ = false;
};

}  // namespace glim
