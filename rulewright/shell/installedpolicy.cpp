#include "shell/installedpolicy.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsetsource.h"
#include "common/serveroperation.h"
#include "common/serveroperationdlg.h"
#include "common/statushandler.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/view.h"
#include "props/propsheet.h"
#include "rules/model/rulebase.h"
#include "rules/editorhost.h"
#include "rules/res/rwanswerres.h"
#include "rules/rulesdoc.h"
#include "rules/unanswered.h"
#include "shell/appconf.h"
#include "shell/maintabview.h"
#include "shell/openpolicydlgs.h"
#include "shell/res/rwopenpolicyres.h"
#include "shell/res/rwres.h"
#include "shell/rulewright.h"

namespace {

// Every view shows a different policy now: they lay themselves out again.
constexpr LPARAM kHintPolicyChanged = 3;
// An installed policy is shown, never changed.
constexpr DWORD kInstalledPermissions = RW_PERM_READ_ONLY_SET;
const char kNoInstalledObjects[] = "Can't load installed Policy (No Objects)";

const char *Attr(NxSet *set, const char *key)
{
  NxSet *value = set ? set->Find(NxAtom(key)) : nullptr;
  return value ? value->Name().Text() : nullptr;
}

void RefreshTabs()
{
  if (auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView()))
    tabs->RefreshTabs();
}

void ScrollViewsToTop(CNxRulesDoc *doc)
{
  void *pos = doc->GetFirstViewPosition();
  while (pos)
    if (auto *view = dynamic_cast<CScrollView *>(doc->GetNextView(pos)))
      view->ScrollToPosition(CPoint(0, 0));
}

bool SecurityOnly() { return g_bSecurityPolicy && !g_bBandwidthPolicy && !g_bCompressionPolicy; }

}  // namespace

// ------------------------------------------------------------ product-info

CInstalledPolicyReplyHandler::CInstalledPolicyReplyHandler(CNxSession *session, const char *expectedPolicy)
    : CNxNotifyHandler(session, "product-info"), m_expectedPolicy(expectedPolicy)
{
  RwAddOpenPolicyResources();
}

void CInstalledPolicyReplyHandler::OnNotification(NxSet *set)
{
  NxSet *body = set ? set->Find(NxAtom("body")) : nullptr;
  const char *ok = Attr(body, "operation-ok");
  NxSet *result = body ? body->Find(NxAtom("result")) : nullptr;
  if (!ok || strcmp(ok, "true") || !result) {
    AfxMessageBox(IDS_INSTALLED_UNREACHABLE, MB_OK);
    return;
  }
  static const NxAtom product("product");
  for (int i = 0; i < result->Count(); ++i) {
    if (!(result->KeyAt(i) == product))
      continue;
    NxSet *entry = result->ValueAt(i);
    const char *state = Attr(entry, "state");
    if (state && !strcasecmp(state, "installed")) {
      const char *name = Attr(entry, "policy_name");
      if (!name || strcasecmp(name, m_expectedPolicy.GetString()))
        AfxMessageBox(IDS_INSTALLED_BY_OTHER, MB_OK);
    } else if (state && !strcasecmp(state, "not installed")) {
      AfxMessageBox(IDS_INSTALLED_NONE, MB_OK);
    } else {
      AfxMessageBox(IDS_INSTALLED_UNREACHABLE, MB_OK);
    }
  }
  // An installed policy is shown with its security and address-translation
  // tabs only.
  if (CMainTabView *tabs = GetMainTabView())
    for (int index : {3, 2})
      if (index < tabs->GetTabCount())
        tabs->RemoveViewAt(index);
}

// ------------------------------------------------------------ product statuses

