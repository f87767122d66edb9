#include "rules/readback.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxrefwalk.h"
#include "common/nxrenamemark.h"
#include "common/nxsession.h"
#include "common/nxsetsource.h"
#include "common/nxusrgroups.h"
#include "nxobj/namingkeys.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "rules/awaitedchanges.h"
#include "rules/res/rwanswerres.h"

namespace {

// An element the server holds as read back: its set, and the category
// whose objects it is (the users file's, or the one a table of the
// objects file is bound to).
struct HeldElement {
  NxSet *set;
  CNxObjectCategory *category;
};

// The server's objects as read back: each element of its object tables
// and of its users file, by name within its category. The replies are
// held while it lives.
class ServerHeld {
public:
  ServerHeld() = default;
  ServerHeld(const ServerHeld &) = delete;
  ServerHeld &operator=(const ServerHeld &) = delete;
  ~ServerHeld()
  {
    for (NxSet *read : m_read)
      nxset_release(read);
  }

  // The object tables: every table of the objects file that the editor
  // binds to a category of its own (the properties are no table).
  bool ReadTables(CNxSession *session, CNxObjectStore *store)
  {
    CNxServerSetSource source(session, "load-conf-objects", nullptr);
    NxSet *objects = source.Read(nullptr);
    if (!objects)
      return false;
    m_read.push_back(objects);
    NxSet *ours = store->GetObjectsSet();
    if (!ours)
      return false;
    for (int i = 0; i < objects->Count(); ++i) {
      NxSet *table = objects->ValueAt(i);
      NxSet *shown = ours->Find(objects->KeyAt(i));
      if (CNxObjectCategory *category = table && shown ? BoundTo(store, shown) : nullptr)
        Index(table, category);
    }
    return true;
  }

  // The users file, every entry.
  bool ReadUsers(CNxSession *session, CNxObjectCategory *users)
  {
    NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
    SetAttrString(body, NxAtom("type"), "all");
    SetAttrString(body, NxAtom("group"), "All Users");
    return ReadList(session, "get-users-list", body, "group", users);
  }

  bool Holds(CNxObjectCategory *category, const CString &name) const { return Named(category, name) != nullptr; }
  NxSet *Named(CNxObjectCategory *category, const CString &name) const
  {
    const auto found = m_byName.find(Key(category, name));
    return found == m_byName.end() ? nullptr : found->second;
  }
  // The category of an element held under name (null: none), the users
  // file's first: the categories of the tables share one name space.
  CNxObjectCategory *CategoryHolding(const CString &name, CNxObjectCategory *users) const
  {
    if (Holds(users, name))
      return users;
    for (const auto &[held, element] : m_elements)
      if (held == name.GetString())
        return element.category;
    return nullptr;
  }

