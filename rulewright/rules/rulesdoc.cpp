#include "rules/rulesdoc.h"

#include "rules/model/plainname.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxedwizard.h"
#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxobjstorecopy.h"
#include "common/unsavedmarks.h"
#include "common/nxsession.h"
#include "common/nxsetfilebatch.h"
#include "common/nxsetsource.h"
#include "common/nxupdatedata.h"
#include "common/statushandler.h"
#include "nxset/NxScope.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "nxu/folders.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/view.h"
#include "rules/awaitedchanges.h"
#include "rules/editorhost.h"
#include "rules/editormode.h"
#include "rules/editobject.h"
#include "rules/objectchange.h"
#include "rules/objrefs.h"
#include "rules/recoverycopy.h"
#include "rules/res/rwanswerres.h"
#include "rules/rulesview.h"
#include "rules/model/nxrule.h"
#include "rules/model/adtrrules.h"
#include "rules/model/cellnames.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulebasekinds.h"
#include "rules/model/ruletab.h"
#include "rules/res/rwdocres.h"
#include "rules/unanswered.h"
#include "rules/unreadfiles.h"

IMPLEMENT_DYNCREATE(CNxRulesDoc, CDocument)

namespace {

const NxMsgMap *g_commandMap = nullptr;

}  // namespace

void CNxRulesDoc::SetCommandMap(const NxMsgMap *map) { g_commandMap = map; }

const NxMsgMap *CNxRulesDoc::GetMessageMap() const
{
  return g_commandMap ? g_commandMap : CDocument::GetMessageMap();
}

