#include "common/nxobjstore.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxqueryobj.h"
#include "common/nxsession.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"

IMPLEMENT_DYNAMIC(CNxObjectStore, CObject)

namespace {

const NxAtom &EmptyKey() {
  static const NxAtom key("");
  return key;
}

// The list element (key "") of list whose value is named name exactly, or null.
NxSet *FindListElement(NxSet *list, const char *name) {
  if (!list) return nullptr;
  NxAtom n(name);
  for (int i = 0; i < list->Count(); ++i)
    if (list->KeyAt(i) == EmptyKey() && list->ValueAt(i)->Name() == n) return list->ValueAt(i);
  return nullptr;
}

// The categories whose objects carry modify and remove requests.
struct CategorySubjects {
  int category;
  const char *save;
  const char *remove;
};
const CategorySubjects kSubjects[] = {
    {NXCAT_NETOBJ, "modify-net-obj", "remove-net-obj"},
    {NXCAT_SERVOBJ, "modify-srv-obj", "remove-srv-obj"},
    {NXCAT_RESOURCES, "modify-res-obj", "remove-res-obj"},
    {NXCAT_NETOBJ_ADTR, "modify-net-obj-adtr", "remove-net-obj-adtr"},
    {NXCAT_SERVOBJ_ADTR, "modify-srv-obj-adtr", "remove-srv-obj-adtr"},
    {NXCAT_TIMEOBJ, "modify-time-obj", "remove-time-obj"},
    {NXCAT_SERVERS, "modify-server-obj", "remove-server-obj"},
    {NXCAT_GRAPH, "modify-graph-obj", "remove-graph-obj"},
};

// The categories of FindObject, in its order.
const int kFindOrder[] = {NXCAT_NETOBJ,      NXCAT_SERVOBJ,      NXCAT_RESOURCES, NXCAT_TIMEOBJ, NXCAT_SERVERS,
                          NXCAT_USERS,       NXCAT_NETOBJ_ADTR,  NXCAT_SERVOBJ_ADTR, NXCAT_KEYS, NXCAT_GRAPH};

}  // namespace

CNxObjectStore::CNxObjectStore() {
  for (int i = 0; i < NXCAT_COUNT; ++i) m_categories[i].Configure(this, nullptr, nullptr);
  for (const CategorySubjects &s : kSubjects) m_categories[s.category].Configure(this, s.save, s.remove);
  CreateDefaultObjects();
  InitServerTables();
}

CNxObjectStore::~CNxObjectStore() {
  CNxSession *session = m_session ? m_session : GetSession();
  bool ownDefinitions = session && m_definitions && session->GetDefinitions() == m_definitions;
  ReleaseReadAhead();
  Clear(1);
  // A target store lent the session its definitions: the main store's go back.
  if (ownDefinitions && m_targetMode && m_mainStore) session->SetDefinitions(m_mainStore->GetDefinitions());
}

void CNxObjectStore::InitServerTables() {
  const NxServerTable tables[9] = {
      {"netobj", 0, &m_netobj, &m_categories[NXCAT_NETOBJ], g_nxNetworkClasses},
      {"servobj", 0, &m_servobj, &m_categories[NXCAT_SERVOBJ], g_nxServiceClasses},
      {"resourcesobj", 1, &m_resourcesobj, &m_categories[NXCAT_RESOURCES], g_nxResourceClasses},
      {"netobjadtr", 1, &m_netobjadtr, &m_categories[NXCAT_NETOBJ_ADTR], g_nxNetworkClasses},
      {"servobjadtr", 1, &m_servobjadtr, &m_categories[NXCAT_SERVOBJ_ADTR], g_nxServiceClasses},
      {"timeobj", 1, &m_timeobj, &m_categories[NXCAT_TIMEOBJ], g_nxTimeClasses},
      {"servers", 1, &m_servers, &m_categories[NXCAT_SERVERS], g_nxServerClasses},
      {"netobjgraph", 1, &m_netobjgraph, &m_categories[NXCAT_GRAPH], g_nxNetworkClasses},
      {nullptr, 0, nullptr, nullptr, nullptr},
  };
  for (int i = 0; i < 9; ++i) m_serverTables[i] = tables[i];
}

