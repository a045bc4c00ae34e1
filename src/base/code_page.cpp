/*
 * Converts between Windows-1252 bytes and Unicode code points, and between code points and UTF-8.
 * The code page table covers only the 32 bytes from 0x80 to 0x9F; every other byte maps to the
 * code point of the same value.
 */
#include "base/code_page.h"

namespace glim {
namespace {

// Windows-1252 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr uint16_t kCodePageHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 0x88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 0x98
};

}  // namespace

uint32_t CodePageToUnicode(uint8_t code) {
  if (code < 0x80 || code > 0x9F) return code;
  uint32_t mapped = kCodePageHigh[code - 0x80];
  // A byte the code page leaves undefined maps to itself, so 0x81 becomes U+0081.
  return mapped ? mapped : code;
}

bool UnicodeToCodePage(uint32_t character, uint8_t* code) {
  // Code points from 0x80 to 0x9F are not mapped by identity; such a character gets a byte only if
  // it appears in the table.
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
    *code = static_cast<uint8_t>(character);
    return true;
  }
  for (uint32_t i = 0; i < 32; ++i) {
    if (kCodePageHigh[i] != 0 && kCodePageHigh[i] == character) {
      *code = static_cast<uint8_t>(0x80 + i);
      return true;
    }
  }
  return false;
}

void AppendUtf8(uint32_t c, std::string* out) {
  // Surrogates and values above 0x10FFFF are written as the replacement character.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // For example, U+00E9 becomes 0xC3 0xA9.
    out->push_back(static_cast<char>(0xC0 | c >> 6));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | c >> 12));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | c >> 18));
    out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string CodePageToUtf8(std::string_view text) {
  std::string utf8;
  for (char byte : text) AppendUtf8(CodePageToUnicode(static_cast<uint8_t>(byte)), &utf8);
  return utf8;
}

uint32_t DecodeUtf8(std::string_view text, size_t* at) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  // The caller must have *at < text.size(). An invalid lead consumes one byte, while a bad
  // continuation stops *at on that byte, so it is read again as a lead.
  uint8_t lead = byte((*at)++);
  if (lead < 0x80) return lead;
  // Continuation count and the lead's value bits; the range of the second byte excludes
  // overlong forms, surrogates and values above 0x10FFFF.
  int more = 0;
  uint32_t c = 0;
  uint8_t low = 0x80, high = 0xBF;
  // Leads 0xC0 and 0xC1 could only start overlong forms, so they fall through to the replacement.
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacementCharacter;
  }
  for (int i = 0; i < more; ++i) {
    if (*at >= text.size()) return kReplacementCharacter;
    uint8_t next = byte(*at);
    if (next < low || next > high) return kReplacementCharacter;
    // Only the second byte has a narrowed range. For example, E2 82 AC builds 0x02, then 0x82,
    // then 0x20AC.
    low = 0x80, high = 0xBF;
    c = c << 6 | (next & 0x3F);
    ++*at;
  }
  return c;
}

}  // namespace glim
