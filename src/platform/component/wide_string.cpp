/*
 * Allocates, measures and frees the length-prefixed UTF-16 strings, and converts them to and from
 * Windows-1252 and UTF-8. AllocStringLen is the one allocator: it writes a 4-byte byte count, then
 * the units and a zero unit, and returns a pointer just past the prefix. FreeString and
 * StringLength step back from that pointer. The conversions walk characters with NextCharacter and
 * AppendUtf16.
 */
#include "platform/component/wide_string.h"

#include <cstdlib>
#include <cstring>

#include "base/code_page.h"

namespace glim {
namespace {

constexpr size_t kPrefixBytes = sizeof(uint32_t);

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The character at text[*at] (a surrogate pair joined), advancing *at past it; a lone
// surrogate comes back as itself.
uint32_t NextCharacter(const char16_t* text, uint32_t length, uint32_t* at) {
  uint32_t unit = text[(*at)++];
  if (IsHighSurrogate(unit) && *at < length && IsLowSurrogate(text[*at])) {
    uint32_t low = text[(*at)++];
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate that is
    // last, or not followed by a low one, falls through and returns alone.
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  return unit;
}

// The five bytes Windows-1252 leaves undefined read as the C1 controls of the same value; those
// convert back to the same bytes, so that any byte string survives a trip through wide text.
bool IsUndefinedCodePageByte(uint32_t c) {
  return c >= 0x80 && c <= 0x9F && CodePageToUnicode(static_cast<uint8_t>(c)) == c;
}

void AppendUtf16(uint32_t c, std::u16string* out) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    // Example: 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D (0xD800 + 0x3D) and 0xDE00
    // (0xDC00 + 0x200).
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

}  // namespace

Bstr AllocString(const char16_t* text) {
  if (!text) return nullptr;
  size_t length = std::char_traits<char16_t>::length(text);
  if (length > kMaxStringLength) return nullptr;
  return AllocStringLen(text, static_cast<uint32_t>(length));
}

Bstr AllocStringLen(const char16_t* text, uint32_t length) {
  if (length > kMaxStringLength) return nullptr;
  // The limit check above keeps the byte count below 2^32, so it fits the 32-bit prefix. Three
  // units take 4 + 6 + 2 = 12 bytes of block.
  size_t bytes = size_t{length} * sizeof(char16_t);
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefixBytes + bytes + sizeof(char16_t)));
  if (!block) return nullptr;
  uint32_t prefix = static_cast<uint32_t>(bytes);
  std::memcpy(block, &prefix, kPrefixBytes);
  auto* units = reinterpret_cast<char16_t*>(block + kPrefixBytes);
  if (text) {
    std::memcpy(units, text, bytes);
  } else {
    std::memset(units, 0, bytes);
  }
  units[length] = 0;
  return units;
}

void FreeString(Bstr text) {
  // Steps back over the prefix to the address malloc returned.
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefixBytes);
}

uint32_t StringLength(Bstr text) {
  if (!text) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - kPrefixBytes, kPrefixBytes);
  return bytes / sizeof(char16_t);
}

Bstr CodePageToString(std::string_view text) {
  if (text.size() > kMaxStringLength) return nullptr;
  Bstr result = AllocStringLen(nullptr, static_cast<uint32_t>(text.size()));
  if (!result) return nullptr;
  for (size_t i = 0; i < text.size(); ++i) {
    result[i] = static_cast<char16_t>(CodePageToUnicode(static_cast<uint8_t>(text[i])));
  }
  return result;
}

std::string StringToCodePage(const char16_t* text, uint32_t length) {
  std::string result;
  // Takes at most one byte per character, since a surrogate pair shrinks to one byte.
  result.reserve(length);
  for (uint32_t at = 0; at < length;) {
    uint32_t c = NextCharacter(text, length, &at);
    uint8_t byte = '?';
    if (IsUndefinedCodePageByte(c)) {
      byte = static_cast<uint8_t>(c);
    } else {
      UnicodeToCodePage(c, &byte);  // leaves '?' for characters the code page lacks
    }
    result.push_back(static_cast<char>(byte));
  }
  return result;
}

Bstr Utf8ToString(std::string_view text) {
  std::u16string units;
  for (size_t at = 0; at < text.size();) AppendUtf16(DecodeUtf8(text, &at), &units);
  // The limit is checked on the finished units, since one UTF-8 sequence may give two.
  if (units.size() > kMaxStringLength) return nullptr;
  return AllocStringLen(units.data(), static_cast<uint32_t>(units.size()));
}

std::string StringToUtf8(const char16_t* text, uint32_t length) {
  std::string result;
  for (uint32_t at = 0; at < length;) AppendUtf8(NextCharacter(text, length, &at), &result);
  return result;
}

}  // namespace glim
