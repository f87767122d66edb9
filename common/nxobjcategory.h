// One named collection of the object store: name -> object, owned, with a
// modified flag and the server table or setup list bound to it (a list whose
// elements are the sets of the category's objects).
#pragma once

#include "common/nxobjindex.h"
#include "common/unsavedmarks.h"
#include "platform/core/collections.h"
#include "platform/core/object.h"

class NxSet;
class CNxObject;
class CNxObjectStore;

class CNxObjectCategory : public CObject {
public:
  CNxObjectCategory() = default;
  ~CNxObjectCategory() override;
  CNxObjectCategory(const CNxObjectCategory &) = delete;
  CNxObjectCategory &operator=(const CNxObjectCategory &) = delete;

  // Registers object under name (its GetName when null): 0 and no change
  // when the key is taken; else 1 and the object's category becomes this one.
  virtual int Add(CNxObject *object, const char *name);
  // Drops the key (name, or the object's GetName); the object is not deleted.
  // Nonzero when the key was present.
  virtual int Remove(CNxObject *object, const char *name);

  // Deletes every object, empties the map, clears modified, unbinds the table.
  void RemoveAll();
  // 1 when no key matches name (exactly, or ASCII case ignored).
  int IsNameFree(const char *name, int ignoreCase) const;
  // Binds table, or merges into the bound one the list elements whose names it lacks.
  void MergeTable(NxSet *table);
  // Makes room for about count objects in all, so that a load of a large
  // table does not rehash its way up from the smallest.
  void Reserve(size_t count);
  // The exact look-up; null when absent.
  CNxObject *Lookup(const char *name) const;
  // The same look-up by a name already interned (a set's name): the answer
  // of Lookup(name.Text()), without hashing the text.
  CNxObject *Lookup(const NxAtom &name) const;

  // Walks the objects in the map's order (insertion order).
  POSITION GetStartPosition() const { return m_objects.GetStartPosition(); }
  void GetNextObject(POSITION &pos, CNxObject *&object) const;
  // The same walk with each object's key (not always its name).
  void GetNextEntry(POSITION &pos, CString &key, CNxObject *&object) const;
  INT_PTR GetCount() const { return m_objects.GetCount(); }

  int IsModified() const { return m_modified; }
  void SetModified(int modified)
  {
    m_modified = modified;
    NxUnsavedMarkChanged();
  }
  NxSet *GetTable() const { return m_table; }
  void SetTable(NxSet *table) { m_table = table; }

  // What the store says about the category: its store (whose flags marking
  // sets) and the subjects of its objects' modify and remove requests (null:
  // no request).
  void Configure(CNxObjectStore *store, const char *saveSubject, const char *removeSubject) {
    m_store = store;
    m_saveSubject = saveSubject;
    m_removeSubject = removeSubject;
  }
  CNxObjectStore *GetStore() const { return m_store; }
  const char *GetSaveSubject() const { return m_saveSubject; }
  const char *GetRemoveSubject() const { return m_removeSubject; }

private:
  // The map of names, walked by value alone: a walk over every object does
  // not copy each one's key.
  class ObjectMap : public CMapStringToOb {
  public:
    CObject *NextValue(POSITION &pos) const { return Step(pos)->value; }
  };
  ObjectMap m_objects;
  // The same keys as atoms, for the look-ups of loading (group members and
  // rule cells name objects by their sets' names).
  CNxAtomIndex m_byAtom;
  // ASCII-lower-cased key -> how many keys fold to it: the case-blind name
  // check stays a look-up however large the category. Made at the first
  // case-blind check (a load asks none) and kept from then on.
  mutable CMapStringToPtr m_folded{10};
  mutable bool m_foldedMade = false;
  void CountFolded(const char *name, int delta) const;
  int m_modified = 0;
  NxSet *m_table = nullptr;
  CNxObjectStore *m_store = nullptr;
  const char *m_saveSubject = nullptr;
  const char *m_removeSubject = nullptr;
};
