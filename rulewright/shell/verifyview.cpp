#include "shell/verifyview.h"

#include <string>

#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/res/serveropres.h"
#include "common/serveroperation.h"
#include "common/serveroperationdlg.h"
#include "common/statushandler.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/frame.h"
#include "shell/mainfrm.h"
#include "rules/adtrrouting.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/rulesdoc.h"
#include "shell/rulewright.h"

namespace {

const NxStringResource kStrings[] = {
    {502, "Rules Verified OK!"},
    {503, "Verification Errors"},
    {504, "Rules Verification Failed!"},
    {505, "Policy Script"},
    {515, "Verifying Policy..."},
    {IDS_RULES_NOT_VERIFIED, "Rules Not Verified!"},
    {520, "Importing Access List ..."},
    {521, "Import Errors"},
    {522, "Imported Access List"},
    {664, "\"Not supported in local mode\""},
    {61787, "Compression Policy Verification"},
    {61788, "Bandwidth Policy Verification"},
    {61789, "Bandwidth Set"},
    {61790, "Compress Set"},
    {61791, "Policy Verification"},
    {61821, "Security and Address Translation  Policy Verification"},
};

const NxDlgItem kVerifyItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Verify the following Policies", BS_GROUPBOX, 7, 7, 150, 62},
    {IDC_KIND_SECURITY, NX_CTL_BUTTON, "&Security and Address Translation", BS_AUTOCHECKBOX | WS_TABSTOP, 15, 20, 135,
     10},
    {IDC_KIND_BANDWIDTH, NX_CTL_BUTTON, "&Bandwidth", BS_AUTOCHECKBOX | WS_TABSTOP, 15, 35, 135, 10},
    {IDC_KIND_COMPRESSION, NX_CTL_BUTTON, "&Compression", BS_AUTOCHECKBOX | WS_TABSTOP | NXS_HIDDEN, 15, 50, 135, 10},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 165, 7, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 165, 24, 50, 14},
};

const NxDlgItem kViewItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "View the following policies", BS_GROUPBOX, 7, 7, 150, 62},
    {IDC_KIND_SECURITY, NX_CTL_BUTTON, "&Security  and Address Translation",
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 15, 20, 135, 10},
    {IDC_KIND_BANDWIDTH, NX_CTL_BUTTON, "&Bandwidth", BS_AUTORADIOBUTTON, 15, 35, 135, 10},
    {IDC_KIND_COMPRESSION, NX_CTL_BUTTON, "&Compression", BS_AUTORADIOBUTTON | NXS_HIDDEN, 15, 50, 135, 10},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 165, 7, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 165, 24, 50, 14},
};

const NxDlgItem kTextItems[] = {
    {IDC_POLICY_TEXT, NX_CTL_EDIT, "", ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_HSCROLL, 7, 7, 330, 180},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 147, 192, 50, 14},
};

const NxDlgTemplate kTemplates[] = {
    {IDD_VIEW_POLICY, "View", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 222, 76, nullptr, 0, kViewItems,
     sizeof kViewItems / sizeof kViewItems[0]},
    {IDD_VERIFY_POLICY, "Verify", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 222, 76, nullptr, 0, kVerifyItems,
     sizeof kVerifyItems / sizeof kVerifyItems[0]},
    {IDD_POLICY_TEXT, "", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 344, 212, nullptr, 0, kTextItems,
     sizeof kTextItems / sizeof kTextItems[0]},
};

const int kKindControls[3] = {IDC_KIND_SECURITY, IDC_KIND_BANDWIDTH, IDC_KIND_COMPRESSION};

bool kindAvailable(int kind) {
  return kind == 0 ? g_bSecurityPolicy != 0 : kind == 1 ? g_bBandwidthPolicy != 0 : g_bCompressionPolicy != 0;
}

CString loadString(UINT id) {
  CString s;
  AfxLoadString(id, s);
  return s;
}

void showNotSupportedLocally() { AfxMessageBox(664u, MB_OK); }

// Through the store's status handler, where the check's own outcome goes.
void showNotVerified() {
  if (CNxObjectStore *store = GetObjectStore())
    if (CStatusHandler *status = store->GetStatusHandler())
      status->ShowStatus(IDS_RULES_NOT_VERIFIED);
}

