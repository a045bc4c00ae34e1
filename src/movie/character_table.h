// Characters and the CharacterTable.
//
// Every definition tag makes a Character: id, type, the body offset where the rest of its
// definition starts, and bounds in twips. Definitions stay in the movie body and are read again
// from `dataOffset` whenever they are drawn; only bitmaps are decoded (into `bitmap`).
//
// The table is 32 buckets (bucket = id & 31), each a chain of records newest first, so a
// redefined id finds its newest definition. Records come from a BlockPool of 32 per block.
#pragma once

#include <cstdint>

#include "base/block_pool.h"
#include "base/geometry.h"
#include "surface/bitmap.h"

namespace glim {

class MovieStream;

enum class CharacterType : int16_t { Shape = 0, Bitmap = 1, Button = 2, Font = 3, Text = 4 };

// Device-font states of Font and Text characters (filled in by the text renderer).
enum DeviceFontState : int32_t { kDeviceFontUnchecked = 0, kDeviceFontUsable = 1, kDeviceFontUnusable = 2 };

struct Character {
  Character* next;
  MovieStream* owner;
  uint16_t id;
  CharacterType type;
  uint32_t dataOffset;  // body offset: Shape -> fill styles, Button -> first record,
                        // Font -> glyph offset table, Text -> text MATRIX
  uint32_t dataEnd;     // body offset one past the definition tag: readers stay before it
  SRect bounds;         // twips; empty for Bitmap, Button and Font
  // Type-specific parts.
  Bitmap bitmap;            // Bitmap: owned pixels
  uint32_t fontInfoOffset;  // Font: 0, or the body offset just after DefineFontInfo's font id
  uint32_t fontInfoEnd;     // Font: body offset one past that DefineFontInfo tag
  int32_t deviceFontState;  // Font: DeviceFontState
  int32_t deviceTextState;  // Text: DeviceFontState of the whole text
};

class CharacterTable {
 public:
  static constexpr int kBucketCount = 32;

  CharacterTable();
  ~CharacterTable();
  CharacterTable(const CharacterTable&) = delete;
  CharacterTable& operator=(const CharacterTable&) = delete;

  void SetOwner(MovieStream* owner) { owner_ = owner; }
  // The newest record whose id equals the low 16 bits of `id`, or nullptr.
  Character* Find(uint32_t id) const;
  // A fresh record at the head of its bucket with owner and id set and every other field
  // cleared; nullptr when the pool cannot grow.
  Character* Create(uint16_t id);
  // Releases every record with this id; others in the bucket stay in place.
  void Free(uint16_t id);
  void FreeAll();
  // FreeAll, then the pool's blocks go back to the system.
  void Destroy();

  template <typename Visit>
  void ForEachWithId(uint16_t id, Visit visit) const {
    for (Character* c = buckets_[id & (kBucketCount - 1)]; c; c = c->next)
      if (c->id == id) visit(c);
  }
  Character* BucketHead(int bucket) const { return buckets_[bucket]; }
  BlockPool& Pool() { return pool_; }

 private:
  void ReleaseRecord(Character* c);

  Character* buckets_[kBucketCount] = {};
  BlockPool pool_;
  MovieStream* owner_ = nullptr;
};

}  // namespace glim
