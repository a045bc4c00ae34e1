// Wide strings: the length prefix and the conversions to and from the system code page and UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "component_helpers.h"
#include "platform/component/wide_string.h"

namespace glim {
namespace {

// Builds the units from the length prefix instead of stopping at the first zero, so strings with
// inner zeros compare whole.
std::u16string Units(Bstr text) { return std::u16string(text, StringLength(text)); }

TEST(WideStringTest, LengthComesFromThePrefixAndCountsInnerZeros) {
  // With a zero unit in the middle, the length of 3 can only come from the prefix, and a
  // terminator is still written after the third unit.
  const char16_t units[] = {u'a', 0, u'b'};
  UniqueString s(AllocStringLen(units, 3));
  ASSERT_NE(s.Get(), nullptr);
  EXPECT_EQ(s.Length(), 3u);
  EXPECT_EQ(s.Get()[3], 0) << "terminated after the counted units";
  EXPECT_EQ(Units(s.Get()), std::u16string(units, 3));

  // A null source with a count allocates that many zero units.
  UniqueString zeros(AllocStringLen(nullptr, 2));
  EXPECT_EQ(Units(zeros.Get()), std::u16string(2, 0));
  UniqueString copied(AllocString(u"movie.glm"));
  EXPECT_EQ(copied.Length(), 9u);

  // A null string has length 0, copying null gives null, a length above kMaxStringLength is
  // refused with null, and freeing null is accepted.
  EXPECT_EQ(StringLength(nullptr), 0u);
  EXPECT_EQ(AllocString(nullptr), nullptr);
  EXPECT_EQ(AllocStringLen(nullptr, kMaxStringLength + 1), nullptr);
  FreeString(nullptr);
}

// Each byte becomes one UTF-16 unit. ASCII maps to itself, high bytes map to the listed
// characters, and the two undefined bytes map to the unit of the same value.
TEST(WideStringTest, CodePageHighBytesAreTheirPunctuationAndLetters) {
  struct Case {
    uint8_t byte;
    char16_t unit;
  } cases[] = {
      {0x80, u'\u20AC'}, {0x85, u'\u2026'}, {0x8A, u'\u0160'}, {0x92, u'\u2019'},
      {0x99, u'\u2122'}, {0x9F, u'\u0178'}, {0xE9, u'\u00E9'}, {0x41, u'A'},
      {0x81, u'\u0081'}, {0x9D, u'\u009D'},  // undefined in the code page: the C1 control
  };
  for (const Case& c : cases) {
    std::string byte(1, static_cast<char>(c.byte));
    UniqueString wide(CodePageToString(byte));
    EXPECT_EQ(Units(wide.Get()), std::u16string(1, c.unit)) << int(c.byte);
  }
}

// All 256 bytes come back unchanged, undefined ones included, so the 256 units the bytes map to
// are all distinct.
TEST(WideStringTest, EveryByteStringSurvivesTheTripThroughWideText) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  UniqueString wide(CodePageToString(all));
  ASSERT_EQ(wide.Length(), 256u);
  EXPECT_EQ(StringToCodePage(wide.Get()), all);
}

// Characters are counted by code point: a valid surrogate pair becomes one '?', and so does each
// unpaired surrogate, wherever it stands.
TEST(WideStringTest, CharactersTheCodePageLacksBecomeOneQuestionMarkEach) {
  struct Case {
    std::u16string units;
    std::string expected;
  } cases[] = {
      {u"\u20AC5", "\x80" "5"},
      {u"\u0100", "?"},
      {u"a\U0001F600b", "a?b"},  // a surrogate pair is one character
      {u"a\xD83D" "b", "a?b"},   // lone high surrogate
      {u"\xDE00", "?"},          // lone low surrogate
      {u"\xD83D", "?"},          // high surrogate at the end
  };
  for (const Case& c : cases) {
    // The explicit length lets a plain u16string buffer be converted without a length prefix.
    EXPECT_EQ(StringToCodePage(c.units.data(), static_cast<uint32_t>(c.units.size())), c.expected);
  }
}

// Characters of one to four bytes round-trip unchanged. The empty text may come back as a null
// string, which the assert allows.
TEST(WideStringTest, Utf8RoundTripsAndMalformedInputDecodesToReplacements) {
  const std::string texts[] = {"", "plain", "caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80 smile"};
  for (const std::string& text : texts) {
    UniqueString wide = Wide(text);
    ASSERT_TRUE(wide.Get() || text.empty());
    EXPECT_EQ(StringToUtf8(wide.Get()), text);
  }
  EXPECT_EQ(Units(Wide("\xF0\x9F\x98\x80").Get()), u"\U0001F600");

  // A truncated but otherwise valid prefix collapses to one U+FFFD. Overlong forms, encoded
  // surrogates, values above U+10FFFF and stray bytes give one U+FFFD per byte.
  struct Case {
    std::string utf8;
    std::u16string units;
  } cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                 // overlong: both bytes refused
      {"\xE2\x82", u"\uFFFD"},                       // cut short: one replacement
      {"\xE2\x82" "A", u"\uFFFDA"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},       // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80", u"\uFFFD"},                           // stray continuation
  };
  for (const Case& c : cases) EXPECT_EQ(Units(Wide(c.utf8).Get()), c.units) << c.utf8;

  // An unpaired surrogate is replaced rather than encoded on its own, and the characters around it
  // are kept.
  const char16_t lone[] = {u'x', 0xD800, u'y'};
  EXPECT_EQ(StringToUtf8(lone, 3), "x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace glim
