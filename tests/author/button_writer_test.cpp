/*
 * Checks the button and action writers by reading their bytes back. ButtonBody packs a 16-bit id,
 * the button records and an ended ActionListWriter into one BitWriter. The first test reads the id
 * with StreamReader and the records with ButtonRecordReader, then skips past the records with
 * SkipButtonRecords to read the actions with ActionListReader. The other tests pin the exact
 * action bytes, round-trip every action kind, and check that out-of-range input sets Failed on the
 * writer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "author/button_writer.h"
#include "movie/button_definition.h"

namespace glim {
namespace {

using Bytes = std::vector<uint8_t>;

StreamReader Over(const Bytes& bytes, int32_t start = 0) {
  return StreamReader(bytes.data(), static_cast<int32_t>(bytes.size()), start);
}

TEST(ButtonWriter, RecordsRoundTripAndActionsFollowTheEndByte) {
  // The records mix flag combinations, the largest 16-bit id and depth, and matrices with
  // negative, fractional and large entries, so each field must survive its encoding.
  const ButtonRecord records[] = {
      {kButtonUp | kButtonHitTest, 5, 0, {}},  // shown Up and clickable
      {kButtonOver, 0xFFFF, 0xFFFF, {0x20000, 0, 0, 0x20000, -100, 100}},
      {kButtonDown, 1, 7, {0, 0x10000, -0x10000, 0, 0, 0}},
      {kButtonHitTest, 2, 3, {0x8000, 3, -3, 0x8000, 1 << 20, -(1 << 20)}},  // only clickable
      {0x0F, 3, 1, {}},
  };
  ActionListWriter actions;
  actions.Stop();
  actions.End();
  BitWriter body = ButtonBody(42, records, actions);
  ASSERT_FALSE(body.Failed());

  StreamReader r = Over(body.Bytes());
  // The body begins with the button id; in the empty-body test below, id 7 is the bytes 7, 0.
  EXPECT_EQ(r.U16(), 42u);
  ButtonRecordReader reader(r);
  size_t i = 0;
  for (ButtonRecord got; reader.Next(&got); ++i) {
    ASSERT_LT(i, std::size(records));
    EXPECT_EQ(got.flags, records[i].flags) << i;
    EXPECT_EQ(got.characterId, records[i].characterId) << i;
    EXPECT_EQ(got.depthOffset, records[i].depthOffset) << i;
    EXPECT_EQ(got.matrix, records[i].matrix) << i;
  }
  EXPECT_EQ(i, std::size(records));
  // The actions begin after the records' end byte, so the reader has to be moved past the records
  // first.
  ActionListReader list(SkipButtonRecords(r));
  Action action;
  ASSERT_TRUE(list.Next(&action));
  EXPECT_EQ(action.code, kActionStop);
  EXPECT_FALSE(list.Next(&action));
  // The reader ends on the last byte, so the action list's End byte closes the body with nothing
  // after it.
  EXPECT_EQ(list.Reader().position, static_cast<int32_t>(body.Size()));
}

TEST(ButtonWriter, BodyWithoutRecordsOrActions) {
  ActionListWriter none;
  none.End();
  BitWriter body = ButtonBody(7, {}, none);
  // Four bytes: id 7 as little-endian 7, 0; a zero byte ending the empty record list; then the
  // zero End byte of the action list.
  EXPECT_EQ(body.Bytes(), (Bytes{7, 0, 0, 0}));
}

// Codes from 0x80 up carry a 16-bit little-endian length and that many data bytes, while lower
// codes are a single byte. GotoFrame 0 gives 0x81, length 2, then frame 0, 0. GetUrl "a/" with an
// empty target gives 0x83, length 4, then 'a', '/', 0, and a lone 0 for the target.
TEST(ActionWriter, ExactBytes) {
  struct Case {
    const char* what;
    void (*write)(ActionListWriter&);
    Bytes bytes;
  };
  const Case cases[] = {
      {"GotoFrame 0 then Play", [](ActionListWriter& a) { a.GotoFrame(0); a.Play(); },
       {0x81, 2, 0, 0, 0, 0x06, 0x00}},
      {"GetURL with an empty target", [](ActionListWriter& a) { a.GetUrl("a/", ""); },
       {0x83, 4, 0, 'a', '/', 0, 0, 0x00}},
      {"unknown code with data", [](ActionListWriter& a) { a.WithData(0x85, Bytes{1, 2, 3}); },
       {0x85, 3, 0, 1, 2, 3, 0x00}},
      {"codes without data",
       [](ActionListWriter& a) {
         a.NextFrame();
         a.PreviousFrame();
         a.Stop();
         a.ToggleQuality();
       },
       {0x04, 0x05, 0x07, 0x08, 0x00}},
  };
  for (const Case& c : cases) {
    ActionListWriter a;
    c.write(a);
    a.End();
    EXPECT_FALSE(a.Failed()) << c.what;
    EXPECT_EQ(a.Bytes(), c.bytes) << c.what;
  }
}

TEST(ActionWriter, EveryActionRoundTrips) {
  ActionListWriter a;
  a.NextFrame();
  a.PreviousFrame();
  a.Play();
  a.Stop();
  a.ToggleQuality();
  a.GotoFrame(0);
  a.GotoFrame(0xFFFF);
  a.GetUrl("http://example.org/x?y=1", "_blank");
  a.GetUrl("GMCommand:go", "");
  a.Simple(0x42);
  a.WithData(0x85, Bytes{0, 0x81, 0x83});  // data that looks like codes is skipped whole
  a.WithData(0x99, {});
  a.Play();
  a.End();
  ASSERT_FALSE(a.Failed());

  // Unset fields default to zero and empty strings, so codes without a frame or URL must come back
  // with those fields cleared.
  struct Expected {
    uint8_t code;
    uint16_t frame = 0;
    std::string url = "";
    std::string target = "";
  };
  const Expected expected[] = {
      {kActionNextFrame}, {kActionPreviousFrame}, {kActionPlay}, {kActionStop},
      {kActionToggleQuality}, {kActionGotoFrame, 0}, {kActionGotoFrame, 0xFFFF},
      {kActionGetUrl, 0, "http://example.org/x?y=1", "_blank"},
      {kActionGetUrl, 0, "GMCommand:go", ""}, {0x42}, {0x85}, {0x99}, {kActionPlay},
  };
  ActionListReader reader(Over(a.Bytes()));
  size_t i = 0;
  for (Action got; reader.Next(&got); ++i) {
    ASSERT_LT(i, std::size(expected));
    EXPECT_EQ(got.code, expected[i].code) << i;
    EXPECT_EQ(got.frame, expected[i].frame) << i;
    EXPECT_EQ(got.url, expected[i].url) << i;
    EXPECT_EQ(got.target, expected[i].target) << i;
  }
  EXPECT_EQ(i, std::size(expected));
  // Besides the count, the final position shows that the data of 0x85 and 0x99 was skipped by its
  // length, landing exactly past the End byte.
  EXPECT_EQ(reader.Reader().position, static_cast<int32_t>(a.Bytes().size()));
}

TEST(ActionWriter, InvalidActionsFail) {
  struct Case {
    const char* what;
    void (*write)(ActionListWriter&);
  };
  const Case cases[] = {
      {"frame beyond 16 bits", [](ActionListWriter& a) { a.GotoFrame(0x10000); }},
      {"code 0 as an action", [](ActionListWriter& a) { a.Simple(0); }},
      {"data code without data", [](ActionListWriter& a) { a.Simple(0x81); }},
      {"data on a code without the bit", [](ActionListWriter& a) { a.WithData(0x06, Bytes{1}); }},
      {"data longer than 0xFFFF", [](ActionListWriter& a) { a.WithData(0x85, Bytes(0x10000)); }},
      {"zero byte inside a URL", [](ActionListWriter& a) { a.GetUrl(std::string("a\0b", 3), ""); }},
  };
  // No End is written, so Failed must already be set by the bad call itself.
  for (const Case& c : cases) {
    ActionListWriter a;
    c.write(a);
    EXPECT_TRUE(a.Failed()) << c.what;
  }
  BitWriter record;
  WriteButtonRecord(record, {0, 1, 1, {}});  // flags 0 would end the records
  EXPECT_TRUE(record.Failed());
}

}  // namespace
}  // namespace glim
