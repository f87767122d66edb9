// Loading the object store: the object tables, the global object names, the
// setup (rule-cell menus, column and group rules) and the encryption
// methods, from the session or from the local set files.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/nxbaseobj.h"
#include "common/nxmenuobj.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/nxqueryobj.h"
#include "common/nxsession.h"
#include "common/nxsetfilebatch.h"
#include "common/nxsetsource.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"

namespace {

// Indexes that ShowAppMessage turns into string ids through GetAppMessageId. None of them is 0,
// because SetupUnusable returns 0 for a setup that can be used.
enum { kMsgNoSetupVersion = 6, kMsgOldSetup = 7, kMsgNoQueries = 8 };
// The lowest setup version accepted: 300 passes, 299 is refused with kMsgOldSetup.
constexpr int kSoftwareSetupVersion = 300;

// The key under which list elements are stored; loops over lists compare with it to pass over
// named entries. The atom is built on the first call, not during static initialisation.
const NxAtom &EmptyKey() {
  static const NxAtom key("");
  return key;
}

void ShowAppMessage(int index) { AfxMessageBox(UINT(GetAppMessageId(index)), MB_OK | MB_ICONWARNING); }

// The class of rule-cell menu objects whose type the tables do not name.
const CRuntimeClass *MenuObjectClass() { return RUNTIME_CLASS(CNxMenuObj); }

// Ties the name of a list inside "queries2" to the index in m_categories that receives its
// queries.
struct QueryList {
  const char *name;
  int category;
};

// Loaded after the product's variants, whatever the product mask.
const QueryList kCommonQueries[] = {
    {"netobj_sec_col", NXCAT_SEC_COLUMN_NET_RULES},
    {"netobj_etm", NXCAT_ETM_NET_RULES},
    {"services_etm", NXCAT_ETM_SERVICE_RULES},
    {"resources_etm", NXCAT_ETM_RESOURCE_RULES},
    {"resources_nx", NXCAT_FW_RESOURCE_RULES},
    {"users", NXCAT_USER_RULES},
    {"netobj_adtr_org_col", NXCAT_ADTR_ORG_RULES},
    {"netobj_adtr_trans_col", NXCAT_ADTR_TRANS_RULES},
    {"netobj_adtr_hide_to_col", NXCAT_ADTR_HIDE_RULES},
    {"services_adtr_trans_col", NXCAT_ADTR_TRANS_SERVICE_RULES},
    {"services_adtr_org_col", NXCAT_ADTR_ORG_SERVICE_RULES},
    {"keys", NXCAT_KEY_RULES},
    {"servers", NXCAT_SERVER_RULES},
    {"netobjvlan", NXCAT_VLAN_NET_RULES},
    {"serversvlan", NXCAT_VLAN_SERVER_RULES},
    {"not_allowed_in_group", NXCAT_GROUP_EXCLUSION_RULES},
};

// The product variants of the group exclusion, network, service and
// resource column rules.
const char *const kFirewallVariants[4] = {"not_allowed_in_group_nx", "netobj", "services_nx", "resources_nx"};
// Each variant table is read in step with kVariantCategories: entry i of the chosen table goes to
// category i, so the order must stay the same in all four arrays.
const char *const kGeneralVariants[4] = {"not_allowed_in_group", "netobj", "services", "resources"};
const char *const kEtmVariants[4] = {"not_allowed_in_group_etm", "netobj_etm", "services_etm", "resources_etm"};
const int kVariantCategories[4] = {NXCAT_GROUP_EXCLUSION_RULES, NXCAT_NET_COLUMN_RULES, NXCAT_SERVICE_COLUMN_RULES,
                                   NXCAT_RESOURCE_COLUMN_RULES};

// Gives the first element stored under EmptyKey(), or null when the set is null or holds no such
// element.
NxSet *FirstListElement(NxSet *set) {
  for (int i = 0; set && i < set->Count(); ++i)
    if (set->KeyAt(i) == EmptyKey()) return set->ValueAt(i);
  return nullptr;
}

// Where the encryption methods come from: the session, or the local file
// (opened only when asked for, as opening a missing one says so).
CNxSetSource *MethodsSource(CNxSession *session, const CString &localPath) {
  // The caller owns the returned source; ReadFrom deletes it after reading.
  if (session) return new CNxServerSetSource(session, "load-encryption-methods", nullptr);
  return new CNxSetFileSource(localPath, 0);
}

}  // namespace