  // Each element (name, category) that names name.
  std::vector<std::pair<CString, CNxObjectCategory *>> Naming(const CString &name) const
  {
    std::vector<std::pair<CString, CNxObjectCategory *>> naming;
    for (const auto &[held, element] : m_elements)
      if (held != name.GetString() && (ListsMember(element.set, name) || NxHoldsReferenceTo(element.set, name)))
        naming.emplace_back(held.c_str(), element.category);
    return naming;
  }

private:
  // Whether a group's set lists name among its members (the walk of
  // references leaves members to their group).
  static bool ListsMember(NxSet *set, const CString &name)
  {
    static const NxAtom empty("");
    if (!NxIsMemberList(set))
      return false;
    for (int i = 0; i < set->Count(); ++i)
      if (set->KeyAt(i) == empty && set->ValueAt(i) && name == set->ValueAt(i)->Name().Text())
        return true;
    return false;
  }
  static CNxObjectCategory *BoundTo(CNxObjectStore *store, NxSet *table)
  {
    for (int index = 0; index < NXCAT_COUNT; ++index)
      if (store->GetCategory(index)->GetTable() == table)
        return store->GetCategory(index);
    return nullptr;
  }
  static std::string Key(CNxObjectCategory *category, const CString &name)
  {
    return std::to_string(reinterpret_cast<uintptr_t>(category)) + ":" + name.GetString();
  }
  // A list request's reply (body released here): its entry under key.
  bool ReadList(CNxSession *session, const char *subject, NxSet *body, const char *key, CNxObjectCategory *category)
  {
    NxSet *reply = nullptr;
    const bool ok = session->SendCommand(subject, body, &reply, 0, 1, 0, 1) == 0;
    nxset_release(body);
    if (!reply)
      return false;
    m_read.push_back(reply);
    NxSet *replyBody = ok ? reply->Find(NxAtom("body")) : nullptr;
    NxSet *list = replyBody ? replyBody->Find(NxAtom(key)) : nullptr;
    if (list)
      Index(list, category);
    return list != nullptr;
  }
  void Index(NxSet *list, CNxObjectCategory *category)
  {
    static const NxAtom empty("");
    for (int i = 0; i < list->Count(); ++i)
      if (list->KeyAt(i) == empty && list->ValueAt(i) && !list->ValueAt(i)->Name().IsEmpty()) {
        const std::string name = list->ValueAt(i)->Name().Text();
        m_byName.emplace(Key(category, name.c_str()), list->ValueAt(i));
        m_elements.emplace_back(name, HeldElement{list->ValueAt(i), category});
      }
  }
  std::vector<NxSet *> m_read;
  std::unordered_map<std::string, NxSet *> m_byName;
  std::vector<std::pair<std::string, HeldElement>> m_elements;
};

// The object the editor lists under name in category.
CNxObject *ShownAs(CNxObjectCategory *category, const CString &name)
{
  return category ? category->Lookup(name) : nullptr;
}

// The category that lists name here (null: none), the users file's first.
CNxObjectCategory *CategoryShowing(CNxObjectStore *store, const CString &name)
{
  if (store->GetCategory(NXCAT_USERS)->Lookup(name))
    return store->GetCategory(NXCAT_USERS);
  for (int index = 0; index < NXCAT_COUNT; ++index)
    if (store->GetCategory(index)->Lookup(name))
      return store->GetCategory(index);
  return nullptr;
}

// An object sent as shown here, under its own name. An entry of the users
// file names itself in `old-name`, so that the server does not take an
// `old-name` it kept from an earlier rename for another.
bool SendAsShown(CNxObject *object, bool users)
{
  if (users && NxIsMemberListGroup(object))
    return NxSendNamingItself(object);
  return object->SaveToServer() != 0;
}

// object, shown here under its name, sent as the rename of the one the
// server holds as from: the server renames it back, and what names from
// there follows it.
bool SendRenamedFrom(CNxObject *object, const CString &from, bool users)
{
  NxSet *set = object->GetSet();
  if (!set)
    return false;
  if (users)
    SetAttrString(set, NxAtom("old-name"), from);
  else
    set->Set(NxRenameMarkerKey(), nxobj_make_ref_to_name(from));
  const bool sent = object->SaveToServer() != 0;
  if (users)
    RemoveAttr(object->GetSet(), NxAtom("old-name"));
  else
    RemoveAttr(object->GetSet(), NxRenameMarkerKey());
  return sent;
}

// Whether the editor asked the removal of the object named name, and the
// server's outcome is not followed here yet: it is not sent again, which
// would make the server hold what it may have removed.
bool RemovalAsked(const CString &name)
{
  const std::vector<CString> notKnown = RwRemovalsNotKnown();
  return RwRemovedByTheServer(name) || std::find(notKnown.begin(), notKnown.end(), name) != notKnown.end();
}

// Whether a user's entry names group in its `groups`.
bool NamesGroup(NxSet *user, const CString &group)
{
  static const NxAtom empty("");
  NxSet *groups = user ? user->Find(NxAtom("groups")) : nullptr;
  for (int i = 0; groups && i < groups->Count(); ++i)
    if (groups->KeyAt(i) == empty && groups->ValueAt(i) && group == groups->ValueAt(i)->Name().Text())
      return true;
  return false;
}

CRwSentByTakeBack *&InnermostCollector()
{
  static CRwSentByTakeBack *innermost = nullptr;
  return innermost;
}

}  // namespace

