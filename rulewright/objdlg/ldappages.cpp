/*
 * Edits an LDAP account unit through three pages over one shared `set`: general data with the
 * branches, encryption, and the users' preferences. The general page decides on the unit's usage
 * and adds the preferences page to the sheet or removes it accordingly. Both fetch buttons save
 * their page first, build the request from the set, run it through RunFetch and load the page
 * again once the answer is stored. Branches that an external user group still names are kept from
 * being edited or deleted, since groups refer to them by path.
 */
#include "objdlg/ldappages.h"

#include <strings.h>

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxedaccount.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "common/serveroperation.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxu/dn.h"
#include "objdlg/ldapbranch.h"
#include "objdlg/res/rwldapres.h"
#include "objdlg/res/rwsvrres.h"
#include "objdlg/svreditors.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"

namespace {

const char *const kHostsAndGateways = "type = 'host' | type = 'gateway'";
// Ordered from weakest to strongest: the encryption page compares positions in this array to find
// a minimum above the maximum.
const char *const kStrengths[] = {"auth", "export", "strong"};
// The schemes users of the unit may be allowed, by their check boxes.
const struct {
  int check;
  const char *attr;
} kSchemes[] = {
    {IDC_LDAP_SKEY, "SKey"},         {IDC_LDAP_SECURID, "SecurID"},     {IDC_LDAP_OS_PASSWORD, "OS Password"},
    {IDC_LDAP_NX_PASSWORD, "Nexora Password"}, {IDC_LDAP_RADIUS, "RADIUS"}, {IDC_LDAP_DEFENDER, "Defender"},
    {IDC_LDAP_TACACS, "TACACS"},
};
// The names offered as default scheme. They are not quite the attributes of kSchemes: "Axent
// Pathways" is governed by the "Defender" attribute, and SKey is not offered.
const char *const kDefaultSchemes[] = {"SecurID", "OS Password", "Nexora Password", "Axent Pathways", "RADIUS", "TACACS"};

// Gives an empty text for a null set or a missing attribute, so callers can compare the result
// without a null test.
const char *Text(NxSet *set, const char *key)
{
  const char *text = set ? GetAttrString(set, key) : nullptr;
  return text ? text : "";
}

bool IsTrue(NxSet *set, const char *key) { return !strcasecmp(Text(set, key), "true"); }

CNxObjectCategory *Table(int index)
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(index) : nullptr;
}

bool HasWritePermission()
{
  CNxObjectStore *store = GetObjectStore();
  // Compared with the whole mask, so that holding some of its bits is not enough. Without a store
  // there is no permission.
  return store && (store->GetPermissions() & RW_SERVER_PERMISSION) == RW_SERVER_PERMISSION;
}

void Enable(CWnd *page, int id, bool on)
{
  if (CWnd *w = page->GetDlgItem(id))
    w->EnableWindow(on);
}

void Show(CWnd *page, int id, bool on)
{
  if (CWnd *w = page->GetDlgItem(id))
    w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

void Warn(CDataExchange *dx, int control, UINT message)
{
  // The control is prepared before the message, so that the failed exchange leads the user back to
  // it.
  dx->PrepareCtrl(control);
  AfxMessageBox(message, MB_OK | MB_ICONWARNING);
  dx->Fail();
}

// The body of both fetches: the unit's server reference and a port.
NxSet *FetchBody(NxSet *unit, const char *portKey, const char *ssl)
{
  // The caller owns the one reference returned. Server and port go in as copies, which leaves the
  // unit's own entries where they are.
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  if (NxSet *server = unit->Find(NxAtom("server")))
    body->Set(NxAtom("server"), nxset_copy(server, -1));
  // The request calls it `port` whichever key it came from: a unit with `ldap_ssl_port` 636 and
  // that key passed in sends `port` 636.
  if (NxSet *port = unit->Find(NxAtom(portKey)))
    body->Set(NxAtom("port"), nxset_copy(port, -1));
  if (ssl)
    nxobj_set(body, "ssl", ssl);
  return body;
}

// Runs one fetch under the operation window. The result (one reference,
// possibly null) when it ended well; null otherwise, after the report
// window for an error. *ok tells a done operation from the rest.
NxSet *RunFetch(CWnd *page, const char *subject, NxSet *body, UINT waitText, UINT errorCaption, bool *ok)
{
  *ok = false;
  CNxSession *session = GetSession();
  if (!session)
    return nullptr;
  CServerOperationDlg dialog(waitText, page, "abort-command");
  COperationResultHandler done(session, &dialog,
                               COperationResultHandler::END_ON_SUCCESS | COperationResultHandler::KEEP_RESULT);
  NxOperationOutcome outcome = RunServerOperation(dialog, done, subject, body);
  // Taken whatever the outcome, so that the reference ends up here and can be released if the
  // fetch did not end well.
  NxSet *result = done.TakeResult();
  // A refused request has had the session's error box; an aborted one
  // leaves everything as it was.
  if (outcome == NX_OPERATION_FAILED) {
    COperationReportDlg report(COperationReportDlg::MODE_CLOSE, page, "abort-command");
    AfxLoadString(errorCaption, report.m_caption);
    report.m_reportText = done.m_resultText;
    report.DoModal();
  }
  if (outcome != NX_OPERATION_OK) {
    if (result)
      nxset_release(result);
    return nullptr;
  }
  *ok = true;
  // May be null even now, which is why callers test *ok and not the pointer.
  return result;
}

}  // namespace

