// Saving and restoring the control's settings: named values in a property bag (a page's
// parameters) and a binary record in a stream (a saved document).
//
// Binary record, little-endian, after the framework's own record:
//   0  U32 signature 12345678      4  U8 loop   5  U8 play on load   6  U16 reserved (0)
//   8  U32 background Rgba         12 U16 background priority
//   14 U8 flags: 0x01 automatic quality, 0x02 device fonts, 0x04 context menu off
//   15 U8 high quality             16 U16 scale/align word   18 U16 reserved (0)
//   20 U32 n, the location's length; then n + 1 bytes, the location and a zero (none when n = 0)
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/ascii.h"
#include "control/glimmora_control.h"
#include "display/view_transform.h"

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

bool ReadBag(PropertyBag* bag, const char16_t* name, VarType type, Variant* value) {
  VariantInit(value);
  value->type = type;
  if (Succeeded(bag->Read(name, value)) && value->type == type) return true;
  VariantClear(value);
  return false;
}

bool ReadBagBool(PropertyBag* bag, const char16_t* name, bool* out) {
  Variant value;
  if (!ReadBag(bag, name, VarType::Bool, &value)) return false;
  *out = value.boolValue != 0;
  return true;
}

// A text value in the system code page; false when the bag cannot supply it.
bool ReadBagText(PropertyBag* bag, const char16_t* name, std::string* out) {
  Variant value;
  if (!ReadBag(bag, name, VarType::String, &value)) return false;
  *out = StringToCodePage(value.text);
  VariantClear(&value);
  return true;
}

void WriteBagBool(PropertyBag* bag, const char16_t* name, bool on) {
  Variant value = VariantFromBool(on);
  bag->Write(name, &value);
}

void WriteBagText(PropertyBag* bag, const char16_t* name, const std::string& text) {
  Variant value;
  value.type = VarType::String;
  value.text = CodePageToString(text);
  if (value.text) bag->Write(name, &value);
  VariantClear(&value);
}

// A hex digit's value; any other character counts as 0.
uint32_t HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  return 0;
}

}  // namespace

// ---- Property bag ----

HResult GlimmoraControl::LoadTextState(PropertyBag* bag) {
  std::string text;
  if ((ReadBagText(bag, u"Movie", &text) && !text.empty()) || ReadBagText(bag, u"SRC", &text)) {
    if (!text.empty()) SetMovie(text.c_str());
  }
  bool on = false;
  if (ReadBagBool(bag, u"Loop", &on)) view_.loop = on;
  if (ReadBagBool(bag, u"Play", &on)) view_.playOnLoad = on;
  if (ReadBagText(bag, u"BGColor", &text)) {
    size_t start = !text.empty() && text[0] == '#' ? 1 : 0;
    if (text.size() - start >= 6) {
      const char* hex = text.c_str() + start;
      uint32_t rgb[3];
      for (int i = 0; i < 3; ++i) rgb[i] = HexValue(hex[2 * i]) << 4 | HexValue(hex[2 * i + 1]);
      view_.display.SetBackground(MakeRgba(rgb[0], rgb[1], rgb[2]), kBackgroundPriorityControl);
    }
  }
  if (ReadBagText(bag, u"Quality", &text)) {
    struct QualityText {
      const char* name;
      int32_t high, automatic, best;
    };
    static constexpr QualityText kQualities[] = {
        {"low", 0, 0, -1}, {"high", 1, 0, -1}, {"autolow", 0, 1, -1}, {"autohigh", 1, 1, -1}, {"best", 1, 0, 1}};
    for (const QualityText& q : kQualities) {
      if (!EqualsIgnoringAsciiCase(text, q.name)) continue;
      view_.highQuality = q.high;
      view_.autoQuality = q.automatic;
      if (q.best > 0) view_.bestQuality = 1;
    }
  }
  if (ReadBagText(bag, u"Scale", &text)) {
    if (EqualsIgnoringAsciiCase(text, "showall")) view_.scaleAlign = kScaleShowAll;
    if (EqualsIgnoringAsciiCase(text, "noborder")) view_.scaleAlign = kScaleNoBorder;
    if (EqualsIgnoringAsciiCase(text, "exactfit")) view_.scaleAlign = kScaleExactFit;
  }
  if (ReadBagText(bag, u"SAlign", &text)) {  // every letter found sets its flag; none clears
    for (char c : text) {
      switch (c) {
        case 'l': case 'L': view_.scaleAlign |= kAlignLeft; break;
        case 't': case 'T': view_.scaleAlign |= kAlignTop; break;
        case 'r': case 'R': view_.scaleAlign |= kAlignRight; break;
        case 'b': case 'B': view_.scaleAlign |= kAlignBottom; break;
        default: break;
      }
    }
  }
  if (ReadBagBool(bag, u"DeviceFont", &on)) view_.display.SetDeviceFontMode(on);
  if (ReadBagBool(bag, u"Menu", &on)) view_.menuEnabled = on;
  return S_OK;
}