struct FilterKind {
  const char *subject;
  UINT description, errorCaption, okCaption;
};
const FilterKind kFilterKinds[] = {
    {"view-filter", 515, 503, 505},
    {"verify-filter", 515, 503, 505},
    {"view-routers-filter", 515, 503, 505},
    {"verify-routers-filter", 515, 503, 505},
    {"import-routers-filter", 520, 521, 522},
};

bool commandAllowed(DWORD bits) {
  CRulewrightApp *app = RwGetApp();
  if (!app || app->m_globalMode || !GetSession())
    return false;
  CMainFrame *frame = app->GetMainFrame();
  if (!frame || !frame->GetActiveView())
    return false;
  CNxObjectStore *store = GetObjectStore();
  return store && (store->GetPermissions() & bits) != 0;
}

// The line a section of the verification report ends with when its run did
// not end by itself: the user aborted it or closed its wait.
const char kVerificationAborted[] = "Verification aborted.\r\n";

// Bandwidth or compression: "do-command" {notifications (), words...} and
// the notes of the operation under the section's title. False when the run
// was aborted or closed before it ended.
bool verifyByCommand(CString &text, CRuleBase *ruleBase, bool compression) {
  CNxSession *session = GetSession();
  text += loadString(compression ? 61787 : 61788);
  text += ":\r\n";
  if (!session || !ruleBase)
    return true;
  CServerOperationDlg dialog(compression ? "Compression verification" : "Bandwidth verification", nullptr,
                             "abort-command");
  COperationResultHandler done(session, &dialog, COperationResultHandler::END_ON_SUCCESS, 502, 504, 502);
  COperationNoteHandler notes(session, &dialog);
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Add(NxAtom("notifications"), new NxSet(NxAtom("")));
  body->Add(NxAtom(""), new NxSet(NxAtom("quaydam")));
  body->Add(NxAtom(""), new NxSet(NxAtom("verify")));
  if (compression)
    body->Add(NxAtom(""), new NxSet(NxAtom("-comp")));
  std::string file = std::string(ruleBase->GetName().GetString()) + (compression ? ".A" : ".F");
  body->Add(NxAtom(""), new NxSet(NxAtom(file.c_str())));
  NxOperationOutcome outcome = RunServerOperation(dialog, done, "do-command", body);
  nxset_release(body);
  text += notes.m_noteText;
  if (outcome == NX_OPERATION_ABORTED || outcome == NX_OPERATION_CLOSED) {
    text += kVerificationAborted;
    showNotVerified();
    text += "\r\n";
    return false;
  }
  text += "\r\n";
  return true;
}

}  // namespace

int SendObjectsShowingProgress(CNxObjectStore *store) {
  if (!store->IsObjectsModified())
    return store->SendConfObjects();
  CStatusWindowStandIn window(store);
  return store->SendConfObjects();
}

void RwAddVerifyViewResources() {
  NxAddServerOperationResources();
  if (!NxFindString(61821))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  if (!NxFindDialogTemplate(IDD_VERIFY_POLICY))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}

CString ToCrLfText(const char *text) {
  CString out;
  if (!text)
    return out;
  std::string s;
  for (size_t i = 0; text[i]; ++i) {
    if (text[i] == '\n' && i > 0 && text[i - 1] != '\r')
      s += '\r';
    s += text[i];
  }
  out = s.c_str();
  return out;
}

CVerifyPolicyDlg::CVerifyPolicyDlg(CWnd *parent) : CDialog(IDD_VERIFY_POLICY, parent) {}

BOOL CVerifyPolicyDlg::OnInitDialog() {
  // A kind whose box the user cannot see is not run behind the user's back.
  for (int kind = 0; kind < 3; ++kind) {
    CWnd *box = GetDlgItem(kKindControls[kind]);
    m_kinds[kind] = kindAvailable(kind) && box && (box->GetStyle() & WS_VISIBLE) ? 1 : 0;
  }
  CDialog::OnInitDialog();
  for (int kind = 0; kind < 3; ++kind)
    if (CWnd *box = GetDlgItem(kKindControls[kind]))
      box->EnableWindow(kindAvailable(kind));
  UpdateOk();
  return TRUE;
}

void CVerifyPolicyDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  for (int kind = 0; kind < 3; ++kind)
    DDX_Check(dx, kKindControls[kind], m_kinds[kind]);
}

void CVerifyPolicyDlg::UpdateOk() {
  bool any = false;
  for (int id : kKindControls)
    if (CButton *box = static_cast<CButton *>(GetDlgItem(id)))
      any = any || box->GetCheck() == BST_CHECKED;
  if (CWnd *ok = GetDlgItem(IDOK))
    ok->EnableWindow(any);
}

BOOL CVerifyPolicyDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED &&
      (id == IDC_KIND_SECURITY || id == IDC_KIND_BANDWIDTH || id == IDC_KIND_COMPRESSION)) {
    UpdateOk();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

CViewPolicyDlg::CViewPolicyDlg(CWnd *parent) : CDialog(IDD_VIEW_POLICY, parent) {}

BOOL CViewPolicyDlg::OnInitDialog() {
  for (int kind = 0; kind < 3 && m_kind < 0; ++kind)
    if (kindAvailable(kind))
      m_kind = kind;
  CDialog::OnInitDialog();
  for (int kind = 0; kind < 3; ++kind)
    if (CWnd *radio = GetDlgItem(kKindControls[kind]))
      radio->EnableWindow(kindAvailable(kind));
  return TRUE;
}

void CViewPolicyDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Radio(dx, IDC_KIND_SECURITY, m_kind);
}

CPolicyTextDlg::CPolicyTextDlg(const char *caption, CWnd *parent)
    : CDialog(IDD_POLICY_TEXT, parent), m_caption(caption) {}

BOOL CPolicyTextDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_caption);
  return TRUE;
}

BOOL CPolicyTextDlg::PreTranslateMessage(MSG *msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    OnOK();
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

void CPolicyTextDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_POLICY_TEXT, m_text);
}

int RunFilterOperation(CString &text, int kind, NxSet *ruleBase, NxSet *targets, NxSet *info) {
  text = "";
  CNxSession *session = GetSession();
  if (!session)
    return 4;
  if (kind < 0 || kind > NX_FILTER_IMPORT_ROUTERS)
    return 1;
  CNxObjectStore *store = GetObjectStore();
  if (!store || !SendObjectsShowingProgress(store))
    return 1;
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  if (ruleBase) {
    std::string name = ruleBase->Name().Text() ? ruleBase->Name().Text() : "";
    ruleBase->Rename(NxAtom(""));
    body->Add(NxAtom("rulename"), new NxSet(NxAtom(name.c_str())));
    body->Add(NxAtom("rule-base"), ruleBase);
  }
  if (info)
    body->Add(NxAtom("info"), info);
  if (targets)
    body->Add(NxAtom("targets"), targets);
  const FilterKind &k = kFilterKinds[kind];
  CServerOperationDlg dialog(k.description, nullptr, "abort-command");
  COperationResultHandler done(session, &dialog, COperationResultHandler::END_ON_SUCCESS, 502, 504, 502);
  COperationNoteHandler notes(session, &dialog);
  NxOperationOutcome outcome = RunServerOperation(dialog, done, k.subject, body);
  nxset_release(body);
  // The server's notes come first in the report, as they came during the run.
  text = notes.m_noteText + done.m_resultText;
  switch (outcome) {
  case NX_OPERATION_OK:
    return 0;
  case NX_OPERATION_FAILED:
  case NX_OPERATION_NOT_STARTED:
    return 1;
  case NX_OPERATION_ABORTED:
    showNotVerified();
    return 3;
  default:
    showNotVerified();
    return 2;
  }
}

void RunFilterReport(int kind, NxSet *ruleBase, NxSet *targets, NxSet *info) {
  if (!GetSession()) {
    showNotSupportedLocally();
    return;
  }
  CString text;
  int result = RunFilterOperation(text, kind, ruleBase, targets, info);
  if (result != 0 && result != 1)
    return;
  COperationReportDlg report(COperationReportDlg::MODE_CLOSE, nullptr, "abort-command");
  const FilterKind &k = kFilterKinds[kind];
  report.m_caption = loadString(result == 1 ? k.errorCaption : k.okCaption);
  report.m_reportText = text;
  report.DoModal();
}

