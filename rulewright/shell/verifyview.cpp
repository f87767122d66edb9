#include "shell/verifyview.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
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
#include "rules/editorhost.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/res/rwanswerres.h"
#include "rules/rulesdoc.h"
#include "rules/unanswered.h"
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
    {63150, "No answer from the server to the save of the objects: whether they were saved is not known, and "
            "your changes are kept. %1 was not sent: it goes only once the objects are saved."},
    {63151, "The verification"},
    {63152, "The request for the policy script"},
    {63153, "The access list import"},
    {63154, "%1 was not sent: the objects were not saved."},
    {63155, "No answer from the server: whether the rules verify is not known."},
    {63156, "No answer from the server: the policy script did not come."},
    {63157, "No answer from the server: the access list did not come."},
    {63158, "Not sent: the server had not answered before."},
    {63159, "The server answered later, %1:"},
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

void showStatus(UINT id) {
  if (CNxObjectStore *store = GetObjectStore())
    if (CStatusHandler *status = store->GetStatusHandler())
      status->ShowStatus(id);
}

struct FilterKind {
  const char *subject;
  UINT description, errorCaption, okCaption;
  UINT what;     // what the request asks for, as the start of a sentence
  UINT unknown;  // what is not known when the server did not answer
};
const FilterKind kFilterKinds[] = {
    {"view-filter", 515, 503, 505, 63152, 63156},
    {"verify-filter", 515, 503, 505, 63151, 63155},
    {"view-routers-filter", 515, 503, 505, 63152, 63156},
    {"verify-routers-filter", 515, 503, 505, 63151, 63155},
    {"import-routers-filter", 520, 521, 522, 63153, 63157},
};

// A word the table of request outcomes gives subject for said, loaded;
// empty when its row does not give it.
CString outcomeWord(const char *subject, RwOutcomeSaid said, UINT word) {
  const UINT id = RwOutcomeWord(subject, said, word);
  return id ? loadString(id) : CString();
}

// What a filter request says when the save it waits for was not answered
// (RW_FILTER_SAVE_UNKNOWN) or failed: the save's words, asked (what the
// request asks for) in their place.
CString saveFirstWord(int outcome, const CString &asked) {
  const bool unknown = outcome == RW_FILTER_SAVE_UNKNOWN;
  const UINT id = RwOutcomeWord("send-conf-objects", unknown ? kSaysNotKnown : kSaysRefused, unknown ? 63150 : 63154);
  CString said;
  if (id)
    AfxFormatString1(said, id, asked);
  return said;
}

// Whether the connection went: its close has been told, with where the
// person's work went, and the program ends. No answer can come now, so what
// was asked is not told as waiting for one.
bool connectionGone() {
  CNxSession *session = GetSession();
  return session && session->IsClosed();
}

// The outcome of one run. unanswered: a request of it (the request itself,
// or the abort sent for it) went without an answer. One the connection's
// close cut ends closed.
int filterOutcome(NxOperationOutcome outcome, const CServerOperationDlg &dialog, bool unanswered) {
  if (outcome != NX_OPERATION_OK && outcome != NX_OPERATION_FAILED && outcome != NX_OPERATION_NOT_STARTED &&
      connectionGone())
    return RW_FILTER_CLOSED;
  switch (outcome) {
  case NX_OPERATION_OK:
    return RW_FILTER_DONE;
  case NX_OPERATION_FAILED:
    return RW_FILTER_FAILED;
  case NX_OPERATION_NOT_STARTED:
    // Refused before it ran: nothing was checked.
    return RW_FILTER_REFUSED;
  case NX_OPERATION_ABORTED:
    // The server's "operation-aborted" settles it, whatever went unanswered before.
    if (dialog.RunningCount() == 0)
      return RW_FILTER_ABORTED;
    return unanswered ? RW_FILTER_UNKNOWN : RW_FILTER_ABORTED;
  default:
    return unanswered ? RW_FILTER_UNKNOWN : RW_FILTER_CLOSED;
  }
}

