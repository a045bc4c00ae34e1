#include "base/ascii.h"

#include <gtest/gtest.h>

namespace glim {
namespace {

// Only A..Z fold: code-page letters above 0x7F (0xC0 and 0xE0, A and a with grave) and the
// neighbours of the letter ranges ('@', '[', '`', '{') stay as they are.
TEST(AsciiCase, OnlyAsciiLettersFold) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"ShowAll", "showall", true}, {"", "", true},          {"abc", "abcd", false},
      {"\xC0", "\xE0", false},      {"@", "`", false},       {"[", "{", false},
      {"Zz", "zZ", true},           {"GMCommand:", "gmcommand:", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
  EXPECT_TRUE(EqualsIgnoringAsciiCase(u"TRUE", u"true"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase(u"\u00C0", u"\u00E0"));
  EXPECT_EQ(LowerAscii(u'\u0130'), u'\u0130');  // capital I with dot: not ASCII
}

TEST(AsciiCase, PrefixWithoutCase) {
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("gmcommand:quit", "GMCommand:"));
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("GMCommand:", "GMCommand:"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("GMCommand", "GMCommand:"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("http://x", "GMCommand:"));
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("anything", ""));
}

}  // namespace
}  // namespace glim
