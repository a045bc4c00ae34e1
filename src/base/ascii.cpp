/*
 * Compares narrow or UTF-16 strings for equality or for a prefix, folding only ASCII capitals,
 * through one template shared by both overloads.
 */
#include "base/ascii.h"

namespace glim {
namespace {

template <typename Char>
bool Equal(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) { return Equal(a, b); }

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) { return Equal(a, b); }

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  // The size check comes first, so the substr never reaches past the end of text.
  return text.size() >= prefix.size() && Equal(text.substr(0, prefix.size()), prefix);
}

}  // namespace glim
