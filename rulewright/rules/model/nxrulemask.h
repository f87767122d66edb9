// Masks of a rule tab: the ids of the rules hidden now, and the named masks
// the administrator stored (each a set of ids).
#pragma once

#include <unordered_set>

#include "platform/core/basetypes.h"
#include "platform/core/object.h"

class NxSet;

class CNxRuleMask : public CObject {
  DECLARE_DYNCREATE(CNxRuleMask)
public:
  // Empties the mask, then takes every value's name as a decimal id; ids
  // whose low 16 bits are 0 are ignored.
  void LoadFromSet(NxSet *set);
  // A new set (empty name) with one leaf per id, ascending.
  NxSet *SaveToSet() const;
  int IsHidden(WORD id) const { return m_ids.count(id) ? 1 : 0; }
  void SetHidden(WORD id, int hide);
  void Clear() { m_ids.clear(); }
  int IsEmpty() const { return m_ids.empty() ? 1 : 0; }
  int GetCount() const { return int(m_ids.size()); }

private:
  std::unordered_set<WORD> m_ids;
};

class CNxRuleMaskCollection : public CObject {
  DECLARE_DYNCREATE(CNxRuleMaskCollection)
public:
  CNxRuleMaskCollection() = default;
  ~CNxRuleMaskCollection() override;
  CNxRuleMaskCollection(const CNxRuleMaskCollection &) = delete;
  CNxRuleMaskCollection &operator=(const CNxRuleMaskCollection &) = delete;

  // Keeps a copy of set sharing its mask sets (null: no masks).
  void SetMasks(NxSet *set);
  // Such a copy, owned by the caller, or null without masks.
  NxSet *GetMasksCopy() const;
  NxSet *FindMask(const char *name) const;
  // Replaces any mask of that name; takes a reference on maskSet.
  void StoreMask(const char *name, NxSet *maskSet);
  void RemoveMask(const char *name);
  // Removes the id from every mask (its first element of that number).
  void RemoveRuleId(WORD id);
  void BeginNames() { m_next = 0; }
  // The next mask name, or null at the end.
  const char *NextName();
  void Clear();
  int GetMaskCount() const;

private:
  NxSet *m_masks = nullptr;
  int m_next = 0;
};
