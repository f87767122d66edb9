// Saving the object store: the object tables as a whole, the policy
// properties, the user database and the keys; the users and keys loaded on
// first need; the consistency requests over the object tables.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxobjstore.h"
#include "common/nxobjstorecopy.h"
#include "common/nxrenamemark.h"
#include "common/nxsession.h"
#include "common/nxsetfilebatch.h"
#include "common/nxsetsource.h"
#include "common/nxusrobj.h"
#include "nxcrypto/nxskip_md5.h"
#include "nxobj/nxobj.h"
#include "nxset/NxScope.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"

namespace {

const NxAtom &EmptyKey() {
  static const NxAtom key("");
  return key;
}

// The categories whose group member lists a table save writes back.
const int kSavedCategories[] = {NXCAT_NETOBJ,    NXCAT_SERVOBJ, NXCAT_NETOBJ_ADTR, NXCAT_SERVOBJ_ADTR,
                                NXCAT_RESOURCES, NXCAT_TIMEOBJ, NXCAT_GRAPH};

constexpr DWORD kStoreObjectsPermission = 0x40000;

// The group member lists of the saved categories, written back for the
// length of one write of the object tables: the file names each member, and
// afterwards the groups hold their members' own sets again. Every group is
// named, changed or not: a group holding its members' own sets would be
// written in another form (a bare reference, or the member's whole set when
// the group comes first), so the same tables would give different files
// depending on what was edited before the save.
class GroupsNamedForWriting {
public:
  explicit GroupsNamedForWriting(CNxObjectStore *store) {
    for (int index : kSavedCategories) {
      CNxObjectCategory *category = store->GetCategory(index);
      if (!category) continue;
      CNxObject *object = nullptr;
      for (POSITION pos = category->GetStartPosition(); pos;) {
        category->GetNextObject(pos, object);
        if (CNxGroupObj *group = DYNAMIC_DOWNCAST(CNxGroupObj, object)) {
          group->StoreMemberNames();
          m_groups.push_back(group);
        }
      }
    }
  }
  ~GroupsNamedForWriting() {
    for (CNxGroupObj *group : m_groups) group->StoreMembers();
  }
  GroupsNamedForWriting(const GroupsNamedForWriting &) = delete;
  GroupsNamedForWriting &operator=(const GroupsNamedForWriting &) = delete;

private:
  std::vector<CNxGroupObj *> m_groups;
};

// For one write of the tables, the removed objects that stored files still
// name stand in their tables again (unless an object of that name took the
// place), so that the objects file goes on defining what the stored files
// use; they leave the tables afterwards.
template <class Removed>
class KeptRemovedObjects {
public:
  KeptRemovedObjects(const std::vector<Removed> &removed, const std::vector<int> &stillNamed) {
    for (size_t i = 0; i < removed.size() && i < stillNamed.size(); ++i) {
      NxSet *table = removed[i].category->GetTable();
      if (!stillNamed[i] || !table || removed[i].category->Lookup(removed[i].name)) continue;
      const NxAtom name(removed[i].name.GetString());
      bool taken = false;
      for (int e = 0; e < table->Count() && !taken; ++e)
        taken = table->KeyAt(e) == NxAtom("") && table->ValueAt(e)->Name() == name;
      if (taken) continue;
      table->Add(NxAtom(""), removed[i].set);
      m_added.emplace_back(table, removed[i].set);
    }
  }
  ~KeptRemovedObjects() {
    for (auto &[table, set] : m_added)
      for (int i = table->Count() - 1; i >= 0; --i)
        if (table->ValueAt(i) == set && table->KeyAt(i) == NxAtom("")) {
          table->RemoveAt(i);
          break;
        }
  }
  KeptRemovedObjects(const KeptRemovedObjects &) = delete;
  KeptRemovedObjects &operator=(const KeptRemovedObjects &) = delete;

private:
  std::vector<std::pair<NxSet *, NxSet *>> m_added;
};

// For one write of the tables to the server, the withheld objects leave
// their tables; afterwards each table holds again what it held, in its order.
class WithheldObjectsAside {
public:
  explicit WithheldObjectsAside(const std::vector<CNxObjectStore::Withheld> &objects) {
    for (const CNxObjectStore::Withheld &object : objects) {
      NxSet *table = object.category ? object.category->GetTable() : nullptr;
      if (!table) continue;
      Kept *kept = nullptr;
      for (Kept &k : m_tables)
        if (k.table == table) kept = &k;
      if (!kept) {
        m_tables.push_back(Kept{table, {}});
        kept = &m_tables.back();
        for (int i = 0; i < table->Count(); ++i)
          kept->entries.emplace_back(table->KeyAt(i), nxset_addref(table->ValueAt(i)));
      }
      const NxAtom name(object.name.GetString());
      for (int i = table->Count() - 1; i >= 0; --i)
        if (table->KeyAt(i) == EmptyKey() && table->ValueAt(i)->Name() == name) table->RemoveAt(i);
    }
  }
  ~WithheldObjectsAside() {
    for (Kept &kept : m_tables) {
      for (int i = kept.table->Count() - 1; i >= 0; --i) kept.table->RemoveAt(i);
      for (auto &[key, value] : kept.entries) {
        kept.table->Add(key, value);
        nxset_release(value);
      }
    }
  }
  WithheldObjectsAside(const WithheldObjectsAside &) = delete;
  WithheldObjectsAside &operator=(const WithheldObjectsAside &) = delete;

private:
  struct Kept {
    NxSet *table;
    std::vector<std::pair<NxAtom, NxSet *>> entries;
  };
  std::vector<Kept> m_tables;
};

// The user groups name their members as they are called now: a user
// renamed since the load stays in its groups.
void NameUserGroupMembersAsTheyAreNow(CNxObjectCategory *users) {
  CNxObject *object = nullptr;
  for (POSITION pos = users->GetStartPosition(); pos;) {
    users->GetNextObject(pos, object);
    if (auto *group = DYNAMIC_DOWNCAST(CNxUserGroupObj, object))
      if (!DYNAMIC_DOWNCAST(CNxExternalUserGroupObj, object)) group->StoreMemberNames();
  }
}

// A set named name with every object's set of the category as a list
// element: the users and keys files are named as the bundled ones are.
NxSet *CategoryList(CNxObjectCategory *category, const char *name) {
  NxSet *list = nxset_addref(new NxSet(NxAtom(name)));
  CNxObject *object = nullptr;
  for (POSITION pos = category->GetStartPosition(); pos;) {
    category->GetNextObject(pos, object);
    if (NxSet *set = object->GetSet()) list->Add(EmptyKey(), set);
  }
  return list;
}

// The MD5 of one buffer, in a static result.
const unsigned char *Md5Digest(const char *text, int length, int) {
  static unsigned char out[16];
  NxMd5Ctx ctx;
  nxskip_md5_init(&ctx);
  nxskip_md5_update(&ctx, reinterpret_cast<const unsigned char *>(text), length > 0 ? unsigned(length) : 0u);
  nxskip_md5_final(out, &ctx);
  return out;
}

// The users and keys lists the store loads on demand, from the server or
// from the local files.

// Sends the list request (the body is released after) and gives create the
// reply body's entry under key; whether the server accepted the request.
template <class Create>
bool FetchList(CNxSession *session, const char *subject, NxSet *body, const char *key, Create create) {
  NxSet *reply = nullptr;
  bool ok = session->SendCommand(subject, body, &reply, 1, 1, 0, 1) == 0;
  if (ok) {
    NxSet *replyBody = reply ? reply->Find(NxAtom("body")) : nullptr;
    create(replyBody ? replyBody->Find(NxAtom(key)) : nullptr);
  }
  nxset_release(reply);
  nxset_release(body);
  return ok;
}

}  // namespace

