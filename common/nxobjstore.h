// The object store: every policy object a program has loaded, in 32
// categories, with the server tables bound to them, the fixed objects ("Any",
// "All", "All Users", "Pseudo"), the copy buffers of the rule views and the
// bookkeeping of objects a wizard made. One per program, reached through the
// program's GetObjectStore hook.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "common/nxobjcategory.h"
#include "common/nxobjclasses.h"
#include "common/nxstoredrenames.h"
#include "common/statushandler.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/core/object.h"

class NxSet;
class CNxObject;
class CNxSession;
class CNxSetSource;
class CNxGroupObj;
class CNxUserGroupObj;
class CNxAnyObj;
class CNxPseudoObj;
class CNxQueryObj;

// The categories, in member order.
enum NxCategoryIndex {
  NXCAT_NETOBJ,              // network objects and groups: netobj
  NXCAT_SERVOBJ,             // services and groups: servobj
  NXCAT_RESOURCES,           // resources: resourcesobj
  NXCAT_NETOBJ_ADTR,         // network objects for address translation: netobjadtr
  NXCAT_SERVOBJ_ADTR,        // services for address translation: servobjadtr
  NXCAT_USERS,               // users, templates, user groups, external groups
  NXCAT_KEYS,                // SPI keys
  NXCAT_TIMEOBJ,             // time objects and groups: timeobj
  NXCAT_ACTIONS,             // rule-cell action menu objects: setup actobj
  NXCAT_TRACKS,              // track menu objects: setup trackobj
  NXCAT_INSTALL_TARGETS,     // install-target menu objects: setup targobj
  NXCAT_NET_COLUMN_RULES,    // the query objects of the column and group rules from here on
  NXCAT_GRAPH,               // network objects of netobjgraph
  NXCAT_SEC_COLUMN_NET_RULES,
  NXCAT_ETM_NET_RULES,
  NXCAT_SERVICE_COLUMN_RULES,
  NXCAT_ETM_SERVICE_RULES,
  NXCAT_USER_RULES,
  NXCAT_RESOURCE_COLUMN_RULES,
  NXCAT_ETM_RESOURCE_RULES,
  NXCAT_FW_RESOURCE_RULES,
  NXCAT_ADTR_ORG_RULES,
  NXCAT_ADTR_TRANS_RULES,
  NXCAT_ADTR_HIDE_RULES,
  NXCAT_ADTR_TRANS_SERVICE_RULES,
  NXCAT_ADTR_ORG_SERVICE_RULES,
  NXCAT_KEY_RULES,
  NXCAT_GROUP_EXCLUSION_RULES,
  NXCAT_SERVERS,             // server objects and groups: servers
  NXCAT_SERVER_RULES,
  NXCAT_VLAN_NET_RULES,
  NXCAT_VLAN_SERVER_RULES,
  NXCAT_COUNT
};

// One object table of the server; a row of nine ends with a null name.
struct NxServerTable {
  const char *name;
  int optional;
  NxSet **slot;
  CNxObjectCategory *category;
  const NxTypeClassRow *classes;
};

class CNxObjectStore : public CObject {
  DECLARE_DYNAMIC(CNxObjectStore)
public:
  CNxObjectStore();
  ~CNxObjectStore() override;
  CNxObjectStore(const CNxObjectStore &) = delete;
  CNxObjectStore &operator=(const CNxObjectStore &) = delete;

  void InitServerTables();
  void CreateDefaultObjects();
  // Empties the store: sets released, tables unbound, fixed objects and every
  // category's objects deleted, both copy buffers emptied. Not final: the
  // default objects are made again.
  void Clear(int final);
  // How many times the store was emptied: work held for later that points
  // at its objects knows by it whether they are still the ones it saw.
  int Clears() const { return m_clears; }

