/*
 * Lets the user pick policies to delete, open or show, from the rule bases in the document and
 * from the server's list of policies installed on targets. The dialogs by kind fill their combos
 * in OnInitDialog, switch between two modes, and OnOK turns the entries' item data into m_chosen.
 * The installed list is asked from the server when its dialog opens; rows may also arrive later
 * through a callback, so the list object must cancel its callbacks before it dies. Choices take
 * effect after the dialog ends, but Rename and Delete in COpenSecurityPolicyDlg change the
 * document at once, and Cancel does not undo them.
 */
#include "shell/openpolicydlgs.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxsetsource.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "rules/model/rulebase.h"
#include "rules/res/rwanswerres.h"
#include "rules/rulesdoc.h"
#include "rules/unanswered.h"
#include "shell/appconf.h"
#include "shell/maintabview.h"
#include "shell/policydlgs.h"
#include "shell/res/rwopenpolicyres.h"
#include "shell/rulewright.h"

namespace {

// These five tables share one index with m_chosen, m_hasPolicies and the document's GetRuleBase
// calls: 0 security, 1 bandwidth, 2 compression. It is not the RW_TAB_ numbering, where bandwidth
// is 2 and compression 3, so the two must not be mixed.
const int kKindChecks[3] = {IDC_CHOOSE_SECURITY, IDC_CHOOSE_BANDWIDTH, IDC_CHOOSE_COMPRESSION};
const int kKindCombos[3] = {IDC_CHOOSE_SECURITY_LIST, IDC_CHOOSE_BANDWIDTH_LIST, IDC_CHOOSE_COMPRESSION_LIST};
const UINT kNoPolicies[3] = {IDS_NO_SECURITY_POLICIES, IDS_NO_BANDWIDTH_POLICIES, IDS_NO_COMPRESSION_POLICIES};
const UINT kLastPolicy[3] = {IDS_LAST_SECURITY_POLICY, IDS_LAST_BANDWIDTH_POLICY, IDS_LAST_COMPRESSION_POLICY};
const DWORD kKindWriteBits[3] = {RW_PERM_SECURITY_WRITE, RW_PERM_BANDWIDTH_WRITE, RW_PERM_COMPRESSION_WRITE};

// The document's copy kept for a revert is no policy of its own.
const char kRevertName[] = "_Active";

// Without an application or a store the result is 0, which the callers read as no write right for
// any kind.
DWORD Permissions()
{
  CRulewrightApp *app = RwGetApp();
  CNxObjectStore *store = app ? app->GetStore() : nullptr;
  return store ? store->GetPermissions() : 0;
}

CString LoadText(UINT id)
{
  CString s;
  AfxLoadString(id, s);
  return s;
}

// The text of an attribute is the name of the set found under key. A null set or a missing
// attribute gives an empty text, so rows can be filled from incomplete entries without further
// checks.
const char *Attr(NxSet *set, const char *key)
{
  NxSet *value = set ? set->Find(NxAtom(key)) : nullptr;
  return value ? value->Name().Text() : "";
}

// Policies compiled for targets older than 4.1 cannot be read back.
bool CompiledForOldTargets(const CString &policy)
{
  // The suffix has six letters and something must stand before it: "Std_ver40" has nine, so the
  // tail starts at offset 3 and matches, while a policy named just "_ver40" passes as an ordinary
  // one. The comparison is case-sensitive.
  int n = policy.GetLength();
  if (n <= 6)
    return false;
  const char *tail = policy.GetString() + n - 6;
  return !strcmp(tail, "_ver30") || !strcmp(tail, "_ver40");
}

}  // namespace

// ------------------------------------------------------------ choice by kind

BEGIN_MESSAGE_MAP(CPolicyChoiceDlg, CDialog)
  ON_BN_CLICKED(IDC_CHOOSE_ALL_NAMED, OnAllNamed)
  ON_BN_CLICKED(IDC_CHOOSE_INDIVIDUAL, OnIndividual)
  ON_BN_CLICKED(IDC_CHOOSE_SECURITY, OnKindClicked)
  ON_BN_CLICKED(IDC_CHOOSE_BANDWIDTH, OnKindClicked)
  ON_BN_CLICKED(IDC_CHOOSE_COMPRESSION, OnKindClicked)