BOOL CanVerifyPolicies() {
  return commandAllowed(RW_PERM_SECURITY_WRITE | RW_PERM_BANDWIDTH_WRITE | RW_PERM_COMPRESSION_WRITE);
}

BOOL CanViewPolicy() {
  return commandAllowed(RW_PERM_SECURITY_READ | RW_PERM_BANDWIDTH_READ | RW_PERM_COMPRESSION_READ);
}

void VerifyPolicies(CNxRulesDoc *doc) {
  RwAddVerifyViewResources();
  if (!RunAddressTranslationCheck(doc))
    return;
  CVerifyPolicyDlg ask(nullptr);
  if (ask.DoModal() != IDOK)
    return;
  CString text;
  bool verified = true;  // no kind was aborted or closed
  if (ask.m_kinds[0]) {
    CRuleBase *security = doc->GetSelected(0);
    CRuleBaseTab *rules = security ? security->GetTab(0) : nullptr;
    if (!rules || rules->GetRuleCount() == 0) {
      AfxMessageBox(61580u, MB_OK | MB_ICONERROR);
      return;
    }
    NxSet *set = security->SaveToSet();
    if (set)
      nxset_addref(set);
    CString result;
    int outcome = RunFilterOperation(result, NX_FILTER_VERIFY, set, nullptr, nullptr);
    if (set)
      nxset_release(set);
    text += loadString(61821);
    text += ":\r\n";
    text += result;
    if (outcome == 2 || outcome == 3) {
      text += kVerificationAborted;
      verified = false;
    }
    text += "\r\n";
  }
  if (ask.m_kinds[1])
    verified = verifyByCommand(text, doc->GetSelected(1), false) && verified;
  if (ask.m_kinds[2])
    verified = verifyByCommand(text, doc->GetSelected(2), true) && verified;
  if (!ask.m_kinds[0] && !ask.m_kinds[1] && !ask.m_kinds[2])
    return;
  // A later kind's success must not leave "verified" on the status bar
  // over an earlier kind that never finished.
  if (!verified)
    showNotVerified();
  CPolicyTextDlg window(loadString(61791), nullptr);
  window.m_text = ToCrLfText(text);
  window.DoModal();
}

void ViewPolicy(CNxRulesDoc *doc) {
  RwAddVerifyViewResources();
  CViewPolicyDlg ask(nullptr);
  if (ask.DoModal() != IDOK)
    return;
  if (ask.m_kind == 0) {
    if (!RunAddressTranslationCheck(doc))
      return;
    CRuleBase *security = doc->GetSelected(0);
    NxSet *set = security ? security->SaveToSet() : nullptr;
    if (set)
      nxset_addref(set);
    RunFilterReport(NX_FILTER_VIEW, set, nullptr, nullptr);
    if (set)
      nxset_release(set);
    return;
  }
  if (ask.m_kind != 1 && ask.m_kind != 2)
    return;
  NxSet *set = CNxRulesDoc::WriteRuleBase(doc->GetSelected(ask.m_kind));
  if (set)
    nxset_addref(set);
  const char *setText = set ? nxset_to_string(nullptr, 0, set) : nullptr;
  CPolicyTextDlg window(loadString(ask.m_kind == 1 ? 61789 : 61790), nullptr);
  window.m_text = ToCrLfText(setText ? setText : "");
  if (set)
    nxset_release(set);
  window.DoModal();
}

// ------------------------------------------------------------ the rules document's commands

void CNxRulesDoc::OnVerify() { VerifyPolicies(this); }
void CNxRulesDoc::OnUpdateVerify(CCmdUI *ui) { ui->Enable(CanVerifyPolicies()); }
void CNxRulesDoc::OnView() { ViewPolicy(this); }
void CNxRulesDoc::OnUpdateView(CCmdUI *ui) { ui->Enable(CanViewPolicy()); }
