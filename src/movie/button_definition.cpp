#include "movie/button_definition.h"

#include <utility>

namespace glim {

bool ButtonRecordReader::Next(ButtonRecord* out) {
  if (done_) return false;
  uint32_t flags = reader_.U8();
  if (flags == 0) {  // the end byte, or the end of the data
    done_ = true;
    return false;
  }
  ButtonRecord record;
  record.flags = static_cast<uint8_t>(flags);
  record.characterId = static_cast<uint16_t>(reader_.U16());
  record.depthOffset = static_cast<uint16_t>(reader_.U16());
  record.matrix = reader_.ReadMatrix();
  if (reader_.Overrun()) {  // cut short by the end of the data
    done_ = true;
    return false;
  }
  *out = record;
  return true;
}

StreamReader SkipButtonRecords(const StreamReader& reader) {
  ButtonRecordReader records(reader);
  for (ButtonRecord record; records.Next(&record);) {
  }
  return records.Reader();
}

bool ActionListReader::Next(Action* out) {
  if (done_) return false;
  Action action;
  action.code = static_cast<uint8_t>(reader_.U8());
  if (action.code == kActionEnd || reader_.Overrun()) {
    done_ = true;
    return false;
  }
  if (action.code & kActionHasData) action.length = static_cast<uint16_t>(reader_.U16());
  action.dataOffset = reader_.position;
  // The decoded fields are read from the start of the data; the next action starts after the
  // data whatever they consumed.
  StreamReader data = reader_;
  if (action.code == kActionGotoFrame) {
    action.frame = static_cast<uint16_t>(data.U16());
  } else if (action.code == kActionGetUrl) {
    action.url = data.ReadString();
    action.target = data.ReadString();
  }
  reader_.Skip(action.length);
  if (reader_.Overrun() || data.Overrun()) {  // cut short by the end of the data
    done_ = true;
    return false;
  }
  *out = std::move(action);
  return true;
}

}  // namespace glim
