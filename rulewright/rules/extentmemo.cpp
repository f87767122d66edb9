// Open addressing over pointer keys, linear probing, at most half full.
#include "rules/extentmemo.h"

#include <cstdint>

size_t CItemExtentMemo::Home(const void *key) const
{
  // Objects lie 16 bytes or more apart: the low bits say nothing.
  uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(key)) >> 4;
  h *= 0x9E3779B97F4A7C15ull;
  // The mask works because the size is a power of two (1024, then doubled); the table must not be
  // empty here.
  return size_t(h >> 32) & (m_slots.size() - 1);
}

bool CItemExtentMemo::Find(const void *key, CSize *extent) const
{
  // Before the first Put there are no slots, and the mask would wrap to all ones.
  if (m_count == 0 || !key)
    return false;
  size_t mask = m_slots.size() - 1;
  // The probe ends because at least half the slots stay empty.
  for (size_t i = Home(key);; i = (i + 1) & mask) {
    const Slot &s = m_slots[i];
    if (!s.key)
      return false;
    if (s.key == key) {
      *extent = CSize(s.cx, s.cy);
      return true;
    }
  }
}

void CItemExtentMemo::Put(const void *key, CSize extent)
{
  if (!key)
    return;
  // Room is made before probing: 1024 slots take 512 keys, and the next Put doubles them.
  if (size_t(m_count + 1) * 2 > m_slots.size())
    Grow();
  size_t mask = m_slots.size() - 1;
  size_t i = Home(key);
  while (m_slots[i].key && m_slots[i].key != key)
    i = (i + 1) & mask;
  if (!m_slots[i].key)
    ++m_count;
  m_slots[i] = Slot{key, int(extent.cx), int(extent.cy)};
}

void CItemExtentMemo::Grow()
{
  std::vector<Slot> old;
  old.swap(m_slots);
  m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{nullptr, 0, 0});
  // Put counts the moved keys again, and cannot grow the doubled table meanwhile.
  m_count = 0;
  for (const Slot &s : old)
    if (s.key)
      Put(s.key, CSize(s.cx, s.cy));
}

void CItemExtentMemo::Clear()
{
  std::vector<Slot>().swap(m_slots);
  m_count = 0;
}