// Gives create the list of the local file; whether the list is settled: the
// file read, or no such file (nothing to load). A file that could not be
// read is noted, so that it is told once and never written over.
template <class Create>
int CNxObjectStore::LoadLocalList(int category, const char *fileName, Create create) {
  CString path = LocalPath(fileName);
  if (!CNxSetFileSource::Exists(path)) return 1;
  CNxSetFileSource source(path, 0);
  NxSet *list = source.IsOpen() ? source.Read(m_definitions) : nullptr;
  if (!list) {
    m_unreadFiles.push_back({category, path, source.GetFailure()});
    return 0;
  }
  create(list);
  nxset_release(list);
  return 1;
}

int CNxObjectStore::GetUnreadFile(const CNxObjectCategory *category, CString *path, CString *reason) const {
  for (const UnreadFile &file : m_unreadFiles)
    if (category && &m_categories[file.category] == category) {
      if (path) *path = file.path;
      if (reason) *reason = file.reason;
      return 1;
    }
  return 0;
}

int CNxObjectStore::SendConfObjects() {
  // Nothing to send says nothing: "Saving objects..." would stay in the
  // status bar although nothing was saved.
  // A save of the rules, though, writes again an objects file that kept
  // removed objects for the stored rules: the rules it writes may let them go.
  if (!m_objectsModified && (m_removedObjects.empty() || (m_ruleFilesSavedNow.empty() && !m_usersSavedNow)))
    return 1;
  // Nowhere to send them: they stay modified, for the copy.
  if (m_heldInMemory) return 1;
  m_statusHandler->BeginSaveObjects();
  int result = 1;
  {
    CNxSession *session = Session();
    CNxSetSource *source = nullptr;
    int ok = 0;
    // Without loaded tables there is nothing that may replace the server's
    // or the file's: writing would wipe them.
    if (m_objectsSet) {
      if (session) {
        source = new CNxServerSetSource(session, "send-conf-objects", nullptr);
        ok = session->SendCommand("unload-scope", nullptr, nullptr, 1, 1, 0, 1) == 0;
      } else {
        source = new CNxSetFileSource(LocalPath(m_filePrefix + "objects.nxs"), 1);
        ok = 1;
      }
    }
    result = 0;
    // Locally the stored files that name a renamed object follow it with the
    // objects file: all replace their old ones together, or none does.
    CNxSetFileBatch batch;
    const std::vector<NxStoredRename> pending = m_pendingRenames[kRenamedInObjects];
    std::vector<int> stillNamed;
    if (ok && source->IsOpen() && !session) ok = FollowPendingRenames(kRenamedInObjects, &stillNamed);
    if (ok && source->IsOpen()) {
      int written;
      {
        GroupsNamedForWriting groups(this);
        NxRenameMarkersAside markers;
        markers.TakeFromTables(m_objectsSet);
        KeptRemovedObjects kept(m_removedObjects, stillNamed);
        WithheldObjectsAside withheld(session && m_withheld ? m_withheld() : std::vector<Withheld>{});
        written = source->Write(m_objectsSet, nullptr);
      }
      if (written && !session && !batch.Commit()) written = 0;
      // Files that did not reach their place follow the renames the next time.
      if (!written) m_pendingRenames[kRenamedInObjects] = pending;
      // A removed object no stored file names any more is gone for good.
      if (written && !session) {
        size_t at = 0;
        for (size_t i = 0; i < m_removedObjects.size(); ++i)
          if (i < stillNamed.size() && stillNamed[i])
            m_removedObjects[at++] = m_removedObjects[i];
          else
            nxset_release(m_removedObjects[i].set);
        m_removedObjects.resize(at);
      }
      // The flags fall only once the tables are written, so a refused or
      // failed save is made again by the next one.
      if (written) {
        for (int index : kSavedCategories) m_categories[index].SetModified(0);
        SetObjectsModified(0);
        result = 1;
      }
    }
    delete source;
  }
  m_statusHandler->EndSaveObjects();
  return result;
}

