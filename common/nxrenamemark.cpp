/*
 * Moves rename markers from sets into m_taken and puts them back on destruction.
 */
#include "common/nxrenamemark.h"

#include "nxset/nxset.h"

const NxAtom &NxRenameMarkerKey() {
  static const NxAtom key("#oldname");
  return key;
}

NxRenameMarkersAside::~NxRenameMarkersAside() {
  // The references taken in TakeFrom are released only after the marker is back in its set.
  for (auto &[set, marker] : m_taken) {
    set->Set(NxRenameMarkerKey(), marker);
    nxset_release(marker);
    nxset_release(set);
  }
}

void NxRenameMarkersAside::TakeFrom(NxSet *set) {
  if (!set) return;
  NxSet *marker = set->Find(NxRenameMarkerKey());
  if (!marker) return;
  // References are taken before the removal below, so the marker outlives its place in the set.
  m_taken.emplace_back(nxset_addref(set), nxset_addref(marker));
  // A set holds one marker; any more are dropped with it.
  while (set->Remove(NxRenameMarkerKey()) == 0) {
  }
}

void NxRenameMarkersAside::TakeFromElements(NxSet *list) {
  static const NxAtom empty("");
  for (int i = 0; list && i < list->Count(); ++i)
    if (list->KeyAt(i) == empty) TakeFrom(list->ValueAt(i));
}

void NxRenameMarkersAside::TakeFromTables(NxSet *tables) {
  for (int i = 0; tables && i < tables->Count(); ++i) TakeFromElements(tables->ValueAt(i));
}
