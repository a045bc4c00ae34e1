#include "movie/button_definition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace glim {
namespace {

using Bytes = std::vector<uint8_t>;

StreamReader Over(const Bytes& bytes, int32_t start = 0) {
  return StreamReader(bytes.data(), static_cast<int32_t>(bytes.size()), start);
}

std::vector<ButtonRecord> AllRecords(const StreamReader& at) {
  std::vector<ButtonRecord> records;
  ButtonRecordReader reader(at);
  for (ButtonRecord r; reader.Next(&r);) records.push_back(r);
  return records;
}

std::vector<Action> AllActions(const StreamReader& at) {
  std::vector<Action> actions;
  ActionListReader reader(at);
  for (Action a; reader.Next(&a);) actions.push_back(a);
  return actions;
}

TEST(ButtonRecords, BodyWithoutRecordsOrActions) {
  Bytes body = {0x07, 0x00, 0x00, 0x00};  // id 7, end of records, end of actions
  StreamReader at = Over(body, 2);        // the character's data offset: just past the id
  EXPECT_TRUE(AllRecords(at).empty());
  StreamReader actions = SkipButtonRecords(at);
  EXPECT_EQ(actions.position, 3);
  EXPECT_TRUE(AllActions(actions).empty());
}

TEST(ButtonRecords, FieldsInOrderAndSkipToActions) {
  Bytes body = {
      0x09, 0x05, 0x00, 0xFF, 0xFF, 0x00,  // Up | HitTest, child 5, depth offset 65535, identity
      // Over | Down, child 0x1234, depth offset 2, MATRIX: 1 00011 010 011 | 0 | 00000
      0x06, 0x34, 0x12, 0x02, 0x00, 0x8D, 0x30, 0x00,
      0x00,        // end of records
      0x06, 0x00,  // Play, end
  };
  std::vector<ButtonRecord> records = AllRecords(Over(body));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].flags, kButtonUp | kButtonHitTest);
  EXPECT_EQ(records[0].characterId, 5);
  EXPECT_EQ(records[0].depthOffset, 0xFFFF);
  EXPECT_EQ(records[0].matrix, Matrix2D{});
  EXPECT_EQ(records[1].flags, kButtonOver | kButtonDown);
  EXPECT_EQ(records[1].characterId, 0x1234);
  EXPECT_EQ(records[1].depthOffset, 2);
  EXPECT_EQ(records[1].matrix, (Matrix2D{2, 0, 0, 3, 0, 0}));
  StreamReader actions = SkipButtonRecords(Over(body));
  EXPECT_EQ(actions.position, 15);
  std::vector<Action> list = AllActions(actions);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].code, kActionPlay);
}

TEST(ActionList, FormatExamples) {
  struct Expected {
    uint8_t code;
    uint16_t length;
    int32_t dataOffset;
    uint16_t frame = 0;
    const char* url = "";
    const char* target = "";
  };
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<Expected> actions;
  };
  const Case cases[] = {
      {"GotoFrame 0 then Play", {0x81, 2, 0, 0, 0, 0x06, 0x00}, {{0x81, 2, 3, 0}, {0x06, 0, 6}}},
      {"0x85 with length 3 is skipped",
       {0x85, 3, 0, 0x81, 0x83, 0x00, 0x07, 0x00},
       {{0x85, 3, 3}, {0x07, 0, 7}}},
      {"GetURL with an empty target",
       {0x83, 4, 0, 'a', '/', 0, 0, 0x04, 0x00},
       {{0x83, 4, 3, 0, "a/", ""}, {0x04, 0, 8}}},
      {"codes without data",
       {0x04, 0x05, 0x06, 0x07, 0x08, 0x42, 0x00},
       {{0x04, 0, 1}, {0x05, 0, 2}, {0x06, 0, 3}, {0x07, 0, 4}, {0x08, 0, 5}, {0x42, 0, 6}}},
      {"GotoFrame frame 65535", {0x81, 2, 0, 0xFF, 0xFF, 0x00}, {{0x81, 2, 3, 0xFFFF}}},
      // The next action starts after the data whatever the decoded fields took.
      {"GotoFrame with extra data",
       {0x81, 4, 0, 9, 0, 0x06, 0x06, 0x07, 0x00},
       {{0x81, 4, 3, 9}, {0x07, 0, 8}}},
      {"GetURL with its strings past the length",
       {0x83, 1, 0, 'x', 0, 0, 0x00},
       {{0x83, 1, 3, 0, "x", ""}}},
  };
  for (const Case& c : cases) {
    std::vector<Action> actions = AllActions(Over(c.bytes));
    ASSERT_EQ(actions.size(), c.actions.size()) << c.what;
    for (size_t i = 0; i < actions.size(); ++i) {
      const Expected& e = c.actions[i];
      EXPECT_EQ(actions[i].code, e.code) << c.what << " #" << i;
      EXPECT_EQ(actions[i].length, e.length) << c.what << " #" << i;
      EXPECT_EQ(actions[i].dataOffset, e.dataOffset) << c.what << " #" << i;
      EXPECT_EQ(actions[i].frame, e.frame) << c.what << " #" << i;
      EXPECT_EQ(actions[i].url, e.url) << c.what << " #" << i;
      EXPECT_EQ(actions[i].target, e.target) << c.what << " #" << i;
    }
  }
}