// The checks of one Verify whose outcome was not known when its report was
// written. A check's late refusal is followed from its request on; while
// the report shows, the server's late end of such a check goes into the
// report and onto the status bar, so that the person learns what the
// server did after all.
class CLateChecks : public CNxNotifyHandler {
public:
  CLateChecks() : CNxNotifyHandler(nullptr, "operation-done") {}
  ~CLateChecks() override {
    if (m_session)
      m_session->ForgetLateReplies(this);
  }
  CLateChecks(const CLateChecks &) = delete;
  CLateChecks &operator=(const CLateChecks &) = delete;

  // The next check's title; its request is followed once it goes.
  void Next(UINT title) { m_title = title; }
  // Just before the check's request goes out.
  void Follow(CNxSession *session) {
    m_session = session;
    const int seq = session->GetSequence() + 1;
    m_checks.push_back({seq, m_title, false});
    session->FollowLateReply(this, [this, seq](NxSet *reply) {
      const char *status = GetAttrString(reply, NxAtom("status"));
      // An accepted request says nothing yet: the operation's end will.
      if (status && !strcasecmp(status, "ok"))
        return;
      heard(seq, true, GetAttrString(reply, NxAtom("error-text")));
    });
  }
  // The check just run ended with its outcome not known.
  void Await() {
    if (!m_checks.empty())
      m_checks.back().awaited = true;
  }
  // The checks' outcomes: failed, how many were not verified.
  void SetSummary(bool failed, int unverified) {
    m_failed = failed;
    m_unverified = unverified;
  }
  // The report shows: what was heard meanwhile goes into it, and what comes
  // while it shows follows.
  void Show(CPolicyTextDlg &window) {
    m_window = &window;
    window.m_text += m_heard;
    m_heard.Empty();
    if (m_session)
      Register(m_session);
  }
  void OnNotification(NxSet *set) override {
    const int seq = NotificationSeq(set);
    NxSet *body = set ? set->Find(NxAtom("body")) : nullptr;
    const char *ok = body ? GetAttrString(body, NxAtom("operation-ok")) : nullptr;
    const bool failed = !ok || strcmp(ok, "true") != 0;
    heard(seq, failed, failed && body ? GetAttrString(body, NxAtom("error")) : "");
  }

private:
  struct Check {
    int seq;
    UINT title;
    bool awaited;
  };
  void heard(int seq, bool failed, const char *why) {
    Check *check = nullptr;
    for (Check &c : m_checks)
      if (c.seq == seq && c.awaited)
        check = &c;
    if (!check)
      return;
    check->awaited = false;
    CString line;
    AfxFormatString1(line, 63159, loadString(check->title));
    CString text = line + "\r\n";
    if (why && *why) {
      text += why;
      if (text.Right(1) != "\n")
        text += "\r\n";
    }
    text += loadString(failed ? 504 : 502) + "\r\n";
    if (failed) {
      m_failed = true;
      showStatus(504);
    } else if (--m_unverified <= 0 && !m_failed) {
      showStatus(502);
    }
    if (m_window)
      m_window->AppendText(ToCrLfText(text));
    else
      m_heard += ToCrLfText(text);
  }
  CNxSession *m_session = nullptr;
  std::vector<Check> m_checks;
  UINT m_title = 0;
  CPolicyTextDlg *m_window = nullptr;
  CString m_heard;
  bool m_failed = false;
  int m_unverified = 0;
};

// The Verify running now, whose checks' late answers are followed.
CLateChecks *s_lateChecks = nullptr;