int CNxObjectStore::SendProperties() {
  m_statusHandler->BeginSaveObjects();
  int result = 1;
  CNxSession *session = Session();
  // Properties travel on their own; the object tables' modified flag stays
  // for the table save that follows. A refused or unsent request is a
  // failure: the caller says nothing was saved, and the next table save
  // carries the properties.
  if (m_objectsModified && session) {
    CNxServerSetSource source(session, "send-properties", nullptr);
    result = 0;
    if (source.IsOpen()) {
      NxSet *props = nxset_addref(new NxSet(NxAtom("props")));
      if (NxSet *table = m_objectsSet ? m_objectsSet->Find(NxAtom("props")) : nullptr) props->Set(NxAtom("props"), table);
      result = source.Write(props, nullptr);
      nxset_release(props);
    }
  }
  if (session && session->m_hSocket == INVALID_SOCKET) result = 0;
  m_statusHandler->EndSaveObjects();
  return result;
}

const char *CNxObjectStore::GetProperty(const char *name) {
  if (!m_objectsSet || !name) return "";
  const char *b = name;
  while (*b == ' ' || *b == '\t') ++b;
  if (!*b) return "";
  return GetAttrString(m_objectsSet->Find(NxAtom("props")), NxAtom(name));
}

void CNxObjectStore::SetProperty(const char *name, const char *value) {
  if (!m_objectsSet || !name || !*name) return;
  NxSet *props = m_objectsSet->Find(NxAtom("props"));
  if (!props) {
    if (!value) return;
    m_objectsSet->Set(NxAtom("props"), new NxSet(NxAtom("props")));
    props = m_objectsSet->Find(NxAtom("props"));
  }
  if (value)
    SetAttrString(props, NxAtom(name), value);
  else
    RemoveAttr(props, NxAtom(name));
}

