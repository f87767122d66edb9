// The rules document's whole-policy commands: which are offered when, and
// what New, Save, Save As, Delete, Refresh and the implied-rules switch do.
#include <cstdio>
#include <string>

#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "common/nxedenc.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/view.h"
#include "rules/editorhost.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulemodelhost.h"
#include "rules/model/ruletab.h"
#include "rules/res/rwanswerres.h"
#include "rules/res/rwdocres.h"
#include "rules/rulesdoc.h"
#include "rules/unanswered.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "shell/policydlgs.h"
#include "shell/res/rwpolicyres.h"
#include "shell/res/rwres.h"
#include "shell/rulewright.h"
#include "vpn/actionschemes.h"

namespace {

enum : UINT { ID_POLICY_REFRESH = 32877, ID_IMPLIED_RULES = 32892 };

// Every view shows a different policy now: they lay themselves out again.
constexpr LPARAM kHintPolicyChanged = 3;

constexpr DWORD kRuleWriteBits = RW_PERM_SECURITY_WRITE | RW_PERM_BANDWIDTH_WRITE | RW_PERM_COMPRESSION_WRITE;

const char kReloading[] = "Reloading objects and rulebases...";
const char kReloadObjectsFailed[] = "Error reloading objects";
const char kReloadEncryptionFailed[] = "Error reloading encryption methods";
const char kReloadDone[] = "Reload successful";

CNxObjectStore *Store()
{
  CRulewrightApp *app = RwGetApp();
  return app ? app->GetStore() : nullptr;
}

DWORD Permissions()
{
  CNxObjectStore *store = Store();
  return store ? store->GetPermissions() : 0;
}

bool Connected() { return RwServerSession() != nullptr; }

// The editor was connected and its connection is gone: what it holds can
// no longer go to the server, nor can the server be asked for a policy.
bool ServerLost()
{
  CNxObjectStore *store = Store();
  return store && store->GetSessionPtr() && !Connected();
}

// Save and Save As say why they cannot save once the server is lost.
bool SayNotSavedWhenServerLost()
{
  if (!ServerLost())
    return false;
  AfxMessageBox(IDS_SAVE_NOT_CONNECTED, MB_OK | MB_ICONWARNING);
  return true;
}

bool ViewActive()
{
  CMainTabView *tabs = GetMainTabView();
  return tabs && tabs->GetActiveView();
}

bool TargetStoreActive()
{
  CRulewrightApp *app = RwGetApp();
  return app && app->IsTargetStoreActive();
}

int ActiveKind()
{
  CRulewrightApp *app = RwGetApp();
  return app ? app->GetActiveRuleBaseIndex() : 0;
}

void RefreshTabs()
{
  if (auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView()))
    tabs->RefreshTabs();
}

bool SecurityOnly() { return g_bSecurityPolicy && !g_bBandwidthPolicy && !g_bCompressionPolicy; }

// A rule base of the kind's class under name, with its (empty) content.
CRuleBase *MakeEmptyRuleBase(int kind, const char *name)
{
  CRuleBase *made = CNxRulesDoc::NewRuleBase(kind, name);
  if (!made)
    return nullptr;
  NxSet *empty = nxset_addref(new NxSet(NxAtom("")));
  made->LoadFromSet(empty, 1);
  nxset_release(empty);
  // A bandwidth policy starts with its Default rule.
  if (auto *bandwidth = DYNAMIC_DOWNCAST(CQDRuleBase, made))
    bandwidth->GetRootLevel()->AppendDefaultRule();
  return made;
}

// A global policy starts with one rule in each tab.
void AppendFirstRules(CRuleBase *ruleBase)
{
  for (int t = 0; t < ruleBase->GetTabCount(); ++t)
    if (CRuleBaseTab *tab = ruleBase->GetTab(t))
      tab->AppendNewRule();
  ruleBase->ResetRuleLayouts();
}

// While an installed policy is shown the store is read-only: the new-policy
// flows work with the word the editor started with and put the other back
// when the user cancels.
class PermissionWordSwap {
public:
  explicit PermissionWordSwap(DWORD saved)
  {
    if (CNxObjectStore *store = Store()) {
      m_old = store->GetPermissions();
      if (m_old != saved)
        store->SetPermissions(saved);
    }
  }
  void PutBack()
  {
    if (CNxObjectStore *store = Store())
      store->SetPermissions(m_old);
  }

private:
  DWORD m_old = 0;
};

}  // namespace