// The store's own session comes before the application's. A null result from both is what switches
// every source below to local files.
CNxSession *CNxObjectStore::Session() const { return m_session ? m_session : GetSession(); }

// Without a local folder the bare file name is returned, so it resolves against the current
// directory. That early return also keeps the last-character test from indexing an empty string.
// Folders "/p" and "/p/" both give "/p/setup.nxs".
CString CNxObjectStore::LocalPath(const char *fileName) const {
  if (m_localFolder.IsEmpty()) return CString(fileName);
  CString path = m_localFolder;
  if (path[path.GetLength() - 1] != '/') path += '/';
  return path + fileName;
}

// Loads in a fixed order: objects, global names, setup, then the merged definitions. Each step
// runs only if the one before succeeded, while the status handler still gets every Begin and End
// in pairs. The encryption methods are not loaded here; LoadEncryptionMethods has to be called
// afterwards. The second parameter is ignored.
int CNxObjectStore::Load(DWORD productMask, int, int createMenuObjects) {
  // Clears the refusal of an earlier load, so GetLoadRefusal reports only on this one.
  NoteLoadRefusal(nullptr, "");
  m_createMenuObjects = createMenuObjects;
  m_productMask = productMask;

  m_statusHandler->BeginLoadObjects();
  int ok = LoadConfObjects();
  if (ok) ok = LoadGlobalObjectNames();
  m_statusHandler->EndLoadObjects();

  m_statusHandler->BeginLoadSetup();
  if (ok) ok = LoadSetup();
  m_statusHandler->EndLoadSetup();

  if (ok) {
    CNxSession *session = Session();
    NxSet *definitions = new NxSet(NxAtom(""));
    // The session is detached from the old definitions before SetDefinitions replaces them, so it
    // is not left pointing at a set the store has given up. A session that uses some other set is
    // not detached here.
    if (session && session->GetDefinitions() == m_definitions) session->SetDefinitions(nullptr);
    SetDefinitions(definitions);
    MergeDefinitions(m_definitions, m_objectsSet);
    // The setup's definitions are merged in only for a local load; with a session the definitions
    // come from the objects alone and are then handed to the session.
    if (!session) MergeDefinitions(m_definitions, m_setupSet);
    else session->SetDefinitions(m_definitions);
  }
  return ok;
}

// Returns 0 and leaves both arguments untouched when the last noted read was not refused.
int CNxObjectStore::GetLoadRefusal(CString &subject, CString &text) const {
  if (!m_loadRefused) return 0;
  subject = m_loadRefusedSubject;
  text = m_loadRefusalText;
  return 1;
}

// Turns a request subject into words for the user. A subject not in the table comes back
// unchanged, and null gives an empty string.
CString CNxObjectStore::LoadedPartName(const char *subject) {
  static const struct {
    const char *subject, *what;
  } kParts[] = {{"load-conf-objects", "the network objects database"},
                {"load-setup-objects", "the setup objects"},
                {"load-encryption-methods", "the encryption methods"}};
  for (const auto &part : kParts)
    if (subject && !strcmp(subject, part.subject)) return part.what;
  return CString(subject ? subject : "");
}

// Empty when there was no refusal, so callers can test the text itself. For "load-setup-objects"
// the message begins "The server refused to send the setup objects:".
CString CNxObjectStore::LoadRefusalText(const char *program) const {
  CString subject, reason;
  if (!GetLoadRefusal(subject, reason)) return CString();
  return "The server refused to send " + LoadedPartName(subject) + ":\n" +
         (reason.IsEmpty() ? CString("no reason was given.") : reason) + "\n\n" + program +
         " cannot start without it.";
}

// Every call overwrites the previous note, so a read that was not refused clears an older refusal,
// as does a null source. The text is taken from the source, which must therefore still exist.
void CNxObjectStore::NoteLoadRefusal(const CNxSetSource *source, const char *subject) {
  m_loadRefused = source && source->WasRefused() ? 1 : 0;
  m_loadRefusedSubject = m_loadRefused ? subject : "";
  m_loadRefusalText = m_loadRefused ? source->GetRefusalText() : "";
}

