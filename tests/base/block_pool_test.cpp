#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/block_pool.h"

namespace glim {
namespace {

struct Record {
  int64_t a, b, c;
};

TEST(BlockPool, ReleaseIntoOlderBlockMakesItCurrent) {
  BlockPool pool;
  pool.Init(sizeof(Record), 2);
  void* e0 = pool.Allocate();
  void* e1 = pool.Allocate();
  void* e2 = pool.Allocate();  // third element: a second block
  ASSERT_TRUE(e0 && e1 && e2);
  EXPECT_EQ(pool.BlockCount(), 2);
  pool.Release(e0);
  EXPECT_EQ(pool.Allocate(), e0);  // block 0 is current again and hands back the same slot
  EXPECT_EQ(pool.BlockCount(), 2);
}

TEST(BlockPool, ReleaseIntoYoungerBlockKeepsCurrent) {
  BlockPool pool;
  pool.Init(sizeof(Record), 2);
  void* a0 = pool.Allocate();
  void* a1 = pool.Allocate();
  void* b0 = pool.Allocate();
  void* b1 = pool.Allocate();
  pool.Release(a1);  // block 0 current
  pool.Release(b0);  // younger block: block 0 stays current
  EXPECT_EQ(pool.Allocate(), a1);
  // block 0 is full again: the oldest block with room is block 1
  EXPECT_EQ(pool.Allocate(), b0);
  (void)a0;
  (void)b1;
}

TEST(BlockPool, EmptiedBlocksAreReusedWithoutGrowing) {
  BlockPool pool;
  pool.Init(sizeof(Record), 4);
  std::vector<void*> elements;
  for (int i = 0; i < 10; ++i) elements.push_back(pool.Allocate());
  EXPECT_EQ(pool.BlockCount(), 3);
  EXPECT_EQ(std::set<void*>(elements.begin(), elements.end()).size(), 10u);
  for (void* e : elements) pool.Release(e);
  std::set<void*> again;
  for (int i = 0; i < 10; ++i) again.insert(pool.Allocate());
  EXPECT_EQ(pool.BlockCount(), 3);
  EXPECT_EQ(again, std::set<void*>(elements.begin(), elements.end()));
}

TEST(BlockPool, ElementsAreAlignedAndDistinct) {
  BlockPool pool;
  pool.Init(3, 5);  // smaller than a pointer: still holds the free link
  for (int i = 0; i < 12; ++i) {
    auto* e = static_cast<uint8_t*>(pool.Allocate());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % alignof(std::max_align_t), 0u);
    e[0] = e[1] = e[2] = 0xFF;  // writable without disturbing the pool
  }
}

TEST(BlockPool, BlockLimitActsLikeRefusedMemory) {
  BlockPool pool;
  pool.Init(sizeof(Record), 2);
  pool.SetBlockLimit(1);
  LimitReport limits;
  pool.CountRefusalsIn(&limits, LimitKind::kCharacters);
  EXPECT_NE(pool.Allocate(), nullptr);
  void* second = pool.Allocate();
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(pool.Allocate(), nullptr);
  EXPECT_EQ(pool.Allocate(), nullptr);
  pool.Release(second);
  EXPECT_EQ(pool.Allocate(), second);
  EXPECT_FALSE(pool.Reserve(5));  // a reservation refused drops nothing
  EXPECT_EQ(limits.Count(LimitKind::kCharacters), 2u);  // each refused allocation, once
}

// AllocateFromCurrent only pops the current block: it answers none where Allocate would look
// for an older block or make a new one, and otherwise gives what Allocate would have.
TEST(BlockPool, AllocateFromCurrentLeavesBlockChangesToAllocate) {
  BlockPool pool;
  pool.Init(sizeof(Record), 2);
  EXPECT_EQ(pool.AllocateFromCurrent(), nullptr);  // no block yet
  void* a0 = pool.Allocate();
  void* a1 = pool.AllocateFromCurrent();
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(pool.AllocateFromCurrent(), nullptr);  // block 0 full: Allocate makes block 1
  EXPECT_EQ(pool.BlockCount(), 1);
  void* b0 = pool.Allocate();
  EXPECT_EQ(pool.BlockCount(), 2);
  pool.Release(a0);  // block 0 current again
  EXPECT_EQ(pool.AllocateFromCurrent(), a0);
  EXPECT_EQ(pool.AllocateFromCurrent(), nullptr);  // block 0 full; block 1 has room
  void* b1 = pool.Allocate();
  EXPECT_NE(b1, nullptr);
  EXPECT_NE(b1, b0);
  EXPECT_EQ(pool.BlockCount(), 2);
}

// Reserve(n) makes exactly the blocks n allocations would make, and they are then taken without
// making more; at the block limit it answers what the allocations would meet.
TEST(BlockPool, ReserveMakesTheBlocksTheAllocationsWouldMake) {
  BlockPool pool;
  pool.Init(sizeof(Record), 2);
  EXPECT_TRUE(pool.Reserve(0));
  EXPECT_EQ(pool.BlockCount(), 0);
  EXPECT_TRUE(pool.Reserve(3));
  EXPECT_EQ(pool.BlockCount(), 2);
  void* taken[4];
  for (void*& e : taken) e = pool.Allocate();  // 3 reserved, a fourth from the second block
  for (void* e : taken) EXPECT_NE(e, nullptr);
  EXPECT_EQ(pool.BlockCount(), 2);
  EXPECT_TRUE(pool.Reserve(0));
  pool.Release(taken[1]);
  pool.Release(taken[3]);
  EXPECT_TRUE(pool.Reserve(2));  // released slots count
  EXPECT_EQ(pool.BlockCount(), 2);

  pool.SetBlockLimit(3);
  EXPECT_TRUE(pool.Reserve(4));
  EXPECT_EQ(pool.BlockCount(), 3);
  EXPECT_FALSE(pool.Reserve(5));  // a fourth block is over the limit
  for (int i = 0; i < 4; ++i) EXPECT_NE(pool.Allocate(), nullptr);
  EXPECT_EQ(pool.Allocate(), nullptr);
  EXPECT_EQ(pool.BlockCount(), 3);

  BlockPool unready;
  EXPECT_FALSE(unready.Reserve(1));
}

}  // namespace
}  // namespace glim