// The document's commands, installed on it when the application is made.
const NxMsgMap *CNxRulesDoc::PolicyCommandMap()
{
  typedef CNxRulesDoc ThisClass;
  typedef CDocument TheBaseClass;
  static const NxMsgMapEntry entries[] = {
  ON_COMMAND(ID_FILE_NEW, OnPolicyNew)
  ON_COMMAND(ID_FILE_SAVE, OnPolicySave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnPolicySaveAs)
  ON_COMMAND(ID_POLICY_REFRESH, OnPolicyRefresh)
  ON_COMMAND(ID_IMPLIED_RULES, OnImpliedRules)
  ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdatePolicyNew)
  ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdatePolicyOpen)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdatePolicySave)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdatePolicySaveAs)
  ON_UPDATE_COMMAND_UI(ID_POLICY_DELETE, OnUpdatePolicyDelete)
  ON_UPDATE_COMMAND_UI(ID_POLICY_REFRESH, OnUpdatePolicyRefresh)
  ON_UPDATE_COMMAND_UI(ID_IMPLIED_RULES, OnUpdateImpliedRules)
  // A rule base from a template, without a menu item (templatehooks.cpp).
  ON_COMMAND(32901, OnRuleBaseTemplate)
  ON_UPDATE_COMMAND_UI(32901, OnUpdateRuleBaseTemplate)
  // Verify and View (verifyview.cpp).
  ON_COMMAND(32771, OnVerify)
  ON_UPDATE_COMMAND_UI(32771, OnUpdateVerify)
  ON_COMMAND(32815, OnView)
  ON_UPDATE_COMMAND_UI(32815, OnUpdateView)
  // Install and Uninstall (installrun.cpp).
  ON_COMMAND(32772, OnInstall)
  ON_UPDATE_COMMAND_UI(32772, OnUpdateInstall)
  ON_COMMAND(32773, OnUninstall)
  ON_UPDATE_COMMAND_UI(32773, OnUpdateInstall)
  // Open, Delete, Installed Policies and Properties (installedpolicy.cpp).
  ON_COMMAND(ID_FILE_OPEN, OnPolicyOpen)
  ON_COMMAND(ID_POLICY_DELETE, OnPolicyDelete)
  ON_COMMAND(32951, OnInstalledPolicies)
  ON_UPDATE_COMMAND_UI(32951, OnUpdateInstalledPolicies)
  ON_COMMAND(32819, OnProperties)
  ON_UPDATE_COMMAND_UI(32819, OnUpdateProperties)
  // Install Database (installrun.cpp).
  ON_COMMAND(32833, OnInstallDatabase)
  ON_UPDATE_COMMAND_UI(32833, OnUpdateInstallDatabase)
  // Access Lists (routeracldlg.cpp).
  ON_COMMAND(32829, OnAccessLists)
  ON_UPDATE_COMMAND_UI(32829, OnUpdateAccessLists)
END_MESSAGE_MAP()

// ------------------------------------------------------------ enable rules

// A new or another policy comes from the server that was lost.
void CNxRulesDoc::OnUpdatePolicyNew(CCmdUI *cmdUI)
{
  cmdUI->Enable(ViewActive() && (Permissions() & kRuleWriteBits) && !ServerLost());
}

void CNxRulesDoc::OnUpdatePolicyOpen(CCmdUI *cmdUI) { cmdUI->Enable(ViewActive() && !ServerLost()); }

// Until a refresh succeeds the document stands for nothing on the server:
// saving then would replace the stored policies with an empty collection.
void CNxRulesDoc::OnUpdatePolicySave(CCmdUI *cmdUI) { cmdUI->Enable(m_loaded && (Permissions() & kRuleWriteBits)); }

void CNxRulesDoc::OnUpdatePolicySaveAs(CCmdUI *cmdUI)
{
  CRulewrightApp *app = RwGetApp();
  cmdUI->Enable(m_loaded && app && ViewActive() && (Permissions() & app->GetActiveWritePermission()));
}