END_MESSAGE_MAP()

CPolicyChoiceDlg::CPolicyChoiceDlg(UINT templateId, CNxRulesDoc *doc, CWnd *parent)
    : CDialog(templateId, parent), m_doc(doc)
{
  RwAddOpenPolicyResources();
}

CComboBox *CPolicyChoiceDlg::KindCombo(int kind) { return static_cast<CComboBox *>(GetDlgItem(kKindCombos[kind])); }

CButton *CPolicyChoiceDlg::KindCheck(int kind) { return static_cast<CButton *>(GetDlgItem(kKindChecks[kind])); }

bool CPolicyChoiceDlg::KindTicked(int kind) { return IsDlgButtonChecked(kKindChecks[kind]) != 0; }

// Compares whole texts with case, so "Std" does not find "std". This matches how OnInitDialog
// tells names apart when it builds the name list.
int CPolicyChoiceDlg::FindExact(CComboBox *combo, const char *name)
{
  CString text;
  for (int i = 0, n = combo->GetCount(); i < n; ++i) {
    combo->GetLBText(i, text);
    if (text == name)
      return i;
  }
  return -1;
}

// Gives an empty name when nothing is selected in the name list.
CString CPolicyChoiceDlg::ChosenName()
{
  CString name;
  auto *names = static_cast<CComboBox *>(GetDlgItem(IDC_CHOOSE_NAME));
  int at = names->GetCurSel();
  if (at >= 0)
    names->GetLBText(at, name);
  return name;
}

// Fills one combo per kind and the name list with the union of all kinds' names. Each combo entry
// carries its rule base as item data, which the OnOK methods later read back into m_chosen.
BOOL CPolicyChoiceDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  auto *names = static_cast<CComboBox *>(GetDlgItem(IDC_CHOOSE_NAME));
  // Names seen so far over all kinds. If security and bandwidth both have "Std", each combo gets
  // its own entry but the name list gets just one.
  std::set<std::string> listed;
  for (int kind = 0; kind < 3; ++kind) {
    CComboBox *combo = KindCombo(kind);
    int added = 0;
    for (int i = 0, n = m_doc ? m_doc->GetRuleBaseCount(kind) : 0; i < n; ++i) {
      CRuleBase *ruleBase = m_doc->GetRuleBase(i, kind);
      // The revert copy is skipped in any letter case and before it is counted, so a kind that
      // holds nothing else is treated as having no policies.
      if (!ruleBase || !strcasecmp(ruleBase->GetName().GetString(), kRevertName))
        continue;
      // The item data goes to the index that AddString returns, since a sorted combo may put the
      // new entry anywhere.
      int at = combo->AddString(ruleBase->GetName());
      combo->SetItemDataPtr(at, ruleBase);
      ++added;
      if (listed.insert(ruleBase->GetName().GetString()).second)
        names->AddString(ruleBase->GetName());
    }
    if (added) {
      m_hasPolicies[kind] = 1;
    } else {
      // This entry is only a notice and carries no rule base. m_hasPolicies stays 0 for the kind,
      // and EnterIndividualMode then leaves its check box disabled.
      combo->AddString(LoadText(kNoPolicies[kind]));
      combo->SetCurSel(0);
    }
  }
  // Must run before the check for an empty name list: it enables the name list, which the branch
  // for no policies disables again.
  EnterAllNamedMode();
  if (names->GetCount() > 0) {
    names->SetCurSel(0);
  } else {
    names->AddString(LoadText(IDS_NO_POLICIES));
    names->SetCurSel(0);
    for (int id : {int(IDC_CHOOSE_NAME), int(IDC_CHOOSE_ALL_NAMED), int(IDC_CHOOSE_INDIVIDUAL), int(IDOK)})
      GetDlgItem(id)->EnableWindow(FALSE);
  }
  return TRUE;
}