void CNxObjectStore::CreateDefaultObjects() {
  delete m_allUsers;
  delete m_allQuery;
  m_allUsers = new CNxUserGroupObj;
  NxSet *users = new NxSet(NxAtom("All Users"));
  SetAttrString(users, "type", "usergrp");
  m_allUsers->AttachSet(users);
  m_allUsers->OnLoaded();

  m_allQuery = new CNxQueryObj;
  NxSet *query = new NxSet(NxAtom("All"));
  SetAttrString(query, "query", "");
  m_allQuery->AttachSet(query);
  m_allQuery->OnLoaded();
  m_usersLevel = 0;
}

void CNxObjectStore::ReplaceSet(NxSet *&member, NxSet *set) {
  nxset_addref(set);
  nxset_release(member);
  member = set;
}

void CNxObjectStore::SetObjectsSet(NxSet *set) { ReplaceSet(m_objectsSet, set); }
void CNxObjectStore::SetSetupSet(NxSet *set) { ReplaceSet(m_setupSet, set); }
void CNxObjectStore::SetDefinitions(NxSet *set) { ReplaceSet(m_definitions, set); }
void CNxObjectStore::SetEncryptionMethods(NxSet *set) { ReplaceSet(m_encryptionMethods, set); }
void CNxObjectStore::SetTemplateSet(NxSet *set) { ReplaceSet(m_templateSet, set); }
void CNxObjectStore::SetSelectionSpecs(NxSet *set) { ReplaceSet(m_selectionSpecs, set); }
void CNxObjectStore::SetGlobalNames(NxSet *set) { ReplaceSet(m_globalNames, set); }

void CNxObjectStore::SetStatusHandler(CStatusHandler *handler) {
  if (handler == m_statusHandler) return;
  if (m_statusHandler != &m_defaultStatusHandler) delete m_statusHandler;
  m_statusHandler = handler ? handler : &m_defaultStatusHandler;
}

CStatusHandler *CNxObjectStore::SwapStatusHandler(CStatusHandler *handler) {
  CStatusHandler *old = m_statusHandler == &m_defaultStatusHandler ? nullptr : m_statusHandler;
  m_statusHandler = handler ? handler : &m_defaultStatusHandler;
  return old;
}

void CNxObjectStore::Clear(int final) {
  ++m_clears;
  // Every clear empties the copy buffers: the objects they may point at are
  // about to be deleted with their categories.
  SetHeldCopy(m_copyBufferA, nullptr);
  SetHeldCopy(m_copyBufferB, nullptr);

  CNxSession *session = m_session ? m_session : GetSession();
  nxset_release(m_objectsSet);
  nxset_release(m_setupSet);
  nxset_release(m_encryptionMethods);
  nxset_release(m_templateSet);
  nxset_release(m_selectionSpecs);
  m_objectsSet = m_setupSet = m_encryptionMethods = m_templateSet = m_selectionSpecs = nullptr;
  if (session || final) {
    // The session only borrows the definitions: it must not keep a set freed here.
    if (session && session->GetDefinitions() == m_definitions) session->SetDefinitions(nullptr);
    nxset_release(m_definitions);
    m_definitions = nullptr;
  }
  if (final) {
    nxset_release(m_globalNames);
    m_globalNames = nullptr;
  }
  m_netobj = m_servobj = m_netobjadtr = m_servobjadtr = nullptr;
  m_resourcesobj = m_timeobj = m_servers = m_netobjgraph = nullptr;

  // A reload keeps the program's status handler, so its texts are seen.
  if (final) SetStatusHandler(nullptr);

  delete m_allUsers;
  delete m_allQuery;
  delete m_any;
  delete m_pseudo;
  delete m_allTarget;
  m_allUsers = nullptr;
  m_allQuery = nullptr;
  m_any = nullptr;
  m_pseudo = nullptr;
  m_allTarget = nullptr;

  ForgetWizardRun();
  // The renamed objects go with the rest: what they were called is read again.
  for (auto &renames : m_pendingRenames) renames.clear();
  ForgetRemovedObjects();
  for (CNxObjectCategory &category : m_categories) category.RemoveAll();
  m_actions.RemoveAll();
  m_tracks.RemoveAll();
  m_installTargets.RemoveAll();
  m_specialTracks.RemoveAll();

  m_keysLoaded = 0;
  // A new load reads the files again.
  m_unreadFiles.clear();
  if (!final) CreateDefaultObjects();
}

