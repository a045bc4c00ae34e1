/*
 * Hands out fixed-size records carved from malloc'd blocks, each a rounded header followed by
 * elementsPerBlock_ slots. Each slot begins with a pointer back to its block, so Release finds the
 * owner from the element address alone, and a free slot's element holds the link to the next free
 * slot of that block. Allocate draws from currentBlock_, rescanning from the first block when it
 * fills and making a new block only when none has room. Init must precede Allocate; Destroy frees
 * whole blocks without touching elements.
 */
#include "movie/block_pool.h"

#include <cstdlib>
#include <new>

namespace glim {

struct BlockPool::Slot {
  Block* block;
  // The element follows at kElementOffset; a free element's first word is the next free Slot.
};

struct BlockPool::Block {
  BlockPool* pool;
  Block* next;
  Block* previous;
  Slot* freeList;
  void* memoryHandle;
  uint16_t useCount;
  uint16_t blockNumber;
};

namespace {

// Elements start at a max_align_t boundary inside their slot so that any record type fits.
constexpr size_t kAlign = alignof(std::max_align_t);
// Rounds the pointer size up to kAlign: with 8-byte pointers and 16-byte alignment it is 16, so a
// 24-byte element makes slotSize_ RoundUp(40) = 48.
constexpr size_t kElementOffset = (sizeof(void*) + kAlign - 1) / kAlign * kAlign;
constexpr size_t RoundUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

void* ElementOf(void* slot) { return static_cast<uint8_t*>(slot) + kElementOffset; }
void* SlotOf(void* element) { return static_cast<uint8_t*>(element) - kElementOffset; }
// The free-list link lives in the first word of a free element.
void*& NextFree(void* slot) { return *static_cast<void**>(ElementOf(slot)); }

}  // namespace

void BlockPool::Init(size_t elementSize, int elementsPerBlock) {
  Destroy();
  // At least a pointer, because a free element stores the next-free link in its first word.
  elementSize_ = elementSize < sizeof(void*) ? sizeof(void*) : elementSize;
  slotSize_ = RoundUp(kElementOffset + elementSize_);
  elementsPerBlock_ = elementsPerBlock > 0 ? elementsPerBlock : 1;
  nextBlockNumber_ = 0;
}

BlockPool::Slot* BlockPool::SlotAt(Block* block, int index) const {
  uint8_t* first = reinterpret_cast<uint8_t*>(block) + RoundUp(sizeof(Block));
  return reinterpret_cast<Slot*>(first + slotSize_ * static_cast<size_t>(index));
}

BlockPool::Block* BlockPool::MakeBlock() {
  if (blockLimit_ > 0 && blockCount_ >= blockLimit_) return nullptr;
  size_t bytes = RoundUp(sizeof(Block)) + slotSize_ * static_cast<size_t>(elementsPerBlock_);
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
  // Pushing from the last index down leaves slot 0 at the head, so a fresh block hands out slots
  // in address order.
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
  return block;
}

void* BlockPool::Allocate() {
  if (elementsPerBlock_ == 0) return nullptr;  // not initialised
  // A full current block starts a scan from the oldest block, so the lowest-numbered block with
  // room is used before a new one is made.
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
    if (!currentBlock_) return nullptr;
  }
  Slot* slot = currentBlock_->freeList;
  currentBlock_->freeList = static_cast<Slot*>(NextFree(slot));
  ++currentBlock_->useCount;
  return ElementOf(slot);
}

void BlockPool::Release(void* element) {
  if (!element) return;
  Slot* slot = static_cast<Slot*>(SlotOf(element));
  Block* block = slot->block;
  NextFree(slot) = block->freeList;
  block->freeList = slot;
  --block->useCount;
  // Block numbers grow with creation order, so this keeps allocation in the oldest block that has
  // a hole.
  if (!currentBlock_ || block->blockNumber < currentBlock_->blockNumber) currentBlock_ = block;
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
}

}  // namespace glim