// Only the enabled state of the kind controls changes here. Their ticks and selections remain, so
// they are back when the user returns to the individual mode.
void CPolicyChoiceDlg::EnterAllNamedMode()
{
  m_mode = 0;
  CheckRadioButton(IDC_CHOOSE_INDIVIDUAL, IDC_CHOOSE_ALL_NAMED, IDC_CHOOSE_ALL_NAMED);
  for (int kind = 0; kind < 3; ++kind) {
    KindCheck(kind)->EnableWindow(FALSE);
    KindCombo(kind)->EnableWindow(FALSE);
  }
  GetDlgItem(IDC_CHOOSE_NAME)->EnableWindow(TRUE);
}

void CPolicyChoiceDlg::EnterIndividualMode()
{
  m_mode = 1;
  CheckRadioButton(IDC_CHOOSE_INDIVIDUAL, IDC_CHOOSE_ALL_NAMED, IDC_CHOOSE_INDIVIDUAL);
  GetDlgItem(IDC_CHOOSE_NAME)->EnableWindow(FALSE);
  // Kinds without policies are passed over and keep the disabled state that EnterAllNamedMode gave
  // them during initialization.
  for (int kind = 0; kind < 3; ++kind)
    if (m_hasPolicies[kind])
      KindCheck(kind)->EnableWindow(TRUE);
  UpdateKindCombos();
}

// Brings the combos in line with the check boxes; it runs after each click on a kind and on
// entering the individual mode.
void CPolicyChoiceDlg::UpdateKindCombos()
{
  for (int kind = 0; kind < 3; ++kind) {
    CComboBox *combo = KindCombo(kind);
    bool ticked = KindTicked(kind);
    combo->EnableWindow(ticked);
    // A newly ticked kind starts with its first entry, so that a tick comes with a choice. A
    // selection made earlier is kept.
    if (ticked && combo->GetCurSel() < 0 && combo->GetCount() > 0)
      combo->SetCurSel(0);
  }
}

void CPolicyChoiceDlg::OnAllNamed() { EnterAllNamedMode(); }

void CPolicyChoiceDlg::OnIndividual() { EnterIndividualMode(); }

void CPolicyChoiceDlg::OnKindClicked() { UpdateKindCombos(); }

// ------------------------------------------------------------ Delete Policy

CDeletePolicyDlg::CDeletePolicyDlg(CNxRulesDoc *doc, CWnd *parent) : CPolicyChoiceDlg(IDD_DELETE_POLICY, doc, parent)
{
}

// Runs the shared setup first, which leaves the dialog in the all-named mode, and then narrows it
// unless the user may write all three kinds. With write bits for security and compression alone,
// the mode is fixed to individual and the bandwidth check box is disabled.
BOOL CDeletePolicyDlg::OnInitDialog()
{
  CPolicyChoiceDlg::OnInitDialog();
  DWORD word = Permissions();
  if ((word & kKindWriteBits[0]) && (word & kKindWriteBits[1]) && (word & kKindWriteBits[2]))
    return TRUE;
  // Deleting by one name would reach kinds the user may not change: only
  // the kinds the user writes are offered, one by one.
  m_mode = 1;
  CheckRadioButton(IDC_CHOOSE_INDIVIDUAL, IDC_CHOOSE_ALL_NAMED, IDC_CHOOSE_INDIVIDUAL);
  for (int id : {int(IDC_CHOOSE_ALL_NAMED), int(IDC_CHOOSE_INDIVIDUAL), int(IDC_CHOOSE_NAME)})
    GetDlgItem(id)->EnableWindow(FALSE);
  for (int kind = 0; kind < 3; ++kind)
    KindCheck(kind)->EnableWindow((word & kKindWriteBits[kind]) != 0);
  return TRUE;
}

