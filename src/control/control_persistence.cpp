// Saving and restoring the control's settings: named values in a property bag (a page's
// parameters) and a binary record in a stream (a saved document).
//
// Binary record, little-endian, after the framework's own record:
//   0  U32 signature 12345678      4  U8 loop   5  U8 play on load   6  U16 reserved (0)
//   8  U32 background Rgba         12 U16 background priority
//   14 U8 flags: 0x01 automatic quality, 0x02 device fonts, 0x04 context menu off
//   15 U8 high quality             16 U16 scale/align word   18 U16 reserved (0)
//   20 U32 n, the location's length; then n + 1 bytes, the location and a zero (none when n = 0)
#include <cstring>
#include <vector>

#include "control/glimmora_control.h"
#include "control/member_table.h"

namespace glim {
namespace {

constexpr uint32_t kBinarySignature = 12345678;
constexpr uint8_t kFlagAutoQuality = 0x01, kFlagDeviceFont = 0x02, kFlagMenuOff = 0x04;
// A stored location longer than this is refused before anything is allocated: no page or
// document holds a movie location of 64 KiB, and the length comes from a file.
constexpr uint32_t kMaxStoredLocation = 65536;

uint16_t U16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32At(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}

}  // namespace

// ---- Property bag ----

// The named values are the member table's bag fields (member_table.h).
HResult GlimmoraControl::LoadTextState(PropertyBag* bag) {
  LoadBagValues(*this, bag);
  return S_OK;
}

HResult GlimmoraControl::SaveTextState(PropertyBag* bag) { return SaveBagValues(*this, bag); }

// ---- Stream ----

HResult GlimmoraControl::LoadBinaryState(Stream* stream) {
  uint8_t head[4];
  HResult hr = ReadExact(stream, head, 4);
  if (Failed(hr)) return hr;
  if (U32At(head) != kBinarySignature) return E_UNEXPECTED;
  uint8_t fields[16];
  hr = ReadExact(stream, fields, 16);
  if (Failed(hr)) return hr;
  int32_t priority = static_cast<int16_t>(U16At(fields + 8));
  if (priority >= kBackgroundPriorityControl) view_.display.SetBackground(U32At(fields + 4), priority);
  view_.SetLoop(fields[0] != 0);
  view_.SetPlayOnLoad(fields[1] != 0);
  view_.SetQuality(fields[11] != 0, (fields[10] & kFlagAutoQuality) != 0);
  view_.SetScaleAlign(U16At(fields + 12));
  view_.display.SetDeviceFontMode((fields[10] & kFlagDeviceFont) != 0);
  view_.SetMenuEnabled((fields[10] & kFlagMenuOff) == 0);

  uint8_t lengthBytes[4];
  hr = ReadExact(stream, lengthBytes, 4);
  if (Failed(hr)) return hr;
  uint32_t length = U32At(lengthBytes);
  if (length == 0) return S_OK;  // the location set before stays
  if (length > kMaxStoredLocation) return E_OUTOFMEMORY;
  std::vector<char> location(length + 1);
  hr = ReadExact(stream, location.data(), length + 1);
  if (Failed(hr)) return hr;
  location.back() = '\0';  // the stored zero ends it; a record without one ends here
  return SetMovie(location.data());
}

HResult GlimmoraControl::SaveBinaryState(Stream* stream) {
  uint8_t record[24] = {};
  PutU32(record, kBinarySignature);
  record[4] = view_.Loop() ? 1 : 0;
  record[5] = view_.PlayOnLoad() ? 1 : 0;
  PutU32(record + 8, view_.display.BackgroundColour());
  PutU16(record + 12, static_cast<uint32_t>(view_.display.BackgroundPriority()));
  record[14] = static_cast<uint8_t>((view_.AutoQuality() ? kFlagAutoQuality : 0) |
                                    (view_.display.DeviceFontMode() ? kFlagDeviceFont : 0) |
                                    (view_.MenuEnabled() ? 0 : kFlagMenuOff));
  record[15] = view_.HighQuality() ? 1 : 0;
  PutU16(record + 16, view_.ScaleAlign());
  uint32_t length = movieUrl_ ? static_cast<uint32_t>(movieUrl_->size()) : 0;
  PutU32(record + 20, length);
  uint32_t written = 0;
  HResult hr = stream->Write(record, sizeof record, &written);
  if (Failed(hr) || length == 0) return hr;
  return stream->Write(movieUrl_->c_str(), length + 1, &written);
}

}  // namespace glim