  // ---- creation
  CNxObject *CreateObjectFromSet(NxSet *set, CNxObjectCategory *category, const NxTypeClassRow *classes,
                                 const CRuntimeClass *defaultClass, int skipWizardPrefix, int renameOnClash,
                                 int classBySetName);
  void CreateAllObjects();
  void ResolveGroups(CNxObjectCategory *category);
  void CreateUserObjects(NxSet *list);
  void CreateKeyObjects(NxSet *list);
  // Binds each server table of the loaded objects set to its slot and category
  // (an optional table the set lacks binds nothing).
  void BindServerTables();
  // The table a new object of category is filed in: the bound server table,
  // made empty in the objects set and bound when the loaded set had none
  // (the optional tables), so that a save writes the object. Null for a
  // category that is no server table, or before the objects were loaded.
  NxSet *TableForNewObject(CNxObjectCategory *category);
  // Takes set out of table again (its last entry holding it): an object
  // filed there that goes before the objects are saved.
  static void DropFromTable(NxSet *table, const NxSet *set);
  // The "Any" object over the loaded set's `anyobj` and the "Pseudo" object.
  void CreateAnyAndPseudo();
  // The "All" install target from the setup's `targobj` list: its element
  // "Targets", and in that the element "All". False when there is none.
  int CreateAllTarget(NxSet *targobj);

  // ---- loading (nxobjstoreload.cpp): from the session when there is one,
  // else from the set files of the local folder. 1 when loaded.
  int Load(DWORD productMask, int ignored, int createMenuObjects);
  // Sends "unload-scope", clears the store and loads it again. A mask of 0
  // means the last Load's mask; menu objects are made again when the last
  // Load made them. All or nothing: the object tables, the global names and
  // the setup are read (and the setup checked) before anything is let go, so
  // a reload the server refuses or leaves unanswered keeps every object as
  // it was, and whatever points at them stays good.
  // With methodsToo the encryption methods are read ahead as well, and the
  // next LoadEncryptionMethods takes them without a request: a program that
  // loads them right after the reload then has everything or nothing.
  int Reload(DWORD productMask, int ignored, int methodsToo = 0);
  // Whether a load or reload stopped at a request the server did not answer
  // is the session's run's to say (CNxSession::BeginRun): the caller runs it.
  // The late answer of a reload's request that gave up waiting goes to
  // onLate (with the request's subject; the set belongs to the session
  // during the call), for each later reload until called again with null.
  // owner is the session's follow owner (see CNxSession::FollowLateReply).
  using LateLoad = std::function<void(const char *subject, NxSet *reply)>;
  void FollowLateLoads(const void *owner, LateLoad onLate);
  int LoadTargetObjects(int ignored, const char *target, CNxObjectStore *mainStore);
  int LoadConfObjects();
  int LoadGlobalObjectNames();
  int LoadSetup();
  int LoadEncryptionMethods();
  // When the last of those loads failed because the server refused its
  // request: 1, with the request's subject and the reason the server gave
  // (may be empty). The loads themselves show nothing of a refusal; the
  // program says what failed. 0 when the last load was not refused.
  int GetLoadRefusal(CString &subject, CString &text) const;
  // What a program says when its start-up load was refused: "The server
  // refused to send the network objects database:" and why, then that
  // program (its name) cannot start without it. Empty when the last load
  // was not refused (whatever failed has said so).
  CString LoadRefusalText(const char *program) const;
  // What a load request's subject fetches, as said to the person ("the
  // network objects database", "the setup objects", "the encryption
  // methods"); another subject as it is.
  static CString LoadedPartName(const char *subject);
  int IsGlobalObjectName(const char *name);
  void LoadMenuList(NxSet *list, CNxObjectCategory *category, CObList *objectList, const NxTypeClassRow *typeList,
                    int expandNested, int classBySetName);
  void LoadQueryList(NxSet *queries, const char *listName, CNxObjectCategory *category);
  // A new unnamed set (one reference for the caller): nested menus flattened
  // one level, each element's "Default" entry's defaults merged in and its
  // "Props..." entry dropped.
  static NxSet *ExpandNestedMenu(NxSet *list);
  // The folder of the local set files (empty: the current one).
  void SetLocalFolder(const char *folder) { m_localFolder = folder ? folder : ""; }
  CString GetLocalFolder() const { return m_localFolder; }
  CString LocalPath(const char *fileName) const;