TEST(ActionList, CutShortEndsWithoutAPartialAction) {
  // Play, GotoFrame 3, GetURL "u" "t", end. Any prefix yields the whole actions before the
  // cut and nothing of the one that was cut.
  Bytes full = {0x06, 0x81, 2, 0, 3, 0, 0x83, 4, 0, 'u', 0, 't', 0, 0x00};
  const size_t wholeAfter[] = {1, 6, 13};  // bytes needed for 1, 2, 3 actions
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    size_t expected = 0;
    for (size_t need : wholeAfter) expected += cut >= need ? 1 : 0;
    ActionListReader reader(Over(part));
    size_t count = 0;
    for (Action a; reader.Next(&a);) ++count;
    EXPECT_EQ(count, expected) << cut;
    Action again;
    EXPECT_FALSE(reader.Next(&again)) << cut;  // stays ended
  }
}

TEST(ActionList, ActionRunningOffTheDataEndsTheList) {
  const Bytes cases[] = {
      {0x06, 0x99, 0xFF, 0xFF, 0x06},  // a length past the data
      {0x06, 0x83, 0x01, 0x00, 'x'},   // the URL is not terminated before the data ends
      {0x06, 0x81, 0x00, 0x00, 0x05},  // the frame number is read past the data
  };
  for (const Bytes& bytes : cases) {
    ActionListReader reader(Over(bytes));
    Action a;
    ASSERT_TRUE(reader.Next(&a));
    EXPECT_EQ(a.code, kActionPlay);
    EXPECT_FALSE(reader.Next(&a)) << int{bytes[1]};
  }
}

TEST(ButtonRecords, CutShortEndsWithoutAPartialRecord) {
  Bytes full = {0x01, 0x02, 0x00, 0x03, 0x00, 0x00,  // record 1 (6 bytes)
                0x02, 0x04, 0x00, 0x05, 0x00, 0x00,  // record 2
                0x00};
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<ButtonRecord> records = AllRecords(Over(part));
    EXPECT_EQ(records.size(), cut / 6) << cut;
  }
}

TEST(ButtonDefinition, ArbitraryBytesEndBothReaders) {
  uint32_t seed = 777;
  for (int round = 0; round < 500; ++round) {
    Bytes bytes(1 + round % 50);
    for (uint8_t& b : bytes) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<uint8_t>(seed >> 16);
    }
    // Each record takes at least 6 bytes and each action at least one, so the walks are short.
    EXPECT_LE(AllRecords(Over(bytes)).size(), bytes.size() / 6) << round;
    StreamReader actions = SkipButtonRecords(Over(bytes));
    EXPECT_LE(AllActions(actions).size(), bytes.size()) << round;
    EXPECT_LE(AllActions(Over(bytes)).size(), bytes.size()) << round;
  }
}

}  // namespace
}  // namespace glim