int CNxObjectStore::SaveAll() {
  // Locally the objects, users and keys files replace their old ones only
  // once all three are written.
  CNxSetFileBatch batch;
  // The users and keys files share one table of the definitions.
  NxScopeShare definitions(m_definitions);
  // Nothing changed, nothing sent: the server's stored policy is already this one.
  int changed = m_objectsModified || m_policyModified;
  // What the save clears, put back when its files do not reach their place.
  const int objectsWas = m_objectsModified, policyWas = m_policyModified;
  std::vector<int> categoriesWere;
  for (int index : kSavedCategories)
    if (m_categories[index].IsModified()) categoriesWere.push_back(index);
  CNxSession *session = Session();
  // Only a user database read whole is written (WriteUsersFile).
  m_usersSavedNow = !session && m_usersLevel >= 3;
  const int sent = SendConfObjects();
  m_usersSavedNow = false;
  if (!sent) return 0;
  if (changed && session && (m_permissions & kStoreObjectsPermission) &&
      session->SendCommand("store-objects", nullptr, nullptr, 1, 1, 0, 1) != 0)
    return 0;
  SetPolicyModified(0);
  if (!session) {
    int users = WriteUsersFile();
    int keys = WriteKeysFile();
    if (!users || !keys) return 0;
    if (!batch.Commit()) {
      SetObjectsModified(m_objectsModified || objectsWas);
      SetPolicyModified(m_policyModified || policyWas);
      for (int index : categoriesWere) m_categories[index].SetModified(1);
      return 0;
    }
  }
  return 1;
}

int NxWriteObjectsCopy(CNxObjectStore *store, const char *path) {
  if (!store || !store->GetObjectsSet() || !path) return 0;
  GroupsNamedForWriting groups(store);
  NxRenameMarkersAside markers;
  markers.TakeFromTables(store->GetObjectsSet());
  CNxSetFileSource source(path, 1, 0);
  return source.IsOpen() && source.Write(store->GetObjectsSet(), nullptr);
}

namespace {

// The elements of the setup's "encrypt" actions that their action renamed
// from "Default" to "Encrypt" when it was made.
std::vector<NxSet *> EncryptDefaultsNamedForTheAction(NxSet *setup) {
  std::vector<NxSet *> out;
  NxSet *actions = setup ? setup->Find(NxAtom("actobj")) : nullptr;
  for (int i = 0; actions && i < actions->Count(); ++i) {
    NxSet *action = actions->ValueAt(i);
    if (*actions->KeyAt(i).Text() || !action->Name().Text() || strcmp(action->Name().Text(), "encrypt") != 0)
      continue;
    for (int k = 0; k < action->Count(); ++k)
      if (!*action->KeyAt(k).Text() && action->ValueAt(k)->Name().Text() &&
          strcmp(action->ValueAt(k)->Name().Text(), "Encrypt") == 0)
        out.push_back(action->ValueAt(k));
  }
  return out;
}

}  // namespace

