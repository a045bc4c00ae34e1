// The case of ASCII letters, for the names, schemes and prefixes that compare without it.
// Only A..Z and a..z change; every other byte or UTF-16 unit (code-page letters above 0x7F
// included) is left as it is, whatever the locale.
#pragma once

#include <string_view>

namespace glim {

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char16_t LowerAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

}  // namespace glim
