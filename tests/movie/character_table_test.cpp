/*
 * Exercises CharacterTable, which chains characters in buckets chosen by id with the newest
 * definition at the chain head. It also covers the bitmap helpers that size pixel buffers and pack
 * 5-5-5 pixels.
 */
#include <gtest/gtest.h>

#include "movie/character_table.h"

namespace glim {
namespace {

TEST(CharacterTable, SharedBucketSurvivesFrees) {
  struct Case {
    uint16_t freedFirst;
    uint16_t stillThere;
  };
  // Ids 5 and 37 share bucket 5.
  for (Case c : {Case{5, 37}, Case{37, 5}}) {
    CharacterTable table;
    ASSERT_NE(table.Create(5), nullptr);
    ASSERT_NE(table.Create(37), nullptr);
    // Both orders are run so that freeing the chain head and freeing an inner entry are each
    // covered.
    table.Free(c.freedFirst);
    EXPECT_EQ(table.Find(c.freedFirst), nullptr);
    ASSERT_NE(table.Find(c.stillThere), nullptr);
    EXPECT_EQ(table.Find(c.stillThere)->id, c.stillThere);
  }
}

TEST(CharacterTable, FreeingUnknownIdChangesNothing) {
  CharacterTable table;
  Character* a = table.Create(3);
  Character* b = table.Create(35);
  table.Free(67);  // same bucket, never defined
  // Create put 35 in front of 3, so after the miss the chain must still run from 35 to 3.
  EXPECT_EQ(table.BucketHead(3), b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(table.Find(3), a);
}

TEST(CharacterTable, RedefinitionFindsNewestAndFreeRemovesAll) {
  CharacterTable table;
  Character* first = table.Create(7);
  Character* second = table.Create(7);
  ASSERT_NE(first, second);
  EXPECT_EQ(table.Find(7), second);
  EXPECT_EQ(table.Find(0x10007), second);  // only the low 16 bits count
  table.Free(7);
  EXPECT_EQ(table.Find(7), nullptr);
  EXPECT_EQ(table.BucketHead(7), nullptr);
}

TEST(CharacterTable, CreateClearsAndFreeAllEmptiesEveryBucket) {
  CharacterTable table;
  for (uint16_t id = 0; id < 100; ++id) {
    Character* c = table.Create(id);
    ASSERT_NE(c, nullptr);
    // Each new entry starts cleared: unset bounds, a zero font-info offset and no pixel buffer.
    EXPECT_TRUE(RectIsUnset(c->bounds));
    EXPECT_EQ(c->fontInfoOffset, 0u);
    EXPECT_EQ(c->bitmap.pixels, nullptr);
  }
  Character* bitmap = table.Find(42);
  bitmap->type = CharacterType::Bitmap;
  ASSERT_TRUE(CreateBitmap(&bitmap->bitmap, kBitmapFormat555, 3, 2));  // freed by FreeAll
  table.FreeAll();
  for (int bucket = 0; bucket < CharacterTable::kBucketCount; ++bucket)
    EXPECT_EQ(table.BucketHead(bucket), nullptr);
  for (uint16_t id = 0; id < 100; ++id) EXPECT_EQ(table.Find(id), nullptr);
}

TEST(Bitmap, StrideAndRefusedSizes) {
  struct Case {
    int32_t width, height;
    bool ok;
    int32_t stride;
  };
  // Rows are two bytes per pixel rounded up to four: width 3 gives 6 and then 8, and width 1 gives
  // 2 and then 4. Zero or negative sizes fail and leave stride 0 and no pixels.
  const Case cases[] = {
      {3, 1, true, 8}, {2, 1, true, 4}, {1, 1, true, 4}, {0, 5, false, 0},
      {5, -1, false, 0}, {65535, 65535, false, 0},  // 8 GB: refused, not attempted
  };
  for (const Case& c : cases) {
    Bitmap b;
    EXPECT_EQ(CreateBitmap(&b, kBitmapFormat555, c.width, c.height), c.ok) << c.width;
    EXPECT_EQ(b.rowStride, c.stride);
    EXPECT_EQ(b.pixels != nullptr, c.ok);
    FreeBitmap(&b);
  }
  // 255, 128 and 7 keep their top five bits, 31, 16 and 0, packed with red highest: 31<<10 | 16<<5
  // = 0x7E00.
  EXPECT_EQ(Pixel555(255, 128, 7), 0x7E00);
}

}  // namespace
}  // namespace glim
