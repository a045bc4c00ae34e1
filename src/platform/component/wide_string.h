// Wide strings as the component interfaces pass them: UTF-16, length-prefixed, allocated and
// freed by this module only.
//
// Layout of one allocation: a 32-bit length in bytes (not counting the terminator), the UTF-16
// units, then a zero unit. A Bstr points at the first unit, so it also reads as a zero-terminated
// string; it may hold zero units inside, which only the length prefix counts. A null Bstr means
// the empty string everywhere a Bstr is read.
//
// Interfaces pass strings two ways: a Bstr (length-prefixed, from this module) or a
// `const char16_t*` that is zero-terminated (names, locations); never read the prefix of the
// latter.
//
// Ownership, as the component model has it: whoever allocates a Bstr frees it with FreeString,
// unless it hands it on: a callee that returns a Bstr (an out value) gives it to its caller, and a
// Bstr passed into a call stays the caller's (the callee copies what it keeps).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/ascii.h"  // names (members, properties) compare without ASCII case

namespace glim {

using Bstr = char16_t*;

// Longest string in units: the byte length and the terminator fit the 32-bit prefix.
inline constexpr uint32_t kMaxStringLength = 0x7FFFFFF0;

// A new string with the units of zero-terminated `text`; nullptr for a null `text` or when
// memory is short.
Bstr AllocString(const char16_t* text);
// A new string of `length` units copied from `text` (zero units when `text` is null); nullptr
// when memory is short or `length` exceeds kMaxStringLength.
Bstr AllocStringLen(const char16_t* text, uint32_t length);
// Frees a string of this module; nullptr is allowed.
void FreeString(Bstr text);
// Units of a string of this module (from its prefix); 0 for nullptr.
uint32_t StringLength(Bstr text);
// A zero-terminated string as a view; nullptr is the empty string.
inline std::u16string_view TerminatedView(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// Conversions. Code-page text is Windows-1252 (every byte has a character; the five bytes it
// leaves undefined read as the C1 controls of their value and go back to the same byte). Going
// back, a character the code page lacks becomes '?', a surrogate pair one '?'. Zero units convert to
// zero bytes and back. UTF-8 that is malformed decodes to U+FFFD; lone surrogates encode as
// U+FFFD. The Bstr results are nullptr when memory is short.
Bstr CodePageToString(std::string_view text);
std::string StringToCodePage(const char16_t* text, uint32_t length);
inline std::string StringToCodePage(Bstr text) {
  return StringToCodePage(text, StringLength(text));
}
Bstr Utf8ToString(std::string_view text);
std::string StringToUtf8(const char16_t* text, uint32_t length);
inline std::string StringToUtf8(Bstr text) {
  return StringToUtf8(text, StringLength(text));
}
// A zero-terminated string (not a Bstr of this module) as UTF-8; nullptr is "".
inline std::string TerminatedToUtf8(const char16_t* text) {
  std::u16string_view view = TerminatedView(text);
  return StringToUtf8(view.data(), static_cast<uint32_t>(view.size()));
}

// Owns one Bstr and frees it on reset or destruction.
class UniqueString {
 public:
  UniqueString() = default;
  explicit UniqueString(Bstr text) : text_(text) {}
  UniqueString(UniqueString&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  UniqueString& operator=(UniqueString&& other) noexcept {
    Reset(std::exchange(other.text_, nullptr));
    return *this;
  }
  ~UniqueString() { FreeString(text_); }

  Bstr Get() const { return text_; }
  uint32_t Length() const { return StringLength(text_); }
  void Reset(Bstr text = nullptr) { FreeString(std::exchange(text_, text)); }
  // Hands the string to the caller.
  Bstr Release() { return std::exchange(text_, nullptr); }

 private:
  Bstr text_ = nullptr;
};

}  // namespace glim