  // ---- saving and object requests (nxobjstoresave.cpp)
  // 1 when written or nothing to write; the flags fall only with a write that succeeded.
  int SendConfObjects();
  // Locally, an object renamed since its file was last written: when the
  // file that defines it is written next (the objects file for the objects of
  // the tables, the users file for users and groups, the keys file for keys),
  // the stored rule-base files (and, for a network object, the users file)
  // are made to name it anew first, so that the stored files never disagree
  // whatever becomes of the unsaved rules. With a session the server follows
  // a rename itself and nothing is kept.
  void NoteRename(CNxObjectCategory *category, const char *oldName, const char *newName);
  // The stored rule-base files that name objects, in the local folder.
  void SetStoredRuleFiles(const std::vector<CString> &fileNames) { m_storedRuleFiles = fileNames; }
  // Locally, an object of the object tables removed (its set is kept): the
  // stored rules may still name it, and they are the person's until the
  // rules are saved. Each write of the objects file keeps it while a stored
  // file (the setup, the rule-base files, the users file) names it as stored,
  // so that declining to save the rules leaves a policy that reads whole
  // with the rules as they were; once no stored file names it, it is gone
  // from the objects file too. With a session the server decides.
  void NoteRemoval(CNxObjectCategory *category, NxSet *set);
  // The stored rule-base files (as for SetStoredRuleFiles) that the save
  // under way writes from the rules in memory in the batch of the objects
  // file: what they name on the disk now keeps no removed object.
  void SetRuleFilesSavedNow(const std::vector<CString> &fileNames) { m_ruleFilesSavedNow = fileNames; }
  // The objects whose removal the server has not answered yet, by category
  // and name: the tables sent to the server leave them out, since the server,
  // answering in order, will have removed them when it reads the tables,
  // unless it refuses the removal. Asked of source at every write of the
  // tables to the server, whoever asks for the write (a save, or the send
  // before a manager opens): one that put such an object back would make
  // the server hold it again after its removal.
  struct Withheld {
    CNxObjectCategory *category;
    CString name;
  };
  void SetWithheldObjects(std::function<std::vector<Withheld>()> source) { m_withheld = std::move(source); }
  // Online and modified: "send-properties" with the props table; 1 when the
  // server took it (or, locally, nothing to send), 0 when refused or the
  // connection is gone.
  int SendProperties();
  const char *GetProperty(const char *name);
  // Sets (value null: removes) a policy property of the objects set's
  // `props` table, made when missing. Marking the store modified and sending
  // the properties are the caller's steps.
  void SetProperty(const char *name, const char *value);
  int SaveAll();
  int WriteUsersFile();
  int WriteKeysFile();
  // Into folder, the local tables loaded on first need that this run never
  // read (the users, the keys), copied as they are stored, with the renames
  // of objects not yet followed into them followed there. Nothing with a
  // session, whose tables are read whole. 1 when every copy was written.
  int CopyLocalTablesNotRead(const char *folder);
  CNxObjectCategory *GetUsers(int level);
  CNxObjectCategory *GetKeys();
  // The local file of a category loaded on first need (the users, the keys)
  // that could not be read. Its read said why, once; the category then holds
  // only what this session made, and a save leaves the file as it is, so
  // nothing of the category can be saved until the store is loaded again.
  // 1 for such a category, with the file's path and why its read failed
  // (without the path); 0 for any other.
  int GetUnreadFile(const CNxObjectCategory *category, CString *path = nullptr, CString *reason = nullptr) const;
  int VerifyChecksum(NxSet *specs);
  int CheckDuplicates(NxSet *specs);
  int CountLocalDuplicates(NxSet *specs);
  NxSet *BuildTablesSet();

  // ---- look-ups
  CNxObject *FindObject(const char *name);
  int IsNameFree(const char *name);
  const char *FindNetObjByAddress(const char *address);
  const char *FindNetObjByAddressAndMask(const char *address, const char *mask);
  CNxObject *GetDefaultSetupObject(const char *listName, CNxObjectCategory *category);
  CObList *GetNoneAndAccountTracks();
  CString MakeNumberedName(const char *base, int *counter);