// ------------------------------------------------------------ creation

CNxObject *CNxObjectStore::CreateObjectFromSet(NxSet *set, CNxObjectCategory *category,
                                               const NxTypeClassRow *classes, const CRuntimeClass *defaultClass,
                                               int skipWizardPrefix, int renameOnClash, int classBySetName) {
  if (!set || !category) return nullptr;
  static const NxAtom typeKey("type");
  // One look-up of the type per object: a load makes tens of thousands.
  NxSet *typeValue = set->Find(typeKey);
  const char *type = typeValue ? typeValue->Name().Text() : "*UNKNWON*";
  if (skipWizardPrefix) type += strnlen(type, 7);
  const char *key = classBySetName ? set->Name().Text() : type;
  const CRuntimeClass *cls = NxFindTypeClass(classes, key);
  if (!cls) cls = defaultClass;
  if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CNxObject))) return nullptr;

  bool taken = category->Lookup(set->Name()) != nullptr;
  if (taken && !renameOnClash) return nullptr;

  CObject *made = cls->CreateObject();
  CNxObject *object = DYNAMIC_DOWNCAST(CNxObject, made);
  if (!object) {
    delete made;
    return nullptr;
  }
  object->AttachSet(set);
  if (!taken) {
    if (!category->Add(object, nullptr)) {
      delete object;
      return nullptr;
    }
    object->OnLoaded();
    return object;
  }
  NxAtom originalName = set->Name();
  const char *unique = object->MakeUniqueName();
  if (!unique) {
    delete object;
    return nullptr;
  }
  CString newName(unique);
  object->SetName(newName);
  // An object whose new name is still taken in the category would belong to
  // nobody: it is dropped rather than handed out.
  if (!category->IsNameFree(newName, 1) || !category->Add(object, nullptr)) {
    set->Rename(originalName);
    delete object;
    return nullptr;
  }
  object->OnLoaded();
  if (NxSet *table = category->GetTable()) table->Add(EmptyKey(), set);
  return object;
}

void CNxObjectStore::CreateAllObjects() {
  for (const NxServerTable *t = m_serverTables; t->name; ++t) {
    NxSet *table = *t->slot;
    if (!table) continue;
    t->category->Reserve(size_t(t->category->GetCount()) + size_t(table->Count()));
    for (int i = 0; i < table->Count(); ++i)
      if (table->KeyAt(i) == EmptyKey())
        CreateObjectFromSet(table->ValueAt(i), t->category, t->classes, nullptr, 0, 0, 0);
    ResolveGroups(t->category);
  }
}

void CNxObjectStore::ResolveGroups(CNxObjectCategory *category) {
  if (!category) return;
  CNxObject *object = nullptr;
  for (POSITION pos = category->GetStartPosition(); pos;) {
    category->GetNextObject(pos, object);
    if (CNxGroupObj *group = DYNAMIC_DOWNCAST(CNxGroupObj, object)) group->ResolveMembers(category);
  }
}