// Looks for the first external user group tied to this branch of this unit and, if asked, gives
// its name. Unit, scope and branch are compared as text without regard to case. A group with scope
// "All_Branches" holds no single branch: with branch "o=acme" stored it does not block that
// branch, while a "Whole_Branch" group does. A null name or a missing users table answers false.
bool LdapBranchInUse(const char *unitName, const char *branch, std::string *group)
{
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *users = store ? store->GetUsers(2) : nullptr;
  if (!users || !unitName || !branch)
    return false;
  POSITION pos = users->GetStartPosition();
  while (pos) {
    CNxObject *object = nullptr;
    users->GetNextObject(pos, object);
    NxSet *set = object ? object->GetSet() : nullptr;
    if (!set || strcmp(Text(set, "type"), "extusrgroup") != 0)
      continue;
    const char *unit = GetRefTargetName(set, "au");
    if (!unit || strcasecmp(unit, unitName) != 0 || !strcasecmp(Text(set, "Group_Scope"), "All_Branches") ||
        strcasecmp(Text(set, "branch"), branch) != 0)
      continue;
    if (group)
      *group = object->GetName();
    return true;
  }
  return false;
}

// ------------------------------------------------------------ General page

IMPLEMENT_DYNAMIC(CLDAPGeneralPage, CSvrGeneralPage)

BEGIN_MESSAGE_MAP(CLDAPGeneralPage, CSvrGeneralPage)
  ON_BN_CLICKED(IDC_LDAP_USER_MANAGEMENT, OnUserManagementClicked)
  ON_BN_CLICKED(IDC_LDAP_CRL, OnCrlClicked)
  ON_BN_CLICKED(IDC_LDAP_BRANCH_ADD, OnAddBranch)
  ON_BN_CLICKED(IDC_LDAP_BRANCH_EDIT, OnEditBranch)
  ON_LBN_DBLCLK(IDC_LDAP_BRANCHES, OnEditBranch)
  ON_BN_CLICKED(IDC_LDAP_BRANCH_DELETE, OnDeleteBranch)
  ON_BN_CLICKED(IDC_LDAP_FETCH_BRANCHES, OnFetchBranches)
END_MESSAGE_MAP()

CLDAPGeneralPage::CLDAPGeneralPage(CNxPropertySheet *sheet, CLDAPAuthTab *usersPage)
    : CSvrGeneralPage(IDD_LDAP_GENERAL), m_sheet(sheet), m_usersPage(usersPage)
{
  RwAddLdapResources();
}

bool CLDAPGeneralPage::UserManagementOffered() const
{
  CNxObjectStore *store = GetObjectStore();
  const char *use = store ? store->GetProperty("nxldap_UseLDAP") : nullptr;
  // A missing store or property means not offered.
  return use && !strcasecmp(use, "true");
}

