// Class and interface ids: the registry text form read and written back.
#include <gtest/gtest.h>

#include "platform/component/guid.h"

namespace glim {
namespace {

TEST(GuidTest, TextRoundTripsAndFieldsFollowTheGroups) {
  constexpr Guid kId = GuidFromText("{4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6F4}");
  static_assert(kId.data1 == 0x4B19E7A3 && kId.data2 == 0x63C2 && kId.data3 == 0x4F5D);
  static_assert(kId.data4[0] == 0x9E && kId.data4[1] == 0x21 && kId.data4[7] == 0xF4);

  const char* texts[] = {
      "{4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6F4}",
      "{00000000-0000-0000-0000-000000000000}",
      "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}",
      "{00020400-0000-0000-C000-000000000046}",
  };
  for (const char* text : texts) {
    Guid id;
    ASSERT_TRUE(ParseGuid(text, &id)) << text;
    EXPECT_EQ(FormatGuid(id), text);
  }
  // Lower case reads; writing is upper case.
  Guid lower;
  ASSERT_TRUE(ParseGuid("{7dd95801-9882-11cf-9fa9-00aa006c42c4}", &lower));
  EXPECT_EQ(FormatGuid(lower), "{7DD95801-9882-11CF-9FA9-00AA006C42C4}");
}

TEST(GuidTest, MalformedTextsAreRefusedAndLeaveTheIdAlone) {
  const char* texts[] = {
      "",
      "4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6F4",      // no braces
      "{4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6F}",     // a digit short
      "{4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6F40}",   // a digit long
      "{4B19E7A363C2-4F5D-9E21-7D08A5C3B6F4-}",    // dash out of place
      "{4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6G4}",    // not hex
      "(4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6F4)",
      "{4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6F4} ",
  };
  for (const char* text : texts) {
    Guid id = GuidFromText("{11111111-2222-3333-4444-555555555555}");
    Guid before = id;
    EXPECT_FALSE(ParseGuid(text, &id)) << text;
    EXPECT_EQ(id, before) << text;
  }
}

}  // namespace
}  // namespace glim