// Picks the source from the session and the mode: a target's objects, the server's, or the local
// file. Target mode counts only when there is a session. The caller owns the result.
CNxSetSource *CNxObjectStore::ObjectsSource() {
  CNxSession *session = Session();
  if (session && m_targetMode)
    return new CNxTargetSetSource("load-target-objects", m_mainStore, m_targetName, session);
  if (session) return new CNxServerSetSource(session, "load-conf-objects", nullptr);
  // A save of this folder killed midway left its temporaries: they go
  // when the folder is opened again.
  NxRemoveStaleSetTemporaries(m_localFolder.IsEmpty() ? "." : m_localFolder.GetString());
  return new CNxSetFileSource(LocalPath(m_filePrefix + "objects.nxs"), 0);
}

// Null without a session: global names are not read from local files, and both callers treat null
// as nothing to load rather than as a failure.
CNxSetSource *CNxObjectStore::GlobalNamesSource() {
  CNxSession *session = Session();
  if (!session) return nullptr;
  if (m_targetMode) return new CNxTargetSetSource("get-global-object-names", m_mainStore, m_targetName, session);
  return new CNxServerSetSource(session, "get-global-object-names", nullptr);
}

CNxSetSource *CNxObjectStore::SetupSource() {
  if (CNxSession *session = Session()) return new CNxServerSetSource(session, "load-setup-objects", nullptr);
  return new CNxSetFileSource(LocalPath("setup.nxs"), 0);
}

// Registers the callback that receives a late reply and its subject. It must be set before a load
// begins, because FollowLateLoad does nothing while it is empty.
void CNxObjectStore::FollowLateLoads(const void *owner, LateLoad onLate) {
  m_lateOwner = owner;
  m_onLateLoad = std::move(onLate);
}

void CNxObjectStore::FollowLateLoad(CNxSession *session, const char *subject) {
  if (!session || !m_onLateLoad) return;
  // The callback and the subject are copied into the lambda, so it depends neither on this store
  // nor on the caller's string when the reply finally comes.
  LateLoad onLate = m_onLateLoad;
  std::string what = subject;
  session->FollowLateReply(m_lateOwner, [onLate, what](NxSet *reply) { onLate(what.c_str(), reply); });
}

// Takes ownership of the source and deletes it in every case. The result is null when the source
// did not open or gave nothing; otherwise the caller releases it with nxset_release.
NxSet *CNxObjectStore::ReadFrom(CNxSetSource *source, const char *subject, NxSet *definitions) {
  CNxSession *session = Session();
  NxSet *read = nullptr;
  if (source->IsOpen()) {
    // Only a request that goes out is followed: a follow left over would
    // take the answer of whatever request is sent next.
    if (dynamic_cast<CNxServerSetSource *>(source)) FollowLateLoad(session, subject);
    read = source->Read(definitions);
  }
  // Must come before the delete, as the refusal is read from the source.
  NoteLoadRefusal(source, subject);
  delete source;
  return read;
}

// Passes the slot's reference to the caller. The slot is emptied so that ReleaseReadAhead cannot
// release the same set a second time.
NxSet *CNxObjectStore::TakeReadAhead(int which) {
  NxSet *set = m_readAhead[which];
  m_readAhead[which] = nullptr;
  return set;
}

void CNxObjectStore::ReleaseReadAhead() {
  for (NxSet *&set : m_readAhead) {
    nxset_release(set);
    set = nullptr;
  }
}

// Uses the set read ahead by a reload if there is one, else reads it now. When nothing can be read
// it returns before touching the objects set already in place.
int CNxObjectStore::LoadConfObjects() {
  NxSet *objects = TakeReadAhead(kReadObjects);
  if (!objects) objects = ReadFrom(ObjectsSource(), "load-conf-objects", nullptr);
  if (!objects) return 0;
  SetObjectsSet(objects);
  // Drops only the reference obtained from the read; the code below goes on through m_objectsSet,
  // which relies on the store holding its own.
  nxset_release(objects);

  for (const NxServerTable *t = m_serverTables; t->name; ++t) {
    NxSet *table = m_objectsSet->Find(NxAtom(t->name));
    // A missing optional table leaves its slot and category as they were, whereas a missing
    // required one sets both to null.
    if (t->optional && !table) continue;
    *t->slot = table;
    t->category->SetTable(table);
  }
  // Objects are made only after the loop has attached all the tables, so no category is still
  // without its table when creation starts.
  CreateAllObjects();
  CreateAnyAndPseudo();
  return 1;
}

