// 128-bit class and interface ids, and their registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38 characters, upper-case hex when written; either
// case is read). The fields are those of the text's groups: data1 is the first 8 digits, data2
// and data3 the next two groups of 4, data4 the last 16 digits as 8 bytes in text order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glim {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};

  friend constexpr bool operator==(const Guid&, const Guid&) = default;
};

// The all-zero id: "no interface" where a call asks for one (a dispatch call's reserved id).
inline constexpr Guid kNullGuid{};

inline constexpr size_t kGuidTextLength = 38;

namespace guid_detail {

constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads `digits` hex digits at `at`; false when one is not a hex digit.
constexpr bool ReadHex(std::string_view text, size_t at, int digits, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexValue(text[at + static_cast<size_t>(i)]);
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

// Reached only when a compile-time id text is malformed: not a constant expression, so the
// compiler rejects the id.
inline void MalformedGuidText() {}

}  // namespace guid_detail

// Reads the registry text form; false (and *out untouched) when `text` is not exactly that form.
constexpr bool ParseGuid(std::string_view text, Guid* out) {
  if (text.size() != kGuidTextLength || text.front() != '{' || text.back() != '}') return false;
  if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return false;
  Guid g;
  uint32_t v = 0;
  if (!guid_detail::ReadHex(text, 1, 8, &g.data1)) return false;
  if (!guid_detail::ReadHex(text, 10, 4, &v)) return false;
  g.data2 = static_cast<uint16_t>(v);
  if (!guid_detail::ReadHex(text, 15, 4, &v)) return false;
  g.data3 = static_cast<uint16_t>(v);
  constexpr size_t kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) {
    if (!guid_detail::ReadHex(text, kByteAt[i], 2, &v)) return false;
    g.data4[i] = static_cast<uint8_t>(v);
  }
  *out = g;
  return true;
}

// An id written in source as its registry text; a malformed text does not compile.
consteval Guid GuidFromText(const char (&text)[kGuidTextLength + 1]) {
  Guid g;
  if (!ParseGuid(std::string_view(text, kGuidTextLength), &g)) guid_detail::MalformedGuidText();
  return g;
}

// The registry text form, upper-case hex.
std::string FormatGuid(const Guid& id);

}  // namespace glim