BOOL CLDAPGeneralPage::OnInitDialog()
{
  // The branches can be looked through without the right to change them.
  m_policy.dialog = this;
  CWnd *list = GetDlgItem(IDC_LDAP_BRANCHES);
  CWnd *edit = GetDlgItem(IDC_LDAP_BRANCH_EDIT);
  for (CWnd *w : {list, edit})
    if (w)
      m_policy.controls.push_back(w->m_hWnd);
  // Without the write permission the button still opens the dialog, but only to look, and its
  // caption says so.
  if (edit && !HasWritePermission())
    m_policy.relabels[edit->m_hWnd] = IDS_LDAP_VIEW;
  // The defaults are the Users Preferences page's to show: left alone, it
  // keeps the unit as stored.
  auto defaults = [this] {
    // Fills in missing attributes only, so a scheme stored as "false" stays off.
    for (const auto &scheme : kSchemes)
      if (!set->Find(NxAtom(scheme.attr)))
        nxobj_set(set, scheme.attr, "true");
    if (!set->Find(NxAtom("use_default_auth")))
      nxobj_set(set, "use_default_auth", "true");
    if (!set->Find(NxAtom("default_auth")))
      nxobj_set(set, "default_auth", "Nexora Password");
  };
  // With a preferences page the defaults go through its SetUp; without one they are written to the
  // set at once.
  if (set && m_usersPage)
    m_usersPage->SetUp(defaults);
  else if (set)
    defaults();
  BOOL result = CSvrGeneralPage::OnInitDialog();
  // Fetching needs the server, so without a session the button is off.
  if (!GetSession())
    Enable(this, IDC_LDAP_FETCH_BRANCHES, false);
  // Reads the usage boxes, so it has to wait until the base call has loaded them.
  UpdateUsage();
  return result;
}

void CLDAPGeneralPage::DoDataExchange(CDataExchange *dx)
{
  // Names CNxPropertyPage's version, not that of the direct base CSvrGeneralPage; name, comment,
  // host and colour are exchanged below with this page's own controls.
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  bool saving = dx->m_bSaveAndValidate;
  if (!saving) {
    // Written into the set, not just shown, and only where the attribute is missing, so stored
    // values win.
    const char *defaults[][2] = {
        {"port", "389"}, {"priority", "1"}, {"ReadPermission", "true"}, {"WritePermission", "true"}};
    for (const auto &d : defaults)
      if (!set->Find(NxAtom(d[0])))
        nxobj_set(set, d[0], d[1]);
  }
  x.DDX_ObjectName(IDC_LDAP_NAME, 1, nullptr, 0);
  x.DDX_Comments(IDC_LDAP_COMMENT);
  x.DDX_CheckBool(IDC_LDAP_USER_MANAGEMENT, "user_usage", nullptr, nullptr, 0);
  if (!UserManagementOffered()) {
    // Without LDAP account management the unit can serve revocation lists
    // only: its user management reads off and is saved so.
    if (!saving)
      CheckDlgButton(IDC_LDAP_USER_MANAGEMENT, 0);
    x.DDX_CheckInList(IDC_LDAP_CRL, "ldap_usage", "crl", 1, 1);
    Enable(this, IDC_LDAP_USER_MANAGEMENT, false);
  } else {
    // "user" is exchanged ahead of "crl"; the encryption page looks for "user" in the first place
    // of `ldap_usage`, so the order matters.
    x.DDX_CheckInList(IDC_LDAP_USER_MANAGEMENT, "ldap_usage", "user", 1, 1);
    x.DDX_CheckInList(IDC_LDAP_CRL, "ldap_usage", "crl", 0, 0);
  }
  ExchangeHost(x, m_hostCombo, IDC_LDAP_HOST, "server", kHostsAndGateways);
  // With SSL the plain port is only shown: it is neither checked nor written, as the fetch then
  // uses `ldap_ssl_port`.
  if (IsTrue(set, "ldap_use_ssl")) {
    if (!saving)
      SetDlgItemText(IDC_LDAP_PORT, Text(set, "port"));
    Enable(this, IDC_LDAP_PORT, false);
  } else {
    if (!saving)
      Enable(this, IDC_LDAP_PORT, true);
    x.SetRange(1, 65535);
    x.DDX_Text(IDC_LDAP_PORT, "port", NXX_NUMBER | NXX_REQUIRED);
    // The range would otherwise still be set for the exchanges that follow.
    x.ClearRange();
  }
  x.DDX_Text(IDC_LDAP_LOGIN_DN, "login_dn", 0);
  GetDlgItemText(IDC_LDAP_LOGIN_DN, m_loginDn);
  x.DDX_Text(IDC_LDAP_PASSWORD, "login_password", NXX_SECRET);
  x.DDX_CheckBool(IDC_LDAP_READ, "ReadPermission", nullptr, nullptr, 0);
  x.DDX_CheckBool(IDC_LDAP_WRITE, "WritePermission", nullptr, nullptr, 0);
  x.DDX_Color(IDC_LDAP_COLOR, m_colorCombo);
  if (!saving)
    FillBranches(-1);
  x.DDX_Text(IDC_LDAP_PRIORITY, "priority", NXX_NUMBER);
  x.SetSpinRange(IDC_LDAP_PRIORITY_SPIN, 1, 100);
  x.DDV_NumberRange(IDC_LDAP_PRIORITY, 1, 100, 0);
  if (!saving) {
    // A load ends here; what follows are the checks and corrections of a save.
    ApplyPolicy();
    return;
  }
  m_loginDn.Trim();
  // An empty login name is accepted; only a text that is no distinguished name is refused.
  if (!m_loginDn.IsEmpty() && !dn_is_valid(m_loginDn))
    Warn(dx, IDC_LDAP_LOGIN_DN, IDS_LDAP_LOGIN_DN_BAD);
  // Replaces the value stored by DDX_Text above with the trimmed one.
  nxobj_set(set, "login_dn", m_loginDn);
  RequireChoice(x, IDC_LDAP_HOST, IDS_HOST_MISSING);
  NxSet *branches = set->Find(NxAtom("branches"));
  // Only a notice, the save goes through. A fetch suppresses it, being about to supply the
  // branches.
  if (!m_fetching && (!branches || branches->Count() == 0))
    AfxMessageBox(IDS_AU_NO_BRANCHES, MB_OK);
}