CRwSentByTakeBack::CRwSentByTakeBack() : m_outer(InnermostCollector()) { InnermostCollector() = this; }

CRwSentByTakeBack::~CRwSentByTakeBack() { InnermostCollector() = m_outer; }

void CRwSentByTakeBack::Note(bool taken, const CString &words)
{
  if (CRwSentByTakeBack *collector = InnermostCollector())
    (taken ? collector->m_sent.taken : collector->m_sent.refused).push_back(words);
}

bool RwRemoveFromServerOnly(CNxObjectCategory *category, const CString &name)
{
  CNxSession *session = GetSession();
  const char *subject = category ? category->GetRemoveSubject() : nullptr;
  if (!session || !subject || name.IsEmpty())
    return false;
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Set(NxAtom("#name"), nxobj_make_ref_to_name(name));
  const int result = session->SendCommand(subject, body, nullptr, 1, 1, 0, 1);
  nxset_release(body);
  return result == 0;
}

namespace {

// What the server is sent to hold what is shown here, noted in sent.
class BringToShown {
public:
  BringToShown(CNxObjectStore *store, const ServerHeld &held, RwSentToServer &sent)
      : m_store(store), m_users(store->GetCategory(NXCAT_USERS)), m_held(held), m_sent(sent)
  {
  }

  // The object's own names in category: whether the server renamed it
  // back (the names it lacks once brought to what is shown go into
  // lacked).
  bool Names(CNxObjectCategory *category, const CString &former, const CString &now, std::vector<CString> &lacked)
  {
    const bool users = category == m_users;
    const bool renamed = !former.IsEmpty() && former != now;
    // The server took the rename (a part before the refused one), which the
    // editor took back: it renames back there too, and what names it there
    // follows, as its refusal in time does.
    CNxObject *formerHere = renamed ? category->Lookup(former) : nullptr;
    if (formerHere && !category->Lookup(now) && !m_held.Holds(category, former) && m_held.Holds(category, now)) {
      Note(SendRenamedFrom(formerHere, now, users), RwAnswerText(IDS_PART_RENAME_BACK, now, former));
      return true;
    }
    for (const CString &name : renamed ? std::vector<CString>{now, former} : std::vector<CString>{now}) {
      CNxObject *shown = category->Lookup(name);
      if (m_held.Holds(category, name) && !shown) {
        // Made there by a later sheet's save, or kept there by the part the
        // server took: the editor does not list it, nor does the server now.
        if (!users)
          Note(RwRemoveFromServerOnly(category, name), RwAnswerText(IDS_PART_REMOVAL_OF, name));
        lacked.push_back(name);
      } else if (!m_held.Holds(category, name) && shown && !RemovalAsked(name)) {
        Note(SendAsShown(shown, users), RwAnswerText(IDS_PART_SAVE_OF, name));
      } else if (!m_held.Holds(category, name)) {
        lacked.push_back(name);
      }
    }
    return false;
  }

  // A user group taken back holds its members again: each names it in its
  // groups, here and on the server, as the membership's two sides always
  // do. A member a later sheet saved meanwhile without the group (its
  // Groups page listed no group whose change took it out) keeps the rest
  // of what that sheet gave. heldAs: the group's name in the server's
  // entries read back (its new one, when the server renames it back).
  void MembersNameGroup(CNxObject *group, const CString &heldAs)
  {
    if (!group || group->GetCategory() != m_users || !NxIsMemberListGroup(group))
      return;
    for (POSITION pos = static_cast<CNxGroupObj *>(group)->GetMembers().GetHeadPosition(); pos;) {
      auto *member = static_cast<CNxObject *>(static_cast<CNxGroupObj *>(group)->GetMembers().GetNext(pos));
      if (!member || !member->GetSet() || NxIsMemberListGroup(member))
        continue;
      const bool namedHere = NxNameHoldingGroups(m_users, member, member->GetSet()) == 0;
      if (namedHere && NamesGroup(m_held.Named(m_users, member->GetName()), heldAs))
        continue;
      Update(member);
    }
  }