void CNxObjectStore::CreateUserObjects(NxSet *list) {
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i)
    if (list->KeyAt(i) == EmptyKey())
      CreateObjectFromSet(list->ValueAt(i), &m_categories[NXCAT_USERS], g_nxUserClasses, nullptr, 0, 0, 0);
  // The user groups hold their members as the other groups do, so that a
  // member renamed later is still theirs; a further level's users join the
  // groups read before them.
  ResolveGroups(&m_categories[NXCAT_USERS]);
}

void CNxObjectStore::CreateKeyObjects(NxSet *list) {
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i)
    if (list->KeyAt(i) == EmptyKey())
      CreateObjectFromSet(list->ValueAt(i), &m_categories[NXCAT_KEYS], g_nxKeyClasses, nullptr, 0, 0, 0);
}

void CNxObjectStore::BindServerTables() {
  for (const NxServerTable *t = m_serverTables; t->name; ++t) {
    NxSet *table = m_objectsSet ? m_objectsSet->Find(NxAtom(t->name)) : nullptr;
    *t->slot = table;
    if (table) t->category->SetTable(table);
  }
}

void CNxObjectStore::DropFromTable(NxSet *table, const NxSet *set) {
  for (int i = table ? table->Count() - 1 : -1; i >= 0; --i)
    if (table->ValueAt(i) == set) {
      table->RemoveAt(i);
      return;
    }
}

NxSet *CNxObjectStore::TableForNewObject(CNxObjectCategory *category) {
  if (!category) return nullptr;
  if (NxSet *table = category->GetTable()) return table;
  if (!m_objectsSet) return nullptr;
  for (const NxServerTable *t = m_serverTables; t->name; ++t) {
    if (t->category != category) continue;
    NxSet *table = new NxSet(NxAtom(""));
    m_objectsSet->Add(NxAtom(t->name), table);
    *t->slot = table;
    category->SetTable(table);
    return table;
  }
  return nullptr;
}

void CNxObjectStore::CreateAnyAndPseudo() {
  delete m_any;
  delete m_pseudo;
  m_any = new CNxAnyObj;
  if (NxSet *any = m_objectsSet ? m_objectsSet->Find(NxAtom("anyobj")) : nullptr) m_any->AttachSet(any);
  m_any->OnLoaded();
  m_pseudo = new CNxPseudoObj;
  NxSet *pseudo = new NxSet(NxAtom(""));
  pseudo->Rename(NxAtom("Pseudo"));
  SetAttrString(pseudo, "color", "Red");
  m_pseudo->AttachSet(pseudo);
}

int CNxObjectStore::CreateAllTarget(NxSet *targobj) {
  delete m_allTarget;
  m_allTarget = nullptr;
  NxSet *all = FindListElement(FindListElement(targobj, "Targets"), "All");
  if (!all) return 0;
  m_allTarget = new CNxAnyObj;
  m_allTarget->AttachSet(all);
  m_allTarget->OnLoaded();
  return 1;
}

// ------------------------------------------------------------ look-ups

CNxObject *CNxObjectStore::FindObject(const char *name) {
  for (int index : kFindOrder)
    if (CNxObject *object = m_categories[index].Lookup(name)) return object;
  return nullptr;
}

int CNxObjectStore::IsNameFree(const char *name) {
  static const int kNamed[] = {NXCAT_NETOBJ,  NXCAT_USERS,   NXCAT_SERVOBJ, NXCAT_RESOURCES, NXCAT_NETOBJ_ADTR,
                               NXCAT_SERVOBJ_ADTR, NXCAT_KEYS, NXCAT_SERVERS, NXCAT_TIMEOBJ, NXCAT_GRAPH};
  for (int index : kNamed)
    if (!m_categories[index].IsNameFree(name, 1)) return 0;
  return 1;
}

const char *CNxObjectStore::FindNetObjByAddress(const char *address) {
  return FindNetObjByAddressAndMask(address, nullptr);
}