// Keeps at least one usage ticked and brings the sheet's tabs and the priority controls in line
// with the boxes. With both boxes clear it ticks user management again if that is offered,
// otherwise revocation lists.
void CLDAPGeneralPage::UpdateUsage()
{
  bool user = IsDlgButtonChecked(IDC_LDAP_USER_MANAGEMENT) != 0;
  bool crl = IsDlgButtonChecked(IDC_LDAP_CRL) != 0;
  if (!crl && !user) {
    AfxMessageBox(IDS_LDAP_USAGE_REQUIRED, MB_OK | MB_ICONINFORMATION);
    // Revocation lists are all a unit serves without LDAP account management.
    if (UserManagementOffered()) {
      CheckDlgButton(IDC_LDAP_USER_MANAGEMENT, 1);
      user = true;
    } else {
      CheckDlgButton(IDC_LDAP_CRL, 1);
    }
  }
  if (m_sheet && m_usersPage) {
    int index = m_sheet->GetPageIndex(m_usersPage);
    // A negative index means the page is not in the sheet; testing it keeps repeated calls from
    // adding the page twice.
    if (user && index < 0) {
      // Handed over before the page joins the sheet, since its exchange does nothing without a
      // set.
      m_usersPage->set = set;
      m_sheet->AddPage(m_usersPage);
    } else if (!user && index >= 0) {
      m_sheet->RemovePage(m_usersPage);
    }
  }
  for (int id : {IDC_LDAP_PRIORITY, IDC_LDAP_PRIORITY_LABEL, IDC_LDAP_PRIORITY_NOTE, IDC_LDAP_PRIORITY_SPIN})
    Show(this, id, user);
}

void CLDAPGeneralPage::OnUserManagementClicked() { UpdateUsage(); }

void CLDAPGeneralPage::OnCrlClicked()
{
  // One usage left is enough. Otherwise the box just cleared is ticked again, and as user
  // management has not changed, the tabs need no update.
  if (IsDlgButtonChecked(IDC_LDAP_CRL) || IsDlgButtonChecked(IDC_LDAP_USER_MANAGEMENT))
    return;
  AfxMessageBox(IDS_LDAP_USAGE_REQUIRED, MB_OK | MB_ICONINFORMATION);
  CheckDlgButton(IDC_LDAP_CRL, 1);
}

void CLDAPGeneralPage::FillBranches(int select)
{
  auto *list = dynamic_cast<CListBox *>(GetDlgItem(IDC_LDAP_BRANCHES));
  if (!list)
    return;
  list->ResetContent();
  NxSet *branches = set ? set->Find(NxAtom("branches")) : nullptr;
  for (int i = 0; branches && i < branches->Count(); ++i)
    list->AddString(branches->ValueAt(i)->Name().Text());
  // Holds the choice within the list: 3 of three rows becomes 2, and an empty list ends at -1, no
  // selection.
  if (select >= list->GetCount())
    select = list->GetCount() - 1;
  list->SetCurSel(select);
}

// Gives the selected branch and its row, or false after telling the user that nothing is selected
// or which group uses the branch. Editing is barred as well as deleting, because a renamed path
// would no longer match the group's `branch`.
bool CLDAPGeneralPage::SelectedFreeBranch(CString &branch, int &index)
{
  auto *list = dynamic_cast<CListBox *>(GetDlgItem(IDC_LDAP_BRANCHES));
  index = list ? list->GetCurSel() : -1;
  if (index < 0) {
    AfxMessageBox(IDS_LDAP_NO_BRANCH_SELECTED, MB_OK);
    return false;
  }
  list->GetText(index, branch);
  std::string group;
  if (LdapBranchInUse(set->Name().Text(), branch, &group)) {
    CString text;
    AfxFormatString1(text, IDS_LDAP_BRANCH_IN_USE, group.c_str());
    AfxMessageBox(text, MB_OK);
    return false;
  }
  return true;
}