// Nothing is deleted here: m_chosen is filled for the caller. The last rule base of a kind cannot
// be chosen, and a refusal keeps the dialog open.
void CDeletePolicyDlg::OnOK()
{
  bool refused = false;
  if (m_mode == 1) {
    bool any = false;
    for (int kind = 0; kind < 3; ++kind)
      any |= KindTicked(kind);
    if (!any) {
      AfxMessageBox(IDS_DELETE_NONE_CHOSEN, MB_OK);
      return;
    }
    for (int kind = 0; kind < 3; ++kind) {
      if (!KindTicked(kind))
        continue;
      CComboBox *combo = KindCombo(kind);
      // A single entry means there would be nothing left of this kind. The loop goes on after a
      // refusal, so the user is told about each ticked kind that cannot be deleted from.
      if (combo->GetCount() == 1) {
        AfxMessageBox(kLastPolicy[kind], MB_ICONERROR);
        refused = true;
      } else if (combo->GetCurSel() >= 0) {
        m_chosen[kind] = static_cast<CRuleBase *>(combo->GetItemDataPtr(combo->GetCurSel()));
      }
    }
    if (!refused)
      EndDialog(IDOK);
    return;
  }
  auto *names = static_cast<CComboBox *>(GetDlgItem(IDC_CHOOSE_NAME));
  // With one name left, deleting by name is refused before the kinds are looked at.
  if (names->GetCount() <= 1) {
    AfxMessageBox(IDS_DELETE_LAST_POLICY, MB_ICONERROR);
    return;
  }
  CString name = ChosenName();
  for (int kind = 0; kind < 3; ++kind) {
    CComboBox *combo = KindCombo(kind);
    int at = FindExact(combo, name);
    // A kind that has no policy of this name is left out and its m_chosen stays null.
    if (at < 0)
      continue;
    // The name list can hold several names while one kind has a single policy. If security has "A"
    // and "B" but bandwidth only "A", deleting "A" is refused because of bandwidth, and security's
    // "A" is kept too.
    if (combo->GetCount() == 1) {
      AfxMessageBox(kLastPolicy[kind], MB_ICONERROR);
      refused = true;
    } else {
      m_chosen[kind] = static_cast<CRuleBase *>(combo->GetItemDataPtr(at));
    }
  }
  // The name is deleted from all its kinds or from none. Choices already stored are cleared
  // because the dialog stays open, and a later OK with another name would not overwrite kinds that
  // lack that name.
  if (refused) {
    for (CRuleBase *&chosen : m_chosen)
      chosen = nullptr;
    return;
  }
  EndDialog(IDOK);
}

// ------------------------------------------------------------ Open Policy

COpenPolicyDlg::COpenPolicyDlg(CNxRulesDoc *doc, CWnd *parent) : CPolicyChoiceDlg(IDD_OPEN_POLICY, doc, parent) {}

// Unlike Delete Policy, a kind with a single policy is accepted. Kinds that are not ticked, or
// that lack the chosen name, keep a null m_chosen.
void COpenPolicyDlg::OnOK()
{
  if (m_mode == 1) {
    bool any = false;
    for (int kind = 0; kind < 3; ++kind)
      any |= KindTicked(kind);
    if (!any) {
      AfxMessageBox(IDS_OPEN_NONE_CHOSEN, MB_OK);
      return;
    }
    for (int kind = 0; kind < 3; ++kind) {
      CComboBox *combo = KindCombo(kind);
      if (KindTicked(kind) && combo->GetCurSel() >= 0)
        m_chosen[kind] = static_cast<CRuleBase *>(combo->GetItemDataPtr(combo->GetCurSel()));
    }
    EndDialog(IDOK);
    return;
  }
  CString name = ChosenName();
  for (int kind = 0; kind < 3; ++kind) {
    CComboBox *combo = KindCombo(kind);
    int at = FindExact(combo, name);
    if (at >= 0)
      m_chosen[kind] = static_cast<CRuleBase *>(combo->GetItemDataPtr(at));
  }
  EndDialog(IDOK);
}

// ------------------------------------------------------------ installed policies

CInstalledPolicyList::~CInstalledPolicyList()
{
  // The late-reply callback and the deferred call both hold this object's address, so both are
  // cancelled before the reply is released and the members go away. The session is asked for anew,
  // as there may be none by now.
  if (CNxSession *session = GetSession())
    session->ForgetLateReplies(this);
  RwForgetLater(this);
  nxset_release(m_reply);
}