void CNxRulesDoc::OnUpdatePolicyDelete(CCmdUI *cmdUI)
{
  cmdUI->Enable(ViewActive() && (Permissions() & kRuleWriteBits) && Connected());
}

void CNxRulesDoc::OnUpdatePolicyRefresh(CCmdUI *cmdUI)
{
  CRulewrightApp *app = RwGetApp();
  CMainFrame *frame = app ? app->GetMainFrame() : nullptr;
  cmdUI->Enable(Connected() && (Permissions() & kRuleWriteBits) && !TargetStoreActive() && frame &&
                frame->m_reloadPending);
}

void CNxRulesDoc::OnUpdateImpliedRules(CCmdUI *cmdUI)
{
  if (!ViewActive() || !(Permissions() & kRuleWriteBits)) {
    cmdUI->Enable(FALSE);
    return;
  }
  CRuleBaseTab *tab = ActiveRuleTab();
  cmdUI->Enable(tab && tab->CanShowImpliedRules(1));
  cmdUI->SetCheck(tab && tab->GetImpliedMode() == 1 ? 1 : 0);
}

// ------------------------------------------------------------ shared steps

void CNxRulesDoc::LeaveInstalledPolicy()
{
  CRulewrightApp *app = RwGetApp();
  if (!app || !app->IsTargetStoreActive())
    return;
  SelectEmptyPlaceholder();
  delete m_installed;
  m_installed = nullptr;
  m_showingInstalled = FALSE;
  app->PopTargetStore();
}

int CNxRulesDoc::OpenInstalledPolicy(CRuleBase *ruleBase)
{
  if (!PromptSaveChanges())
    return 0;
  if (ruleBase) {
    CString base = ruleBase->GetName();
    CString name = base;
    if (!m_typedPolicyName.IsEmpty() && IsRuleBaseNameFree(m_typedPolicyName, 0, ruleBase))
      name = m_typedPolicyName;
    for (int n = 1; !IsRuleBaseNameFree(name, 0, ruleBase); ++n)
      name.Format("%s%d", base.GetString(), n);
    ruleBase->SetName(name);
    SelectRuleBase(ruleBase, 0, 1);
    MakeRevertCopy(0);
    // The grids show the new rules from here on, with what the wizard
    // still has to say over them: the tabs name them already.
    RefreshTabs();
  } else {
    OpenSecurityPolicyChoice();
  }
  UpdateAllViews(nullptr, kHintPolicyChanged);
  ScrollAllViewsToTop(0);
  return 0;
}

int CNxRulesDoc::SetImpliedRulesMode(int kind, int tab, int mode)
{
  CRuleBase *selected = GetSelected(kind);
  CRuleBaseTab *t = selected ? selected->GetTab(tab) : nullptr;
  if (!t || !t->ShowImpliedRules(mode))
    return 0;
  SetCurrentRowInViews(0);
  MarkAllRulesChanged();
  UpdateAllViews(nullptr, NX_HINT_RULEBASE_SELECTED);
  return 1;
}

void CNxRulesDoc::RemoveChosenRuleBases(CRuleBase *const chosen[kKinds])
{
  for (int kind = 0; kind < kKinds; ++kind) {
    if (!chosen[kind])
      continue;
    CRuleBase *before = m_selectedBase[kind];
    RemoveRuleBase(chosen[kind], 1);
    // Declining the save later reverts the newly selected one to itself.
    if (m_selectedBase[kind] != before)
      MakeRevertCopy(kind);
  }
  UpdateAllViews(nullptr, kHintPolicyChanged);
  ScrollAllViewsToTop(0);
  RefreshTabs();
}

// ------------------------------------------------------------ imported access lists


// ------------------------------------------------------------ New

namespace {
bool RuleBaseHelpersOffered() { return RwRuleBaseTemplatesInstalled() && CanRunRuleBaseWizard(); }
}  // namespace

void CNxRulesDoc::OnPolicyNew()
{
  if (SecurityOnly()) {
    if (!RuleBaseHelpersOffered()) {
      NewSecurityPolicyFlow();
      return;
    }
    CNewPolicyMethodDlg method(AfxGetMainWnd());
    if (method.DoModal() != IDOK)
      return;
    if (method.m_method == 2)
      NewSecurityPolicyFlow();
    else
      CreateRuleBaseFromTemplate(method.m_method == 1 ? 1 : 0);
    RefreshTabs();
  } else {
    NewPolicyFlow(RuleBaseHelpersOffered());
  }
  for (int kind = 0; kind < kKinds; ++kind)
    if (m_selectedBase[kind])
      m_selectedBase[kind]->UpdateAutomaticRules();
}