namespace {

// Where each kind's collection lives and how its entries are keyed.
struct KindPlace {
  const char *entryKey;
  const char *loadSubject;
  const char *storeSubject;
  const char *serverFile;  // the body's "filename" (null: no body)
  const char *suffix;
  const char *localFile;
  int *available;
};

const KindPlace kPlaces[CNxRulesDoc::kKinds] = {
    {"rule-base", "load-rules", "store-rules", nullptr, nullptr, "rules.nxs", &g_bSecurityPolicy},
    {"qd-rule-base", "load-command", "store-command", "qdrulebases.nxs", ".F", "qdrules.nxs", &g_bBandwidthPolicy},
    {"cmp-rule-base", "load-command", "store-command", "cmprulebases.nxs", ".A", "cmprules.nxs", &g_bCompressionPolicy},
};

const DWORD kWriteBits[CNxRulesDoc::kKinds] = {RW_PERM_SECURITY_WRITE, RW_PERM_BANDWIDTH_WRITE,
                                                RW_PERM_COMPRESSION_WRITE};

const char kRevertName[] = "_Active";

// The server's refusal of a kind it holds no collection of.
constexpr int kNoSuchCollection = 404;

// The views hint that the whole policy changed.
constexpr LPARAM kHintPolicyChanged = 3;

CNxObjectStore *Store()
{
  CEditorHost *host = RwGetEditorHost();
  return host ? host->GetStore() : nullptr;
}

CNxSession *Session()
{
  CNxObjectStore *store = Store();
  return store ? store->GetSessionPtr() : nullptr;
}

// The name a collection entry stands for: its set name without the leading '#'.
const char *EntryName(NxSet *entry)
{
  const char *name = entry->Name().Text();
  if (!name)
    return "";
  while (*name == '#')
    ++name;
  return name;
}

int LoadRuleBase(CRuleBase *ruleBase, NxSet *set, int flag)
{
  return ruleBase && ruleBase->LoadFromSet(set, flag) == 1 ? 1 : 0;
}

NxSet *SaveRuleBase(CRuleBase *ruleBase) { return ruleBase->SaveToSet(); }

void DropDefault(NxSet *entry)
{
  while (entry->Remove(NxAtom("default")) == 0) {
  }
}

// Writes the policy as the local save writes it (the objects file and each
// kind's rule-base file) into folder, which must exist, with the other files
// a local open reads (the setup, the encryption methods, the users and keys
// as loaded), so that the folder opens as it is; nothing is marked saved.
// 1 when every file was written; else why says which file failed and why.
int WriteRecoveryCopy(CNxRulesDoc *doc, const char *folder, std::string &why)
{
  CNxObjectStore *store = doc ? Store() : nullptr;
  if (!store || !folder || !*folder) {
    why = "there is no policy to write";
    return 0;
  }
  CRwHeldBoxes held;
  NxClearSetFileWriteFailure();
  CString base = CString(folder) + "/";
  // The connection can go in the middle of a save, whose batch is open
  // then: these files reach their place now, whatever becomes of it.
  CNxSetFileBatch batch(CNxSetFileBatch::Own);
  NxScopeShare definitions(store->GetDefinitions());
  int ok = NxWriteObjectsCopy(store, base + store->GetFilePrefix() + "objects.nxs") &&
           NxWriteLocalPolicyFiles(store, folder);
  // The rule cells name their objects as the local save writes them: against
  // the definitions a local open makes, the objects and the setup (the
  // server's session leaves the setup out of the store's).
  NxSet *local = nxset_addref(new NxSet(NxAtom("")));
  store->MergeDefinitions(local, store->GetDefinitions());
  store->MergeDefinitions(local, store->GetSetupSet());
  {
    NxScopeShare localDefinitions(local);
    for (int kind = 0; kind < CNxRulesDoc::kKinds && ok; ++kind) {
      const CString file = (kind == 0 ? store->GetFilePrefix() : CString()) + kPlaces[kind].localFile;
      if (!*kPlaces[kind].available) {
        // A local kind this run did not read is kept as it is stored.
        if (!store->GetSessionPtr())
          ok = NxCopyStoredFile(store->LocalPath(file), base + file);
        continue;
      }
      if (doc->GetRuleBaseCount(kind) == 0)
        continue;
      CString path = base + file;
      CNxSetFileSource source(path, 1, 0);
      NxSet *collection = nullptr;
      {
        CRuleCellNames names(local);
        collection = doc->BuildCollection(kind);
      }
      ok = source.IsOpen() && source.Write(collection, local);
      nxset_release(collection);
    }
  }
  nxset_release(local);
  ok = ok && batch.Commit();
  if (!ok) {
    why = NxSetFileWriteFailure();
    if (why.empty())
      why = held.First().empty() ? std::string("not every file of the policy could be written there") : held.First();
  }
  return ok;
}

// The document's copy, for whichever folder takes it.
RwCopyWriter RecoveryWriter(CNxRulesDoc *doc)
{
  return [doc](const std::string &folder, std::string &why) {
    // Every object out of its category for its edit is put back for the
    // copy, and only for it: the store goes back as the editing code had it.
    CRwChangesInCopy underWay;
    return WriteRecoveryCopy(doc, folder.c_str(), why);
  };
}

// The lost connection: unsaved edits are first written where the person can
// take them up again, then the program says so and ends without asking.
// Edits no folder took are not ended with: the program stays open without
// its server, holding them, until the person ends it.
class CloseSocketHandler : public CNxNotifyHandler {
public:
  explicit CloseSocketHandler(CNxSession *session, CNxRulesDoc *doc)
      : CNxNotifyHandler(session, "AppOnCloseSocket"), m_doc(doc)
  {
  }
  void OnNotification(NxSet *) override
  {
    CEditorHost *host = RwGetEditorHost();
    if (host && host->IsServerDisconnected())
      return;
    // The late answers that wait for the open windows (a removal the
    // server took, a save it refused) are taken in first, as the end
    // takes them in: the copy, and whether one is needed, follow what the
    // editor holds once they are, and their boxes come before the close's.
    // What they would send finds the connection closed.
    RwTakeInLateWork();
    // A save whose answers are still out counts: the server may never have
    // stored it, and its answers cannot come now. So does an object's change
    // OK'd and sent, whose own request the close may have cut. So does a
    // removal the server made that the editor could not follow now: the
    // copy's box is where it is named, whatever else is unsaved.
    // So does a change kept here as given whose answer had not come (an
    // object's save, a wizard's object): the server may never hold it.
    const bool edited = m_doc && m_doc->IsLoaded() &&
                        (m_doc->IsModified() || m_doc->IsSaveAwaited() || CRwStandingChange::AnyGiven() ||
                         !RwRemovalsTakenNotInCopy().empty() || !RwChangesNotKnown().empty());
    RwRecoveryOutcome outcome;
    if (edited) {
      outcome = RwKeepInRecoveryFolder(RecoveryWriter(m_doc));
      if (outcome.kept)
        m_doc->SetWorkKeptAside();
    }
    AfxMessageBox(IDS_SERVER_DISCONNECTED, MB_OK);
    if (edited)
      RwShowRecoveryOutcome(outcome);
    // What the close cut is said while the program still shows its boxes.
    CRwStandingChange::TellAllCutByTheClose();
    if (host)
      host->SetServerDisconnected();
    if (edited && !outcome.kept && !NxMessageBoxesEnded()) {
      if (RwKeepInAChosenFolder(RecoveryWriter(m_doc), [this] { m_doc->SetWorkKeptAside(); })) {
        m_doc->SetWorkKeptAside();
      } else {
        m_doc->SetWorkHeldHere();
        // From here on the store works on what it holds, as a local one.
        if (CNxObjectStore *store = Store())
          store->SetHeldInMemory(1);
        AfxMessageBox(IDS_RECOVERY_NOT_KEPT, MB_OK | MB_ICONWARNING);
        ShowStatusMessage(IDS_RECOVERY_HELD);
        return;
      }
    }
    if (host)
      host->CloseAllAndExit();
  }

private:
  CNxRulesDoc *m_doc;
};

// "exit-client" with its two flags, numbered and waiting, errors shown; the
// answer does not change the outcome.
void SendExitClient(CNxSession *session, bool readOnly, bool saved)
{
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  SetAttrString(body, NxAtom("read-only"), readOnly ? "true" : "false");
  SetAttrString(body, NxAtom("save-data"), saved ? "true" : "false");
  NxSet *reply = nullptr;
  session->SendCommand("exit-client", body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  nxset_release(reply);
}

template <class F> void ForEachSink(CNxRulesDoc *doc, F f)
{
  void *pos = doc->GetFirstViewPosition();
  while (pos)
    if (auto *sink = dynamic_cast<CNxRuleViewSink *>(doc->GetNextView(pos)))
      f(sink);
}

}  // namespace

// ------------------------------------------------------------ life

CNxRulesDoc::CNxRulesDoc()
{
  m_names.doc = this;
  m_source.doc = this;
  RwSetRuleBaseSource(&m_source);
  CNxRuleBase::ClearClipboards();
  NxClearRuleBaseKinds();
  if (CEditorHost *host = RwGetEditorHost())
    host->SetRulesDoc(this);
}

CNxRulesDoc::~CNxRulesDoc()
{
  // A late answer to a save finds no document to tell.
  if (CNxSession *session = GetSession())
    session->ForgetLateReplies(this);
  RwForgetLater(this);
  RwForgetAwaitedChanges();
  if (RwGetRuleBaseSource() == &m_source)
    RwSetRuleBaseSource(nullptr);
  CNxRuleBase::ClearClipboards();
  NxClearRuleBaseKinds();
  for (int kind = 0; kind < kKinds; ++kind) {
    for (INT_PTR i = 0; i < m_ruleBases[kind].GetSize(); ++i)
      delete m_ruleBases[kind][i];
    for (INT_PTR i = 0; i < m_removed[kind].GetSize(); ++i)
      delete m_removed[kind][i];
    ClearUnreadable(kind);
  }
  delete m_installed;
  delete m_placeholder;
  delete m_closeHandler;
  delete m_reloadTrigger;
  CEditorHost *host = RwGetEditorHost();
  if (host && host->GetRulesDoc() == this)
    host->SetRulesDoc(nullptr);
}

BOOL CNxRulesDoc::OnNewDocument()
{
  if (!CDocument::OnNewDocument())
    return FALSE;
  if (CEditorHost *host = RwGetEditorHost())
    host->SetRulesDoc(this);
  return TRUE;
}

void CNxRulesDoc::ClearUnreadable(int kind)
{
  for (INT_PTR i = 0; i < m_unreadable[kind].GetSize(); ++i)
    nxset_release(m_unreadable[kind][i]);
  m_unreadable[kind].RemoveAll();
  m_unreadableNames[kind].RemoveAll();
}

// ------------------------------------------------------------ bookkeeping

int CNxRulesDoc::GetRuleBaseCount(int kind) const { return int(m_ruleBases[ClampKind(kind)].GetSize()); }

CRuleBase *CNxRulesDoc::GetRuleBase(int index, int kind) const
{
  const auto &list = m_ruleBases[ClampKind(kind)];
  return index >= 0 && index < list.GetSize() ? list[index] : nullptr;
}

int CNxRulesDoc::KindOf(const CRuleBase *ruleBase)
{
  return NxRuleBaseKindOf(ruleBase);
}

CRuleBase *CNxRulesDoc::NewRuleBase(int kind, const char *name)
{
  kind = ClampKind(kind);
  if (kind == 0)
    return new CNxRuleBase(name);
  const NxRuleBaseKind *modelled = NxGetRuleBaseKind(kind);
  return modelled ? modelled->make(name) : nullptr;
}

NxSet *CNxRulesDoc::WriteRuleBase(CRuleBase *ruleBase) { return ruleBase ? SaveRuleBase(ruleBase) : nullptr; }

CRuleBase *CNxRulesDoc::GetSelected(int kind) const
{
  return kind >= 0 && kind < kKinds ? m_selectedBase[kind] : nullptr;
}

CNxRuleBase *CNxRulesDoc::GetSelectedRuleBase(int kind) const
{
  CRuleBase *selected = GetSelected(kind);
  if (!selected || !selected->IsKindOf(RUNTIME_CLASS(CNxRuleBase)))
    return nullptr;
  return static_cast<CNxRuleBase *>(selected);
}

CRuleBase *CNxRulesDoc::GetRevertCopy(int kind) const { return m_revert[ClampKind(kind)]; }

int CNxRulesDoc::GetRemovedCount(int kind) const { return int(m_removed[ClampKind(kind)].GetSize()); }

CRuleBase *CNxRulesDoc::GetEmptyPlaceholder() const { return m_placeholder; }

CString CNxRulesDoc::GetSelectedRuleBaseName(int kind) const
{
  CRuleBase *selected = GetSelected(kind);
  return selected ? selected->GetName() : CString();
}

void CNxRulesDoc::SetSelectedRuleBaseName(int kind, const char *name)
{
  if (CRuleBase *selected = GetSelected(kind))
    selected->SetName(name);
}

int CNxRulesDoc::NameDirectory::GetRuleBaseCount(int kind)
{
  kind = ClampKind(kind);
  return doc->GetRuleBaseCount(kind) + int(doc->m_unreadableNames[kind].GetSize());
}

const char *CNxRulesDoc::NameDirectory::GetRuleBaseName(int kind, int index)
{
  kind = ClampKind(kind);
  int listed = doc->GetRuleBaseCount(kind);
  if (index < listed)
    return index >= 0 ? doc->GetRuleBase(index, kind)->GetName().GetString() : "";
  index -= listed;
  return index < doc->m_unreadableNames[kind].GetSize() ? doc->m_unreadableNames[kind][index].GetString() : "";
}

BOOL CNxRulesDoc::IsModified() { return m_modified[0] || m_modified[1] || m_modified[2]; }

BOOL CNxRulesDoc::IsSaveReportStale()
{
  if (!m_saveReported)
    return FALSE;
  CNxObjectStore *store = Store();
  return IsModified() || (store && (store->IsObjectsModified() || store->IsPolicyModified())) ||
         m_selectionChanges != m_selectionAtSave;
}

int CNxRulesDoc::RuleBaseSource::GetRuleBaseCount(int kind) { return doc->GetRuleBaseCount(kind); }

CRuleBase *CNxRulesDoc::RuleBaseSource::GetRuleBaseAt(int kind, int index) { return doc->GetRuleBase(index, kind); }

CRuleBase *CNxRulesDoc::RuleBaseSource::GetSelectedRuleBase(int kind) { return doc->GetSelected(kind); }

void CNxRulesDoc::RuleBaseSource::SetKindModified(int kind) { doc->SetModifiedFlag(kind, 1); }

int CNxRulesDoc::RuleBaseSource::IsKindModified(int kind) { return doc->GetModifiedFlag(kind); }

void CNxRulesDoc::RuleBaseSource::PutKindModified(int kind, int flag) { doc->SetModifiedFlag(kind, flag); }

void CNxRulesDoc::RuleBaseSource::SelectedRulesChanged(int) { doc->MarkAllRulesChanged(); }

void CNxRulesDoc::SetModifiedFlag(BOOL modified) { m_frameworkModified = modified; }

void CNxRulesDoc::SetModifiedFlag(int kind, int flag)
{
  m_modified[ClampKind(kind)] = flag ? 1 : 0;
  NxUnsavedMarkChanged();
}

int CNxRulesDoc::GetModifiedFlag(int kind) const { return m_modified[ClampKind(kind)]; }

int CNxRulesDoc::SetCurrentKindModified()
{
  CEditorHost *host = RwGetEditorHost();
  int kind = host ? ClampKind(host->GetActiveRuleBaseIndex()) : 0;
  SetModifiedFlag(kind, 1);
  // What the last save or load said no longer holds after an edit.
  ShowStatusMessage(AFX_IDS_IDLEMESSAGE);
  return kind;
}

CRuleBaseTab *CNxRulesDoc::ActiveRuleTab() const
{
  CEditorHost *host = RwGetEditorHost();
  int kind = host ? ClampKind(host->GetActiveRuleBaseIndex()) : 0;
  CRuleBase *selected = GetSelected(kind);
  return selected ? selected->GetTab(host ? host->GetActiveRuleTab() : 0) : nullptr;
}

UINT CNxRulesDoc::GetEditRestriction(int operation, int row)
{
  CRuleBaseTab *tab = ActiveRuleTab();
  return tab ? UINT(tab->GetEditRestriction(operation, row)) : 0;
}

// ------------------------------------------------------------ selection and copies

void CNxRulesDoc::SelectRuleBase(CRuleBase *ruleBase, int kind, int update)
{
  kind = ClampKind(kind);
  if (m_selectedBase[kind] != ruleBase)
    ++m_selectionChanges;
  m_selectedBase[kind] = ruleBase;
  // Trees of rules are built again first: the grids beside them then show
  // the level the tree selected.
  ForEachSink(this, [](CNxRuleViewSink *sink) { sink->Reload(); });
  ForEachSink(this, [kind](CNxRuleViewSink *sink) { sink->OnRuleBaseSelected(kind); });
  CEditorHost *host = RwGetEditorHost();
  if (host && host->GetMode() == RW_MODE_VLAN)
    SetTitle("VLAN Authentication");
  if (update)
    UpdateAllViews(nullptr, NX_HINT_RULEBASE_SELECTED);
}

void CNxRulesDoc::RemoveRuleBase(CRuleBase *ruleBase, int keepRemoved)
{
  if (!ruleBase)
    return;
  int kind = KindOf(ruleBase);
  auto &list = m_ruleBases[kind];
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    if (list[i] == ruleBase) {
      list.RemoveAt(i);
      break;
    }
  SetModifiedFlag(kind, 1);
  if (m_revert[kind] == ruleBase)
    m_revert[kind] = nullptr;
  if (m_selectedBase[kind] == ruleBase) {
    // The revert copy never stands for the kind's selection.
    CRuleBase *next = nullptr;
    for (INT_PTR i = 0; i < list.GetSize() && !next; ++i)
      if (list[i] != m_revert[kind])
        next = list[i];
    SelectRuleBase(next, kind, 1);
  }
  if (keepRemoved)
    m_removed[kind].Add(ruleBase);
}

CRuleBase *CNxRulesDoc::CopyRuleBase(CRuleBase *source, const char *name)
{
  if (!source)
    return nullptr;
  int kind = KindOf(source);
  CRuleBase *copy = NewRuleBase(kind, name);
  if (!copy)
    return nullptr;
  // What saving the source and loading the result gives, without the set
  // between them. Quiet: what the source lacks was told when it was loaded.
  copy->LoadAsSaved(source, 1);
  m_ruleBases[kind].Add(copy);
  return copy;
}

void CNxRulesDoc::MakeRevertCopy(int kind)
{
  kind = ClampKind(kind);
  if (CRuleBase *old = m_revert[kind]) {
    int modified = m_modified[kind];
    RemoveRuleBase(old, 0);
    SetModifiedFlag(kind, modified);
    delete old;
    m_revert[kind] = nullptr;
  }
  m_revert[kind] = CopyRuleBase(m_selectedBase[kind], kRevertName);
  if (m_revert[kind])
    m_revert[kind]->ResetRuleLayoutsAfterLoad();
}

void CNxRulesDoc::RevertKind(int kind)
{
  kind = ClampKind(kind);
  CRuleBase *selected = m_selectedBase[kind];
  CRuleBase *copy = m_revert[kind];
  if (!m_modified[kind] || !selected || !copy || copy == selected)
    return;
  CString name = selected->GetName();
  RemoveRuleBase(selected, 0);
  bool wasNew = ForgetNewRuleBase(selected);
  delete selected;
  copy->SetName(name);
  // The copy stands for the rule base now, stored or not.
  if (wasNew)
    MarkNewRuleBase(copy);
  SelectRuleBase(copy, kind, 1);
  m_revert[kind] = nullptr;
  MakeRevertCopy(kind);
  for (int k = 0; k < kKinds; ++k) {
    for (INT_PTR i = 0; i < m_removed[k].GetSize(); ++i)
      m_ruleBases[k].Add(m_removed[k][i]);
    m_removed[k].RemoveAll();
  }
  SetModifiedFlag(kind, 1);
}

void CNxRulesDoc::SelectEmptyPlaceholder()
{
  if (!m_placeholder) {
    m_placeholder = new CNxRuleBase("");
    NxSet *empty = nxset_addref(new NxSet(NxAtom("")));
    m_placeholder->LoadFromSet(empty, 1);
    nxset_release(empty);
  }
  SelectRuleBase(m_placeholder, 0, 1);
  SetModifiedFlag(0, 0);
}

// ------------------------------------------------------------ loading

BOOL CNxRulesDoc::InitialLoad()
{
  ReadWholePolicyForRecovery();
  int result = LoadAllRuleBases(0);
  CNxObjectStore *store = Store();
  if (CNxSession *session = Session()) {
    delete m_closeHandler;
    m_closeHandler = new CloseSocketHandler(session, this);
    // Every session follows other administrators' changes: the notice only
    // offers Refresh, it never reloads by itself.
    delete m_reloadTrigger;
    m_reloadTrigger = new CNxUpdateDataHandler(ID_TRIGGER_RELOAD, AfxGetMainWnd());
    UpdateAllViews(nullptr, NX_HINT_RULES_CHANGED);
  }
  m_savedPermissions = store ? store->GetPermissions() : 0;
  m_loaded = 1;
  return result;
}

void CNxRulesDoc::ForgetCutLogin()
{
  delete m_closeHandler;
  m_closeHandler = nullptr;
  delete m_reloadTrigger;
  m_reloadTrigger = nullptr;
  for (int kind = 0; kind < kKinds; ++kind) {
    DropRuleBases(kind);
    m_selectedBase[kind] = nullptr;
    m_kindLetGo[kind] = false;
  }
  CNxRuleBase::ClearClipboards();
  m_loaded = 0;
}

void CNxRulesDoc::DropRuleBases(int kind)
{
  for (INT_PTR i = 0; i < m_ruleBases[kind].GetSize(); ++i)
    delete m_ruleBases[kind][i];
  m_ruleBases[kind].RemoveAll();
  for (INT_PTR i = 0; i < m_removed[kind].GetSize(); ++i)
    delete m_removed[kind][i];
  m_removed[kind].RemoveAll();
  ClearUnreadable(kind);
  ForgetNewRuleBases(kind);
  m_revert[kind] = nullptr;
  SetModifiedFlag(kind, 0);
}

void CNxRulesDoc::ReadWholePolicyForRecovery()
{
  CNxObjectStore *store = Store();
  if (!store || !Session())
    return;
  store->GetUsers(3);
  store->GetKeys();
}

int CNxRulesDoc::LoadAllRuleBases(int keepStatusHandler)
{
  ShowStatusMessage(IDS_LOADING_RULES);
  // Every stored rule-base file names objects, read by this run or not: a
  // rename that reaches the objects file on the disk is followed in each.
  if (CNxObjectStore *store = Store()) {
    std::vector<CString> files;
    for (int kind = 0; kind < kKinds; ++kind)
      files.push_back((kind == 0 ? store->GetFilePrefix() : CString()) + kPlaces[kind].localFile);
    store->SetStoredRuleFiles(files);
  }
  // A kind the server does not give is left out; the person hears which
  // and the server's reason, in one message for them all.
  CString notShown;
  for (int kind = 0; kind < kKinds; ++kind) {
    if (!*kPlaces[kind].available)
      continue;
    CString whyNot;
    LoadKind(kind, &whyNot);
    if (!whyNot.IsEmpty())
      notShown += (notShown.IsEmpty() ? "" : "\n\n") + whyNot;
  }
  // Each kind's reason was cut as the server's text; the report of them all
  // is the editor's own and is shown whole. A closed connection has been
  // said once, and leaves every kind out: it is not said again of each.
  CNxSession *session = Session();
  if (!notShown.IsEmpty() && !(session && session->IsClosed()))
    NxReportBox(notShown, MB_OK | MB_ICONWARNING);
  if (!keepStatusHandler)
    if (CNxObjectStore *store = Store())
      store->SetStatusHandler(new CStatusBarHandler());
  return 1;
}

// Where a kind's rule bases are read from, as a message names it: the local
// file with its folder, or the server's file of that kind.
CString CNxRulesDoc::SourceName(int kind)
{
  const KindPlace &place = kPlaces[kind];
  if (Session())
    return place.serverFile ? place.serverFile : place.localFile;
  CNxObjectStore *store = Store();
  CString path = place.localFile;
  if (kind == 0 && store)
    path = store->GetFilePrefix() + path;
  return store ? store->LocalPath(path) : path;
}

CNxSetSource *CNxRulesDoc::MakeSource(int kind, int forWriting)
{
  const KindPlace &place = kPlaces[kind];
  if (CNxSession *session = Session()) {
    NxSet *body = nullptr;
    if (place.serverFile) {
      body = nxset_addref(new NxSet(NxAtom("body")));
      SetAttrString(body, NxAtom("filename"), place.serverFile);
      if (forWriting) {
        SetAttrString(body, NxAtom("attrib"), place.entryKey);
        SetAttrString(body, NxAtom("suffix"), place.suffix);
      }
    }
    auto *source = new CNxServerSetSource(session, forWriting ? place.storeSubject : place.loadSubject, body);
    nxset_release(body);
    return source;
  }
  CString path = place.localFile;
  if (kind == 0)
    if (CNxObjectStore *store = Store())
      path = store->GetFilePrefix() + path;
  return new CNxSetFileSource(path, forWriting);
}

void CNxRulesDoc::LoadKind(int kind, CString *whyNot)
{
  CNxObjectStore *store = Store();
  CNxSetSource *source = MakeSource(kind, 0);
  NxSet *read = source->IsOpen() ? source->Read(store ? store->GetDefinitions() : nullptr) : nullptr;
  if (!read) {
    *kPlaces[kind].available = 0;
    // A local file's source has said itself what went wrong.
    if (whyNot && Session()) {
      static const UINT kKindNames[kKinds] = {IDS_KIND_SECURITY_RULES, IDS_KIND_BANDWIDTH_RULES,
                                              IDS_KIND_COMPRESSION_RULES};
      CString name, reason;
      AfxLoadString(kKindNames[kind], name);
      auto *server = dynamic_cast<CNxServerSetSource *>(source);
      if (server && server->WasRefused() && server->GetRefusalCode() == kNoSuchCollection) {
        // The server holds none of this kind: nothing is left out.
      } else if (source->WasRefused()) {
        reason = NxBoxShownText(source->GetRefusalText()).c_str();
        if (reason.IsEmpty())
          AfxLoadString(IDS_NO_REASON_GIVEN, reason);
        AfxFormatString2(*whyNot, IDS_RULES_REFUSED, name, reason);
      } else {
        AfxFormatString1(*whyNot, IDS_RULES_NOT_ANSWERED, name);
      }
    }
    delete source;
    return;
  }
  TakeRuleBases(kind, read);
  nxset_release(read);
  delete source;
}

void CNxRulesDoc::TakeRuleBases(int kind, NxSet *read)
{
  // The rule bases and the revert copy build their automatic translation
  // rules from one scan of the objects, which the load leaves as they are.
  CAutoAdtrScanScope scan;
  CRuleBase *chosen = ParseRuleBases(kind, read, 0, SourceName(kind));
  if (m_ruleBases[kind].GetSize() == 0) {
    CString standard;
    AfxLoadString(IDS_STANDARD_RULEBASE, standard);
    if (CRuleBase *made = NewRuleBase(kind, standard)) {
      NxSet *empty = nxset_addref(new NxSet(NxAtom("")));
      made->LoadFromSet(empty, 1);
      nxset_release(empty);
      m_ruleBases[kind].Add(made);
      made->ResetRuleLayouts();
    }
  }
  SelectRuleBase(chosen ? chosen : GetRuleBase(0, kind), kind, 1);
  MakeRevertCopy(kind);
}

std::string CNxRulesDoc::KindText(int kind)
{
  CNxObjectStore *store = Store();
  if (!store || !HasKindToStore(kind))
    return std::string();
  NxSet *collection = nullptr;
  {
    CRuleCellNames names(store->GetDefinitions());
    collection = BuildCollection(kind);
  }
  char *buffer = nullptr;
  size_t size = 0;
  std::string text;
  if (FILE *f = open_memstream(&buffer, &size)) {
    const bool written = nxset_write(f, collection, store->GetDefinitions()) >= 0;
    fclose(f);
    if (written && buffer)
      text.assign(buffer, size);
  }
  free(buffer);
  nxset_release(collection);
  return text;
}

int CNxRulesDoc::ReloadKindOrKeep(int kind, const std::string &kept, CString *refusal)
{
  CNxObjectStore *store = Store();
  NxSet *definitions = store ? store->GetDefinitions() : nullptr;
  CNxSetSource *source = MakeSource(kind, 0);
  NxSet *read = source->IsOpen() ? source->Read(definitions) : nullptr;
  const bool refused = !read && source->WasRefused();
  const CString reason = refused ? CString(source->GetRefusalText()) : CString();
  delete source;
  if (read) {
    TakeRuleBases(kind, read);
    nxset_release(read);
    return 1;
  }
  // The rule bases shown before, over the objects read now: the policy
  // stays in front, and a later Refresh reads the kind again.
  NxSet *again = kept.empty() ? nullptr : nxset_from_string_defs(kept.c_str(), definitions);
  if (again) {
    nxset_addref(again);
    TakeRuleBases(kind, again);
    nxset_release(again);
  }
  // The read leaves its refusal to the caller, who tells it once the
  // policy kept is in front.
  if (refused && refusal)
    *refusal = reason;
  return refused ? -1 : 0;
}

namespace {

// A name read from a file too long for a rule base: told with the file and
// the name's start, so that it never reaches a tab, a title or a list.
void TellNameTooLong(const char *from, const char *name)
{
  size_t length = strlen(name);
  std::string start;
  for (size_t i = 0; i < size_t(RW_RULEBASE_NAME_MAX) && i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    start += c < 0x20 || c == 0x7f ? '?' : char(c);
  }
  CString what;
  what.Format("%s: the name of the rule base \"%s...\" is %zu characters long (at most %d); the rule base is not "
              "loaded%s",
              from && *from ? from : "the rule bases", start.c_str(), length, RW_RULEBASE_NAME_MAX,
              from ? " and is kept in the file as it is" : "");
  CString text;
  AfxFormatString1(text, UINT(GetAppMessageId(11)), what);
  AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

}  // namespace

CRuleBase *CNxRulesDoc::ParseRuleBases(int kind, NxSet *collection, int flag, const char *from)
{
  kind = ClampKind(kind);
  CEditorHost *host = RwGetEditorHost();
  const CString wanted = host ? host->GetRuleBaseName() : CString();
  CRuleBase *result = nullptr;
  NxAtom key(kPlaces[kind].entryKey);
  for (int i = 0, n = collection ? collection->Count() : 0; i < n; ++i) {
    if (!(collection->KeyAt(i) == key))
      continue;
    NxSet *entry = collection->ValueAt(i);
    if (!entry)
      continue;
    const char *name = EntryName(entry);
    if (strlen(name) > size_t(RW_RULEBASE_NAME_MAX)) {
      TellNameTooLong(from, name);
      // Not one of the names a person meets; a save writes it back whole.
      if (from)
        m_unreadable[kind].Add(nxset_addref(entry));
      continue;
    }
    CRuleBase *ruleBase = NewRuleBase(kind, name);
    if (!LoadRuleBase(ruleBase, entry, flag)) {
      // Kept as it came: a later save writes it back, so the server does
      // not lose a rule base this editor could not read.
      delete ruleBase;
      m_unreadable[kind].Add(nxset_addref(entry));
      m_unreadableNames[kind].Add(name);
      continue;
    }
    m_ruleBases[kind].Add(ruleBase);
    if (!wanted.IsEmpty() && !strcasecmp(name, wanted))
      result = ruleBase;
    else if (!result && GetAttrString(entry, NxAtom("default")) &&
             !strcmp(GetAttrString(entry, NxAtom("default")), "1"))
      result = ruleBase;
    ruleBase->ResetRuleLayoutsAfterLoad();
  }
  return result;
}

// ------------------------------------------------------------ storing

NxSet *CNxRulesDoc::BuildCollection(int kind)
{
  kind = ClampKind(kind);
  NxSet *collection = nxset_addref(new NxSet(NxAtom("")));
  NxAtom key(kPlaces[kind].entryKey);
  for (INT_PTR i = 0; i < m_ruleBases[kind].GetSize(); ++i) {
    CRuleBase *ruleBase = m_ruleBases[kind][i];
    if (ruleBase == m_revert[kind] || !strcasecmp(ruleBase->GetName(), kRevertName))
      continue;
    NxSet *entry = nxset_addref(SaveRuleBase(ruleBase));
    entry->Rename(NxAtom(("##" + ruleBase->GetName()).GetString()));
    DropDefault(entry);
    if (ruleBase == m_selectedBase[kind])
      SetAttrString(entry, NxAtom("default"), "1");
    collection->Add(key, entry);
    nxset_release(entry);
  }
  for (INT_PTR i = 0; i < m_unreadable[kind].GetSize(); ++i) {
    NxSet *entry = nxset_addref(nxset_copy(m_unreadable[kind][i], -1));
    DropDefault(entry);
    collection->Add(key, entry);
    nxset_release(entry);
  }
  return collection;
}

int CNxRulesDoc::HasKindToStore(int kind) const
{
  // Nothing to stand for the kind yet (a refresh running or failed): writing
  // now would replace the stored rule bases with nothing.
  if (!m_loaded || m_ruleBases[kind].GetSize() == 0)
    return 0;
  return !(m_ruleBases[kind].GetSize() == 1 && m_ruleBases[kind][0] == m_revert[kind]);
}

int CNxRulesDoc::StoreKind(int kind)
{
  if (!HasKindToStore(kind))
    return 0;
  CNxSetSource *source = MakeSource(kind, 1);
  if (!source->IsOpen()) {
    delete source;
    return 0;
  }
  CNxObjectStore *store = Store();
  NxSet *collection = nullptr;
  {
    CRuleCellNames names(store ? store->GetDefinitions() : nullptr);
    collection = BuildCollection(kind);
  }
  int written = source->Write(collection, store ? store->GetDefinitions() : nullptr);
  nxset_release(collection);
  delete source;
  if (!written)
    return 0;  // the edits stay modified; the source showed why
  MakeRevertCopy(kind);
  SetModifiedFlag(kind, 0);
  // Every rule base of the kind was written: none is new any more.
  ForgetNewRuleBases(kind);
  return 1;
}

namespace {

// Runs the wizard of one object still to be completed, as the object
// managers' Edit does: its home page, its name editable; a type without a
// wizard opens in its property sheet. Back to its category in every case,
// and marked again when the person cancelled. The run's result (2:
// cancelled; 3 and 4 ask for the automatic rules again).
int CompleteWizardObject(CNxObjectStore *store, CNxObject *object)
{
  if (!object->Fetch())
    return 2;
  CNxObjectCategory *category = object->GetCategory();
  CString name(object->GetName());
  if (category)
    category->Remove(object, name);
  object->UnmarkWizard();
  object->ClearFlags(NXOBJ_WIZARD);
  // The server has the completed object first: one it refuses goes back as
  // it was, still to be completed (a wizard's run is not run again; a sheet
  // opens again over what was typed), and holds the save back.
  CRefusableEdit edit(object);
  int result = RunWizardOfObject(object, 1);
  const bool wizardRan = result >= 0;
  if (!wizardRan) {
    result = 2;
    EditObject(object, nullptr, &result);
  }
  result = edit.Save(nullptr, result, !wizardRan);
  if (result != 2) {
    if (category)
      category->SetModified(1);
    store->SetObjectsModified(1);
    store->SetPolicyModified(1);
  } else {
    if (edit.WasRefused())
      edit.PutBack();
    object->MarkAsWizard();
  }
  if (category)
    category->Add(object, nullptr);
  // A name the wizard gave is followed wherever the object was named, as
  // after an edit in its manager.
  if (result != 2)
    RwFollowKeptEdit(object, category, name, edit.Before());
  edit.End();
  return result;
}

// A part of a save as its refusal names it: the objects, or a kind's rule
// bases.
CString PartName(int part)
{
  RwAddAnswerResources();
  CString text, kind;
  if (part == CPendingSave::kObjects) {
    AfxLoadString(IDS_SAVE_PART_OBJECTS, text);
    return text;
  }
  static const UINT kKindNames[CNxRulesDoc::kKinds] = {IDS_KIND_SECURITY_RULES, IDS_KIND_BANDWIDTH_RULES,
                                                        IDS_KIND_COMPRESSION_RULES};
  AfxLoadString(kKindNames[part], kind);
  AfxFormatString1(text, IDS_SAVE_PART_RULES, kind);
  return text;
}

// The objects still waiting for their wizard, category by category as the
// store keeps them and by name within one, so that the list reads the same
// every time.
std::vector<CNxObject *> WizardObjects(CNxObjectStore *store)
{
  static const int kCategories[] = {NXCAT_NETOBJ,   NXCAT_SERVOBJ, NXCAT_RESOURCES, NXCAT_NETOBJ_ADTR,
                                    NXCAT_SERVOBJ_ADTR, NXCAT_TIMEOBJ, NXCAT_SERVERS,   NXCAT_GRAPH};
  std::vector<CNxObject *> found;
  for (int index : kCategories) {
    CNxObjectCategory *category = store->GetCategory(index);
    std::vector<CNxObject *> named;
    CNxObject *object = nullptr;
    for (POSITION pos = category->GetStartPosition(); pos;) {
      category->GetNextObject(pos, object);
      if (object->GetFlags() & NXOBJ_WIZARD)
        named.push_back(object);
    }
    std::sort(named.begin(), named.end(),
              [](CNxObject *a, CNxObject *b) { return strcmp(a->GetName(), b->GetName()) < 0; });
    found.insert(found.end(), named.begin(), named.end());
  }
  return found;
}

// Before a save, the objects still waiting for their wizard: the person is
// told which they are and may run their wizards at once. 1 when none is
// left.
int CompleteWizardObjects(CNxRulesDoc *doc, CNxObjectStore *store)
{
  std::vector<CNxObject *> pending = WizardObjects(store);
  // The person is told which objects hold the save back, and may complete
  // them at once; No keeps every edit as it is, unsaved.
  CString names;
  for (CNxObject *object : pending)
    names += CString(names.IsEmpty() ? "    " : "\n    ") + object->GetName();
  CString refusal, text;
  refusal.LoadString(IDS_WIZARD_OBJECTS_UNSAVED);
  AfxFormatString2(text, IDS_WIZARD_OBJECTS_RUN, refusal, names);
  if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 0;
  int rebuild = 0;
  bool completed = false;
  for (CNxObject *object : pending) {
    int result = CompleteWizardObject(store, object);
    if (result == 2)
      break;  // the person stopped: the rest waits for the next save
    completed = true;
    if (result == 3 || result == 4)
      rebuild = 1;
  }
  doc->RebuildAutomaticRules(rebuild);
  // A completed object may have a new name and has lost its wizard mark:
  // the rules that hold it are laid out again, not drawn as kept.
  if (completed)
    if (CRuleBaseSource *source = RwGetRuleBaseSource())
      for (int kind = 0; kind < CNxRulesDoc::kKinds; ++kind)
        source->SelectedRulesChanged(kind);
  doc->InvalidateAllViews(1);
  return store->HasWizardObjects() ? 0 : 1;
}

}  // namespace

BOOL CNxRulesDoc::OnSaveDocument(const char *)
{
  CEditorHost *host = RwGetEditorHost();
  CNxObjectStore *store = Store();
  if (!host || !store)
    return FALSE;
  // What is saved follows what the server answered meanwhile: an answer
  // that waits for a window (Print Preview, a menu) is taken in first, or
  // the save would store an object the server removed, or a change it
  // refused, and then call it stored while the answer was out.
  RwTakeInLateWork();
  if (store->HasWizardObjects() && !CompleteWizardObjects(this, store))
    return FALSE;
  // Every file is written before any replaces its old one: a save cut
  // short leaves the old policy, or a run of replaced files at the end.
  CNxSetFileBatch batch;
  // The users file and the rule bases are written with the same definitions:
  // their table is built once for all of them.
  NxScopeShare definitions(store->GetDefinitions());
  // The rule files written below from the rules in memory keep no removed
  // object in the objects file: the rules no longer name it.
  std::vector<CString> savedNow;
  // A save before this one whose answers have not come may not have stored
  // its parts: this one sends them again, and once answered it stands for
  // them (whatever their late answers say then).
  const std::vector<int> earlier = m_pendingSave.AwaitedNumbers();
  for (int part : m_pendingSave.AwaitedParts()) {
    if (part == CPendingSave::kObjects) {
      store->SetObjectsModified(1);
      store->SetPolicyModified(1);
    } else if (part >= 0 && part < kKinds) {
      SetModifiedFlag(part, 1);
    }
  }
  for (int kind = 0; kind < kKinds; ++kind)
    if (*kPlaces[kind].available && (store->GetPermissions() & kWriteBits[kind]) && HasKindToStore(kind))
      savedNow.push_back((kind == 0 ? store->GetFilePrefix() : CString()) + kPlaces[kind].localFile);
  store->SetRuleFilesSavedNow(savedNow);
  // The save's requests are one piece of work: once one goes unanswered the
  // rest go out after it, and the late answers tell what the server did.
  CNxSession *session = store->GetSessionPtr();
  // A refusal is told once every part has gone, naming the part the server
  // refused and those it stored: the server keeps what it took.
  RwRefusedParts refusal;
  CRwRequestRun run(
      session, this,
      [this, session](NxSet *late) {
        RwLateAnswer answer = RwReadLateAnswer(session, late);
        RwRunLater(this, [this, answer] { OnLateSaveAnswer(answer); });
        RwNotKnownAnswerCame();
      },
      true, refusal.Teller());
  int first = session ? session->GetSequence() + 1 : 0;
  // Whether or not this save sends the tables (which leave them out).
  RwCountAwaitedRemovalsSaved();
  BOOL ok = store->SaveAll() ? TRUE : FALSE;
  // A part sent once a request of the save went unanswered, or whose own
  // request did, went on as if stored: what the server did with it is not
  // known until its late answer.
  auto notePart = [&](int part, bool stored) {
    if (stored && session && session->IsRunUnanswered())
      refusal.PartNotKnown(PartName(part));
    else
      refusal.Part(PartName(part), stored);
  };
  // Objects with nothing changed are not sent: no part of this save.
  if (session && session->GetSequence() >= first)
    notePart(CPendingSave::kObjects, ok != FALSE);
  if (session)
    m_pendingSave.Part(CPendingSave::kObjects, first, session->GetSequence());
  store->SetRuleFilesSavedNow({});
  std::vector<int> stored;
  std::vector<CRuleBase *> wereNew[kKinds];
  for (int kind = 0; kind < kKinds; ++kind)
    wereNew[kind] = m_new[kind];
  DWORD word = store->GetPermissions();
  if (ok)
    ShowStatusMessage(IDS_SAVING_RULES);
  const bool objectsStored = ok != FALSE;
  // The tables and rules go as the editor holds them, with the changes
  // whose own answers are out: a late refusal of one is then put back
  // here only, and stays marked for the next Save.
  if (objectsStored && session)
    RwCountAwaitedSavesStored();
  for (int kind = 0; kind < kKinds; ++kind)
    if (*kPlaces[kind].available && (word & kWriteBits[kind])) {
      if (!objectsStored) {
        // Not sent: the objects they name were not stored.
        if (HasKindToStore(kind))
          refusal.Part(PartName(kind), false);
        continue;
      }
      bool wasModified = m_modified[kind] != 0;
      first = session ? session->GetSequence() + 1 : 0;
      const bool kindStored = StoreKind(kind) != 0;
      notePart(kind, kindStored);
      if (!kindStored)
        ok = FALSE;
      else if (wasModified)
        stored.push_back(kind);
      if (session)
        m_pendingSave.Part(kind, first, session->GetSequence());
    }
  refusal.Tell(IDS_COMMAND_SAVE);
  // Unanswered: what the server did is not known until its late answers.
  const bool notKnown = !run.End().unanswered.empty();
  if (ok && !notKnown)
    m_pendingSave.Forget(earlier);
  m_pendingSave.Await(run.End().unanswered);
  if (ok && !batch.Commit()) {
    // Not every file reached its place: the edits count as unsaved.
    ok = FALSE;
    store->SetObjectsModified(1);
    for (int kind : stored)
      SetModifiedFlag(kind, 1);
  }
  // A local save that failed left the files as they were (or not all
  // replaced): what was new stays new. The server took each kind it stored.
  if (!ok && !store->GetSessionPtr())
    for (int kind = 0; kind < kKinds; ++kind)
      m_new[kind] = wereNew[kind];
  // A table whose file could not be read was left out: the save says what
  // it did not write rather than that it went well.
  const CString unwritten = ok ? RwUnwrittenObjects(store) : CString();
  if (ok && notKnown) {
    // Neither done nor failed: the work counts as stored, the save as not
    // confirmed, and the rule bases Delete took out stay until it is.
    RwShowSaveNotKnown();
    m_saveReported = false;
    return FALSE;
  }
  if (!ok)
    RwShowOutcome(kRwSaveSubject, kSaysRefused, IDS_SAVE_FAILED);
  else
    RwShowOutcome(kRwSaveSubject, kSaysDone, unwritten.IsEmpty() ? IDS_SAVE_COMPLETED : IDS_SAVE_INCOMPLETE);
  // A save the lost connection cut, whose work no folder took: the status
  // bar goes on saying where the work is, rather than the save's word.
  if (!ok && host->IsServerDisconnected() && !m_workKeptAside)
    ShowStatusMessage(IDS_RECOVERY_HELD);
  if (!unwritten.IsEmpty())
    NxReportBox(unwritten, MB_OK | MB_ICONWARNING);
  m_saveReported = ok != FALSE;
  m_selectionAtSave = m_selectionChanges;
  if (!ok)
    return FALSE;  // removed rule bases stay, so that No can still put them back
  if (host->IsGlobalMode())
    AfxMessageBox(IDS_GLOBAL_SAVED, MB_OK | MB_ICONINFORMATION);
  DropRemovedRuleBases();
  return TRUE;
}

void CNxRulesDoc::DropRemovedRuleBases()
{
  // A save still awaited may yet be refused: No must then put them back.
  if (m_pendingSave.IsAwaiting())
    return;
  for (int kind = 0; kind < kKinds; ++kind) {
    for (INT_PTR i = 0; i < m_removed[kind].GetSize(); ++i) {
      ForgetNewRuleBase(m_removed[kind][i]);
      delete m_removed[kind][i];
    }
    m_removed[kind].RemoveAll();
  }
}

void CNxRulesDoc::OnLateSaveAnswer(const RwLateAnswer &answer)
{
  CNxObjectStore *store = Store();
  const bool refused = answer.refused;
  const int part = m_pendingSave.Heard(answer.seq, refused);
  if (part == CPendingSave::kNone)
    return;
  if (refused) {
    // The refusal named as the Save's, with the part the server kept out.
    RwRefusedParts told;
    told.Teller()(kRwSaveSubject, answer.reason);
    told.Part(PartName(part), false);
    told.Tell(IDS_COMMAND_SAVE);
    // The server kept what it had: this part is unsaved work again.
    if (part == CPendingSave::kObjects && store) {
      store->SetObjectsModified(1);
      store->SetPolicyModified(1);
    } else if (part >= 0 && part < kKinds) {
      SetModifiedFlag(part, 1);
    }
  }
  if (m_pendingSave.IsAwaiting())
    return;
  const bool failed = m_pendingSave.TakeRefused();
  if (failed)
    RwShowOutcome(kRwSaveSubject, kSaysRefused, IDS_SAVE_FAILED);
  else
    RwShowOutcome(kRwSaveSubject, kSaysDone, IDS_SAVE_COMPLETED);
  m_saveReported = !failed;
  m_selectionAtSave = m_selectionChanges;
  if (!failed)
    DropRemovedRuleBases();
}

int CNxRulesDoc::PromptSaveChanges()
{
  CNxObjectStore *store = Store();
  // A save whose answers are out may not have been done: it is not taken
  // for one, as Exit does not take it. What replaces the policy in front (a
  // reload, another policy) would otherwise take the place of work the
  // server may yet refuse.
  if (!store || store->GetPermissions() == 0 || m_showingInstalled)
    return 1;
  // What came while a window or menu stood (the File menu this command was
  // picked from among them) changes what is unsaved: taken in before
  // anything is asked, as at the end.
  RwTakeInLateWork();
  // The changes whose answers are out are named, as the end names them: in
  // the question when one is asked, else in a box of their own.
  if (!(IsModified() || m_pendingSave.IsAwaiting())) {
    RwAskNamingNotKnown(CString(), MB_OK | MB_ICONINFORMATION);
    return 1;
  }
  CString question;
  question.LoadString(IDS_SAVE_CHANGES);
  int answer = RwAskNamingNotKnown(question, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL)
    return 0;
  if (answer == IDYES)
    return OnSaveDocument(nullptr) ? 1 : 0;
  bool discarded = DiscardNewRuleBases();
  for (int kind = 0; kind < kKinds; ++kind)
    RevertKind(kind);
  if (discarded) {
    DropUnusedWizardObjects();
    // Another rule base is in front of each kind whose new one went, even
    // when the command that asked goes no further.
    if (CEditorHost *host = RwGetEditorHost())
      host->RefreshTabs();
  }
  return 1;
}

BOOL CNxRulesDoc::SaveModified()
{
  CEditorHost *host = RwGetEditorHost();
  CNxObjectStore *store = Store();
  if (!host || !store)
    return TRUE;
  // The connection is gone: nothing can be saved or said to the server. The
  // work the window alone holds is offered the folders again first.
  if (host->IsServerDisconnected())
    return IsWorkHeldHere() && !m_endWithoutAsking ? KeepHeldWorkBeforeEnd() : TRUE;
  // The answers that came while a window or menu stood (a removal the
  // server took, a save it refused) change what is unsaved: they are taken
  // in before anything is asked, or the end would pass by work they left.
  RwTakeInLateWork();
  // A change the server has not answered yet is left not known for good
  // by the end: it is named, in the question when one is asked, else in a
  // box of its own. Ended by a signal, nothing is shown.
  auto nameNotKnown = [this] {
    if (!m_endWithoutAsking)
      RwAskNamingNotKnown(CString(), MB_OK | MB_ICONINFORMATION);
  };
  CNxSession *session = store->GetSessionPtr();
  DWORD word = store->GetPermissions();
  if (!(word & ~DWORD(RW_PERM_READ_ONLY_SET))) {
    if (session)
      SendExitClient(session, true, false);
    return TRUE;
  }
  const DWORD ruleWrite = RW_PERM_SECURITY_WRITE | RW_PERM_BANDWIDTH_WRITE | RW_PERM_COMPRESSION_WRITE;
  // After a failed refresh the document holds nothing worth saving. A save
  // whose answers are out may not have been done: it is not taken for one.
  if (m_loaded && (word & (ruleWrite | RW_PERM_USERS)) &&
      (IsModified() || store->IsObjectsModified() || m_pendingSave.IsAwaiting())) {
    bool saved = true;
    if (word & ruleWrite) {
      // Ended by a signal: nothing is asked and nothing saved.
      CString question;
      question.LoadString(IDS_SAVE_CHANGES);
      int answer = m_endWithoutAsking ? IDNO : RwAskNamingNotKnown(question, MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL)
        return FALSE;
      saved = answer == IDYES;
      // An answer that came while the box stood waits for it to close: the
      // save takes it in before it stores, and so does the end below, which
      // would otherwise leave what the server no longer holds.
      // A failed save, or one whose outcome is not known, keeps the window
      // and the edits: closing now could lose them.
      if (saved && !OnSaveDocument(nullptr))
        return FALSE;
    } else {
      nameNotKnown();
    }
    RwTakeInLateWork();
    CommitOrderFiles(saved);
    if (session)
      SendExitClient(session, false, saved);
    return TRUE;
  }
  nameNotKnown();
  RwTakeInLateWork();
  if (session)
    SendExitClient(session, false, false);
  return TRUE;
}

BOOL CNxRulesDoc::KeepHeldWorkBeforeEnd()
{
  // Room may have been made since: the folders the lost connection tried,
  // then one the person chooses, as then.
  RwRecoveryOutcome outcome = RwKeepInRecoveryFolder(RecoveryWriter(this));
  RwShowRecoveryOutcome(outcome);
  if (outcome.kept || RwKeepInAChosenFolder(RecoveryWriter(this))) {
    m_workKeptAside = true;
    return TRUE;
  }
  if (AfxMessageBox(IDS_RECOVERY_END_LOSES, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES)
    return TRUE;
  ShowStatusMessage(IDS_RECOVERY_HELD);
  return FALSE;
}

void CNxRulesDoc::KeepUnsavedWorkOnEnd()
{
  CNxObjectStore *store = Store();
  if (!store || !m_loaded || m_showingInstalled || m_workKeptAside || m_keepingWork)
    return;
  const DWORD ruleWrite = RW_PERM_SECURITY_WRITE | RW_PERM_BANDWIDTH_WRITE | RW_PERM_COMPRESSION_WRITE;
  if (!(store->GetPermissions() & (ruleWrite | RW_PERM_USERS)))
    return;
  if (!(IsModified() || store->IsObjectsModified() || store->IsPolicyModified() || m_pendingSave.IsAwaiting() ||
        CRwStandingChange::AnyGiven() || !RwChangesNotKnown().empty()))
    return;
  // A box the copy shows on its way (a file that could not be written) may
  // take a second signal's message: the copy is written once.
  m_keepingWork = true;
  RwRecoveryOutcome outcome = RwKeepInRecoveryFolder(RecoveryWriter(this));
  m_keepingWork = false;
  m_workKeptAside = outcome.kept;
  UINT icon = 0;
  CString text = RwRecoveryOutcomeText(outcome, &icon, true);
  std::fprintf(stderr, "rulewright: %s\n", static_cast<const char *>(text));
  std::fflush(stderr);
}

void CNxRulesDoc::CommitOrderFiles(int saved)
{
  for (INT_PTR i = 0; i < m_orderFiles.GetCount(); ++i) {
    const CString &name = m_orderFiles.GetAt(i);
    // The names come from wizard data: only plain names in the working folder.
    if (!NxIsPlainFileName(name))
      continue;
    CString pending = name + ".sav";
    if (access(pending, R_OK) != 0)
      continue;
    if (saved)
      std::rename(pending, name);
    else
      std::remove(pending);
  }
  m_orderFiles.RemoveAll();
}

// ------------------------------------------------------------ change notifications

void CNxRulesDoc::InvalidateAllViews(int erase)
{
  void *pos = GetFirstViewPosition();
  while (pos)
    if (CView *view = GetNextView(pos))
      view->Invalidate(erase ? TRUE : FALSE);
}

void CNxRulesDoc::InvalidateRuleRow(int row, int erase)
{
  ForEachSink(this, [&](CNxRuleViewSink *sink) { sink->InvalidateRuleRow(row, erase); });
}

void CNxRulesDoc::InvalidateCell(int row, int column, int erase)
{
  ForEachSink(this, [&](CNxRuleViewSink *sink) { sink->InvalidateCell(row, column, erase); });
}

void CNxRulesDoc::InvalidateRulesUsing(CNxObject *object)
{
  CRuleBaseTab *tab = ActiveRuleTab();
  if (!tab || !object)
    return;
  for (int row = 0, n = tab->GetRuleCount(); row < n; ++row)
    if (CNxRuleGeneral *rule = tab->GetRule(row))
      if (rule->Contains(object, nullptr))
        InvalidateRuleRow(row, 1);
}

void CNxRulesDoc::MarkAllRulesChanged()
{
  if (CRuleBaseTab *tab = ActiveRuleTab()) {
    // The views are found once for all the rows.
    std::vector<CNxRuleViewSink *> sinks;
    ForEachSink(this, [&sinks](CNxRuleViewSink *sink) { sinks.push_back(sink); });
    for (int row = 0, n = tab->GetRuleCount(); row < n; ++row) {
      if (CNxRuleGeneral *rule = tab->GetRule(row))
        if (RuleRowLayout *layout = rule->GetRowLayout())
          layout->MarkChanged();
      for (CNxRuleViewSink *sink : sinks)
        sink->InvalidateRuleRow(row, 1);
    }
  }
  UpdateAllViews(nullptr, NX_HINT_RULES_CHANGED);
}

void CNxRulesDoc::SetCurrentRowInViews(int row)
{
  if (row < 0)
    row = -1;
  ForEachSink(this, [row](CNxRuleViewSink *sink) { sink->SetCurrentRow(row); });
}

void CNxRulesDoc::DeleteRuleAt(int row)
{
  CRuleBaseTab *tab = ActiveRuleTab();
  if (!tab || row < 0 || row >= tab->GetRuleCount())
    return;
  tab->DeleteRule(row);
  RuleDeleted(row);
}

void CNxRulesDoc::RuleDeleted(int row)
{
  CEditorHost *host = RwGetEditorHost();
  int kind = host ? ClampKind(host->GetActiveRuleBaseIndex()) : 0;
  ForEachSink(this, [](CNxRuleViewSink *sink) { sink->SetLayoutChanged(); });
  ForEachSink(this, [row](CNxRuleViewSink *sink) { sink->OnRuleDeleted(row); });
  SetModifiedFlag(kind, 1);
  UpdateAllViews(nullptr, NX_HINT_RULES_CHANGED);
}

void CNxRulesDoc::NotifyRulesChanged(int) { UpdateAllViews(nullptr, NX_HINT_RULES_CHANGED); }

void CNxRulesDoc::RebuildAutomaticRules(int flag)
{
  if (!flag)
    return;
  std::vector<CNxRulesView *> grids;
  for (void *pos = GetFirstViewPosition(); pos;)
    if (auto *view = dynamic_cast<CNxRulesView *>(GetNextView(pos)))
      grids.push_back(view);
  CRwCurrentRulesKept kept(grids);
  for (int kind = 0; kind < kKinds; ++kind)
    if (m_selectedBase[kind])
      m_selectedBase[kind]->UpdateAutomaticRules();
  InvalidateAllViews(1);
}

void CNxRulesDoc::OnObjectEdited(int type, CNxObject *object)
{
  InvalidateRulesUsing(object);
  if (type != 2)
    SetCurrentKindModified();
  RebuildAutomaticRules(type == 3 || type == 4);
}

void CNxRulesDoc::OnAdtrObjectChanged(CNxObject *object)
{
  SetCurrentKindModified();
  RebuildAutomaticRules(NeedsAutoAdtrRules(object));
}

int CNxRulesDoc::NeedsAutoAdtrRules(CNxObject *object)
{
  CEditorHost *host = RwGetEditorHost();
  if (!object || !host || host->GetActiveRuleBaseIndex() != 0)
    return 0;
  const char *value = GetAttrString(object->GetSet(), NxAtom("add_adtr_rule"));
  return value && !strcmp(value, "true") ? 1 : 0;
}

void CNxRulesDoc::UpdateInterfaceTargets(CNxObject *gateway)
{
  // The gateway's OK may yet be refused by the server: then, cancelled, it
  // leaves the targets and the rules' unsaved marks as they were.
  auto memo = std::make_shared<CInterfaceTargetMemo>();
  std::array<int, kKinds> were;
  std::copy(std::begin(m_modified), std::end(m_modified), were.begin());
  bool changed = false;
  for (int kind = 0; kind < kKinds; ++kind)
    for (INT_PTR i = 0; i < m_ruleBases[kind].GetSize(); ++i) {
      CRuleBase *ruleBase = m_ruleBases[kind][i];
      if (!ruleBase->UpdateInterfaceTargets(gateway))
        continue;
      SetModifiedFlag(kind, 1);
      changed = true;
      // A target may have left its cell or be marked invalid: the rows are
      // laid out again when they are next shown, whichever tab is in front.
      ruleBase->ResetRuleLayouts();
      if (ruleBase == m_selectedBase[kind])
        MarkAllRulesChanged();
    }
  memo->Stop();
  if (changed)
    InvalidateAllViews(1);
  if (memo->IsEmpty())
    return;
  CRefusableEdit::TakeBackOnCancel([this, memo, were] {
    memo->PutBack();
    std::copy(were.begin(), were.end(), std::begin(m_modified));
    for (int kind = 0; kind < kKinds; ++kind)
      for (INT_PTR i = 0; i < m_ruleBases[kind].GetSize(); ++i)
        m_ruleBases[kind][i]->ResetRuleLayouts();
    MarkAllRulesChanged();
    InvalidateAllViews(1);
  });
}

int CNxRulesDoc::IsInterfaceInstalledOn(CNxObject *gateway, const char *interfaceName)
{
  if (!gateway || !interfaceName || !*interfaceName)
    return 0;
  CInterfaceTargetObj probe(gateway, interfaceName, "", NXIF_EITHERBOUND, "");
  for (int kind = 0; kind < kKinds; ++kind)
    for (INT_PTR i = 0; i < m_ruleBases[kind].GetSize(); ++i) {
      CRuleBase *ruleBase = m_ruleBases[kind][i];
      if (ruleBase == m_revert[kind])
        continue;
      for (int tab = 0; tab < ruleBase->GetTabCount(); ++tab)
        if (CRuleBaseTab *rules = ruleBase->GetTab(tab))
          if (rules->HoldsInterfaceTarget(&probe))
            return 1;
    }
  return 0;
}

void CNxRulesDoc::ScrollAllViewsToTop(int resetCurrent)
{
  if (resetCurrent)
    SetCurrentRowInViews(-1);
  void *pos = GetFirstViewPosition();
  while (pos)
    if (auto *view = dynamic_cast<CScrollView *>(GetNextView(pos)))
      view->ScrollToPosition(CPoint(0, 0));
}

void CNxRulesDoc::AddImportedRuleBase(CRuleBase *ruleBase)
{
  if (!ruleBase)
    return;
  m_ruleBases[0].Add(ruleBase);
  MarkNewRuleBase(ruleBase);
  ruleBase->ResetRuleLayouts();
  SelectRuleBase(ruleBase, 0, 1);
  MakeRevertCopy(0);
  // Nothing of it is stored yet: the next save (or the question before
  // leaving) must not pass it by.
  SetModifiedFlag(0, 1);
  UpdateAllViews(nullptr, kHintPolicyChanged);
  ScrollAllViewsToTop(0);
}
