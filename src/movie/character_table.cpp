/*
 * Keeps character records in a block pool, each linked newest first into one of 32 bucket chains
 * chosen by id & 31. Create pushes a record onto its chain. Free and FreeAll unlink records and
 * release them one at a time, freeing bitmap pixels before the pool slot.
 */
#include "movie/character_table.h"

namespace glim {

CharacterTable::CharacterTable() { pool_.Init(sizeof(Character), 32); }

CharacterTable::~CharacterTable() { Destroy(); }

Character* CharacterTable::Find(uint32_t id) const {
  // Only the low 16 bits count, so id 65537 finds id 1.
  uint16_t key = static_cast<uint16_t>(id);
  for (Character* c = buckets_[key & (kBucketCount - 1)]; c; c = c->next)
    if (c->id == key) return c;
  return nullptr;
}

Character* CharacterTable::Create(uint16_t id) {
  Character* c = pool_.AllocateAs<Character>();
  if (!c) return nullptr;
  *c = Character{};
  c->owner = owner_;
  c->id = id;
  RectSetUnset(&c->bounds);
  Character*& head = buckets_[id & (kBucketCount - 1)];
  c->next = head;
  head = c;
  return c;
}

void CharacterTable::ReleaseRecord(Character* c) {
  if (c->type == CharacterType::Bitmap) FreeBitmap(&c->bitmap);
  pool_.Release(c);
}

void CharacterTable::Free(uint16_t id) {
  // Walking a pointer to the link removes the head and inner records alike, and continues, so
  // every duplicate id goes.
  Character** link = &buckets_[id & (kBucketCount - 1)];
  while (*link) {
    Character* c = *link;
    if (c->id == id) {
      *link = c->next;
      ReleaseRecord(c);
    } else {
      link = &c->next;
    }
  }
}

void CharacterTable::FreeAll() {
  for (Character*& head : buckets_) {
    while (head) {
      Character* c = head;
      head = c->next;
      ReleaseRecord(c);
    }
  }
}

void CharacterTable::Destroy() {
  // Records go first, while their bitmap pixels are still reachable.
  FreeAll();
  pool_.Destroy();
}

}  // namespace glim