void CNxRulesDoc::NewSecurityPolicyFlow()
{
  CRulewrightApp *app = RwGetApp();
  PermissionWordSwap word(m_savedPermissions);
  if (!PromptSaveChanges()) {
    word.PutBack();
    return;
  }
  CNewSecurityPolicyDlg dlg(this, AfxGetMainWnd());
  if (dlg.DoModal() == IDOK) {
    CRuleBase *made = MakeEmptyRuleBase(0, dlg.m_name);
    m_ruleBases[0].Add(made);
    MarkNewRuleBase(made);
    made->ResetRuleLayouts();
    SelectRuleBase(made, 0, 1);
    MakeRevertCopy(0);
    if (app && app->IsTargetStoreActive()) {
      delete m_installed;
      m_installed = nullptr;
      m_showingInstalled = FALSE;
      app->PopTargetStore();
    }
    RefreshTabs();
    if (app && app->m_globalMode)
      AppendFirstRules(made);
    else if (app && app->m_globalRulesPresent)
      static_cast<CNxRuleBase *>(made)->LoadGlobalRules();
  } else {
    word.PutBack();
  }
  ScrollAllViewsToTop(1);
  UpdateAllViews(nullptr, kHintPolicyChanged);
}

void CNxRulesDoc::NewPolicyFlow(int helpersAllowed)
{
  CRulewrightApp *app = RwGetApp();
  PermissionWordSwap word(m_savedPermissions);
  if (!PromptSaveChanges()) {
    word.PutBack();
    return;
  }
  CNewPolicyDlg dlg(this, helpersAllowed, AfxGetMainWnd());
  if (dlg.DoModal() != IDOK) {
    word.PutBack();
    return;
  }
  LeaveInstalledPolicy();
  if (dlg.m_method != 2) {
    // The typed name goes to the rule base the template or wizard made, as
    // soon as it is selected (OpenInstalledPolicy).
    m_typedPolicyName = dlg.m_name;
    CreateRuleBaseFromTemplate(dlg.m_method == 1 ? 1 : 0);
    m_typedPolicyName.Empty();
    RefreshTabs();
    UpdateAllViews(nullptr, kHintPolicyChanged);
    return;
  }
  for (int kind = 0; kind < kKinds; ++kind) {
    if (!dlg.m_chosen[kind])
      continue;
    CRuleBase *made = MakeEmptyRuleBase(kind, dlg.m_name);
    if (!made)
      continue;
    if (kind == 0 && app && app->m_globalMode)
      AppendFirstRules(made);
    m_ruleBases[kind].Add(made);
    MarkNewRuleBase(made);
    made->ResetRuleLayouts();
    SelectRuleBase(made, kind, 1);
    MakeRevertCopy(kind);
  }
  RefreshTabs();
  ScrollAllViewsToTop(1);
  UpdateAllViews(nullptr, kHintPolicyChanged);
}

// ------------------------------------------------------------ Save, Save As

void CNxRulesDoc::OnPolicySave()
{
  if (m_loaded && !SayNotSavedWhenServerLost())
    OnSaveDocument(nullptr);
}

void CNxRulesDoc::OnPolicySaveAs()
{
  if (!m_loaded || SayNotSavedWhenServerLost())
    return;
  int kind = ClampKind(ActiveKind());
  CSaveRuleBaseAsDlg dlg(this, kind, AfxGetMainWnd());
  if (dlg.DoModal() == IDOK) {
    CRuleBase *selected = m_selectedBase[kind];
    // The last stored content stays under the old name, new as the rule
    // base was; under the new name it is a new policy until a save writes it.
    if (selected && m_revert[kind]) {
      CRuleBase *old = CopyRuleBase(m_revert[kind], selected->GetName());
      if (IsNewRuleBase(selected))
        MarkNewRuleBase(old);
    }
    if (selected) {
      selected->SetName(dlg.m_name);
      MarkNewRuleBase(selected);
      SelectRuleBase(selected, kind, 1);
    }
    OnSaveDocument(nullptr);
    RefreshTabs();
  }
  UpdateAllViews(nullptr, NX_HINT_RULEBASE_SELECTED);
}

