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

namespace glim {

class BlockPool {
 public:
  BlockPool() = default;
  ~BlockPool() { Destroy(); }
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  void Init(size_t elementSize, int elementsPerBlock);
  // None (nullptr) when the system refuses a new block or the block limit is reached.
  void* Allocate();
  // `element` must have come from this pool.
  void Release(void* element);
  void Destroy();

  // Caps the number of blocks this pool may own (0 = no cap): a pool at its cap answers like a
  // system that refuses memory. Used to bound what a movie can make the player allocate.
  void SetBlockLimit(int maxBlocks) { blockLimit_ = maxBlocks; }
  int BlockCount() const { return blockCount_; }

  template <typename T>
  T* AllocateAs() {
    return static_cast<T*>(Allocate());
  }

 private:
  struct Block;
  struct Slot;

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
};

}  // namespace glim
