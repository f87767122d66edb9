// Flat look-up tables of the object store, for the walks that load a large
// policy: an index from interned names (atoms) to objects, and a set of
// object pointers. Both use open addressing in one array, so a look-up hashes
// a pointer and reads one or two slots instead of hashing a text and
// following a chain of nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nxset/NxAtom.h"

// Atom -> object. An atom is its record, so equal names are equal keys; the
// index holds a reference on each key, so a record it names is never freed
// and taken for another text while the key is in.
class CNxAtomIndex {
public:
  CNxAtomIndex() = default;
  CNxAtomIndex(const CNxAtomIndex &) = delete;
  CNxAtomIndex &operator=(const CNxAtomIndex &) = delete;

  // The value of key, or null (also for the null atom, which is never a key).
  void *Find(const NxAtom &key) const;
  // Enters key (not the null atom) with value (not null), replacing its value when present.
  void Set(const NxAtom &key, void *value);
  // Takes key out; whether it was in.
  bool Remove(const NxAtom &key);
  // Makes room for about count keys without growing on the way.
  void Reserve(size_t count);
  void Clear();
  size_t Count() const { return m_used; }

private:
  struct Slot {
    NxAtom key;  // the null atom: a free slot
    void *value = nullptr;
  };
  static size_t Hash(const NxAtomRecord *record);
  void Grow(size_t slots);
  std::vector<Slot> m_slots;
  size_t m_mask = 0;
  size_t m_used = 0;
};

// A set of pointers (never null), for dropping repeats while walking a list.
class CNxPointerSet {
public:
  CNxPointerSet() = default;
  CNxPointerSet(const CNxPointerSet &) = delete;
  CNxPointerSet &operator=(const CNxPointerSet &) = delete;

  // Makes room for about count pointers without growing on the way.
  void Reserve(size_t count);
  // Adds pointer; false when it was already in.
  bool Insert(const void *pointer);
  bool Contains(const void *pointer) const;
  size_t Count() const { return m_used; }

private:
  static size_t Hash(const void *pointer);
  void Grow(size_t slots);
  std::vector<const void *> m_slots;
  size_t m_mask = 0;
  size_t m_used = 0;
};
