#include "platform/font_service.h"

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
  return mapped ? mapped : code;
}

bool UnicodeToCodePage(uint32_t character, uint8_t* code) {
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

}  // namespace glim
