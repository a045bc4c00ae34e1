// Writers of buttons and action lists: button records, the DefineButton tag, actions and the
// DoAction tag. Each is read back by movie/button_definition.h.
//
// Usage:
//   ActionListWriter actions;
//   actions.GotoFrame(0);  actions.Play();  actions.End();
//   ButtonRecord records[] = {{kButtonUp | kButtonHitTest, shapeId, 1, Matrix2D{}}};
//   DefineButton(movie, buttonId, records, actions);
//   DoAction(movie, frameActions);                 // a DoAction body is one action list
//
// An action whose code has bit 0x80 is written as code, U16 data length, data; any other code
// alone. A record with flags 0 (it would end the records), data longer than 0xFFFF bytes, or a
// data action code without bit 0x80 is written as well as it can be and marks the writer
// failed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "author/bit_writer.h"
#include "author/movie_writer.h"
#include "movie/button_definition.h"

namespace glim {

// flags (non-zero), U16 character id, U16 depth offset, MATRIX.
void WriteButtonRecord(BitWriter& out, const ButtonRecord& record);

// Builds an action list in a buffer of its own. Call End() before taking the bytes.
class ActionListWriter {
 public:
  void NextFrame() { Simple(kActionNextFrame); }
  void PreviousFrame() { Simple(kActionPreviousFrame); }
  void Play() { Simple(kActionPlay); }
  void Stop() { Simple(kActionStop); }
  void ToggleQuality() { Simple(kActionToggleQuality); }
  void GotoFrame(uint32_t frame);  // 0..0xFFFF, counted from 0
  void GetUrl(std::string_view url, std::string_view target);
  // Any code without data (bit 0x80 clear, not 0).
  void Simple(uint8_t code);
  // Any code with data (bit 0x80 set): code, U16 length, the bytes.
  void WithData(uint8_t code, std::span<const uint8_t> data);
  // The code 0 that ends the list.
  void End() { bits_.WriteU8(kActionEnd); }

  const BitWriter& Bits() const { return bits_; }
  const std::vector<uint8_t>& Bytes() const { return bits_.Bytes(); }
  bool Failed() const { return bits_.Failed(); }

 private:
  BitWriter bits_;
};

// A DefineButton body: U16 id, the records, U8 0, the action list.
BitWriter ButtonBody(uint32_t id, std::span<const ButtonRecord> records,
                     const ActionListWriter& actions);
void DefineButton(MovieWriter& movie, uint32_t id, std::span<const ButtonRecord> records,
                  const ActionListWriter& actions);
// A DoAction tag holding the list.
void DoAction(MovieWriter& movie, const ActionListWriter& actions);

}  // namespace glim