int FetchProductStatuses(const char *target)
{
  RwAddOpenPolicyResources();
  NxAddServerOperationResources();
  CNxSession *session = GetSession();
  CRulewrightApp *app = RwGetApp();
  CNxObjectStore *store = app ? app->GetStore() : nullptr;
  if (!session || !store)
    return 0;
  CNxObjectCategory *netobj = store->GetCategory(NXCAT_NETOBJ);
  CNxObject *object = netobj && target ? netobj->Lookup(target) : nullptr;
  // A target the store does not know cannot be asked about; the installed
  // policy may still be read from the server.
  if (!object || !object->GetSet())
    return 1;
  CServerOperationDlg dialog(IDS_CONTACTING_TARGET, nullptr, "abort-command");
  COperationResultHandler done(session, &dialog,
                               COperationResultHandler::END_ON_SUCCESS | COperationResultHandler::KEEP_RESULT);
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Add(NxAtom("doasync"), new NxSet(NxAtom("true")));
  body->Add(NxAtom(""), nxset_copy_named(object->GetSet(), -1, NxAtom(target)));
  NxOperationOutcome outcome = RunServerOperation(dialog, done, "fetch-product-statuses", body);
  nxset_release(body);
  if (outcome == NX_OPERATION_NOT_STARTED)
    return 0;
  if (CWnd *main = AfxGetMainWnd())
    main->SetFocus();
  // Unanswered, and its window given up before the operation's end: the
  // person's Abort could not be waited for in the silence, and nothing is
  // known of the statuses. Show Policy stops here, as after an Abort,
  // rather than sending its loads behind a request the server has not
  // answered.
  if (outcome == NX_OPERATION_CLOSED && !session->IsClosed() && session->IsRunUnanswered())
    return 0;
  if (done.m_error) {
    COperationReportDlg report(COperationReportDlg::MODE_CLOSE, AfxGetMainWnd(), "abort-command");
    AfxLoadString(IDS_SNMP_ERRORS, report.m_caption);
    report.m_reportText = done.m_resultText;
    report.DoModal();
  }
  return outcome == NX_OPERATION_ABORTED ? 0 : 1;
}

// ------------------------------------------------------------ the document

BOOL CNxRulesDoc::IsRuleBaseNameFree(const char *name, int kind, const CRuleBase *except)
{
  if (!name)
    return TRUE;
  kind = ClampKind(kind);
  for (INT_PTR i = 0; i < m_ruleBases[kind].GetSize(); ++i) {
    CRuleBase *other = m_ruleBases[kind][i];
    if (other && other != except && other->GetName() == name)
      return FALSE;
  }
  // Entries the editor could not read keep their names too.
  for (INT_PTR i = 0; i < m_unreadableNames[kind].GetSize(); ++i)
    if (m_unreadableNames[kind][i] == name)
      return FALSE;
  return TRUE;
}

CRuleBase *CNxRulesDoc::FirstSecurityRuleBase() const
{
  for (INT_PTR i = 0; i < m_ruleBases[0].GetSize(); ++i)
    if (m_ruleBases[0][i] != m_revert[0])
      return m_ruleBases[0][i];
  return nullptr;
}

