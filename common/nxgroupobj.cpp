#include "common/nxgroupobj.h"

#include <cstring>
#include <utility>
#include <vector>

#include "common/nxobjcategory.h"
#include "common/nxobjeditors.h"
#include "nxset/nxset.h"

IMPLEMENT_DYNCREATE(CNxGroupObj, CNxObject)
IMPLEMENT_DYNCREATE(CNxUserGroupObj, CNxGroupObj)

static CNxSymbolInfo g_groupSymbol("group");
static CNxSymbolInfo g_userGroupSymbol("usrgroup");

CNxGroupObj::~CNxGroupObj() { m_members.RemoveAll(); }

void CNxGroupObj::OnLoaded() {
  static const NxAtom queryKey("query");
  if (HasAttr(m_set, queryKey)) {
    m_queryText = GetAttrString(m_set, queryKey);
    m_hasQuery = true;
  }
}

CBitmap *CNxGroupObj::GetBitmap(int) { return g_groupSymbol.GetBitmap(0, "symbol_group"); }
int CNxGroupObj::Edit() { return NxRunObjectEditor(this); }
CNxSymbolInfo *CNxGroupObj::GetSymbolInfo() { return &g_groupSymbol; }

int CNxGroupObj::SaveToServer() {
  if (m_hasQuery) SetAttrString(m_set, "query", m_queryText);
  StoreMembers();
  return CNxObject::SaveToServer();
}

void CNxGroupObj::ResolveMembers(CNxObjectCategory *category) {
  if (!m_set || !category) return;
  // The current members, so that resolving again stays linear. Elements
  // are looked up by their names' atoms: a large policy resolves hundreds of
  // thousands of them at start-up.
  CNxPointerSet present;
  present.Reserve(size_t(m_members.GetCount()) + size_t(m_set->Count()));
  for (POSITION pos = m_members.GetHeadPosition(); pos;) present.Insert(m_members.GetNext(pos));
  static const NxAtom empty("");
  for (int i = 0, n = m_set->Count(); i < n; ++i) {
    if (!(m_set->KeyAt(i) == empty)) continue;
    const NxAtom &name = m_set->ValueAt(i)->Name();
    CNxObject *member = category->Lookup(name);
    if (!member) {
      NoteUnresolved(name.Text());
      continue;
    }
    // Found now (a later load brought it): a name of a member, no longer one
    // kept for the server's sake, so that a rename of the member drops it.
    if (!m_unresolved.IsEmpty()) m_unresolved.RemoveKey(name.Text());
    if (present.Insert(member)) m_members.AddTail(member);
  }
}

int CNxGroupObj::RenameMemberElements(const char *oldName, const char *newName) {
  if (!m_set || !oldName || !newName || !strcmp(oldName, newName)) return 0;
  static const NxAtom empty("");
  NxAtom to(newName);
  // Attributes cannot be replaced where they stand: the set is built again
  // in its order, each element of the old name a copy under the new one (the
  // element may be shared with others that keep their name).
  std::vector<std::pair<NxAtom, NxSet *>> attrs;
  int renamed = 0;
  for (int i = 0; i < m_set->Count(); ++i) {
    NxSet *value = m_set->ValueAt(i);
    if (m_set->KeyAt(i) == empty && !strcmp(value->Name().Text(), oldName)) {
      value = nxset_copy_named(value, -1, to);
      ++renamed;
    }
    attrs.emplace_back(m_set->KeyAt(i), nxset_addref(value));
  }
  if (renamed) {
    while (m_set->Count() > 0) m_set->RemoveAt(m_set->Count() - 1);
    for (auto &[key, value] : attrs) m_set->Add(key, value);
    void *unused;
    if (m_unresolved.Lookup(oldName, unused)) {
      m_unresolved.RemoveKey(oldName);
      NoteUnresolved(newName);
    }
  }
  for (auto &attr : attrs) nxset_release(attr.second);
  return renamed;
}

void CNxGroupObj::StoreMembers() {
  WriteMembers([](CNxObject *member) { return member->GetSet(); });
}

void CNxGroupObj::StoreMemberNames() {
  WriteMembers([](CNxObject *member) -> NxSet * {
    NxSet *own = member->GetSet();
    return own ? new NxSet(own->Name()) : nullptr;
  });
}

void CNxGroupObj::WriteMembers(NxSet *(*entryOf)(CNxObject *member)) {
  if (!m_set) return;
  NxAtom empty("");
  // Only names kept unresolved need the members' names beside them.
  CMapStringToPtr memberNames;
  bool keepsUnresolved = !m_unresolved.IsEmpty();
  for (POSITION pos = keepsUnresolved ? m_members.GetHeadPosition() : nullptr; pos;)
    memberNames.SetAt(static_cast<CNxObject *>(m_members.GetNext(pos))->GetName(), nullptr);
  // Elements the client could not resolve are written back after the members
  // rather than lost; any other element no member stands for was taken out
  // or renamed by the user and goes.
  CPtrList unresolved;
  for (int i = m_set->Count() - 1; i >= 0; --i) {
    if (!(m_set->KeyAt(i) == empty)) continue;
    NxSet *element = m_set->ValueAt(i);
    const char *name = element->Name().Text();
    void *unused;
    if (keepsUnresolved && !memberNames.Lookup(name, unused) && m_unresolved.Lookup(name, unused))
      unresolved.AddHead(nxset_addref(element));
    m_set->RemoveAt(i);
  }
  for (POSITION pos = m_members.GetHeadPosition(); pos;) {
    CNxObject *member = static_cast<CNxObject *>(m_members.GetNext(pos));
    if (NxSet *entry = entryOf(member)) m_set->Add(empty, entry);
  }
  for (POSITION pos = unresolved.GetHeadPosition(); pos;) {
    NxSet *element = static_cast<NxSet *>(unresolved.GetNext(pos));
    m_set->Add(empty, element);
    nxset_release(element);
  }
}

CBitmap *CNxUserGroupObj::GetBitmap(int) { return g_userGroupSymbol.GetBitmap(0, "symbol_user_group"); }
int CNxUserGroupObj::Edit() { return NxRunObjectEditor(this); }
CNxSymbolInfo *CNxUserGroupObj::GetSymbolInfo() { return &g_userGroupSymbol; }