// The old names go first, so a failed load leaves none rather than outdated ones. A local store
// has no source here and succeeds without names.
int CNxObjectStore::LoadGlobalObjectNames() {
  SetGlobalNames(nullptr);
  if (NxSet *names = TakeReadAhead(kReadGlobalNames)) {
    SetGlobalNames(names);
    nxset_release(names);
    return 1;
  }
  CNxSetSource *source = GlobalNamesSource();
  if (!source) return 1;
  // Whatever its answer holds, an answer is enough.
  int result = 0;
  if (source->IsOpen()) {
    FollowLateLoad(Session(), "get-global-object-names");
    NxSet *names = source->Read(nullptr);
    SetGlobalNames(names);
    nxset_release(names);
    result = 1;
  }
  delete source;
  return result;
}

// Searches the keys one by one; with no names loaded the answer is 0.
int CNxObjectStore::IsGlobalObjectName(const char *name) {
  if (!m_globalNames) return 0;
  NxAtom key(name ? name : "");
  for (int i = 0; i < m_globalNames->Count(); ++i)
    if (m_globalNames->KeyAt(i) == key) return 1;
  return 0;
}

// Returns 0 for a usable setup, else the message index to show. It changes nothing in the store,
// so ReadAheadForReload can judge a new setup while the old one is still in use. The version is
// written only if the setup has a "setup_version" entry.
int CNxObjectStore::SetupUnusable(NxSet *setup, int *version) {
  NxSet *versionSet = setup->Find(NxAtom("setup_version"));
  if (!versionSet) return kMsgNoSetupVersion;
  // Leading decimal digits only; a text without any counts as 0. Long digit
  // runs are capped rather than overflowing.
  long value = 0;
  for (const char *p = versionSet->Name().Text(); *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 1000000000L) break;
  }
  *version = int(value);
  // Reading stops at the first character that is not a digit: "300b" counts as 300 and passes,
  // while "4.1" counts as 4 and is refused.
  if (*version < kSoftwareSetupVersion) return kMsgOldSetup;
  // A setup without its query lists is refused before anything is made of
  // it: no menu objects from a setup that cannot be used.
  if (!setup->Find(NxAtom("queries2"))) return kMsgNoQueries;
  return 0;
}

// Needs LoadConfObjects to have run, since the objects set is passed along as definitions for the
// read. The new setup is already in m_setupSet when it is checked, so a refused one stays there
// although 0 is returned.
int CNxObjectStore::LoadSetup() {
  NxSet *setup = TakeReadAhead(kReadSetup);
  if (!setup) setup = ReadFrom(SetupSource(), "load-setup-objects", m_objectsSet);
  if (!setup) return 0;
  SetSetupSet(setup);
  nxset_release(setup);

  int unusable = SetupUnusable(m_setupSet, &m_setupVersion);
  if (unusable) {
    ShowAppMessage(unusable);
    return 0;
  }
  NxSet *queries = m_setupSet->Find(NxAtom("queries2"));
  if (m_createMenuObjects) {
    // Only the actions are expanded from nested menus; tracks and install targets instead have
    // their class chosen by set name, as the last two arguments show.
    LoadMenuList(m_setupSet->Find(NxAtom("actobj")), &m_categories[NXCAT_ACTIONS], &m_actions, g_nxActionClasses, 1,
                 0);
    LoadMenuList(m_setupSet->Find(NxAtom("trackobj")), &m_categories[NXCAT_TRACKS], &m_tracks, g_nxTrackClasses, 0,
                 1);
    LoadMenuList(m_setupSet->Find(NxAtom("targobj")), &m_categories[NXCAT_INSTALL_TARGETS], &m_installTargets,
                 g_nxInstallTargetClasses, 0, 1);
  }

  const char *const *variants = kFirewallVariants;
  // A mask with neither 0x2 nor 0x8 takes the firewall lists. With either of them, bit 0x1
  // decides: 0x3 takes the general lists, 0x2 alone the etm ones.
  if (m_productMask & (0x2 | 0x8)) variants = (m_productMask & 0x1) ? kGeneralVariants : kEtmVariants;
  for (int i = 0; i < 4; ++i) LoadQueryList(queries, variants[i], &m_categories[kVariantCategories[i]]);
  // Runs after the variants, and the order shows: "not_allowed_in_group" sets the table of the
  // group exclusion category again, so that list is the one that remains.
  for (const QueryList &q : kCommonQueries) LoadQueryList(queries, q.name, &m_categories[q.category]);

  // Does not depend on m_createMenuObjects: a "targobj" list in the setup is enough.
  if (NxSet *targobj = m_setupSet->Find(NxAtom("targobj"))) CreateAllTarget(targobj);
  return 1;
}