// Sets up the columns, asks the server, and fills the rows with what came within the wait. When
// the answer is still out, the rows come later through TakeLateAnswer.
void CInstalledPolicyList::Fill(CListCtrl *list)
{
  m_list = list;
  list->DeleteAllItems();
  const UINT titles[] = {IDS_COLUMN_TARGET, IDS_COLUMN_POLICY, IDS_COLUMN_INSTALL_TIME, IDS_COLUMN_STATUS};
  for (int c = 0; c < 4; ++c) {
    CString title = LoadText(titles[c]);
    // Each column is as wide as its title plus 15 pixels.
    list->InsertColumn(c, title, LVCFMT_LEFT, list->GetStringWidth(title) + 15);
  }
  CNxSession *session = GetSession();
  // Without a session the list keeps its columns and no rows, so SelectShownTarget returns false.
  if (!session)
    return;
  // Read as the store reads its server sets, with the store's definitions:
  // the server names the targets as the objects both sides know. An empty
  // list must not stand for an answer that did not come: until it comes the
  // window says so, and then the list fills.
  CRulewrightApp *app = RwGetApp();
  CNxObjectStore *store = app ? app->GetStore() : nullptr;
  CNxServerSetSource source(session, "get-installed-candidates", nullptr);
  // Drops a follower left from an earlier call and registers the new one before the request is
  // made, so that it is in place when the read gives up waiting.
  session->ForgetLateReplies(this);
  session->FollowLateReply(this, [this, session](NxSet *late) {
    RwLateAnswer answer = RwReadLateAnswer(session, late);
    NxSet *body = answer.refused ? nullptr : late->Find(NxAtom("body"));
    // The deferred call runs after this callback has returned, so it needs its own reference to
    // the rows. The shared pointer releases that reference once the stored call is gone, whether
    // it ran or was cancelled.
    std::shared_ptr<NxSet> objects(nxset_addref(body ? body->Find(NxAtom("objects")) : nullptr),
                                   [](NxSet *set) { nxset_release(set); });
    RwRunLaterInWindow(this, [this, answer, objects] { TakeLateAnswer(answer, objects.get()); });
  });
  // Stands before the read so that its outcome, asked for below, covers the request.
  CRwRequestRun run(session, IDS_COMMAND_INSTALLED_POLICIES);
  NxSet *objects = source.Read(store ? store->GetDefinitions() : nullptr);
  // A refusal is told as the server gave it; the empty list says why it is
  // empty, refused or not answered yet.
  if (!objects && source.WasRefused())
    session->TellRefusal("get-installed-candidates", source.GetRefusalText());
  const RwRequestEnd end = run.Outcome();
  if (end != RW_REQUEST_DONE && list->GetParent()) {
    CString caption;
    list->GetParent()->GetWindowText(caption);
    // The caption promises a later answer only while a late reply is really being followed;
    // otherwise nothing would ever put the old caption back.
    if (end == RW_REQUEST_NOT_KNOWN && session->FollowsLateReply(this)) {
      m_caption = caption;  // put back when the late answer comes
      list->GetParent()->SetWindowText(RwInstalledListNotKnownCaption(caption));
    } else if (end == RW_REQUEST_REFUSED) {
      list->GetParent()->SetWindowText(RwInstalledListRefusedCaption(caption));
    }
  }
  // Hands over the reference from the read. A null result clears the list.
  FillRows(objects);
}

// Runs from the deferred call set up in Fill. A refusal is shown and leaves the rows as they are.
void CInstalledPolicyList::TakeLateAnswer(const RwLateAnswer &answer, NxSet *objects)
{
  // A filled m_caption marks that Fill replaced the window's caption; it is emptied afterwards so
  // the restoring happens once.
  if (m_list && m_list->GetParent() && !m_caption.IsEmpty())
    m_list->GetParent()->SetWindowText(m_caption);
  m_caption.Empty();
  RwShowRefusal(answer);
  // FillRows takes over a reference, while the caller's shared pointer will release its own, hence
  // the extra one.
  if (!answer.refused && m_list)
    FillRows(nxset_addref(objects));
}