const char *CNxObjectStore::FindNetObjByAddressAndMask(const char *address, const char *mask) {
  CNxObjectCategory &category = m_categories[NXCAT_NETOBJ];
  CNxObject *object = nullptr;
  for (POSITION pos = category.GetStartPosition(); pos;) {
    category.GetNextObject(pos, object);
    NxSet *set = object->GetSet();
    if (strcmp(GetAttrString(set, "ipaddr"), address ? address : "") != 0) continue;
    if (mask && strcmp(GetAttrString(set, "netmask"), mask) != 0) continue;
    return object->GetName();
  }
  return nullptr;
}

CNxObject *CNxObjectStore::GetDefaultSetupObject(const char *listName, CNxObjectCategory *category) {
  NxSet *list = m_setupSet ? m_setupSet->Find(NxAtom(listName)) : nullptr;
  return category ? category->Lookup(GetAttrString(list, "default")) : nullptr;
}

CObList *CNxObjectStore::GetNoneAndAccountTracks() {
  // Filled afresh: the list is the answer, not a log of every call.
  m_specialTracks.RemoveAll();
  for (POSITION pos = m_tracks.GetHeadPosition(); pos;) {
    CNxObject *track = static_cast<CNxObject *>(m_tracks.GetNext(pos));
    if (!track) continue;  // an entry the load refused
    const char *name = track->GetName();
    if (!*name || !strcmp(name, "Account")) m_specialTracks.AddTail(track);
  }
  return &m_specialTracks;
}

CString CNxObjectStore::MakeNumberedName(const char *base, int *counter) {
  CString name;
  for (;; ++*counter) {
    name.Format("%s%d", base ? base : "", *counter);
    if (IsNameFree(name)) return name;
  }
}

// ------------------------------------------------------------ copy buffers

void CNxObjectStore::SetHeldCopy(CNxObject *&slot, CNxObject *object) {
  if (slot && !slot->GetCategory()) delete slot;
  slot = object ? object->Clone(1, 0) : nullptr;
}

void CNxObjectStore::SetCopyBufferA(CNxObject *object) { SetHeldCopy(m_copyBufferA, object); }
void CNxObjectStore::SetCopyBufferB(CNxObject *object) { SetHeldCopy(m_copyBufferB, object); }

// ------------------------------------------------------------ wizard objects

void CNxObjectStore::ForgetWizardRun() {
  for (auto &kept : m_wizardKept) nxset_release(kept.second.set);
  m_wizardKept.clear();
  m_beforeWizardImport.clear();
}

int CNxObjectStore::KeepAsideForWizard(CNxObject *object) {
  if (!object || !object->GetSet() || !m_beforeWizardImport.count(object) || m_wizardKept.count(object)) return 0;
  m_wizardKept.emplace(object, WizardKept{nxset_addref(nxset_copy(object->GetSet(), -1)), object->GetFlags(), false,
                                          m_wizardKept.size()});
  return 1;
}

void CNxObjectStore::NoteWizardEnded(CNxObject *object, int finished) {
  auto kept = m_wizardKept.find(object);
  if (kept != m_wizardKept.end()) kept->second.finished = finished != 0;
}