// ------------------------------------------------------------ Refresh

int CNxRulesDoc::ReloadKindInPlace(int kind)
{
  // Read into an empty list. The rule bases held before name objects of the
  // store the reload replaced: they go whether the read succeeds or not.
  NxArrayOf<CRuleBase *> old;
  for (INT_PTR i = 0; i < m_ruleBases[kind].GetSize(); ++i)
    old.Add(m_ruleBases[kind][i]);
  NxArrayOf<NxSet *> oldUnreadable;
  for (INT_PTR i = 0; i < m_unreadable[kind].GetSize(); ++i)
    oldUnreadable.Add(m_unreadable[kind][i]);
  m_ruleBases[kind].RemoveAll();
  m_unreadable[kind].RemoveAll();
  m_unreadableNames[kind].RemoveAll();
  m_revert[kind] = nullptr;
  *(kind == 1 ? &g_bBandwidthPolicy : &g_bCompressionPolicy) = 1;
  LoadKind(kind);
  bool read = m_ruleBases[kind].GetSize() > 0;
  if (!read)
    SelectRuleBase(nullptr, kind, 1);
  m_kindLetGo[kind] = !read;
  for (INT_PTR i = 0; i < old.GetSize(); ++i)
    delete old[i];
  for (INT_PTR i = 0; i < oldUnreadable.GetSize(); ++i)
    nxset_release(oldUnreadable[i]);
  for (INT_PTR i = 0; i < m_removed[kind].GetSize(); ++i)
    delete m_removed[kind][i];
  m_removed[kind].RemoveAll();
  ForgetNewRuleBases(kind);
  SetModifiedFlag(kind, 0);
  return read ? 1 : 0;
}

namespace {

// Says a reload's request the server refused, with its reason as given.
void TellReloadRefused(CNxObjectStore *store)
{
  CString subject, reason;
  if (!store->GetLoadRefusal(subject, reason))
    return;
  // Once for the command: a refusal of its first request has said it.
  CNxSession *session = store->GetSessionPtr();
  if (session && session->IsRefusalTold())
    return;
  CString text;
  AfxFormatString2(text, IDS_RELOAD_REFUSED, CNxObjectStore::LoadedPartName(subject),
                   reason.IsEmpty() ? "no reason was given." : reason.GetString());
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
  if (session)
    session->NoteRefusalTold(subject, reason);
}

// The answer to a reload's request that had given up waiting: what the
// server did is said; the reload itself is the person's to run again.
void TellLateReloadAnswer(const char *, NxSet *reply)
{
  CNxObjectStore *store = Store();
  CNxSession *session = store ? store->GetSessionPtr() : nullptr;
  if (!session || !reply)
    return;
  CString text;
  if (session->CheckReplyStatus(reply, 0) == 0) {
    AfxLoadString(IDS_RELOAD_LATE_ANSWERED, text);
  } else {
    NxSet *why = reply->Find(NxAtom("error-text"));
    AfxFormatString1(text, IDS_RELOAD_LATE_REFUSED,
                     why && *why->Name().Text() ? why->Name().Text() : "no reason was given.");
  }
  if (CRulewrightApp *app = RwGetApp())
    if (CMainFrame *frame = app->GetMainFrame())
      frame->m_reloadPending = 1;
  ShowStatusText(text);
}

// While a reload runs, the late answers of its requests are followed; the
// store is the owner that a newer reload's answers replace.
class LateReloadFollow {
public:
  explicit LateReloadFollow(CNxObjectStore *store) : m_store(store)
  {
    if (CNxSession *session = store->GetSessionPtr())
      session->ForgetLateReplies(store);
    store->FollowLateLoads(store, TellLateReloadAnswer);
  }
  ~LateReloadFollow() { m_store->FollowLateLoads(nullptr, nullptr); }

private:
  CNxObjectStore *m_store;
};

}  // namespace