bool commandAllowed(DWORD bits) {
  CRulewrightApp *app = RwGetApp();
  if (!app || app->m_globalMode || !RwServerSession())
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
// the notes of the operation (with the server's reason when it failed)
// under the section's title. Returns an RW_FILTER_ outcome; the section's
// end is the caller's.
int verifyByCommand(CString &text, CRuleBase *ruleBase, bool compression) {
  CNxSession *session = GetSession();
  if (!session || !ruleBase)
    return RW_FILTER_DONE;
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
  CRwRequestRun check(session, &dialog, nullptr, false);
  if (s_lateChecks)
    s_lateChecks->Follow(session);
  NxOperationOutcome outcome = RunServerOperation(dialog, done, "do-command", body);
  nxset_release(body);
  text += notes.m_noteText;
  const int result = filterOutcome(outcome, dialog, !check.End().Known());
  if (result == RW_FILTER_FAILED || result == RW_FILTER_REFUSED)
    text += done.m_resultText;
  return result;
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

void CPolicyTextDlg::AppendText(const char *text) {
  m_text += text;
  if (m_hWnd)
    SetDlgItemText(IDC_POLICY_TEXT, m_text);
}

void CPolicyTextDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_POLICY_TEXT, m_text);
}

int RunFilterOperation(CString &text, int kind, NxSet *ruleBase, NxSet *targets, NxSet *info) {
  text = "";
  CNxSession *session = GetSession();
  if (!session)
    return RW_FILTER_NO_SESSION;
  if (kind < 0 || kind > NX_FILTER_IMPORT_ROUTERS)
    return RW_FILTER_FAILED;
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return RW_FILTER_FAILED;
  // The server works on the objects it holds: the request goes only once
  // they are known to be saved.
  {
    CRwRequestRun save(session, store, nullptr, false);
    if (!SendObjectsShowingProgress(store)) {
      if (connectionGone())
        return RW_FILTER_CLOSED;
      return save.Outcome() == RW_REQUEST_NOT_KNOWN ? RW_FILTER_SAVE_UNKNOWN : RW_FILTER_NOT_SAVED;
    }
  }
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
  CRwRequestRun check(session, &dialog, nullptr, false);
  if (s_lateChecks)
    s_lateChecks->Follow(session);
  // A view's script that does not come is not waited for: nothing takes it
  // later. A check's late end still goes into Verify's report.
  const bool view = kind == NX_FILTER_VIEW || kind == NX_FILTER_VIEW_ROUTERS;
  NxOperationOutcome outcome = RunServerOperation(dialog, done, k.subject, body, view);
  nxset_release(body);
  // The server's notes come first in the report, as they came during the run.
  text = notes.m_noteText + done.m_resultText;
  const int result = filterOutcome(outcome, dialog, !check.End().Known());
  if (result != RW_FILTER_DONE && result != RW_FILTER_FAILED)
    showNotVerified();
  return result;
}