// Gives the kept objects their old set and flags back: all of them, or those
// whose latest wizard did not go to its end. The set record stays the one
// the server table holds, so a later save of the objects writes the old set.
void CNxObjectStore::RestoreKeptObjects(int all) {
  static const NxAtom oldNameKey("#oldname");
  // Taken out first (a save below may show a box and run other code), in
  // the order the run reached them.
  std::vector<std::pair<CNxObject *, WizardKept>> taken(m_wizardKept.begin(), m_wizardKept.end());
  m_wizardKept.clear();
  std::sort(taken.begin(), taken.end(), [](const auto &a, const auto &b) { return a.second.order < b.second.order; });
  for (auto &[object, kept] : taken) {
    if (!all && kept.finished) {
      nxset_release(kept.set);
      object->ClearFlags(NXOBJ_WIZARD_SAVED);
      continue;
    }
    bool saved = (object->GetFlags() & NXOBJ_WIZARD_SAVED) != 0;
    // A wizard may have renamed it: the server knows it by that name.
    CString current(object->GetName());
    bool renamed = current != kept.set->Name().Text();
    NxSet *wizardRef = saved && renamed ? nxset_addref(MakeObjectRef(object->GetSet())) : nullptr;
    CNxObjectCategory *category = object->GetCategory();
    if (category) category->Remove(object, nullptr);
    object->AssignSet(kept.set);
    object->SetFlags(kept.flags);
    if (category) {
      category->Add(object, nullptr);
      // A group's members are those of the set it has back.
      if (CNxGroupObj *group = DYNAMIC_DOWNCAST(CNxGroupObj, object)) {
        group->GetMembers().RemoveAll();
        group->ResolveMembers(category);
      }
    }
    if (saved) {
      NxSet *set = object->GetSet();
      NxSet *ownOldName = set->Find(oldNameKey) ? nxset_addref(set->Find(oldNameKey)) : nullptr;
      if (wizardRef) set->Set(oldNameKey, wizardRef);
      object->SaveToServer();
      RemoveAttr(set, oldNameKey);
      if (ownOldName) set->Set(oldNameKey, ownOldName);
      nxset_release(wizardRef);
      nxset_release(ownOldName);
      object->MarkModified();
    }
  }
}

int CNxObjectStore::ImportWizardObjects(NxSet *templateSet, int rename) {
  ForgetWizardRun();
  for (const NxServerTable *t = m_serverTables; t->name; ++t) {
    CNxObject *object = nullptr;
    for (POSITION pos = t->category->GetStartPosition(); pos;) {
      t->category->GetNextObject(pos, object);
      m_beforeWizardImport.emplace(object, (object->GetFlags() & NXOBJ_WIZARD) != 0);
    }
  }
  // The template's elements join the objects database's own tables; a table
  // the database lacks is made in it first. Bound to the template's table,
  // the category would file later objects where no save writes them.
  for (const NxServerTable *t = m_serverTables; t->name; ++t) {
    NxSet *table = templateSet ? templateSet->Find(NxAtom(t->name)) : nullptr;
    if (!table) continue;
    if (!t->category->GetTable()) TableForNewObject(t->category);
    if (!*t->slot) *t->slot = t->category->GetTable();
    t->category->MergeTable(table);
  }
  CNxObjectStore *store = GetObjectStore();
  (store ? store : this)->CreateObjectsFromTables(templateSet, NXOBJ_WIZARD, rename);
  return 1;
}

void CNxObjectStore::CreateObjectsFromTables(NxSet *tables, DWORD addFlags, int rename) {
  for (const NxServerTable *t = m_serverTables; t->name; ++t) {
    if (t->optional && !*t->slot) continue;
    NxSet *table = tables ? tables->Find(NxAtom(t->name)) : nullptr;
    if (table)
      for (int i = 0; i < table->Count(); ++i) {
        if (!(table->KeyAt(i) == EmptyKey())) continue;
        if (CNxObject *object =
                CreateObjectFromSet(table->ValueAt(i), t->category, t->classes, nullptr, 1, rename, 0))
          object->AddFlags(addFlags);
      }
    ResolveGroups(t->category);
  }
  CNxSession *session = m_session ? m_session : GetSession();
  if (!session) {
    if (!m_definitions) m_definitions = nxset_addref(new NxSet(NxAtom("")));
    // The categories merged the new objects into the store's own tables:
    // those stay the definitions. Taking the given tables in their place
    // would hide every stored object from the writers, which would then
    // write whole definitions where a rule cell names an object.
    NxSet *own = nxset_addref(new NxSet(NxAtom("")));
    for (int i = 0; tables && i < tables->Count(); ++i) {
      const NxAtom &key = tables->KeyAt(i);
      if (key == EmptyKey()) continue;
      NxSet *stored = m_objectsSet ? m_objectsSet->Find(key) : nullptr;
      own->Set(key, stored ? stored : tables->ValueAt(i));
    }
    MergeDefinitions(m_definitions, own);
    nxset_release(own);
  } else {
    session->SetDefinitions(m_definitions);
  }
}

