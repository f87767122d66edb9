/*
 * Stores rule ids as sets of leaves named by decimal numbers. A mask turns such a set into a hash
 * set for quick hidden tests, and back into a new set for storing. The collection holds one
 * reference on a set that maps mask names to those id sets, and gives it up on replacement,
 * clearing and destruction. Copies it hands out share the id sets, so removing an id swaps in a
 * changed copy.
 */
#include "rules/model/nxrulemask.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "nxset/nxset.h"

IMPLEMENT_DYNCREATE(CNxRuleMask, CObject)
IMPLEMENT_DYNCREATE(CNxRuleMaskCollection, CObject)

namespace {
// Reads a decimal id; anything else (or nothing) gives 0, which no rule has.
unsigned long ReadId(const char *text) {
  char *end = nullptr;
  unsigned long value = strtoul(text, &end, 10);
  return (end && end != text) ? value : 0;
}
}  // namespace

void CNxRuleMask::LoadFromSet(NxSet *set) {
  m_ids.clear();
  for (int i = 0; set && i < set->Count(); ++i) {
    // The cast keeps the low 16 bits: a leaf named 65537 loads as id 1.
    WORD id = WORD(ReadId(set->ValueAt(i)->Name().Text()));
    if (id) m_ids.insert(id);
  }
}

NxSet *CNxRuleMask::SaveToSet() const {
  std::vector<WORD> ids(m_ids.begin(), m_ids.end());
  // The hash set has no fixed order; sorting gives equal masks equal output.
  std::sort(ids.begin(), ids.end());
  NxSet *set = new NxSet(NxAtom(""));
  char text[8];
  for (WORD id : ids) {
    snprintf(text, sizeof text, "%u", unsigned(id));
    set->Add(NxAtom(""), new NxSet(NxAtom(text)));
  }
  return set;
}

void CNxRuleMask::SetHidden(WORD id, int hide) {
  if (hide)
    m_ids.insert(id);
  else
    m_ids.erase(id);
}

CNxRuleMaskCollection::~CNxRuleMaskCollection() { nxset_release(m_masks); }

int CNxRuleMaskCollection::GetMaskCount() const { return m_masks ? m_masks->Count() : 0; }

void CNxRuleMaskCollection::SetMasks(NxSet *set) {
  // Copied before the release, since set may be the one held now.
  NxSet *copy = set ? nxset_addref(nxset_copy(set, 0)) : nullptr;
  nxset_release(m_masks);
  m_masks = copy;
  m_next = 0;
}

NxSet *CNxRuleMaskCollection::GetMasksCopy() const { return m_masks ? nxset_copy(m_masks, 0) : nullptr; }

NxSet *CNxRuleMaskCollection::FindMask(const char *name) const {
  return (m_masks && name) ? m_masks->Find(NxAtom(name)) : nullptr;
}

void CNxRuleMaskCollection::StoreMask(const char *name, NxSet *maskSet) {
  if (!name || !maskSet) return;
  if (!m_masks) m_masks = nxset_addref(new NxSet(NxAtom("")));
  NxAtom key(name);
  m_masks->Remove(key);
  m_masks->Add(key, maskSet);
}

void CNxRuleMaskCollection::RemoveMask(const char *name) {
  if (m_masks && name) m_masks->Remove(NxAtom(name));
}

void CNxRuleMaskCollection::RemoveRuleId(WORD id) {
  for (int i = 0; i < GetMaskCount(); ++i) {
    NxSet *mask = m_masks->ValueAt(i);
    for (int j = 0; j < mask->Count(); ++j)
      if (WORD(ReadId(mask->ValueAt(j)->Name().Text())) == id) {
        // The mask sets may be shared with a copy of the masks (a revert
        // copy, a saved set): the change goes into a set of our own.
        NxSet *changed = nxset_copy(mask, 0);
        changed->RemoveAt(j);
        m_masks->Set(m_masks->KeyAt(i), changed);
        // Set may have dropped the last reference on mask, so the scan must not go on.
        break;
      }
  }
}

const char *CNxRuleMaskCollection::NextName() {
  // StoreMask and RemoveMask leave the cursor alone, so call BeginNames again after either.
  if (m_next >= GetMaskCount()) return nullptr;
  return m_masks->KeyAt(m_next++).Text();
}

void CNxRuleMaskCollection::Clear() {
  nxset_release(m_masks);
  m_masks = nullptr;
  m_next = 0;
}