int NxWriteLocalPolicyFiles(CNxObjectStore *store, const char *folder) {
  if (!store || !store->GetSetupSet() || !folder || !*folder) return 0;
  CString base = CString(folder) + "/";
  // The setup names objects of the object tables, as it was read against them.
  {
    // The Encrypt action took its entry's "Default" element as its own set,
    // named "Encrypt": the file names it as it was read, so that a load of
    // the copy makes the same action of it.
    std::vector<NxSet *> renamed = EncryptDefaultsNamedForTheAction(store->GetSetupSet());
    for (NxSet *scheme : renamed) scheme->Rename(NxAtom("Default"));
    CNxSetFileSource source(base + "setup.nxs", 1, 0);
    const int ok = source.IsOpen() && source.Write(store->GetSetupSet(), store->GetObjectsSet());
    for (NxSet *scheme : renamed) scheme->Rename(NxAtom("Encrypt"));
    if (!ok) return 0;
  }
  {
    // Methods the editor did not keep read back as none, as they did here.
    NxSet *methods = store->GetEncryptionMethods();
    NxSet *none = methods ? nullptr : nxset_addref(new NxSet(NxAtom("")));
    CNxSetFileSource source(base + "encrypt.nxs", 1, 0);
    int ok = source.IsOpen() && source.Write(methods ? methods : none, nullptr);
    nxset_release(none);
    if (!ok) return 0;
  }
  NxScopeShare definitions(store->GetDefinitions());
  if (store->GetUsersLevel() >= 3) {
    CNxObjectCategory *users = store->GetCategory(NXCAT_USERS);
    NameUserGroupMembersAsTheyAreNow(users);
    NxSet *list = CategoryList(users, "users");
    NxRenameMarkersAside markers;
    markers.TakeFromElements(list);
    CNxSetFileSource source(base + "users.nxs", 1, 0);
    int ok = source.IsOpen() && source.Write(list, store->GetDefinitions());
    nxset_release(list);
    if (!ok) return 0;
  }
  if (store->GetKeysLoaded()) {
    NxSet *list = CategoryList(store->GetCategory(NXCAT_KEYS), "keys");
    NxRenameMarkersAside markers;
    markers.TakeFromElements(list);
    CNxSetFileSource source(base + "keys.nxs", 1, 0, 0, 1);
    int ok = source.IsOpen() && source.Write(list, store->GetDefinitions());
    nxset_release(list);
    if (!ok) return 0;
  }
  return store->CopyLocalTablesNotRead(folder);
}

int NxCopyStoredFile(const char *from, const char *to) {
  const int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  const int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    NxNoteSetFileWriteFailure(to, errno);
    close(in);
    return 0;
  }
  char buffer[65536];
  int error = 0;
  for (;;) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // A read that fails midway leaves no part copy: the file goes as if
    // it could not be read at all.
    if (got < 0) {
      close(in);
      close(out);
      unlink(to);
      return 1;
    }
    if (got == 0) break;
    for (ssize_t done = 0; done < got && !error;) {
      const ssize_t put = write(out, buffer + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) error = put < 0 ? errno : ENOSPC;
      else done += put;
    }
    if (error) break;
  }
  if (!error && fsync(out) != 0) error = errno;
  if (close(out) != 0 && !error) error = errno;
  close(in);
  if (error) {
    NxNoteSetFileWriteFailure(to, error);
    return 0;
  }
  return 1;
}

int CNxObjectStore::CopyLocalTablesNotRead(const char *folder) {
  if (Session() || !folder || !*folder) return 1;
  CString base = CString(folder) + "/";
  if (m_usersLevel < 3) {
    if (!NxCopyStoredFile(LocalPath("users.nxs"), base + "users.nxs")) return 0;
    // The users come from and go to network objects: a rename of one that
    // the stored files do not follow yet is followed in the copy, read
    // against the objects file it was written with.
    const std::vector<NxStoredRename> &renames = m_pendingRenames[kRenamedInObjects];
    if (!renames.empty() && access(base + "users.nxs", F_OK) == 0 &&
        !NxFollowRenamesInStoredFiles(LocalPath(m_filePrefix + "objects.nxs"), LocalPath("setup.nxs"),
                                      {NxStoredNamingFile{base + "users.nxs", false}}, renames, 1))
      return 0;
  }
  if (!m_keysLoaded && !NxCopyStoredFile(LocalPath("keys.nxs"), base + "keys.nxs")) return 0;
  return 1;
}