void CNxObjectStore::DiscardWizardObjects(int alsoSaved, NxSet *keep,
                                          const std::function<void(const std::vector<CNxObject *> &)> &letGo) {
  // Deleting waits until every category was walked: groups (an ordinary
  // group that lists a name the template brought in, or a spared wizard
  // group) and a copy buffer may still point at what goes, and they must
  // let go first.
  RestoreKeptObjects(alsoSaved);
  std::vector<CNxObject *> discarded;
  std::unordered_set<const CObject *> gone;
  for (const NxServerTable *t = m_serverTables; t->name; ++t) {
    CNxObjectCategory *category = t->category;
    CNxObject *object = nullptr;
    for (POSITION pos = category->GetStartPosition(); pos;) {
      category->GetNextObject(pos, object);
      DWORD flags = object->GetFlags();
      if (!(flags & NXOBJ_WIZARD) && !(alsoSaved && (flags & NXOBJ_WIZARD_SAVED))) {
        object->ClearFlags(NXOBJ_WIZARD_SAVED);
        continue;
      }
      if (keep && FindListElement(keep, object->GetName())) continue;
      auto before = m_beforeWizardImport.find(object);
      if (before != m_beforeWizardImport.end()) {
        // A stored object the run marked goes back to its own type; one
        // that was still to be completed before the run stays so.
        if (!before->second)
          object->UnmarkWizard();
        object->ClearFlags(NXOBJ_WIZARD_SAVED);
        continue;
      }
      // A removal the server refused leaves the object and its table element,
      // so what the user sees still matches the server.
      if (!object->RemoveFromServer()) continue;
      category->Remove(object, nullptr);
      discarded.push_back(object);
      gone.insert(object);
    }
  }
  if (discarded.empty()) return;
  for (const NxServerTable *t = m_serverTables; t->name; ++t) {
    CNxObject *object = nullptr;
    for (POSITION pos = t->category->GetStartPosition(); pos;) {
      t->category->GetNextObject(pos, object);
      CNxGroupObj *group = DYNAMIC_DOWNCAST(CNxGroupObj, object);
      if (!group) continue;
      // Only the pointers go: the group's set keeps the names, as it keeps
      // any member the client cannot resolve.
      CObList &members = group->GetMembers();
      for (POSITION at = members.GetHeadPosition(); at;) {
        POSITION here = at;
        if (gone.count(members.GetNext(at))) members.RemoveAt(here);
      }
    }
  }
  if (gone.count(m_copyBufferA)) m_copyBufferA = nullptr;
  if (gone.count(m_copyBufferB)) m_copyBufferB = nullptr;
  if (letGo) letGo(discarded);
  for (CNxObject *object : discarded) delete object;
}

int CNxObjectStore::HasWizardObjects() {
  for (const NxServerTable *t = m_serverTables; t->name; ++t) {
    CNxObject *object = nullptr;
    for (POSITION pos = t->category->GetStartPosition(); pos;) {
      t->category->GetNextObject(pos, object);
      if (object->GetFlags() & NXOBJ_WIZARD) return 1;
    }
  }
  return 0;
}

void CNxObjectStore::MergeDefinitions(NxSet *definitions, NxSet *set) {
  if (!definitions || !set) return;
  for (int i = 0; i < set->Count(); ++i) definitions->Set(set->KeyAt(i), set->ValueAt(i));
}