// The first entry of the list named text, letter case ignored; -1 when none.
static int FindBranch(NxSet *branches, const char *text)
{
  for (int i = 0; branches && i < branches->Count(); ++i)
    if (!strcasecmp(branches->ValueAt(i)->Name().Text(), text))
      return i;
  return -1;
}

void CLDAPGeneralPage::OnAddBranch()
{
  if (!set)
    return;
  NxSet *branches = nxobj_child(set, "branches", 1);
  CLDAPBranchDlg dialog;
  dialog.m_branches = branches;
  if (dialog.DoModal() != IDOK)
    return;
  // The path is the entry's name. The dialog has already trimmed it and refused overlaps with the
  // listed branches, equal ones included, so no test for duplicates is needed here.
  nxobj_append(branches, new NxSet(NxAtom(static_cast<const char *>(dialog.m_path))));
  FillBranches(branches->Count() - 1);
}

void CLDAPGeneralPage::OnEditBranch()
{
  CString branch;
  int index = -1;
  if (!set || !SelectedFreeBranch(branch, index))
    return;
  NxSet *branches = set->Find(NxAtom("branches"));
  int entry = FindBranch(branches, branch);
  CLDAPBranchDlg dialog;
  dialog.m_path = branch;
  dialog.m_branches = branches;
  // Tells the dialog which entry to leave out of its overlap test; a path left unchanged would
  // otherwise collide with itself.
  dialog.m_entry = entry >= 0 ? branches->ValueAt(entry) : nullptr;
  if (dialog.DoModal() != IDOK || !dialog.m_entry)
    return;
  // Renamed in place, so the entry keeps its position and the same row can be selected again.
  dialog.m_entry->Rename(NxAtom(static_cast<const char *>(dialog.m_path)));
  FillBranches(index);
}

void CLDAPGeneralPage::OnDeleteBranch()
{
  CString branch;
  int index = -1;
  if (!set || !SelectedFreeBranch(branch, index))
    return;
  NxSet *branches = set->Find(NxAtom("branches"));
  int entry = FindBranch(branches, branch);
  if (entry >= 0)
    branches->RemoveAt(entry);
  // Selects the row above the deleted one: after row 2 it is row 1, after row 0 nothing.
  FillBranches(index - 1);
}

void CLDAPGeneralPage::OnFetchBranches()
{
  // Set just for this save, to hold back the notice about missing branches; later saves show it
  // again.
  m_fetching = true;
  BOOL saved = UpdateData(TRUE);
  m_fetching = false;
  if (!saved || !set)
    return;
  bool ssl = IsTrue(set, "ldap_use_ssl");
  // Port key and flag must agree. With the default ports, SSL sends 636 and "true", a plain
  // connection 389 and "false".
  NxSet *body = FetchBody(set, ssl ? "ldap_ssl_port" : "port", ssl ? "true" : "false");
  bool ok = false;
  NxSet *result = RunFetch(this, "ldap-fetch-branches", body, IDS_LDAP_FETCHING_BRANCHES,
                           IDS_LDAP_FETCH_BRANCHES_FAILED, &ok);
  // Released before the outcome is tested, so both ways out are covered.
  nxset_release(body);
  if (!ok)
    return;
  // The fetched list replaces the old one as a whole; a fetch that ended well without a result
  // leaves an empty list.
  NxSet *branches = result ? nxset_copy(result, -1) : new NxSet();
  branches->Rename(NxAtom(""));
  set->Set(NxAtom("branches"), branches);
  if (result)
    nxset_release(result);
  UpdateData(FALSE);
}

// ------------------------------------------------------------ Encryption page

IMPLEMENT_DYNAMIC(CLDAPEncTab, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CLDAPEncTab, CNxPropertyPage)
  ON_BN_CLICKED(IDC_LDAP_USE_SSL, UpdateSsl)
  ON_BN_CLICKED(IDC_LDAP_FETCH_FINGERPRINTS, OnFetchFingerprints)
END_MESSAGE_MAP()

CLDAPEncTab::CLDAPEncTab() : CNxPropertyPage(IDD_LDAP_ENCRYPTION), m_policy(RW_SERVER_PERMISSION, 0)
{
  RwAddLdapResources();
}

