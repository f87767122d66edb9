// The rename marker of an object being edited: `#oldname`, a reference to
// the object under the name it had when its editing began. A modify request
// of the objects database carries it, so that the server follows a rename;
// it tells of that one request only. No file, no send of the whole tables
// and no request of a user or a key carries it: stored, it would go on
// naming an old name long after the rename it told of.
#pragma once

#include <utility>
#include <vector>

class NxSet;
class NxAtom;

const NxAtom &NxRenameMarkerKey();

// Takes the rename markers off sets for its own lifetime and gives them back
// afterwards, so that a write or a send leaves them out while an edit that
// set one keeps it.
class NxRenameMarkersAside {
public:
  NxRenameMarkersAside() = default;
  ~NxRenameMarkersAside();
  NxRenameMarkersAside(const NxRenameMarkersAside &) = delete;
  NxRenameMarkersAside &operator=(const NxRenameMarkersAside &) = delete;

  // One object's set.
  void TakeFrom(NxSet *set);
  // Each list element of a list (the users and keys files).
  void TakeFromElements(NxSet *list);
  // Each list element of each table (the objects file).
  void TakeFromTables(NxSet *tables);

private:
  std::vector<std::pair<NxSet *, NxSet *>> m_taken;  // the set, its marker (one reference each)
};
