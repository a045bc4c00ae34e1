// BlockPool: allocator of fixed-size records, taken from the system in blocks of N.
//
// Usage: Init(elementSize, elementsPerBlock) once, then Allocate / Release in any order, and
// Destroy (or the destructor) to give every block back, whatever is still handed out.
//
// Layout: a block is one system allocation of a header followed by N slots; a slot is a pointer
// to its block followed by the element. While a slot is free, the first word of its element links
// to the next free slot of the same block. Allocations come from the current block; when it is
// full, the oldest block with a free slot becomes current, and a release into an older block
// makes that block current, so holes in old blocks are refilled before young blocks are touched.
// Empty blocks stay allocated until Destroy. Element contents are never cleared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/limit_report.h"

namespace glim {

class BlockPool {
 public:
  BlockPool() = default;
  ~BlockPool() { Destroy(); }
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  void Init(size_t elementSize, int elementsPerBlock);
  // None (nullptr) when the system refuses a new block or the block limit is reached.
  // The common case, a current block with a free slot, is a free-list pop here in the header;
  // everything else (finding the oldest block with room, making a block) is AllocateSlow.
  void* Allocate() {
    Block* block = currentBlock_;
    if (block == nullptr || block->freeList == nullptr) return AllocateSlow();
    return TakeSlot(block);
  }
  // An element of the current block, or none when there is no current block or it is full
  // (Allocate then knows what to do). For callers that keep a slow path out of line.
  void* AllocateFromCurrent() {
    Block* block = currentBlock_;
    if (block == nullptr || block->freeList == nullptr) return nullptr;
    return TakeSlot(block);
  }
  // Makes sure that `count` more allocations will succeed, making blocks as Allocate would (the
  // blocks stay, as blocks do); false when the block limit or the system refuses one. Lets a
  // caller that needs `count` records at once learn it before it takes any.
  bool Reserve(int64_t count);
  // `element` must have come from this pool. A free-list push and the current-block rule.
  void Release(void* element) {
    if (element == nullptr) return;
    Slot* slot = SlotOf(element);
    Block* block = slot->block;
    NextFree(slot) = block->freeList;
    block->freeList = slot;
    --block->useCount;
    ++freeSlots_;
    if (currentBlock_ == nullptr || block->blockNumber < currentBlock_->blockNumber) {
      currentBlock_ = block;
    }
  }
  void Destroy();

  // Caps the number of blocks this pool may own (0 = no cap): a pool at its cap answers like a
  // system that refuses memory. Used to bound what a movie can make the player allocate.
  void SetBlockLimit(int maxBlocks) { blockLimit_ = maxBlocks; }
  int BlockCount() const { return blockCount_; }
  // Every refused Allocate (the cap, or the system out of memory) is counted as one `kind` in
  // `report` (none: not counted). Reserve's refusals are not: its callers degrade, not drop.
  void CountRefusalsIn(LimitReport* report, LimitKind kind) {
    limitReport_ = report;
    limitKind_ = kind;
  }

  template <typename T>
  T* AllocateAs() {
    return static_cast<T*>(Allocate());
  }

 private:
  struct Block;
  struct Slot {
    Block* block;
    // The element follows at kElementOffset; a free element's first word is the next free Slot.
  };
  struct Block {
    BlockPool* pool;
    Block* next;
    Block* previous;
    Slot* freeList;
    void* memoryHandle;
    uint16_t useCount;
    uint16_t blockNumber;
  };

  // Elements start at a max_align_t boundary inside their slot so that any record type fits.
  static constexpr size_t kAlign = alignof(std::max_align_t);
  static constexpr size_t kElementOffset = (sizeof(void*) + kAlign - 1) / kAlign * kAlign;

  static void* ElementOf(Slot* slot) {
    return reinterpret_cast<uint8_t*>(slot) + kElementOffset;
  }
  static Slot* SlotOf(void* element) {
    return reinterpret_cast<Slot*>(static_cast<uint8_t*>(element) - kElementOffset);
  }
  // The free-list link lives in the first word of a free element.
  static Slot*& NextFree(Slot* slot) { return *static_cast<Slot**>(ElementOf(slot)); }

  // Pops the first free slot of `block` (which has one) and hands out its element.
  void* TakeSlot(Block* block) {
    Slot* slot = block->freeList;
    block->freeList = NextFree(slot);
    ++block->useCount;
    --freeSlots_;
    return ElementOf(slot);
  }

  void* AllocateSlow();
  Block* MakeBlock();
  Slot* SlotAt(Block* block, int index) const;

  size_t elementSize_ = 0;
  size_t slotSize_ = 0;
  int elementsPerBlock_ = 0;
  uint16_t nextBlockNumber_ = 0;
  Block* firstBlock_ = nullptr;
  Block* lastBlock_ = nullptr;
  Block* currentBlock_ = nullptr;
  int blockCount_ = 0;
  int blockLimit_ = 0;
  int64_t freeSlots_ = 0;  // free slots in all blocks
  LimitReport* limitReport_ = nullptr;
  LimitKind limitKind_ = LimitKind::kCharacters;
};

}  // namespace glim