BOOL CLDAPEncTab::OnInitDialog()
{
  // Must be set before the base call, as the first load already applies the policy through
  // UpdateSsl.
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

void CLDAPEncTab::UpdateSsl()
{
  bool ssl = IsDlgButtonChecked(IDC_LDAP_USE_SSL) != 0;
  for (int id : {IDC_LDAP_SSL_PORT, IDC_LDAP_FINGERPRINTS, IDC_LDAP_MIN_AUTH, IDC_LDAP_MIN_EXPORT,
                 IDC_LDAP_MIN_STRONG, IDC_LDAP_MAX_AUTH, IDC_LDAP_MAX_EXPORT, IDC_LDAP_MAX_STRONG})
    Enable(this, id, ssl);
  // Fetching needs both SSL and a session with the server.
  Enable(this, IDC_LDAP_FETCH_FINGERPRINTS, ssl && GetSession());
  m_policy.Apply();
}

void CLDAPEncTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  bool saving = dx->m_bSaveAndValidate;
  if (!saving) {
    NxSet *usage = set->Find(NxAtom("ldap_usage"));
    // Taken from the set and not from the other page's boxes, so it shows the usage as last saved.
    bool user = usage && usage->Count() > 0 && !strcmp(usage->ValueAt(0)->Name().Text(), "user");
    Show(this, IDC_LDAP_IKE_KEY, user);
    Show(this, IDC_LDAP_IKE_KEY_LABEL, user);
    if (!set->Find(NxAtom("ldap_ssl_port")))
      nxobj_set(set, "ldap_ssl_port", "636");
  }
  x.DDX_CheckBool(IDC_LDAP_USE_SSL, "ldap_use_ssl", nullptr, nullptr, 0);
  // Reads the SSL box, so it must follow that box's exchange.
  if (!saving)
    UpdateSsl();
  bool ssl = IsDlgButtonChecked(IDC_LDAP_USE_SSL) != 0;
  x.SetRange(1, 65535);
  // An empty port is refused only while SSL is on.
  x.DDX_Text(IDC_LDAP_SSL_PORT, "ldap_ssl_port", NXX_NUMBER | (ssl ? DWORD(NXX_REQUIRED) : DWORD(0)));
  x.ClearRange();
  x.DDX_Text(IDC_LDAP_FINGERPRINTS, "ldap_ssl_fingerprints", 0);
  x.DDX_RadioChoice(IDC_LDAP_MIN_AUTH, "ldap_ssl_strength_min", kStrengths, 3, nullptr, 1);
  x.DDX_RadioChoice(IDC_LDAP_MAX_AUTH, "ldap_ssl_strength_max", kStrengths, 3, nullptr, 2);
  auto checked = [this](int first) {
    for (int i = 0; i < 3; ++i)
      if (IsDlgButtonChecked(first + i))
        return i;
    return -1;
  };
  m_minIndex = checked(IDC_LDAP_MIN_AUTH);
  m_maxIndex = checked(IDC_LDAP_MAX_AUTH);
  // Equal strengths pass. A minimum of "strong" (2) with a maximum of "export" (1) is refused, and
  // adding 2 to the first button's id points the warning at the "strong" button; the three ids
  // must therefore be consecutive.
  if (saving && ssl && m_minIndex > m_maxIndex)
    Warn(dx, IDC_LDAP_MIN_AUTH + m_minIndex, IDS_LDAP_MIN_ABOVE_MAX);
  x.DDX_Text(IDC_LDAP_IKE_KEY, "ISAKMP_Key", NXX_SECRET);
}

