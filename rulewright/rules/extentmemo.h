// The extents a layout pass of the rule grid has measured, by what was
// measured: an object stands in many cells (the "Any" of every Time cell,
// a host named by a thousand rules), and while one pass runs nothing it is
// drawn with changes, so the pass measures each of them once. The memo is
// filled and read inside one pass only and emptied between passes, so an
// object changed or deleted afterwards is never answered from it.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/qt/gdi.h"

class CItemExtentMemo {
public:
  // The extent remembered for key; false when none was.
  bool Find(const void *key, CSize *extent) const;
  // Remembers extent for key (a key put again keeps the newer extent).
  void Put(const void *key, CSize extent);
  // Forgets every extent and gives back the room.
  void Clear();
  int GetCount() const { return m_count; }

private:
  struct Slot {
    const void *key;
    int cx, cy;
  };
  size_t Home(const void *key) const;
  void Grow();

  std::vector<Slot> m_slots;
  int m_count = 0;
};