void CNxObjectStore::LoadQueryList(NxSet *queries, const char *listName, CNxObjectCategory *category) {
  if (!queries || !category) return;
  NxAtom name(listName);
  NxSet *list = queries->Find(name);
  if (!list) {
    // A missing list is added to the setup as an empty one, so the category always gets a table
    // instead of keeping an earlier one.
    list = new NxSet(NxAtom(""));
    queries->Add(name, list);
  }
  category->SetTable(list);
  static const NxAtom queryKey("query");
  for (int i = 0; i < list->Count(); ++i) {
    if (!(list->KeyAt(i) == EmptyKey())) continue;
    NxSet *element = list->ValueAt(i);
    // A query that does not read to its end would be taken in part and
    // offer the wrong objects without a word: it is left out, loudly.
    const char *text = GetAttrString(element, queryKey);
    CNxQuery query(text);
    if (!query.ParseWhole()) {
      CString message;
      message.Format("The query \"%s\" of the setup's list %s does not read as a query and is left out.", text,
                     listName);
      AfxMessageBox(message, MB_OK | MB_ICONWARNING);
      continue;
    }
    CreateObjectFromSet(element, category, g_nxQueryClasses, nullptr, 0, 0, 0);
  }
}

// Makes one object per list element and appends it to objectList, keeping the list's order. A null
// list, as when the setup has no such entry, adds nothing.
void CNxObjectStore::LoadMenuList(NxSet *list, CNxObjectCategory *category, CObList *objectList,
                                  const NxTypeClassRow *typeList, int expandNested, int classBySetName) {
  if (!list || !objectList) return;
  NxSet *expanded = expandNested ? ExpandNestedMenu(list) : nullptr;
  if (expanded) list = expanded;
  for (int i = 0; i < list->Count(); ++i)
    if (list->KeyAt(i) == EmptyKey())
      objectList->AddTail(
          CreateObjectFromSet(list->ValueAt(i), category, typeList, MenuObjectClass(), 0, 0, classBySetName));
  // The expanded list is temporary and comes with a reference of its own, so it is let go only
  // after the objects have been made from its elements.
  nxset_release(expanded);
}

