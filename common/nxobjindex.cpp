/*
 * Implements two open-addressing hash tables, one from atoms to pointers and one of bare pointers,
 * both hashing an address rather than what it points to. A key is sought from its home slot
 * onwards, wrapping at the end, until it or an empty slot turns up. That search relies on two
 * rules: the slot count is a power of two, so that m_mask can wrap the index, and at most half the
 * slots are used, so that an empty one exists. Growing re-inserts the entries, since a home slot
 * depends on the mask.
 */
#include "common/nxobjindex.h"

#include <utility>

namespace {

size_t MixPointer(const void *pointer) {
  // Pointers are aligned: the low bits say little until the high ones are mixed in.
  uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(pointer));
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 29;
  return size_t(h);
}

}  // namespace

// ------------------------------------------------------------ CNxAtomIndex

size_t CNxAtomIndex::Hash(const NxAtomRecord *record) { return MixPointer(record); }

void *CNxAtomIndex::Find(const NxAtom &key) const {
  if (m_slots.empty() || key.IsNull()) return nullptr;
  for (size_t i = Hash(key.Record()) & m_mask;; i = (i + 1) & m_mask) {
    const Slot &slot = m_slots[i];
    if (slot.key == key) return slot.value;
    if (slot.key.IsNull()) return nullptr;
  }
}

void CNxAtomIndex::Set(const NxAtom &key, void *value) {
  if (key.IsNull() || !value) return;
  // With 64 slots the 32nd key still fits (32 * 2 = 64) and the 33rd doubles the table. The test
  // comes before the probe, so replacing a value may grow it too.
  if ((m_used + 1) * 2 > m_slots.size()) Grow(m_slots.empty() ? 64 : m_slots.size() * 2);
  for (size_t i = Hash(key.Record()) & m_mask;; i = (i + 1) & m_mask) {
    Slot &slot = m_slots[i];
    if (slot.key == key) {
      slot.value = value;
      return;
    }
    if (slot.key.IsNull()) {
      slot.key = key;
      slot.value = value;
      ++m_used;
      return;
    }
  }
}

bool CNxAtomIndex::Remove(const NxAtom &key) {
  if (m_slots.empty() || key.IsNull()) return false;
  size_t i = Hash(key.Record()) & m_mask;
  for (;; i = (i + 1) & m_mask) {
    if (m_slots[i].key == key) break;
    if (m_slots[i].key.IsNull()) return false;
  }
  // Linear probing without tombstones: the entries after the hole that
  // would no longer be reached from their home slot move back into it.
  for (size_t hole = i, j = (i + 1) & m_mask;; j = (j + 1) & m_mask) {
    Slot &next = m_slots[j];
    if (next.key.IsNull()) {
      m_slots[hole].key = NxAtom();
      m_slots[hole].value = nullptr;
      break;
    }
    size_t home = Hash(next.key.Record()) & m_mask;
    // next stays when its home lies cyclically in (hole, j].
    bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    // With 64 slots, hole 62 and j 1, homes 63, 0 and 1 stay, while an entry with home 61 or 62
    // moves, as its search would stop at the empty hole.
    if (stays) continue;
    m_slots[hole].key = std::move(next.key);
    m_slots[hole].value = next.value;
    next.value = nullptr;
    // The vacated slot is the new hole; a later round fills or clears it.
    hole = j;
  }
  --m_used;
  return true;
}

void CNxAtomIndex::Clear() {
  m_slots.clear();
  m_mask = 0;
  m_used = 0;
}

void CNxAtomIndex::Reserve(size_t count) {
  // For a count of 100 the size goes 64, 128, 256, the first that is at least 200.
  size_t want = 64;
  while (want < count * 2 && want < (size_t(1) << 40)) want *= 2;
  if (want > m_slots.size()) Grow(want);
}

void CNxAtomIndex::Grow(size_t slots) {
  std::vector<Slot> old;
  old.swap(m_slots);
  m_slots.resize(slots);
  m_mask = m_slots.size() - 1;
  // Set counts the entries again as it puts them back.
  m_used = 0;
  for (Slot &slot : old)
    if (!slot.key.IsNull()) Set(slot.key, slot.value);
}

// ------------------------------------------------------------ CNxPointerSet

size_t CNxPointerSet::Hash(const void *pointer) { return MixPointer(pointer); }

void CNxPointerSet::Reserve(size_t count) {
  size_t want = 16;
  while (want < count * 2) want *= 2;
  if (want > m_slots.size()) Grow(want);
}

bool CNxPointerSet::Insert(const void *pointer) {
  // Null marks an empty slot, so it cannot be a member; false here means nothing was added, as for
  // a duplicate.
  if (!pointer) return false;
  if ((m_used + 1) * 2 > m_slots.size()) Grow(m_slots.empty() ? 16 : m_slots.size() * 2);
  for (size_t i = Hash(pointer) & m_mask;; i = (i + 1) & m_mask) {
    if (m_slots[i] == pointer) return false;
    if (!m_slots[i]) {
      m_slots[i] = pointer;
      ++m_used;
      return true;
    }
  }
}

bool CNxPointerSet::Contains(const void *pointer) const {
  if (m_slots.empty() || !pointer) return false;
  for (size_t i = Hash(pointer) & m_mask;; i = (i + 1) & m_mask) {
    if (m_slots[i] == pointer) return true;
    if (!m_slots[i]) return false;
  }
}

void CNxPointerSet::Grow(size_t slots) {
  std::vector<const void *> old;
  old.swap(m_slots);
  m_slots.assign(slots, nullptr);
  m_mask = slots - 1;
  m_used = 0;
  for (const void *pointer : old)
    if (pointer) Insert(pointer);
}
