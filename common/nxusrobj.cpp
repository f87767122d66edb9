#include "common/nxusrobj.h"

#include <cstring>
#include <string>

#include "common/nxclassdefs.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "platform/core/apphooks.h"

namespace {

// The store's users category. Members and user-access groups are looked up
// among the users loaded there.
// The store's users category, loaded at least to level (2: groups and
// external groups, 3: everything).
CNxObjectCategory *UsersCategory(int level) {
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetUsers(level) : nullptr;
}

}  // namespace

// ------------------------------------------------------------ templates and users

IMPLEMENT_DYNCREATE(CNxUserTemplateObj, CNxObject)
NX_CLASS_SYMBOL(CNxUserTemplateObj, "template", "symbol_user_template")
NX_EDIT_OR_BASE(CNxUserTemplateObj, CNxObject)
int CNxUserTemplateObj::RemoveFromServer() { return NxSendOwnSet(this, "delete-template", "template"); }
int CNxUserTemplateObj::Fetch() {
  // A template is removable only once its details are known (they tell
  // whether it may be deleted); locally its set is the whole object.
  int fetched = NxFetchOwnSet(this, "get-template", "template");
  if (fetched) m_flags |= NXOBJ_FETCHED;
  return fetched;
}
int CNxUserTemplateObj::SaveToServer() { return NxSendOwnSet(this, "set-template", "template"); }
UINT CNxUserTemplateObj::GetSheetCaptionId() { return 605; }

IMPLEMENT_DYNCREATE(CNxUserObj, CNxUserTemplateObj)
NX_CLASS_SYMBOL(CNxUserObj, "user", "symbol_user")
NX_EDIT_OR_BASE(CNxUserObj, CNxObject)
int CNxUserObj::RemoveFromServer() { return NxSendOwnSet(this, "delete-user", "user"); }
int CNxUserObj::Fetch() { return NxFetchOwnSet(this, "get-user", "user"); }
int CNxUserObj::SaveToServer() { return NxSendOwnSet(this, "set-user", "user"); }
UINT CNxUserObj::GetSheetCaptionId() { return 606; }

// ------------------------------------------------------------ user groups

int CNxUserGroupObj::RemoveFromServer() { return NxSendOwnSet(this, "delete-user-group", "group"); }

int CNxUserGroupObj::Fetch() {
  if (GetSession()) {
    m_flags |= NXOBJ_FETCHED;
    if (!NxFetchOwnSet(this, "get-user-group", "group")) return 0;
  }
  // The members afresh from the list elements, in order; unknown names are
  // skipped and remembered, so that a save keeps them.
  // The users first: loading them resolves the groups, this one too, and
  // the members are then taken afresh from the set alone.
  CNxObjectCategory *users = UsersCategory(3);
  m_members.RemoveAll();
  m_unresolved.RemoveAll();
  NxAtom empty("");
  for (int i = 0; users && m_set && i < m_set->Count(); ++i) {
    if (!(m_set->KeyAt(i) == empty)) continue;
    const char *name = m_set->ValueAt(i)->Name().Text();
    if (CNxObject *member = users->Lookup(name)) m_members.AddTail(member);
    else NoteUnresolved(name);
  }
  return 1;
}

int CNxUserGroupObj::SaveToServer() {
  // The server keeps a member as its name with its color and type.
  WriteMembers([](CNxObject *member) {
    NxSet *entry = new NxSet(NxAtom(member->GetName()));
    SetAttrString(entry, "color", GetAttrString(member->GetSet(), "color"));
    SetAttrString(entry, "type", GetAttrString(member->GetSet(), "type"));
    return entry;
  });
  if (!NxSendOwnSet(this, "set-user-group", "group")) return 0;
  // An `old-name` naming another entry asked for a rename, which is made
  // now. From here on the group names itself there, as each later OK
  // without a change writes it: the users file, and the entry the server
  // keeps (sent once more), stay as they are at such an OK, and no later
  // send of the group takes the former name, which another entry may hold
  // by then, for a rename.
  static const NxAtom oldNameKey("old-name");
  NxSet *set = GetSet();
  if (!set || !HasAttr(set, oldNameKey) || strcmp(GetAttrString(set, oldNameKey), GetName()) == 0) return 1;
  const std::string former = GetAttrString(set, oldNameKey), now = GetName();
  SetAttrString(set, oldNameKey, now.c_str());
  // The rename's answer not come yet: the second send waits for it (the
  // editor sends it once the late answer says the server renamed it).
  CNxSession *session = GetSession();
  if (session && session->IsRunUnanswered()) return 1;
  if (NxSendOwnSet(this, "set-user-group", "group")) return 1;
  // Unanswered, the server may yet have settled it: nothing is taken back
  // on a guess.
  if (!session || session->IsRunUnanswered()) return 0;
  // Renamed there but not settled: the store is refused as a whole, and the
  // rename goes back on the server (the rules it renamed with it), so that
  // the server keeps the group as the editor, which takes the edit back,
  // does. The refusal has had its box; this answer says nothing more. The
  // set is left as the first send had it, for the OK given again.
  set->Rename(NxAtom(former.c_str()));
  NxSendOwnSet(this, "set-user-group", "group");
  set->Rename(NxAtom(now.c_str()));
  SetAttrString(set, oldNameKey, former.c_str());
  return 0;
}