// Flattens one level of nesting: elements A and B, with B nested and holding B1 and B2, become A,
// B1, B2. B itself is dropped, and a nested entry without elements leaves nothing. The caller must
// release the result.
NxSet *CNxObjectStore::ExpandNestedMenu(NxSet *list) {
  NxSet *result = nxset_addref(new NxSet(NxAtom("")));
  static const NxAtom inactiveKey("menu_inactive"), nestedKey("nested_menu"), defaultKey("default");
  for (int i = 0; list && i < list->Count(); ++i) {
    if (!(list->KeyAt(i) == EmptyKey())) continue;
    NxSet *e = list->ValueAt(i);
    bool inactive = AttrEquals(e, inactiveKey, "true");
    if (!AttrEquals(e, nestedKey, "true")) {
      result->Add(EmptyKey(), e);
      continue;
    }
    for (int k = 0; k < e->Count(); ++k) {
      if (!(e->KeyAt(k) == EmptyKey())) continue;
      NxSet *sub = e->ValueAt(k);
      // The nested entry disappears from the result, so its inactive mark has to be carried down
      // to each of its elements.
      if (inactive) SetAttrString(sub, inactiveKey, "true");
      result->Add(EmptyKey(), sub);
    }
  }
  static const NxAtom defaultName("Default"), propsName("Props...");
  for (int i = 0; i < result->Count(); ++i) {
    NxSet *h = result->ValueAt(i);
    for (int k = 0; k < h->Count(); ++k) {
      if (!(h->KeyAt(k) == EmptyKey()) || !(h->ValueAt(k)->Name() == defaultName)) continue;
      // The entries of the "default" set inside the child named Default are set on the menu entry
      // itself, replacing what it had under the same keys. Only the first such child counts.
      if (NxSet *defaults = h->ValueAt(k)->Find(defaultKey))
        for (int d = 0; d < defaults->Count(); ++d) h->Set(defaults->KeyAt(d), defaults->ValueAt(d));
      break;
    }
    for (int k = 0; k < h->Count(); ++k)
      if (h->ValueAt(k)->Name() == propsName) {
        // Removing shifts the later indexes, so the loop stops at once; only the first "Props..."
        // child goes.
        h->RemoveAt(k);
        break;
      }
  }
  return result;
}

// Must follow LoadSetup, since it looks up the Encrypt action among the objects made there and
// writes the default method into that action's set. The result tells only whether the methods were
// read: it is 1 even when they are dropped again below.
int CNxObjectStore::LoadEncryptionMethods() {
  m_statusHandler->BeginLoadEncryptionMethods();
  CNxSession *session = Session();
  NxSet *methods = TakeReadAhead(kReadMethods);
  if (!methods)
    methods = ReadFrom(MethodsSource(session, LocalPath("encrypt.nxs")), "load-encryption-methods", nullptr);
  int result = methods ? 1 : 0;
  SetEncryptionMethods(methods);
  nxset_release(methods);
  if (m_encryptionMethods) {
    int keep = 0;
    CNxObject *encrypt = m_categories[NXCAT_ACTIONS].Lookup("Encrypt");
    if (encrypt && encrypt->GetSet() && AttrEquals(m_encryptionMethods, NxAtom("encryption_defined"), "true")) {
      NxSet *set = encrypt->GetSet();
      const char *method = GetAttrString(m_encryptionMethods, NxAtom("default_method"));
      SetAttrString(set, NxAtom("datam"), method);
      SetAttrString(set, NxAtom("keym"), method);
      SetAttrString(set, NxAtom("scheme"), "ISAKMP");
      keep = 1;
      NxSet *isakmp = m_encryptionMethods->Find(NxAtom("isakmp_encryption"));
      // Only with a session is the first listed algorithm copied into the action's "isakmp" set,
      // which is created if absent. A local load leaves that set as the setup has it.
      if (session && isakmp) {
        NxSet *first = FirstListElement(isakmp->Find(NxAtom("encryption_algorithm")));
        NxSet *target = set->Find(NxAtom("isakmp"));
        if (!target) {
          target = new NxSet(NxAtom(""));
          set->Add(NxAtom("isakmp"), target);
        }
        SetAttrString(target, NxAtom("encryption"), first ? first->Name().Text() : "");
      }
    }
    // Read before the methods may be dropped, because the vlan mode is needed even if encryption
    // is not defined.
    m_vlanMode = AttrEquals(m_encryptionMethods, NxAtom("vlan"), "yes") ? 1 : 0;
    // The methods stay in the store only when the Encrypt action exists with a set and
    // "encryption_defined" is "true".
    if (!keep) SetEncryptionMethods(nullptr);
  }
  m_statusHandler->EndLoadEncryptionMethods();
  return result;
}