int CNxObjectStore::WriteUsersFile() {
  // Only a user database read whole may replace the file.
  if (m_usersLevel < 3) return 1;
  if (!FollowPendingRenames(kRenamedInUsers)) return 0;
  CNxObjectCategory *users = &m_categories[NXCAT_USERS];
  NameUserGroupMembersAsTheyAreNow(users);
  NxSet *list = CategoryList(users, "users");
  NxRenameMarkersAside markers;
  markers.TakeFromElements(list);
  // The previous file is kept as ".old", as the objects file is.
  CNxSetFileSource source(LocalPath("users.nxs"), 1, 1);
  int ok = source.IsOpen() && source.Write(list, m_definitions);
  nxset_release(list);
  return ok;
}

int CNxObjectStore::WriteKeysFile() {
  if (!m_keysLoaded) return 1;
  if (!FollowPendingRenames(kRenamedInKeys)) return 0;
  NxSet *list = CategoryList(&m_categories[NXCAT_KEYS], "keys");
  NxRenameMarkersAside markers;
  markers.TakeFromElements(list);
  // Manual IPsec keys are kept in clear: the file is the owner's alone. The
  // previous file is kept as ".old".
  CNxSetFileSource source(LocalPath("keys.nxs"), 1, 1, 0, 1);
  int ok = source.IsOpen() && source.Write(list, m_definitions);
  nxset_release(list);
  return ok;
}

void CNxObjectStore::NoteRename(CNxObjectCategory *category, const char *oldName, const char *newName) {
  if (Session() || !category || !oldName || !newName || !*oldName || !*newName || !strcmp(oldName, newName)) return;
  int file = category == &m_categories[NXCAT_USERS]  ? kRenamedInUsers
             : category == &m_categories[NXCAT_KEYS] ? kRenamedInKeys
                                                     : kRenamedInObjects;
  m_pendingRenames[file].push_back(NxStoredRename{oldName, newName});
}

void CNxObjectStore::NoteRemoval(CNxObjectCategory *category, NxSet *set) {
  if (Session() || !category || !set || !category->GetTable()) return;
  if (category == &m_categories[NXCAT_USERS] || category == &m_categories[NXCAT_KEYS]) return;
  m_removedObjects.push_back(RemovedObject{set->Name().Text(), nxset_addref(set), category});
}

void CNxObjectStore::ForgetRemovedObjects() {
  for (RemovedObject &removed : m_removedObjects) nxset_release(removed.set);
  m_removedObjects.clear();
}

int CNxObjectStore::FollowPendingRenames(int file, std::vector<int> *stillNamed) {
  std::vector<NxStoredRename> &renames = m_pendingRenames[file];
  std::vector<CString> removed;
  if (stillNamed)
    for (const RemovedObject &object : m_removedObjects) removed.push_back(object.name);
  if (renames.empty() && removed.empty()) return 1;
  std::vector<NxStoredNamingFile> files;
  for (const CString &name : m_storedRuleFiles) {
    bool saved = std::find(m_ruleFilesSavedNow.begin(), m_ruleFilesSavedNow.end(), name) != m_ruleFilesSavedNow.end();
    files.push_back(NxStoredNamingFile{LocalPath(name), true, saved});
  }
  // The users come from and go to network objects of the tables.
  if (file == kRenamedInObjects) files.push_back(NxStoredNamingFile{LocalPath("users.nxs"), false, m_usersSavedNow});
  if (!NxFollowRenamesInStoredFiles(LocalPath(m_filePrefix + "objects.nxs"), LocalPath("setup.nxs"), files, renames,
                                    file == kRenamedInObjects, stillNamed ? &removed : nullptr, stillNamed))
    return 0;
  renames.clear();
  return 1;
}