void CLDAPEncTab::OnFetchFingerprints()
{
  // The request is built from the set, so the port on this page has to be saved first; a refused
  // save ends the fetch.
  if (!UpdateData(TRUE) || !set)
    return;
  NxSet *body = FetchBody(set, "ldap_ssl_port", nullptr);
  bool ok = false;
  NxSet *result = RunFetch(this, "ldap-fetch-fingerprints", body, IDS_LDAP_FETCHING_FINGERPRINTS,
                           IDS_LDAP_FETCH_FINGERPRINTS_FAILED, &ok);
  nxset_release(body);
  if (!ok)
    return;
  // The fingerprint is the name of the reply's first entry. A fetch can end well and still bring
  // none, which is reported as a failure.
  NxSet *first = result && result->Count() > 0 ? result->ValueAt(0) : nullptr;
  if (!first) {
    AfxMessageBox("Operation failed due to unknown reason.", MB_OK);
  } else {
    // Pinned fingerprints are what the unit trusts: another value replaces
    // them only when the administrator says so.
    const char *kept = Text(set, "ldap_ssl_fingerprints");
    const char *now = first->Name().Text();
    bool replace = true;
    // The first fingerprint, or one equal to that stored, goes in without a question.
    if (*kept && strcmp(kept, now) != 0) {
      CString question;
      AfxFormatString2(question, IDS_LDAP_REPLACE_FINGERPRINTS, kept, now);
      replace = AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    if (replace) {
      set->Set(NxAtom("ldap_ssl_fingerprints"), nxset_copy(first, -1));
      UpdateData(FALSE);
    }
  }
  if (result)
    nxset_release(result);
}

// ------------------------------------------------------------ Users Preferences page

IMPLEMENT_DYNAMIC(CLDAPAuthTab, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CLDAPAuthTab, CNxPropertyPage)
  ON_BN_CLICKED(IDC_LDAP_USE_DEFAULT_AUTH, UpdateScheme)
  ON_CBN_SELCHANGE(IDC_LDAP_DEFAULT_AUTH, UpdateScheme)
  ON_BN_CLICKED(IDC_LDAP_USE_TEMPLATE, UpdateTemplate)
END_MESSAGE_MAP()

CLDAPAuthTab::CLDAPAuthTab()
    : CNxPropertyPage(IDD_LDAP_USERS), m_options(nxset_addref(new NxSet())), m_policy(RW_SERVER_PERMISSION, 0)
{
  RwAddLdapResources();
  // The list lives in a private set that the page owns by one reference, released in the
  // destructor; the unit's own set is not involved.
  NxSet *options = nxobj_child(m_options, "options", 1);
  for (const char *scheme : kDefaultSchemes)
    nxobj_append(options, new NxSet(NxAtom(scheme)));
}

CLDAPAuthTab::~CLDAPAuthTab() { nxset_release(m_options); }

BOOL CLDAPAuthTab::OnInitDialog()
{
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

void CLDAPAuthTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  bool saving = dx->m_bSaveAndValidate;
  for (const auto &scheme : kSchemes)
    x.DDX_CheckBool(scheme.check, scheme.attr, nullptr, nullptr, 0);
  x.DDX_CheckBool(IDC_LDAP_USE_TEMPLATE, "use_default_template", nullptr, nullptr, 0);
  x.DDX_CheckBool(IDC_LDAP_COMMON_PATH, "nxldap_UseCommonPath", nullptr, nullptr, 0);
  x.DDX_CheckBool(IDC_LDAP_USE_DEFAULT_AUTH, "use_default_auth", nullptr, nullptr, 0);
  CNxObjectStore *store = GetObjectStore();
  DDX_Control(dx, IDC_LDAP_TEMPLATE, m_templateCombo);
  x.DDX_ObjectChoice(IDC_LDAP_TEMPLATE, "default_template", store ? store->GetUsers(3) : nullptr, nullptr,
                     "type = 'template'", DWORD(NXX_REFERENCE) | DWORD(NXX_REQUIRED), 0, "Default", 0);
  auto *schemes = dynamic_cast<CComboBox *>(GetDlgItem(IDC_LDAP_DEFAULT_AUTH));
  if (schemes && !saving) {
    schemes->ResetContent();
    NxSet *options = m_options->Find(NxAtom("options"));
    for (int i = 0; options && i < options->Count(); ++i)
      schemes->AddString(options->ValueAt(i)->Name().Text());
    // Only an exact match is selected. If the stored scheme is not in the list nothing is
    // selected, and a save then leaves `default_auth` as it was.
    schemes->SetCurSel(schemes->FindStringExact(-1, Text(set, "default_auth")));
  } else if (schemes && schemes->GetCurSel() >= 0) {
    CString scheme;
    schemes->GetLBText(schemes->GetCurSel(), scheme);
    nxobj_set(set, "default_auth", scheme);
  }
  DDX_Control(dx, IDC_LDAP_TACACS_SERVER, m_tacacsCombo);
  x.DDX_ObjectChoice(IDC_LDAP_TACACS_SERVER, "default_tacacs_server", Table(NXCAT_SERVERS), nullptr,
                     "type = 'tacacs'", NXX_REFERENCE, 0, nullptr, 0);
  DDX_Control(dx, IDC_LDAP_RADIUS_SERVER, m_radiusCombo);
  x.DDX_ObjectChoice(IDC_LDAP_RADIUS_SERVER, "default_radius_server", Table(NXCAT_SERVERS), nullptr,
                     "type = 'radius'", NXX_REFERENCE, 1, nullptr, 0);
  if (!saving) {
    // The order decides when the set holds both options: UpdateScheme clears the template box, so
    // the default scheme wins and UpdateTemplate finds its box off.
    UpdateScheme();
    UpdateTemplate();
    return;
  }
  bool any = false;
  for (const auto &scheme : kSchemes)
    any = any || IsDlgButtonChecked(scheme.check);
  if (!any)
    Warn(dx, IDC_LDAP_SKEY, IDS_LDAP_NO_SCHEME);
  // The remaining checks concern the default scheme and do not matter while it is off.
  if (!IsDlgButtonChecked(IDC_LDAP_USE_DEFAULT_AUTH))
    return;
  const char *scheme = Text(set, "default_auth");
  // The scheme's name doubles as the attribute that allows it: "RADIUS" passes if the unit's
  // `RADIUS` is true. "Axent Pathways" has no attribute in kSchemes and goes by "Defender".
  bool allowed = IsTrue(set, scheme) || (!strcmp(scheme, "Axent Pathways") && IsTrue(set, "Defender"));
  if (!allowed)
    Warn(dx, IDC_LDAP_DEFAULT_AUTH, IDS_LDAP_DEFAULT_NOT_ALLOWED);
  // These two schemes need a server of their own kind to ask, so one must be chosen.
  if ((!strcmp(scheme, "TACACS") && !x.GetItemObject(IDC_LDAP_TACACS_SERVER, -1)) ||
      (!strcmp(scheme, "RADIUS") && !x.GetItemObject(IDC_LDAP_RADIUS_SERVER, -1)))
    Warn(dx, IDC_LDAP_DEFAULT_AUTH, IDS_LDAP_NO_DEFAULT_SERVER);
}

void CLDAPAuthTab::ShowServer(bool label, bool tacacs, bool radius)
{
  Show(this, IDC_LDAP_SERVER_LABEL, label);
  Show(this, IDC_LDAP_TACACS_SERVER, tacacs);
  Show(this, IDC_LDAP_RADIUS_SERVER, radius);
}

// Turns the template list off and rests it on "Default", else on "Standard User", else on nothing.
// The window handle is tested because the combo box may not be attached yet.
void CLDAPAuthTab::IdleTemplate()
{
  int index = m_templateCombo.m_hWnd ? m_templateCombo.FindString(-1, "Default") : -1;
  if (index < 0 && m_templateCombo.m_hWnd)
    index = m_templateCombo.FindString(-1, "Standard User");
  if (m_templateCombo.m_hWnd)
    m_templateCombo.SetCurSel(index);
  Enable(this, IDC_LDAP_TEMPLATE, false);
}

void CLDAPAuthTab::UpdateScheme()
{
  if (IsDlgButtonChecked(IDC_LDAP_USE_DEFAULT_AUTH)) {
    Enable(this, IDC_LDAP_DEFAULT_AUTH, true);
    IdleTemplate();
    // Default scheme and template exclude each other. The template's controls are set here too, so
    // nothing depends on the other box's handler running.
    CheckDlgButton(IDC_LDAP_USE_TEMPLATE, 0);
    CString scheme;
    auto *schemes = dynamic_cast<CComboBox *>(GetDlgItem(IDC_LDAP_DEFAULT_AUTH));
    if (schemes && schemes->GetCurSel() >= 0)
      schemes->GetLBText(schemes->GetCurSel(), scheme);
    bool tacacs = scheme == "TACACS", radius = scheme == "RADIUS";
    // With no scheme selected the text is empty, and label and server lists are hidden.
    ShowServer(tacacs || radius, tacacs, radius);
  } else {
    Enable(this, IDC_LDAP_DEFAULT_AUTH, false);
    ShowServer(false, false, false);
  }
  // Applied last, so that a control enabled above does not escape the policy.
  m_policy.Apply();
}

void CLDAPAuthTab::UpdateTemplate()
{
  if (IsDlgButtonChecked(IDC_LDAP_USE_TEMPLATE)) {
    Enable(this, IDC_LDAP_TEMPLATE, true);
    Enable(this, IDC_LDAP_DEFAULT_AUTH, false);
    CheckDlgButton(IDC_LDAP_USE_DEFAULT_AUTH, 0);
    ShowServer(false, false, false);
  } else {
    // Clearing the template box does not tick the default scheme: both options may be off.
    IdleTemplate();
  }
  m_policy.Apply();
}