void CInstalledPolicyList::FillRows(NxSet *objects)
{
  CListCtrl *list = m_list;
  // The rows' item data point into m_reply, so the rows go before the old reply is released, and
  // the new reply is kept for as long as its rows are shown.
  list->DeleteAllItems();
  nxset_release(m_reply);
  m_reply = objects;
  // The row number is counted apart from i, because named entries are skipped: with a named entry
  // at 0 and elements at 1 and 2, the elements become rows 0 and 1.
  for (int i = 0, row = 0; objects && i < objects->Count(); ++i) {
    NxSet *entry = objects->ValueAt(i);
    // Only the list's elements are installed policies.
    if (!entry || *objects->KeyAt(i).Text())
      continue;
    list->InsertItem(row, Attr(entry, "target"));
    list->SetItemText(row, 1, Attr(entry, "policy"));
    list->SetItemText(row, 2, Attr(entry, "time"));
    list->SetItemText(row, 3, Attr(entry, "status"));
    list->SetItemData(row, DWORD_PTR(entry));
    ++row;
  }
}

// A true result means the focus was moved to the list. The OnInitDialog callers then return FALSE,
// so that the dialog does not set the focus to its first control.
bool CInstalledPolicyList::SelectShownTarget(CNxRulesDoc *doc)
{
  if (!m_list || !doc || !doc->IsShowingInstalledPolicy() || m_list->GetItemCount() == 0)
    return false;
  CString shown = doc->GetInstalledTarget();
  for (int row = 0, n = m_list->GetItemCount(); row < n; ++row) {
    auto *entry = reinterpret_cast<NxSet *>(m_list->GetItemData(row));
    if (!strcasecmp(Attr(entry, "target"), shown.GetString())) {
      m_list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      break;
    }
  }
  m_list->SetFocus();
  return true;
}

// The outputs are written only after both checks have passed; on false they keep their former
// values.
bool CInstalledPolicyList::TakeChosen(CString &target, CString &policy)
{
  int row = m_list ? m_list->GetNextItem(-1, LVNI_SELECTED) : -1;
  if (row < 0) {
    AfxMessageBox(IDS_NOTHING_SELECTED, MB_OK);
    return false;
  }
  auto *entry = reinterpret_cast<NxSet *>(m_list->GetItemData(row));
  CString chosenTarget = Attr(entry, "target"), chosenPolicy = Attr(entry, "policy");
  if (CompiledForOldTargets(chosenPolicy)) {
    AfxMessageBox(IDS_INSTALLED_OLD_VERSION, MB_OK);
    return false;
  }
  target = chosenTarget;
  policy = chosenPolicy;
  return true;
}

// ------------------------------------------------------------ Open Security Policy

BEGIN_MESSAGE_MAP(COpenSecurityPolicyDlg, CDialog)
  ON_CONTROL(LBN_SETFOCUS, IDC_AVAILABLE_POLICIES, OnListFocus)
  ON_LBN_DBLCLK(IDC_AVAILABLE_POLICIES, OnListDoubleClick)
  ON_BN_CLICKED(IDC_RENAME_POLICY, OnRename)
  ON_BN_CLICKED(IDC_DELETE_POLICY, OnDelete)
  ON_BN_CLICKED(IDC_SHOW_POLICY, OnShowPolicy)
  ON_NOTIFY(NM_CLICK, IDC_INSTALLED_LIST, OnInstalledClick)
  ON_NOTIFY(NM_DBLCLK, IDC_INSTALLED_LIST, OnInstalledDoubleClick)
END_MESSAGE_MAP()

COpenSecurityPolicyDlg::COpenSecurityPolicyDlg(CNxRulesDoc *doc, CWnd *parent)
    : CDialog(IDD_OPEN_SECURITY_POLICY, parent), m_doc(doc), m_permission(RW_PERM_SECURITY_WRITE, 1)
{
  RwAddOpenPolicyResources();
  CRulewrightApp *app = RwGetApp();
  // A preset from the document's active selection. OK replaces it in DoDataExchange, and Show
  // Policy clears it.
  m_chosen = doc ? doc->GetSelected(app ? app->GetActiveRuleBaseIndex() : 0) : nullptr;
}

CListBox *COpenSecurityPolicyDlg::RuleBases() { return static_cast<CListBox *>(GetDlgItem(IDC_AVAILABLE_POLICIES)); }