  // ---- copy buffers
  void SetCopyBufferA(CNxObject *object);
  void SetCopyBufferB(CNxObject *object);
  CNxObject *m_copyBufferA = nullptr;  // the object columns paste from here
  CNxObject *m_copyBufferB = nullptr;  // the service columns paste from here
  // The objects present before the last wizard import (not owned), and
  // whether each was still to be completed by its wizard then.
  std::unordered_map<const CObject *, bool> m_beforeWizardImport;

  // ---- wizard objects
  // The import remembers the objects the store held before it: a discard
  // never removes one of those, even when a wizard saved it during the run
  // (a run may find a stored object by a template object's name).
  int ImportWizardObjects(NxSet *templateSet, int rename);
  // Cancelled (alsoSaved) or not, a stored object the run handed to a wizard
  // gets back the set and flags it had, unless its wizard went to its end
  // and the run was not cancelled; when a wizard saved it meanwhile, the old
  // set is saved again. letGo (when given) sees the discarded objects once
  // they left the store and the server, before they are deleted: whatever
  // outside the store holds them (the rules a template gave) lets go.
  void DiscardWizardObjects(int alsoSaved, NxSet *keep,
                            const std::function<void(const std::vector<CNxObject *> &)> &letGo = nullptr);
  // Before a run hands a stored object to its wizard (and marks it): its set
  // and flags are kept aside, once per import. 1 when kept now.
  int KeepAsideForWizard(CNxObject *object);
  // How the object's latest wizard ended: at its end (1) or not (Back, Cancel).
  void NoteWizardEnded(CNxObject *object, int finished);
  int IsKeptAsideForWizard(CNxObject *object) const { return m_wizardKept.count(object) ? 1 : 0; }
  int HasWizardObjects();
  void CreateObjectsFromTables(NxSet *tables, DWORD addFlags, int rename);
  void MergeDefinitions(NxSet *definitions, NxSet *set);

  // ---- members
  CNxObjectCategory *GetCategory(int index) { return &m_categories[index]; }
  const NxServerTable *GetServerTables() const { return m_serverTables; }
  CObList &GetActions() { return m_actions; }
  CObList &GetTracks() { return m_tracks; }
  CObList &GetInstallTargets() { return m_installTargets; }

  CNxSession *GetSessionPtr() const { return m_session; }
  void SetSession(CNxSession *session) { m_session = session; }
  // Held in memory alone: the server's connection is gone and no folder
  // took the tables. They are edited as loaded, and nothing is fetched,
  // sent or written until the program's copy of them is (the session stays,
  // so that the copy is still the server's policy).
  void SetHeldInMemory(int held) { m_heldInMemory = held; }
  int IsHeldInMemory() const { return m_heldInMemory; }
  CStatusHandler *GetStatusHandler() const { return m_statusHandler; }
  // Installs a handler that the store then owns (null: the default again).
  void SetStatusHandler(CStatusHandler *handler);
  // Installs a handler the caller keeps owning (null: the default) and hands
  // back the one it replaces, neither deleted (null for the default): for a
  // handler that stands in for a while, then gives the old one back.
  CStatusHandler *SwapStatusHandler(CStatusHandler *handler);

  // Sets the store holds one reference on; setting one takes a new reference
  // and releases the old.
  NxSet *GetObjectsSet() const { return m_objectsSet; }
  void SetObjectsSet(NxSet *set);
  NxSet *GetSetupSet() const { return m_setupSet; }
  void SetSetupSet(NxSet *set);
  NxSet *GetDefinitions() const { return m_definitions; }
  void SetDefinitions(NxSet *set);
  NxSet *GetEncryptionMethods() const { return m_encryptionMethods; }
  void SetEncryptionMethods(NxSet *set);
  NxSet *GetTemplateSet() const { return m_templateSet; }
  void SetTemplateSet(NxSet *set);
  NxSet *GetSelectionSpecs() const { return m_selectionSpecs; }
  void SetSelectionSpecs(NxSet *set);
  NxSet *GetGlobalNames() const { return m_globalNames; }
  void SetGlobalNames(NxSet *set);