void RunFilterReport(int kind, NxSet *ruleBase, NxSet *targets, NxSet *info) {
  if (!GetSession()) {
    showNotSupportedLocally();
    return;
  }
  static const UINT kCommands[] = {IDS_COMMAND_VIEW, IDS_COMMAND_VERIFY, IDS_COMMAND_VIEW, IDS_COMMAND_VERIFY,
                                   IDS_COMMAND_IMPORT_ACCESS_LIST};
  CRwRequestRun run(GetSession(), kCommands[kind]);
  CString text;
  int result = RunFilterOperation(text, kind, ruleBase, targets, info);
  // A refusal has had its one box, with the server's reason.
  if (result == RW_FILTER_REFUSED)
    return;
  const FilterKind &asked = kFilterKinds[kind];
  if (result == RW_FILTER_SAVE_UNKNOWN || result == RW_FILTER_NOT_SAVED) {
    // The objects' save refused has had the command's one box, with the
    // server's reason: that is why nothing more was asked.
    if (result == RW_FILTER_NOT_SAVED && GetSession() && GetSession()->IsRefusalTold())
      return;
    // Nothing was asked of the server: no report of it, but why not.
    CString said = saveFirstWord(result, loadString(asked.what));
    if (!said.IsEmpty())
      AfxMessageBox(said, MB_OK | MB_ICONWARNING);
    return;
  }
  if (result == RW_FILTER_UNKNOWN) {
    CString said = outcomeWord(asked.subject, kSaysNotKnown, asked.unknown);
    if (!said.IsEmpty())
      AfxMessageBox(said, MB_OK | MB_ICONWARNING);
    return;
  }
  if (result != RW_FILTER_DONE && result != RW_FILTER_FAILED)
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
  if (!ask.m_kinds[0] && !ask.m_kinds[1] && !ask.m_kinds[2])
    return;
  CRuleBase *security = ask.m_kinds[0] ? doc->GetSelected(0) : nullptr;
  CRuleBaseTab *rules = security ? security->GetTab(0) : nullptr;
  if (ask.m_kinds[0] && (!rules || rules->GetRuleCount() == 0)) {
    AfxMessageBox(61580u, MB_OK | MB_ICONERROR);
    return;
  }
  CRwRequestRun run(GetSession(), IDS_COMMAND_VERIFY);
  CLateChecks late;
  s_lateChecks = &late;
  CString text;
  bool failed = false;
  int unverified = 0;  // kinds aborted, closed, not known or not sent
  // Once the server has not answered, the next kinds are not sent into the
  // same silence.
  bool silent = false;
  static const UINT kTitles[3] = {61821, 61788, 61787};
  for (int kind = 0; kind < 3; ++kind) {
    if (!ask.m_kinds[kind])
      continue;
    text += loadString(kTitles[kind]);
    text += ":\r\n";
    if (silent) {
      text += loadString(63158) + "\r\n\r\n";
      ++unverified;
      continue;
    }
    late.Next(kTitles[kind]);
    int outcome;
    if (kind == 0) {
      NxSet *set = security->SaveToSet();
      if (set)
        nxset_addref(set);
      CString result;
      outcome = RunFilterOperation(result, NX_FILTER_VERIFY, set, nullptr, nullptr);
      if (set)
        nxset_release(set);
      text += result;
    } else {
      outcome = verifyByCommand(text, doc->GetSelected(kind), kind == 2);
    }
    CString said;
    switch (outcome) {
    case RW_FILTER_DONE:
    case RW_FILTER_NO_SESSION:
      break;
    case RW_FILTER_FAILED:
      failed = true;
      break;
    case RW_FILTER_REFUSED:
      // The check never ran: the server's reason, and not verified.
      if (text.Right(2) != "\r\n" && text.Right(1) != "\n" && text.Right(1) != ":")
        text += "\r\n";
      text += loadString(IDS_RULES_NOT_VERIFIED) + "\r\n";
      ++unverified;
      break;
    case RW_FILTER_SAVE_UNKNOWN:
    case RW_FILTER_NOT_SAVED:
      said = saveFirstWord(outcome, loadString(63151));
      if (!said.IsEmpty())
        text += said + "\r\n";
      ++unverified;
      break;
    case RW_FILTER_UNKNOWN:
      said = outcomeWord("verify-filter", kSaysNotKnown, 63155);
      if (!said.IsEmpty())
        text += said + "\r\n";
      late.Await();
      ++unverified;
      break;
    default:
      text += kVerificationAborted;
      ++unverified;
      break;
    }
    if (CNxSession *session = GetSession())
      silent = session->IsRunUnanswered();
    text += "\r\n";
    // Nothing more is asked of a connection that is gone.
    if (connectionGone())
      break;
  }
  s_lateChecks = nullptr;
  // The connection went during the checks: its close has been told, and the
  // program ends; a report of checks no answer can now settle is not shown.
  if (connectionGone())
    return;
  // Each check put its own word on the status bar as it ended; the bar ends
  // with the word for them all, so that a later check's success never hides
  // an earlier one's failure or unknown outcome.
  if (failed)
    showStatus(504);
  else if (unverified > 0)
    showNotVerified();
  late.SetSummary(failed, unverified);
  CPolicyTextDlg window(loadString(61791), nullptr);
  window.m_text = ToCrLfText(text);
  late.Show(window);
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