BOOL COpenSecurityPolicyDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // The permission policy needs the dialog and the Rename and Delete windows before SetTargetMode
  // below applies it for the first time.
  m_permission.dialog = this;
  m_permission.controls = {GetDlgItem(IDC_RENAME_POLICY)->m_hWnd, GetDlgItem(IDC_DELETE_POLICY)->m_hWnd};
  CListBox *list = RuleBases();
  CRuleBase *selected = m_doc ? m_doc->GetSelected(0) : nullptr;
  for (int i = 0, n = m_doc ? m_doc->GetRuleBaseCount(0) : 0; i < n; ++i) {
    CRuleBase *ruleBase = m_doc->GetRuleBase(i, 0);
    if (!ruleBase || !strcasecmp(ruleBase->GetName().GetString(), kRevertName))
      continue;
    int at = list->AddString(ruleBase->GetName());
    list->SetItemDataPtr(at, ruleBase);
    if (ruleBase == selected)
      list->SetCurSel(at);
  }
  SetTargetMode(false);

  auto *installed = static_cast<CListCtrl *>(GetDlgItem(IDC_INSTALLED_LIST));
  CRulewrightApp *app = RwGetApp();
  if (app && app->GetAppConf().GetMode() == RW_MODE_ROUTERS) {
    // Routers have no installed policies to show.
    installed->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_SHOW_POLICY)->ShowWindow(SW_HIDE);
    CRect box, window;
    list->GetWindowRect(&box);
    GetWindowRect(&window);
    // The margin is 20 vertical dialog units, turned into pixels by MapDialogRect. With a base
    // unit height of 16 that is 20 * 16 / 8 = 40 pixels; a list ending at 500 in a window whose
    // top is 100 gives a height of 440.
    CRect margin(0, 0, 0, 20);
    MapDialogRect(&margin);
    MoveWindow(window.left, window.top, window.Width(), box.bottom + margin.bottom - window.top);
    return TRUE;
  }
  m_installed.Fill(installed);
  if (m_installed.SelectShownTarget(m_doc)) {
    SetTargetMode(true);
    return FALSE;
  }
  return TRUE;
}

// Switches between working on an available rule base (Rename, Delete, OK) and on an installed
// policy (Show Policy). The permission is applied last, so that the enabling above does not
// override what it sets on Rename and Delete.
void COpenSecurityPolicyDlg::SetTargetMode(bool target)
{
  GetDlgItem(IDC_RENAME_POLICY)->EnableWindow(!target);
  GetDlgItem(IDC_DELETE_POLICY)->EnableWindow(!target);
  GetDlgItem(IDOK)->EnableWindow(!target);
  GetDlgItem(IDC_SHOW_POLICY)->EnableWindow(target);
  m_permission.Apply();
}

void COpenSecurityPolicyDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  // Only the saving pass, as on OK, reads the list; the loading pass must leave the preset
  // m_chosen alone.
  if (!dx->m_bSaveAndValidate)
    return;
  CListBox *list = RuleBases();
  int at = list->GetCurSel();
  m_chosen = at >= 0 ? static_cast<CRuleBase *>(list->GetItemDataPtr(at)) : nullptr;
  m_permission.Apply();
}

void COpenSecurityPolicyDlg::OnListFocus() { SetTargetMode(false); }

// OnOK saves the dialog data first, which is how the double-clicked rule base reaches m_chosen.
void COpenSecurityPolicyDlg::OnListDoubleClick() { OnOK(); }

void COpenSecurityPolicyDlg::OnInstalledClick(NMHDR *, LRESULT *result)
{
  // Clearing the selection here leaves one choice visible at a time, either a rule base or an
  // installed policy.
  RuleBases()->SetCurSel(-1);
  SetTargetMode(true);
  *result = 0;
}

void COpenSecurityPolicyDlg::OnInstalledDoubleClick(NMHDR *, LRESULT *result)
{
  OnShowPolicy();
  *result = 0;
}

void COpenSecurityPolicyDlg::OnShowPolicy()
{
  if (!m_installed.TakeChosen(m_target, m_policy))
    return;
  // Ending the dialog directly bypasses DoDataExchange, so m_chosen is cleared here. The caller
  // can then tell an installed policy from a chosen rule base.
  m_chosen = nullptr;
  EndDialog(IDOK);
}