HResult GlimmoraControl::SaveTextState(PropertyBag* bag) {
  WriteBagText(bag, u"Movie", movieUrl_ ? *movieUrl_ : std::string());
  WriteBagBool(bag, u"Loop", view_.loop != 0);
  WriteBagBool(bag, u"Play", !view_.stopped);
  Rgba background = view_.display.BackgroundColour();
  if (view_.display.BackgroundPriority() >= kBackgroundPriorityControl && background != 0) {
    char hex[7];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", background & 0xFF, (background >> 8) & 0xFF,
                  (background >> 16) & 0xFF);
    WriteBagText(bag, u"BGColor", hex);
  }
  static const char* const kQualityNames[] = {"Low", "High", "AutoLow", "AutoHigh"};
  WriteBagText(bag, u"Quality", kQualityNames[(view_.autoQuality ? 2 : 0) + (view_.highQuality ? 1 : 0)]);
  uint32_t scale = view_.scaleAlign & kScaleModeMask;
  if (scale == kScaleNoBorder) WriteBagText(bag, u"Scale", "NoBorder");
  if (scale == kScaleExactFit) WriteBagText(bag, u"Scale", "ExactFit");
  std::string align;
  if (view_.scaleAlign & kAlignLeft) align += 'L';
  if (view_.scaleAlign & kAlignTop) align += 'T';
  if (view_.scaleAlign & kAlignRight) align += 'R';
  if (view_.scaleAlign & kAlignBottom) align += 'B';
  if (!align.empty()) WriteBagText(bag, u"SAlign", align);
  WriteBagBool(bag, u"DeviceFont", view_.display.DeviceFontMode());
  WriteBagBool(bag, u"Menu", view_.menuEnabled != 0);
  return S_OK;
}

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
  view_.loop = fields[0] != 0;
  view_.playOnLoad = fields[1] != 0;
  view_.autoQuality = (fields[10] & kFlagAutoQuality) != 0;
  view_.highQuality = fields[11] != 0;
  view_.scaleAlign = U16At(fields + 12);
  view_.display.SetDeviceFontMode((fields[10] & kFlagDeviceFont) != 0);
  view_.menuEnabled = (fields[10] & kFlagMenuOff) == 0;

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
  record[4] = view_.loop ? 1 : 0;
  record[5] = view_.playOnLoad ? 1 : 0;
  PutU32(record + 8, view_.display.BackgroundColour());
  PutU16(record + 12, static_cast<uint32_t>(view_.display.BackgroundPriority()));
  record[14] = static_cast<uint8_t>((view_.autoQuality ? kFlagAutoQuality : 0) |
                                    (view_.display.DeviceFontMode() ? kFlagDeviceFont : 0) |
                                    (view_.menuEnabled ? 0 : kFlagMenuOff));
  record[15] = view_.highQuality ? 1 : 0;
  PutU16(record + 16, view_.scaleAlign);
  uint32_t length = movieUrl_ ? static_cast<uint32_t>(movieUrl_->size()) : 0;
  PutU32(record + 20, length);
  uint32_t written = 0;
  HResult hr = stream->Write(record, sizeof record, &written);
  if (Failed(hr) || length == 0) return hr;
  return stream->Write(movieUrl_->c_str(), length + 1, &written);
}

}  // namespace glim