int CNxRulesDoc::LoadInstalledRuleBase(const char *target, const char *policyName)
{
  CRulewrightApp *app = RwGetApp();
  if (!app || !target || !policyName)
    return 0;
  LeaveInstalledPolicy();
  CNxObjectStore *mainStore = app->GetStore();
  auto *store = new CNxObjectStore();
  store->SetSession(mainStore->GetSessionPtr());
  store->SetPermissions(0);
  store->SetStatusHandler(new CStatusMessageHandler());
  if (!store->LoadTargetObjects(0, target, mainStore)) {
    delete store;
    // A refusal has said why, in the command's box; an answer that did not
    // come (or a connection gone) has had its own box, and the server may
    // well hold the objects: only a load that was answered found none.
    CNxSession *session = mainStore->GetSessionPtr();
    if (!session || !(session->IsRefusalTold() || session->IsRunUnanswered() || session->IsClosed()))
      AfxMessageBox(kNoInstalledObjects, MB_OK | MB_ICONWARNING);
    return 0;
  }
  app->PushTargetStore(store);
  store->GetStatusHandler()->ShowStatus(UINT(IDS_LOADING_RULES));
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Add(NxAtom("target"), new NxSet(NxAtom(target)));
  NxSet *ruleSet = nullptr;
  {
    CNxServerSetSource source(store->GetSessionPtr(), "load-installed-rulebase", body);
    ruleSet = source.Read(store->GetDefinitions());
    // The read leaves its refusal to the caller: the person hears it in the
    // command's box.
    if (!ruleSet && source.WasRefused())
      if (CNxSession *session = store->GetSessionPtr())
        session->TellRefusal("load-installed-rulebase", source.GetRefusalText());
  }
  nxset_release(body);
  // The status window stays only while the installed policy loads.
  store->SetStatusHandler(nullptr);
  if (!ruleSet)
    return 0;
  CString name;
  name.Format("%s (installed on %s)", policyName, target);
  m_installed = new CNxRuleBase(name);
  m_installed->LoadFromSet(ruleSet, 0);
  m_installedTarget = target;
  m_installed->ResetRuleLayouts();
  nxset_release(ruleSet);
  store->SetPermissions(kInstalledPermissions);
  m_showingInstalled = TRUE;
  SelectRuleBase(m_installed, 0, 1);
  return 1;
}

void CNxRulesDoc::ShowInstalledPolicy(const char *target, const char *policy)
{
  CRulewrightApp *app = RwGetApp();
  // The rule base to fall back on is one of the editor's own: an installed
  // one is deleted by the load.
  CRuleBase *remembered = nullptr;
  for (INT_PTR i = 0; i < m_ruleBases[0].GetSize(); ++i)
    if (m_ruleBases[0][i] == m_selectedBase[0] && m_selectedBase[0] != m_revert[0])
      remembered = m_selectedBase[0];
  // The rules in front stay while the answers are out: a load that gets
  // none leaves them as they were, and the grid never stands empty in the
  // meantime (the load itself lets go of an installed policy shown now).
  // Their unsaved mark goes as the placeholder's would.
  SetModifiedFlag(0, 0);
  // Its requests' refusal is told once, naming the command.
  CRwRequestRun run(GetSession(), IDS_COMMAND_SHOW_POLICY);
  int fetched;
  {
    CInstalledPolicyReplyHandler check(GetSession(), policy);
    fetched = FetchProductStatuses(target);
  }
  CNxSession *session = GetSession();
  const bool fetchUnanswered = !fetched && session && !session->IsClosed() && session->IsRunUnanswered();
  if (fetched && LoadInstalledRuleBase(target, policy))
    return;
  const bool objectsCame = fetched && app && app->IsTargetStoreActive();
  if (objectsCame) {
    // The target's objects came but its policy did not: the editor's own
    // store comes back rather than an empty read-only view.
    LeaveInstalledPolicy();
  }
  CRuleBase *back = m_installed ? m_installed : remembered ? remembered : FirstSecurityRuleBase();
  if (back)
    SelectRuleBase(back, 0, 1);
  // A step the server did not answer (the target's statuses, or a load):
  // the rules in front are not the installed policy, and the person is
  // told so rather than left to think they are.
  if ((fetched || fetchUnanswered) && run.Outcome() == RW_REQUEST_NOT_KNOWN)
    RwShowInstalledPolicyNotShown(!fetched      ? "fetch-product-statuses"
                                  : objectsCame ? "load-installed-rulebase"
                                                : "load-target-objects",
                                  target);
}

void CNxRulesDoc::OpenSecurityPolicyChoice()
{
  COpenSecurityPolicyDlg dlg(this, AfxGetMainWnd());
  if (dlg.DoModal() != IDOK)
    return;
  LeaveInstalledPolicy();
  if (dlg.m_chosen) {
    SelectRuleBase(dlg.m_chosen, 0, 1);
    MakeRevertCopy(0);
    MarkAllRulesChanged();
  } else if (!dlg.m_target.IsEmpty()) {
    ShowInstalledPolicy(dlg.m_target, dlg.m_policy);
  }
  RefreshTabs();
}

