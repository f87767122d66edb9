/*
 * Keeps a category's objects under their names in three structures that change together: the map,
 * which decides whether a key is taken, the atom index for look-ups by interned name, and the
 * lazily made counts of lower-cased keys. Add and Remove try the map first and touch the other two
 * only when that succeeded, so a refused call leaves them in step. RemoveAll, which the destructor
 * also runs, resets everything but the store and the request subjects.
 */
#include "common/nxobjcategory.h"

#include <strings.h>

#include "common/nxbaseobj.h"
#include "nxset/nxset.h"

CNxObjectCategory::~CNxObjectCategory() { RemoveAll(); }

int CNxObjectCategory::Add(CNxObject *object, const char *name) {
  if (!object) return 0;
  if (!name) name = object->GetName();
  // One probe: the map never holds a null object, so an entry that comes
  // back null was made just now.
  CObject *&slot = m_objects[name];
  if (slot) return 0;
  slot = object;
  // The key is most often the object's own name: its set's atom, interned already.
  NxSet *set = object->GetSet();
  if (set && set->Name().Text() == name)
    m_byAtom.Set(set->Name(), object);
  else
    m_byAtom.Set(NxAtom(name), object);
  CountFolded(name, 1);
  object->SetCategory(this);
  return 1;
}

int CNxObjectCategory::Remove(CNxObject *object, const char *name) {
  if (!name) name = object ? object->GetName() : "";
  CString key(name);  // name may be the object's own text
  // Once the key is gone RemoveAll no longer reaches the object, so deleting it is up to the
  // caller.
  if (!m_objects.RemoveKey(key)) return 0;
  m_byAtom.Remove(NxAtom(key.GetString()));
  CountFolded(key, -1);
  return 1;
}

// Keys are counted, not just marked, since several may fold to one: with "Web" and "WEB" the count
// for "web" is 2, and removing one leaves 1, so the name stays taken.
void CNxObjectCategory::CountFolded(const char *name, int delta) const {
  if (!m_foldedMade) return;
  CString folded(name);
  folded.MakeLower();
  void *count = nullptr;
  m_folded.Lookup(folded, count);
  intptr_t n = reinterpret_cast<intptr_t>(count) + delta;
  if (n > 0)
    m_folded.SetAt(folded, reinterpret_cast<void *>(n));
  else
    m_folded.RemoveKey(folded);
}

void CNxObjectCategory::RemoveAll() {
  CString key;
  CObject *object = nullptr;
  for (POSITION pos = m_objects.GetStartPosition(); pos;) {
    m_objects.GetNextAssoc(pos, key, object);
    delete object;
  }
  // The map's pointers are stale from the loop until here, so nothing may look an object up in
  // between.
  m_objects.RemoveAll();
  m_byAtom.Clear();
  m_folded.RemoveAll();
  m_foldedMade = false;
  SetModified(0);
  m_table = nullptr;
}

int CNxObjectCategory::IsNameFree(const char *name, int ignoreCase) const {
  if (!name) name = "";
  CObject *object = nullptr;
  if (!ignoreCase) return m_objects.Lookup(name, object) ? 0 : 1;
  if (!m_foldedMade) {
    // Set before the walk, because CountFolded does nothing while the flag is false.
    m_foldedMade = true;
    CString key;
    for (POSITION pos = m_objects.GetStartPosition(); pos;) {
      m_objects.GetNextAssoc(pos, key, object);
      CountFolded(key, 1);
    }
  }
  CString folded(name);
  folded.MakeLower();
  void *count = nullptr;
  return m_folded.Lookup(folded, count) ? 0 : 1;
}

void CNxObjectCategory::MergeTable(NxSet *table) {
  if (!m_table) {
    m_table = table;
    return;
  }
  if (!table || table == m_table) return;
  // The names the bound table lists, so that the merge stays linear.
  NxAtom empty("");
  CMapStringToPtr names;
  for (int i = 0; i < m_table->Count(); ++i)
    if (m_table->KeyAt(i) == empty) names.SetAt(m_table->ValueAt(i)->Name().Text(), nullptr);
  for (int i = 0; i < table->Count(); ++i) {
    if (!(table->KeyAt(i) == empty)) continue;
    NxSet *element = table->ValueAt(i);
    void *unused;
    if (names.Lookup(element->Name().Text(), unused)) continue;
    m_table->Add(empty, element);
    // Recorded at once, so that a name listed twice in the incoming table is added once: b, c, c
    // merged into a, b adds a single c.
    names.SetAt(element->Name().Text(), nullptr);
  }
}

void CNxObjectCategory::Reserve(size_t count) {
  // The map's table is sized once, before its first key.
  if (m_objects.IsEmpty() && count > 0 && count < (size_t(1) << 28)) m_objects.InitHashTable(UINT(count + 1));
  // Done even when the map already has keys, because the index can grow while it is filled.
  m_byAtom.Reserve(count);
}

CNxObject *CNxObjectCategory::Lookup(const char *name) const {
  CObject *object = nullptr;
  return m_objects.Lookup(name ? name : "", object) ? static_cast<CNxObject *>(object) : nullptr;
}

CNxObject *CNxObjectCategory::Lookup(const NxAtom &name) const {
  if (name.IsNull()) return Lookup("");
  return static_cast<CNxObject *>(m_byAtom.Find(name));
}

void CNxObjectCategory::GetNextEntry(POSITION &pos, CString &key, CNxObject *&object) const {
  CObject *o = nullptr;
  m_objects.GetNextAssoc(pos, key, o);
  object = static_cast<CNxObject *>(o);
}

void CNxObjectCategory::GetNextObject(POSITION &pos, CNxObject *&object) const {
  object = static_cast<CNxObject *>(m_objects.NextValue(pos));
}
