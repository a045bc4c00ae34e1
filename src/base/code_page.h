// The system code page and UTF-8.
//
// Text inside the player (locations, targets, property-bag texts, face names, single-byte
// character codes) is in the system code page, which is Windows-1252 everywhere: 0x80..0x9F are
// its punctuation and letters, not C1 controls. Outside interfaces (fontconfig, file names,
// JSON, a terminal) speak UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace glim {

inline constexpr uint32_t kReplacementCharacter = 0xFFFD;

// The Unicode character of a Windows-1252 byte: 0x80..0x9F are the code page's punctuation and
// letters (the five bytes it leaves undefined map to the C1 control of the same value); every
// other byte is the character of the same value.
uint32_t CodePageToUnicode(uint8_t code);
// The Windows-1252 byte of a Unicode character; false when the code page has none.
bool UnicodeToCodePage(uint32_t character, uint8_t* code);

// Appends the UTF-8 form of a character (surrogates and values above 0x10FFFF become U+FFFD).
void AppendUtf8(uint32_t character, std::string* out);
// Code-page text as UTF-8.
std::string CodePageToUtf8(std::string_view text);

// Decodes the UTF-8 character at text[*at] and advances *at past it. A malformed sequence (a
// stray continuation byte, an overlong form, a surrogate, a value above 0x10FFFF, a sequence
// cut short) gives U+FFFD and is skipped as its longest valid-looking start, at least one byte.
uint32_t DecodeUtf8(std::string_view text, size_t* at);

}  // namespace glim
