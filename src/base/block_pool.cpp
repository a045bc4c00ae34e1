#include "base/block_pool.h"

#include <cstdlib>
#include <new>

namespace glim {

namespace {

constexpr size_t RoundUp(size_t n, size_t align) { return (n + align - 1) / align * align; }

}  // namespace

void BlockPool::Init(size_t elementSize, int elementsPerBlock) {
  Destroy();
  elementSize_ = elementSize < sizeof(void*) ? sizeof(void*) : elementSize;
  slotSize_ = RoundUp(kElementOffset + elementSize_, kAlign);
  elementsPerBlock_ = elementsPerBlock > 0 ? elementsPerBlock : 1;
  nextBlockNumber_ = 0;
}

BlockPool::Slot* BlockPool::SlotAt(Block* block, int index) const {
  uint8_t* first = reinterpret_cast<uint8_t*>(block) + RoundUp(sizeof(Block), kAlign);
  return reinterpret_cast<Slot*>(first + slotSize_ * static_cast<size_t>(index));
}

BlockPool::Block* BlockPool::MakeBlock() {
  if (blockLimit_ > 0 && blockCount_ >= blockLimit_) return nullptr;
  size_t header = RoundUp(sizeof(Block), kAlign);
  size_t bytes = header + slotSize_ * static_cast<size_t>(elementsPerBlock_);
  void* memory = std::malloc(bytes);
  if (!memory) return nullptr;
  Block* block = static_cast<Block*>(memory);
  block->pool = this;
  block->next = nullptr;
  block->previous = lastBlock_;
  block->memoryHandle = memory;
  block->useCount = 0;
  block->blockNumber = nextBlockNumber_++;
  // Free list in address order, first slot first.
  block->freeList = nullptr;
  for (int i = elementsPerBlock_ - 1; i >= 0; --i) {
    Slot* slot = SlotAt(block, i);
    slot->block = block;
    NextFree(slot) = block->freeList;
    block->freeList = slot;
  }
  if (lastBlock_) {
    lastBlock_->next = block;
  } else {
    firstBlock_ = block;
  }
  lastBlock_ = block;
  ++blockCount_;
  freeSlots_ += elementsPerBlock_;
  return block;
}

// The current block is full or there is none: the oldest block with a free slot becomes current,
// or a new block is made.
void* BlockPool::AllocateSlow() {
  if (elementsPerBlock_ == 0) return nullptr;  // not initialised
  if (currentBlock_ && !currentBlock_->freeList) {
    currentBlock_ = nullptr;
    for (Block* block = firstBlock_; block; block = block->next) {
      if (block->freeList) {
        currentBlock_ = block;
        break;
      }
    }
  }
  if (!currentBlock_) {
    currentBlock_ = MakeBlock();
    if (!currentBlock_) {
      CountLimit(limitReport_, limitKind_);
      return nullptr;
    }
  }
  return TakeSlot(currentBlock_);
}

// Allocate makes a block only when no block has a free slot, so `count` allocations make
// exactly the blocks made here. A block made here becomes current when there is none (Allocate
// would otherwise make another); with a full current block AllocateSlow finds it by age.
bool BlockPool::Reserve(int64_t count) {
  if (elementsPerBlock_ == 0) return count <= 0;  // not initialised
  while (freeSlots_ < count) {
    Block* block = MakeBlock();
    if (block == nullptr) return false;
    if (currentBlock_ == nullptr) currentBlock_ = block;
  }
  return true;
}

void BlockPool::Destroy() {
  Block* block = firstBlock_;
  while (block) {
    Block* next = block->next;
    std::free(block->memoryHandle);
    block = next;
  }
  firstBlock_ = lastBlock_ = currentBlock_ = nullptr;
  blockCount_ = 0;
  freeSlots_ = 0;
}

}  // namespace glim