CNxObjectCategory *CNxObjectStore::GetUsers(int level) {
  CNxObjectCategory *users = &m_categories[NXCAT_USERS];
  if (m_usersLevel >= level || m_heldInMemory) return users;
  auto create = [this](NxSet *list) { CreateUserObjects(list); };
  CNxSession *session = Session();
  if (!session) {
    // Each caller that needs the users would read the damaged file again
    // and say so again.
    if (GetUnreadFile(users)) return users;
    if (LoadLocalList(NXCAT_USERS, "users.nxs", create)) m_usersLevel = 3;
    return users;
  }
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  SetAttrString(body, NxAtom("type"), level <= 1 ? "groups" : level == 2 ? "Groups_And_Ext" : "all");
  SetAttrString(body, NxAtom("group"), "All Users");
  m_statusHandler->BeginLoadUsers();
  if (FetchList(session, "get-users-list", body, "group", create)) m_usersLevel = level;
  m_statusHandler->EndLoadUsers();
  return users;
}

CNxObjectCategory *CNxObjectStore::GetKeys() {
  CNxObjectCategory *keys = &m_categories[NXCAT_KEYS];
  if (m_keysLoaded || m_heldInMemory) return keys;
  auto create = [this](NxSet *list) { CreateKeyObjects(list); };
  CNxSession *session = Session();
  if (session) {
    m_statusHandler->BeginLoadKeys();
    if (FetchList(session, "get-keys-list", nxset_addref(new NxSet(NxAtom("body"))), "SPIlist", create))
      m_keysLoaded = 1;
    m_statusHandler->EndLoadKeys();
    return keys;
  }
  // As for the users: a damaged file is read and told once.
  if (!GetUnreadFile(keys) && LoadLocalList(NXCAT_KEYS, "keys.nxs", create)) m_keysLoaded = 1;
  return keys;
}

NxSet *CNxObjectStore::BuildTablesSet() {
  if (m_selectionSpecs) return m_selectionSpecs;
  static const char *const kSpecs[][2] = {
      {"netobj", "type"}, {"servobj", "type"}, {"servers", "server"}, {"resourcesobj", "type"}};
  NxSet *specs = new NxSet(NxAtom(""));
  for (const auto &spec : kSpecs) {
    NxSet *element = new NxSet(NxAtom(""));
    SetAttrString(element, NxAtom("kind"), spec[0]);
    SetAttrString(element, NxAtom("keyword"), spec[1]);
    specs->Add(EmptyKey(), element);
  }
  SetSelectionSpecs(specs);
  return m_selectionSpecs;
}

namespace {

// The request's body.result text, or null when the request failed.
int SendSpecsRequest(CNxSession *session, const char *subject, NxSet *specs, CString &result) {
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Add(EmptyKey(), specs);
  NxSet *reply = nullptr;
  int status = session->SendCommand(subject, body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  if (status == 0) {
    NxSet *replyBody = reply ? reply->Find(NxAtom("body")) : nullptr;
    result = GetAttrString(replyBody, NxAtom("result"));
  }
  nxset_release(reply);
  return status;
}

}  // namespace

int CNxObjectStore::VerifyChecksum(NxSet *specs) {
  CNxSession *session = Session();
  if (!session) return 0;
  if (!specs) specs = BuildTablesSet();
  NxObjCollector collector;
  collector.SetDigest(Md5Digest);
  const unsigned char *digest = collector.Digest(m_objectsSet, specs);
  if (!digest) return 0;
  unsigned char mine[16];
  memcpy(mine, digest, sizeof mine);
  CString result;
  if (SendSpecsRequest(session, "chksum-conf-objects", specs, result) != 0) return 0;
  // The digest holds no zero byte, so a shorter text differs at its end.
  return result.GetLength() >= 16 && memcmp(mine, result.GetString(), 16) == 0 ? 1 : 0;
}

int CNxObjectStore::CheckDuplicates(NxSet *specs) {
  CNxSession *session = Session();
  if (!session) return -1;
  if (!specs) specs = BuildTablesSet();
  CString result;
  if (SendSpecsRequest(session, "chkdup-conf-objects", specs, result) != 0) return -2;
  return atoi(result);
}

int CNxObjectStore::CountLocalDuplicates(NxSet *specs) {
  if (!specs) specs = BuildTablesSet();
  return nxobj_count_duplicates(m_objectsSet, specs);
}