void CNxRulesDoc::OnPolicyOpen()
{
  if (SecurityOnly()) {
    OpenInstalledPolicy(nullptr);
  } else {
    if (!PromptSaveChanges())
      return;
    COpenPolicyDlg dlg(this, AfxGetMainWnd());
    if (dlg.DoModal() == IDOK) {
      CRulewrightApp *app = RwGetApp();
      if (app && app->IsTargetStoreActive()) {
        LeaveInstalledPolicy();
        if (CRuleBase *first = FirstSecurityRuleBase())
          SelectRuleBase(first, 0, 1);
      }
      for (int kind = 0; kind < kKinds; ++kind) {
        if (!dlg.m_chosen[kind])
          continue;
        SelectRuleBase(dlg.m_chosen[kind], kind, 1);
        MakeRevertCopy(kind);
        SetCurrentRowInViews(0);
      }
      RefreshTabs();
      // The bar no longer speaks of an earlier command (a failed reload).
      ShowStatusMessage(AFX_IDS_IDLEMESSAGE);
    }
    UpdateAllViews(nullptr, kHintPolicyChanged);
    ScrollViewsToTop(this);
  }
  for (int kind = 0; kind < kKinds; ++kind)
    if (m_selectedBase[kind])
      m_selectedBase[kind]->UpdateAutomaticRules();
}

void CNxRulesDoc::OnPolicyDelete()
{
  CDeletePolicyDlg dlg(this, AfxGetMainWnd());
  if (dlg.DoModal() != IDOK)
    return;
  // Asked as the Open dialog's Delete asks: nothing goes without a Yes.
  CString names;
  std::vector<CString> said;
  for (CRuleBase *chosen : dlg.m_chosen) {
    if (!chosen || std::find(said.begin(), said.end(), chosen->GetName()) != said.end())
      continue;
    said.push_back(chosen->GetName());
    names += CString(names.IsEmpty() ? "" : ", ") + chosen->GetName();
  }
  if (names.IsEmpty())
    return;
  CString question;
  AfxFormatString1(question, IDS_DELETE_POLICY_ASK, names);
  if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  RemoveChosenRuleBases(dlg.m_chosen);
}

void CNxRulesDoc::OnInstalledPolicies()
{
  if (!PromptSaveChanges())
    return;
  CInstalledPoliciesDlg dlg(this, AfxGetMainWnd());
  if (dlg.DoModal() != IDOK)
    return;
  if (!dlg.m_target.IsEmpty())
    ShowInstalledPolicy(dlg.m_target, dlg.m_policy);
  RefreshTabs();
}

void CNxRulesDoc::OnUpdateInstalledPolicies(CCmdUI *cmdUI)
{
  CMainTabView *tabs = GetMainTabView();
  cmdUI->Enable(g_bSecurityPolicy && tabs && tabs->GetActiveView() && RwServerSession());
}

void CNxRulesDoc::OnProperties() { RwRunPolicyProperties(this); }

void CNxRulesDoc::OnUpdateProperties(CCmdUI *cmdUI)
{
  CRulewrightApp *app = RwGetApp();
  CNxObjectStore *store = app ? app->GetStore() : nullptr;
  CMainTabView *tabs = GetMainTabView();
  const DWORD readBits = RW_PERM_SECURITY_READ | RW_PERM_BANDWIDTH_READ | RW_PERM_COMPRESSION_READ;
  // The sheet is never shown without a page: the pages follow the mode and
  // the policy kinds of the run.
  cmdUI->Enable(tabs && tabs->GetActiveView() && store && (store->GetPermissions() & readBits) &&
                !RwPolicyPropertiesPages().empty());
}