  CNxUserGroupObj *GetAllUsers() const { return m_allUsers; }
  CNxAnyObj *GetAnyObject() const { return m_any; }
  CNxAnyObj *GetAllTarget() const { return m_allTarget; }
  CNxPseudoObj *GetPseudoObject() const { return m_pseudo; }
  CNxQueryObj *GetAllQuery() const { return m_allQuery; }

  int GetUsersLevel() const { return m_usersLevel; }
  void SetUsersLevel(int level) { m_usersLevel = level; }
  int GetKeysLoaded() const { return m_keysLoaded; }
  void SetKeysLoaded(int loaded) { m_keysLoaded = loaded; }
  int IsObjectsModified() const { return m_objectsModified; }
  void SetObjectsModified(int modified)
  {
    m_objectsModified = modified;
    NxUnsavedMarkChanged();
  }
  int IsPolicyModified() const { return m_policyModified; }
  void SetPolicyModified(int modified)
  {
    m_policyModified = modified;
    NxUnsavedMarkChanged();
  }
  int GetGlobalMode() const { return m_globalMode; }
  void SetGlobalMode(int mode) { m_globalMode = mode; }
  void SetFilePrefix(const char *prefix) { m_filePrefix = prefix ? prefix : ""; }
  CString GetFilePrefix() const { return m_filePrefix; }
  int GetTargetMode() const { return m_targetMode; }
  void SetTargetMode(int mode) { m_targetMode = mode; }
  const char *GetTargetName() const { return m_targetName; }
  void SetTargetName(const char *name) { m_targetName = name ? name : ""; }
  CNxObjectStore *GetMainStore() const { return m_mainStore; }
  void SetMainStore(CNxObjectStore *store) { m_mainStore = store; }
  int GetSetupVersion() const { return m_setupVersion; }
  void SetSetupVersion(int version) { m_setupVersion = version; }
  DWORD GetPermissions() const { return m_permissions; }
  void SetPermissions(DWORD permissions) { m_permissions = permissions; }
  int GetVlanMode() const { return m_vlanMode; }
  void SetVlanMode(int mode) { m_vlanMode = mode; }
  int GetCreateMenuObjects() const { return m_createMenuObjects; }
  void SetCreateMenuObjects(int create) { m_createMenuObjects = create; }
  DWORD GetProductMask() const { return m_productMask; }
  void SetProductMask(DWORD mask) { m_productMask = mask; }

  // The table slots (sets inside the loaded objects set; not owned).
  NxSet *m_netobj = nullptr;
  NxSet *m_servobj = nullptr;
  NxSet *m_netobjadtr = nullptr;
  NxSet *m_servobjadtr = nullptr;
  NxSet *m_resourcesobj = nullptr;
  NxSet *m_timeobj = nullptr;
  NxSet *m_servers = nullptr;
  NxSet *m_netobjgraph = nullptr;

private:
  int m_clears = 0;
  CNxSession *Session() const;
  // A stored object as it was before a run handed it to its wizard.
  struct WizardKept {
    NxSet *set;     // a whole copy (one reference)
    DWORD flags;
    bool finished;  // its latest wizard went to its end
    size_t order;   // when it was kept
  };
  std::unordered_map<CNxObject *, WizardKept> m_wizardKept;
  void RestoreKeptObjects(int all);
  void ForgetWizardRun();
  CString m_localFolder;
  // The renames not yet followed into the stored files, by the file that
  // defines what was renamed (see NoteRename).
  enum { kRenamedInObjects, kRenamedInUsers, kRenamedInKeys, kRenamedFiles };
  std::vector<NxStoredRename> m_pendingRenames[kRenamedFiles];
  std::vector<CString> m_storedRuleFiles, m_ruleFilesSavedNow;
  std::function<std::vector<Withheld>()> m_withheld;
  // A whole save under way writes the users file from the users in memory
  // in the batch of the objects file: what it names on the disk now (a
  // Location that has since let a network go) keeps no removed object.
  bool m_usersSavedNow = false;
  // The removed objects of the tables that stored files may still name (see
  // NoteRemoval); each holds a reference on its set.
  struct RemovedObject {
    CString name;
    NxSet *set;
    CNxObjectCategory *category;
  };
  std::vector<RemovedObject> m_removedObjects;
  void ForgetRemovedObjects();
  // Follows the pending renames of one file into the stored files; 1 when
  // all went (the pending renames are then forgotten). For the objects file,
  // stillNamed (when given) tells, per removed object, whether a stored file
  // still names it once the renames are followed.
  int FollowPendingRenames(int file, std::vector<int> *stillNamed = nullptr);
  void SetHeldCopy(CNxObject *&slot, CNxObject *object);
  void ReplaceSet(NxSet *&member, NxSet *set);