void CNxRulesDoc::OnPolicyRefresh()
{
  // The reload replaces every rule base: unsaved edits are offered a save
  // first, and Cancel (or a save that did not go through) leaves everything
  // as it is.
  if (!PromptSaveChanges())
    return;
  RwAddPolicyResources();
  CRulewrightApp *app = RwGetApp();
  CMainFrame *frame = app ? app->GetMainFrame() : nullptr;
  CNxObjectStore *store = Store();
  if (!store)
    return;
  if (frame)
    frame->m_reloadPending = 0;
  ShowStatusText(kReloading);

  // All or nothing: until the store has every set it needs, nothing it
  // holds is let go, so the rule bases and everything else that points at
  // its objects stay as they are whatever the server does.
  CRwRequestRun command(store->GetSessionPtr(), IDS_COMMAND_REFRESH);
  // The security rule bases as shown, to stay in front should the server
  // not give them again once it has given the objects.
  const std::string shownSecurity = g_bSecurityPolicy && m_loaded ? KindText(0) : std::string();
  int reloaded;
  bool notKnown;
  {
    LateReloadFollow follow(store);
    CRwRequestRun reload(store->GetSessionPtr(), store, nullptr, false);
    reloaded = store->Reload(0, 1, 1) && store->LoadEncryptionMethods();
    notKnown = reload.Outcome() == RW_REQUEST_NOT_KNOWN;
  }
  if (!reloaded) {
    // Nothing was reloaded: the policy stays, and so does the offer.
    if (frame)
      frame->m_reloadPending = 1;
    if (notKnown) {
      CString text;
      AfxLoadString(IDS_RELOAD_UNANSWERED, text);
      ShowStatusText(text);
      return;
    }
    CString subject, reason;
    store->GetLoadRefusal(subject, reason);
    ShowStatusText(subject == "load-encryption-methods" ? kReloadEncryptionFailed : kReloadObjectsFailed);
    TellReloadRefused(store);
    return;
  }

  // The store holds new objects now: whatever named the old ones goes.
  m_loaded = 0;
  SelectEmptyPlaceholder();
  DropRuleBases(0);
  // A copied rule names the deleted objects: the rule clipboards are
  // emptied with them rather than left pointing at freed objects.
  CNxRuleBase::ClearClipboards();

  // The offered schemes follow the methods just loaded.
  BuildEncryptionMethodList();
  BuildEncryptionSchemeTable();
  ReadWholePolicyForRecovery();
  ShowStatusMessage(IDS_LOADING_RULES);
  CString lost, securityRefused;
  const int security = g_bSecurityPolicy ? ReloadKindOrKeep(0, shownSecurity, &securityRefused) : 1;
  if (security != 1) {
    CString kind;
    AfxLoadString(IDS_KIND_SECURITY_RULES, kind);
    AfxFormatString1(lost, IDS_RELOAD_KIND_KEPT, kind);
  }
  for (int kind = 1; kind < kKinds; ++kind) {
    bool shown = kind == 1 ? g_bBandwidthPolicy : g_bCompressionPolicy;
    CString gone;
    if ((shown || m_kindLetGo[kind]) && !ReloadKindInPlace(kind)) {
      AfxFormatString1(gone, IDS_RELOAD_KIND_LOST, kind == 1 ? "bandwidth" : "compression");
      lost += (lost.IsEmpty() ? "" : " ") + gone;
    }
  }
  m_loaded = 1;
  // A kind left out comes back with the next Refresh, which stays offered.
  if (!lost.IsEmpty() && frame)
    frame->m_reloadPending = 1;
  ShowStatusText(lost.IsEmpty() ? CString(kReloadDone) : lost);
  RefreshTabs();
  // Said over the policy kept, as the command's refusal.
  if (security < 0)
    if (CNxSession *session = store->GetSessionPtr())
      session->TellRefusal("load-rules", securityRefused);
}

// ------------------------------------------------------------ implied rules

void CNxRulesDoc::OnImpliedRules()
{
  CRulewrightApp *app = RwGetApp();
  int kind = ClampKind(ActiveKind());
  int tab = app ? app->GetActiveRuleTab() : 0;
  CRuleBase *selected = GetSelected(kind);
  CRuleBaseTab *t = selected ? selected->GetTab(tab) : nullptr;
  SetImpliedRulesMode(kind, tab, t && t->GetImpliedMode() == 1 ? 0 : 1);
}