IMPLEMENT_DYNCREATE(CNxExternalUserGroupObj, CNxUserGroupObj)
NX_CLASS_SYMBOL(CNxExternalUserGroupObj, "extusrgroup", "symbol_ext_group")
int CNxExternalUserGroupObj::Edit() { return NxRunObjectEditor(this); }
int CNxExternalUserGroupObj::RemoveFromServer() { return NxSendOwnSet(this, "delete-ext-usr-group", "extusrgroup"); }
int CNxExternalUserGroupObj::Fetch() { return NxFetchOwnSet(this, "get-ext-usr-group", "extusrgroup"); }
int CNxExternalUserGroupObj::SaveToServer() { return NxSendOwnSet(this, "set-ext-usr-group", "extusrgroup"); }
UINT CNxExternalUserGroupObj::GetSheetCaptionId() { return 61685; }

// ------------------------------------------------------------ user access

IMPLEMENT_DYNCREATE(CNxUserSourceObj, CNxCompoundObject)

static CNxSymbolInfo g_userSourceSymbol("user-source");

CNxObject *CNxUserSourceObj::Clone(int runOnLoaded, int context) {
  CNxUserSourceObj *copy = static_cast<CNxUserSourceObj *>(NewCopy());
  if (!copy) return nullptr;
  copy->m_text = m_text;
  copy->m_context = context;
  copy->m_location = m_location;
  copy->m_group = m_group;
  if (runOnLoaded) copy->OnLoaded();
  return copy;
}

// Unbound, the object shows the colour its own set names.
int CNxUserSourceObj::GetColorIndex() { return m_group ? m_group->GetColorIndex() : CNxObject::GetColorIndex(); }

void CNxUserSourceObj::OnLoaded() { m_flags |= NXOBJ_COPY_ON_CLONE; }

// The group's own symbol, so that a directory group shows the external-group symbol.
CBitmap *CNxUserSourceObj::GetBitmap(int printing) {
  return m_group ? m_group->GetBitmap(printing) : g_userSourceSymbol.GetBitmap(0, "symbol_user_group");
}

int CNxUserSourceObj::Edit() { return NxRunObjectEditor(this); }

CNxSymbolInfo *CNxUserSourceObj::GetSymbolInfo() { return &g_userSourceSymbol; }

int CNxUserSourceObj::Fetch() {
  CNxObjectStore *store = GetObjectStore();
  if (!store || !m_set) return 0;
  CString name(GetName());
  int at = name.Find('@');
  CString groupName = at >= 0 ? name.Left(at) : name;
  CNxObject *found = UsersCategory(2)->Lookup(groupName);
  if (!found && store->GetAllUsers() && !strcmp(store->GetAllUsers()->GetName(), groupName))
    found = store->GetAllUsers();
  CNxUserGroupObj *group = DYNAMIC_DOWNCAST(CNxUserGroupObj, found);
  if (!group) return 0;
  const char *where = GetAttrString(m_set, "at");
  CNxObject *location = store->GetCategory(NXCAT_NETOBJ)->Lookup(where);
  if (!location && strcmp(where, "Any") != 0) return 0;
  m_group = group;
  m_location = location;
  return 1;
}

int CNxUserSourceObj::SaveToServer() {
  // Unbound, the set stays as loaded.
  if (!m_group || !m_set) return 1;
  bool changed = false;
  CString name = CString(m_group->GetName()) + "@" + (m_location ? m_location->GetName() : "Any");
  if (strcmp(name, GetName()) != 0) {
    m_set->Rename(NxAtom(name.GetString()));
    ClearTextExtent();
    changed = true;
  }
  NxSet *groupSet = m_group->GetSet();
  static const NxAtom colorKey("color");
  if (HasAttr(groupSet, colorKey)) changed |= NxSetLeafIfDifferent(m_set, "color", GetAttrString(groupSet, colorKey));
  changed |= NxSetLeafIfDifferent(m_set, "type", "usrgroup");
  if (m_location)
    changed |= NxSetSharedValue(m_set, "at", m_location->GetSet());
  else
    changed |= NxSetLeafIfDifferent(m_set, "at", "Any");
  if (changed) MarkModified();
  return 1;
}

int CNxUserSourceObj::IsSameObject(CNxObject *other) {
  return (m_group && m_group->IsSameObject(other)) || (m_location && m_location->IsSameObject(other));
}

int CNxUserSourceObj::Contains(CNxObject *other) {
  CNxUserSourceObj *source = DYNAMIC_DOWNCAST(CNxUserSourceObj, other);
  return source && m_group && source->m_group == m_group && source->m_location == m_location;
}

void NxNameNewUserEntry(NxSet *edited)
{
  static const NxAtom oldName("old-name");
  if (!edited || !HasAttr(edited, oldName))
    return;
  const char *was = GetAttrString(edited, oldName);
  if (!was || !*was)
    SetAttrString(edited, oldName, edited->Name().Text());
}