  CNxSession *m_session = nullptr;
  CStatusHandler m_defaultStatusHandler;
  CStatusHandler *m_statusHandler = &m_defaultStatusHandler;
  CNxObjectCategory m_categories[NXCAT_COUNT];
  CObList m_actions{10};
  CObList m_tracks{10};
  CObList m_installTargets{10};
  CObList m_specialTracks{10};
  NxSet *m_objectsSet = nullptr;
  NxSet *m_setupSet = nullptr;
  NxSet *m_definitions = nullptr;
  NxSet *m_encryptionMethods = nullptr;
  NxSet *m_templateSet = nullptr;
  NxSet *m_selectionSpecs = nullptr;
  NxSet *m_globalNames = nullptr;
  CNxUserGroupObj *m_allUsers = nullptr;
  CNxAnyObj *m_any = nullptr;
  CNxAnyObj *m_allTarget = nullptr;
  CNxPseudoObj *m_pseudo = nullptr;
  CNxQueryObj *m_allQuery = nullptr;
  int m_usersLevel = 0;
  int m_keysLoaded = 0;
  int m_heldInMemory = 0;
  // The local files that could not be read (see GetUnreadFile), by category.
  struct UnreadFile {
    int category;
    CString path, reason;
  };
  std::vector<UnreadFile> m_unreadFiles;
  // Reads the local list file of a category loaded on first need; 1 when it
  // was read or there is none, else it is noted as unread.
  template <class Create> int LoadLocalList(int category, const char *fileName, Create create);
  int m_objectsModified = 0;
  int m_policyModified = 0;
  int m_globalMode = 0;
  CString m_filePrefix;
  // The refusal of the last load request that was refused (see GetLoadRefusal).
  void NoteLoadRefusal(const CNxSetSource *source, const char *subject);
  int m_loadRefused = 0;
  CString m_loadRefusedSubject, m_loadRefusalText;
  const void *m_lateOwner = nullptr;
  LateLoad m_onLateLoad;
  // Before the next request of a reload: its late answer is followed.
  void FollowLateLoad(CNxSession *session, const char *subject);
  // The sets a reload read before letting the store go, taken by the loads
  // that follow it in place of a request (one reference each, or null).
  enum { kReadObjects, kReadGlobalNames, kReadSetup, kReadMethods, kReadCount };
  NxSet *m_readAhead[kReadCount] = {};
  NxSet *TakeReadAhead(int which);
  void ReleaseReadAhead();
  int ReadAheadForReload(int methodsToo);
  // Where the loads read from: the session, an installation target, or the
  // local set files. Null when there is nothing to read (the global names
  // without a session).
  CNxSetSource *ObjectsSource();
  CNxSetSource *GlobalNamesSource();
  CNxSetSource *SetupSource();
  // Reads through source (deleted), noting a refusal or a missing answer
  // under subject; the read set (one reference) or null.
  NxSet *ReadFrom(CNxSetSource *source, const char *subject, NxSet *definitions);
  // The app message a setup that cannot be used shows (its version then
  // noted in *version), 0 for a usable one.
  static int SetupUnusable(NxSet *setup, int *version);
  int m_targetMode = 0;
  CString m_targetName;
  CNxObjectStore *m_mainStore = nullptr;
  int m_setupVersion = 0;
  DWORD m_permissions = 0x80000000;
  NxServerTable m_serverTables[9]{};
  int m_vlanMode = 0;
  int m_createMenuObjects = 1;
  DWORD m_productMask = 0;
};

// The reload callback of the viewers: Reload (mask 0) of the program's store
// (its GetObjectStore hook); always 1.
int ReloadObjectStore();