  // What names a name the server lacks, sent again as shown here.
  void Referrers(const CString &lacked)
  {
    for (const auto &[referrer, category] : m_held.Naming(lacked))
      if (CNxObject *shown = ShownAs(category, referrer); shown && shown->GetSet() && !RemovalAsked(referrer))
        Update(shown);
  }

private:
  void Note(bool taken, const CString &words) { (taken ? m_sent.taken : m_sent.refused).push_back(words); }
  // object sent again as shown here, once.
  void Update(CNxObject *object)
  {
    if (m_updated.insert(object->GetName()).second)
      Note(SendAsShown(object, object->GetCategory() == m_users), RwAnswerText(IDS_PART_UPDATE_OF, object->GetName()));
  }
  CNxObjectStore *m_store;
  CNxObjectCategory *m_users;
  const ServerHeld &m_held;
  RwSentToServer &m_sent;
  std::unordered_set<std::string> m_updated;
};

// The server's objects read back: the users file always (it names objects
// of the tables: a user's Location, its authentication server; the tables
// name no user), the tables when asked.
bool ReadBack(ServerHeld &held, CNxSession *session, CNxObjectStore *store, bool tables)
{
  return held.ReadUsers(session, store->GetCategory(NXCAT_USERS)) && (!tables || held.ReadTables(session, store));
}

}  // namespace

RwSentToServer RwBringServerToShown(CNxObjectCategory *category, const CString &former, const CString &now)
{
  RwSentToServer sent;
  CNxSession *session = GetSession();
  CNxObjectStore *store = GetObjectStore();
  if (!session || session->IsClosed() || !store || !category || now.IsEmpty())
    return sent;
  CNxObjectCategory *users = store->GetCategory(NXCAT_USERS);
  // Only the object tables and the users file are read back and sent
  // whole; a key's entries are the key rename's own.
  if (category != users && !category->GetTable())
    return sent;
  ServerHeld held;
  if (!ReadBack(held, session, store, category != users))
    return sent;
  BringToShown bring(store, held, sent);
  std::vector<CString> lacked;
  const bool renamedBack = bring.Names(category, former, now, lacked);
  // Taken back, the object is listed under its former name again; the
  // server's entries read back name it by the new one until it renames it
  // back there.
  const CString shownAs = !former.IsEmpty() ? former : now;
  bring.MembersNameGroup(category->Lookup(shownAs), renamedBack ? now : shownAs);
  for (const CString &name : lacked)
    bring.Referrers(name);
  return sent;
}

RwSentToServer RwBringNamedToShown(const std::vector<RwNamedByChange> &named)
{
  RwSentToServer sent;
  CNxSession *session = GetSession();
  CNxObjectStore *store = GetObjectStore();
  if (!session || session->IsClosed() || !store || named.empty())
    return sent;
  CNxObjectCategory *users = store->GetCategory(NXCAT_USERS);
  CNxObjectCategory *keys = store->GetCategory(NXCAT_KEYS);
  ServerHeld held;
  if (!ReadBack(held, session, store, true))
    return sent;
  BringToShown bring(store, held, sent);
  std::vector<CString> lacked;
  for (const RwNamedByChange &name : named) {
    // Its category: the one listing it here, under either name, else the
    // one the server holds it in; neither holds it, what names it there
    // names a name the server lacks.
    CNxObjectCategory *category = CategoryShowing(store, name.now);
    if (!category && !name.former.IsEmpty())
      category = CategoryShowing(store, name.former);
    if (!category)
      category = held.CategoryHolding(name.now, users);
    if (!category && !name.former.IsEmpty())
      category = held.CategoryHolding(name.former, users);
    if (!category) {
      lacked.push_back(name.now);
      continue;
    }
    // A key's entries are its rename's own, which its take-back sends.
    if (category == keys)
      continue;
    const bool renamedBack = bring.Names(category, name.former, name.now, lacked);
    const CString shownAs = !name.former.IsEmpty() ? name.former : name.now;
    bring.MembersNameGroup(category->Lookup(shownAs), renamedBack ? name.now : shownAs);
  }
  for (const CString &name : lacked)
    bring.Referrers(name);
  return sent;
}