// Fills the read-ahead slots without changing the tables in use, and stops at the first failure.
// Slots filled by then are left for the caller to release.
int CNxObjectStore::ReadAheadForReload(int methodsToo) {
  ReleaseReadAhead();
  m_readAhead[kReadObjects] = ReadFrom(ObjectsSource(), "load-conf-objects", nullptr);
  if (!m_readAhead[kReadObjects]) return 0;
  if (CNxSetSource *source = GlobalNamesSource()) {
    int open = source->IsOpen();
    if (open) {
      FollowLateLoad(Session(), "get-global-object-names");
      m_readAhead[kReadGlobalNames] = source->Read(nullptr);
    }
    // No answer at all (the set may be empty when the server has none).
    int answered = open && (m_readAhead[kReadGlobalNames] || source->WasRefused());
    delete source;
    if (!answered) return 0;
  }
  // The objects just read serve as definitions here, not m_objectsSet, which still belongs to the
  // old load. They must therefore be read first.
  m_readAhead[kReadSetup] = ReadFrom(SetupSource(), "load-setup-objects", m_readAhead[kReadObjects]);
  if (!m_readAhead[kReadSetup]) return 0;
  // A local variable, so that m_setupVersion keeps describing the setup still in use if the reload
  // is given up.
  int version = 0;
  if (int unusable = SetupUnusable(m_readAhead[kReadSetup], &version)) {
    ShowAppMessage(unusable);
    return 0;
  }
  if (methodsToo) {
    m_readAhead[kReadMethods] =
        ReadFrom(MethodsSource(Session(), LocalPath("encrypt.nxs")), "load-encryption-methods", nullptr);
    if (!m_readAhead[kReadMethods]) return 0;
  }
  return 1;
}

// Up to Clear, any failure returns 0 with the loaded tables still in place; after it there is no
// way back to them. When methodsToo is set, the methods are read ahead too but only kept, and take
// effect once LoadEncryptionMethods is called.
int CNxObjectStore::Reload(DWORD productMask, int, int methodsToo) {
  NoteLoadRefusal(nullptr, "");
  if (CNxSession *session = Session()) {
    FollowLateLoad(session, "unload-scope");
    if (session->SendCommand("unload-scope", nullptr, nullptr, 1, 1, 0, 1) == NX_RESULT_NO_REPLY) return 0;
  }
  // Everything the load needs is in hand before anything goes.
  if (!ReadAheadForReload(methodsToo)) {
    ReleaseReadAhead();
    return 0;
  }
  // A product mask of 0 means the present one. Both values are copied before Clear so that they do
  // not depend on what it leaves.
  DWORD mask = productMask ? productMask : m_productMask;
  int createMenuObjects = m_createMenuObjects;
  Clear(0);
  InitServerTables();
  int ok = Load(mask, 0, createMenuObjects);
  // The methods wait for LoadEncryptionMethods; the rest was taken.
  NxSet *methods = TakeReadAhead(kReadMethods);
  ReleaseReadAhead();
  m_readAhead[kReadMethods] = ok ? methods : nullptr;
  if (!ok) nxset_release(methods);
  return ok;
}

// Loads one target's objects and global names through the main store, while the setup and methods
// come from their usual sources. The first parameter is ignored.
int CNxObjectStore::LoadTargetObjects(int, const char *target, CNxObjectStore *mainStore) {
  // The mode, name and main store must be set before LoadConfObjects, because ObjectsSource and
  // GlobalNamesSource choose by them.
  m_targetMode = 1;
  SetTargetName(target);
  m_mainStore = mainStore;
  CNxSession *session = Session();
  if (session) session->SetDefinitions(nullptr);

  m_statusHandler->BeginLoadObjects();
  int ok = LoadConfObjects();
  if (ok) ok = LoadGlobalObjectNames();
  m_statusHandler->EndLoadObjects();
  if (!ok) return 0;

  m_statusHandler->BeginLoadSetup();
  int setup = LoadSetup();
  m_statusHandler->EndLoadSetup();
  // A setup that fails to load does not end the target load: only the new definitions are skipped,
  // and the final result is that of the encryption methods.
  if (setup) {
    NxSet *definitions = new NxSet(NxAtom(""));
    SetDefinitions(definitions);
    MergeDefinitions(m_definitions, m_objectsSet);
  }
  if (session) session->SetDefinitions(m_definitions);
  return LoadEncryptionMethods();
}

// Passes 0 as the mask, which keeps the current products. It returns 1 whether or not there is a
// store and whatever Reload gave, so the result says nothing about the reload.
int ReloadObjectStore() {
  if (CNxObjectStore *store = GetObjectStore()) store->Reload(0, 0);
  return 1;
}
