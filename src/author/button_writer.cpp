/*
 * Turns button records and action lists into bytes and wraps them in DefineButton and DoAction
 * tags. ActionListWriter appends each action to its own BitWriter. GotoFrame and GetUrl first
 * build their data in a scratch BitWriter, pass on its failure, then go through WithData.
 * ButtonBody writes the records, the zero byte that ends them, and a copy of the action list.
 */
#include "author/button_writer.h"

#include <algorithm>

#include "author/records.h"

namespace glim {

void WriteButtonRecord(BitWriter& out, const ButtonRecord& record) {
  // Flags 0 is the byte that ends the record list, so a record with it would cut the list short.
  if (record.flags == 0) out.MarkFailed();
  out.WriteU8(record.flags);
  out.WriteU16(record.characterId);
  out.WriteU16(record.depthOffset);
  WriteMatrix(out, record.matrix);
}

void ActionListWriter::GotoFrame(uint32_t frame) {
  BitWriter data;
  data.WriteU16(frame);
  if (data.Failed()) bits_.MarkFailed();
  WithData(kActionGotoFrame, data.Bytes());
}

void ActionListWriter::GetUrl(std::string_view url, std::string_view target) {
  BitWriter data;
  data.WriteString(url);
  data.WriteString(target);
  if (data.Failed()) bits_.MarkFailed();
  WithData(kActionGetUrl, data.Bytes());
}

void ActionListWriter::Simple(uint8_t code) {
  if (code == kActionEnd || (code & kActionHasData)) bits_.MarkFailed();
  bits_.WriteU8(code);
}

void ActionListWriter::WithData(uint8_t code, std::span<const uint8_t> data) {
  if (!(code & kActionHasData) || data.size() > 0xFFFF) bits_.MarkFailed();
  // Data over 0xFFFF bytes is cut to that length, so the U16 length always matches the bytes that
  // follow.
  data = data.first(std::min<size_t>(data.size(), 0xFFFF));
  bits_.WriteU8(code);
  bits_.WriteU16(static_cast<uint32_t>(data.size()));
  bits_.WriteBytes(data);
}

BitWriter ButtonBody(uint32_t id, std::span<const ButtonRecord> records,
                     const ActionListWriter& actions) {
  BitWriter body;
  body.WriteU16(id);
  for (const ButtonRecord& record : records) WriteButtonRecord(body, record);
  body.WriteU8(0);
  body.WriteBytes(actions.Bytes());
  // WriteBytes copies only the bytes, so the failure flag of the list has to be passed on
  // separately.
  if (actions.Failed()) body.MarkFailed();
  return body;
}

void DefineButton(MovieWriter& movie, uint32_t id, std::span<const ButtonRecord> records,
                  const ActionListWriter& actions) {
  movie.Tag(MovieWriter::TagCode::DefineButton, ButtonBody(id, records, actions));
}

void DoAction(MovieWriter& movie, const ActionListWriter& actions) {
  movie.Tag(MovieWriter::TagCode::DoAction, actions.Bits());
}

}  // namespace glim