// Renames the rule base in the document right away and then updates its row.
void COpenSecurityPolicyDlg::OnRename()
{
  CListBox *list = RuleBases();
  int at = list->GetCurSel();
  if (at < 0)
    return;
  auto *ruleBase = static_cast<CRuleBase *>(list->GetItemDataPtr(at));
  CRenamePolicyDlg rename(m_doc, this);
  if (rename.DoModal() != IDOK || !ruleBase)
    return;
  ruleBase->SetName(rename.m_name);
  CRulewrightApp *app = RwGetApp();
  int active = app ? app->GetActiveRuleBaseIndex() : 0;
  // The document's title changes only if the renamed rule base is the one selected at the active
  // index.
  if (m_doc && m_doc->GetSelected(active) == ruleBase)
    m_doc->SetTitle(rename.m_name);
  if (m_doc)
    m_doc->SetModifiedFlag(CNxRulesDoc::KindOf(ruleBase), 1);
  // The row is replaced by deleting and inserting, which loses its item data and selection, so
  // both are set again. InsertString keeps the old position even in a sorted list.
  list->DeleteString(at);
  at = list->InsertString(at, rename.m_name);
  list->SetItemDataPtr(at, ruleBase);
  list->SetCurSel(at);
}

// Removes the rule base from the document as soon as the user confirms. The last one in the list
// is refused before anything is asked.
void COpenSecurityPolicyDlg::OnDelete()
{
  CListBox *list = RuleBases();
  if (list->GetCount() <= 1) {
    AfxMessageBox(IDS_DELETE_LAST_POLICY, MB_ICONERROR);
    return;
  }
  int at = list->GetCurSel();
  if (at < 0)
    return;
  CString name;
  list->GetText(at, name);
  CString question;
  AfxFormatString1(question, IDS_DELETE_POLICY_ASK, name);
  if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  // The pointer is read before its row is deleted, and the row goes before the rule base is
  // removed, so no row is left pointing at it.
  auto *ruleBase = static_cast<CRuleBase *>(list->GetItemDataPtr(at));
  list->DeleteString(at);
  list->SetCurSel(0);
  if (m_doc && ruleBase)
    m_doc->RemoveRuleBase(ruleBase, 1);
  // Comes after the removal so that the tab titles follow the rule bases selected now. The cast
  // gives null, and nothing is done, when there is no tab view or it is of another class.
  if (auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView()))
    tabs->RefreshTabs();
}

// ------------------------------------------------------------ View Installed Policies

BEGIN_MESSAGE_MAP(CInstalledPoliciesDlg, CDialog)
  ON_BN_CLICKED(IDC_SHOW_POLICY, OnShowPolicy)
  ON_NOTIFY(NM_CLICK, IDC_INSTALLED_LIST, OnInstalledClick)
  ON_NOTIFY(NM_DBLCLK, IDC_INSTALLED_LIST, OnInstalledDoubleClick)
END_MESSAGE_MAP()

CInstalledPoliciesDlg::CInstalledPoliciesDlg(CNxRulesDoc *doc, CWnd *parent)
    : CDialog(IDD_INSTALLED_POLICIES, parent), m_doc(doc)
{
  RwAddOpenPolicyResources();
}

BOOL CInstalledPoliciesDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // Show Policy stays disabled until a click in the list or a preselected row enables it.
  GetDlgItem(IDC_SHOW_POLICY)->EnableWindow(FALSE);
  m_installed.Fill(static_cast<CListCtrl *>(GetDlgItem(IDC_INSTALLED_LIST)));
  if (m_installed.SelectShownTarget(m_doc)) {
    GetDlgItem(IDC_SHOW_POLICY)->EnableWindow(TRUE);
    return FALSE;
  }
  return TRUE;
}

void CInstalledPoliciesDlg::OnInstalledClick(NMHDR *, LRESULT *result)
{
  // A click beside the rows may enable the button with nothing selected; TakeChosen then tells the
  // user and the dialog stays open.
  GetDlgItem(IDC_SHOW_POLICY)->EnableWindow(TRUE);
  *result = 0;
}

void CInstalledPoliciesDlg::OnInstalledDoubleClick(NMHDR *, LRESULT *result)
{
  OnShowPolicy();
  *result = 0;
}

void CInstalledPoliciesDlg::OnShowPolicy()
{
  if (m_installed.TakeChosen(m_target, m_policy))
    EndDialog(IDOK);
}
