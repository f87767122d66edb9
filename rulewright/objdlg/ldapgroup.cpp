/*
 * Edits an external user group in a sheet over a copy of its set and assigns the copy back on OK.
 * The page keeps m_unit, the set of the account unit that `au` names, because the branch list and
 * the scopes on offer depend on it; a change of unit therefore saves, resolves and loads again.
 * DoDataExchange carries both directions and the checks on saving, then ApplyEnabling fits the
 * controls to the chosen scope.
 */
#include "objdlg/ldapgroup.h"

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxusrobj.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxset/nxset.h"
#include "nxu/dn.h"
#include "objdlg/res/rwuserres.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/editcopy.h"

namespace {

// Account units that hold users.
const char *const kAccountUnits = "type = 'server' | (type = 'ldap_au' & user_usage = 'true')";
// Stored values of Group_Scope, in the order of the radio buttons that start at IDC_LDAPGRP_ALL.
const char *const kScopes[] = {"All_Branches", "Whole_Branch", "Ldap_Group"};
// External groups are policy objects: the policy's write permission guards them.
constexpr unsigned kPolicyWrite = 0x40000;

CNxObjectCategory *Servers()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(NXCAT_SERVERS) : nullptr;
}

// No unit, no `branches` list and an empty list all count as having none.
bool HasBranches(NxSet *unit)
{
  NxSet *branches = unit ? unit->Find(NxAtom("branches")) : nullptr;
  return branches && branches->Count() > 0;
}

}  // namespace

IMPLEMENT_DYNAMIC(CLdapGroupDlgGeneral, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CLdapGroupDlgGeneral, CNxPropertyPage)
  ON_BN_CLICKED(IDC_LDAPGRP_ALL, OnScopeClicked)
  ON_BN_CLICKED(IDC_LDAPGRP_SUBTREE, OnScopeClicked)
  ON_BN_CLICKED(IDC_LDAPGRP_GROUP, OnScopeClicked)
  ON_CBN_SELCHANGE(IDC_LDAPGRP_UNIT, OnAccountUnitChanged)
  ON_CBN_SELCHANGE(IDC_LDAPGRP_BRANCH, OnSuffixChanged)
  ON_EN_CHANGE(IDC_LDAPGRP_PREFIX, OnSuffixChanged)
END_MESSAGE_MAP()

CLdapGroupDlgGeneral::CLdapGroupDlgGeneral() : CNxPropertyPage(IDD_LDAP_GROUP_GENERAL), m_policy(kPolicyWrite, 0) {}

void CLdapGroupDlgGeneral::ResolveAccountUnit()
{
  CNxObject *unit = set ? FindRefObject(Servers(), set, "au") : nullptr;
  m_unit = unit ? unit->GetSet() : nullptr;
}

BOOL CLdapGroupDlgGeneral::OnInitDialog()
{
  // Must precede the base call: the first load runs there and takes the branch list from m_unit.
  ResolveAccountUnit();
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

void CLdapGroupDlgGeneral::ShowSuffix()
{
  CString prefix, branch;
  GetDlgItemText(IDC_LDAPGRP_PREFIX, prefix);
  GetDlgItemText(IDC_LDAPGRP_BRANCH, branch);
  prefix.Trim();
  branch.Trim();
  CString suffix;
  // Each part brings its own leading comma, as the text continues a group name: prefix "ou=sales"
  // and branch "o=acme" give ",ou=sales,o=acme"; with both empty the suffix is empty too.
  if (!prefix.IsEmpty())
    suffix += "," + prefix;
  if (!branch.IsEmpty())
    suffix += "," + branch;
  SetDlgItemText(IDC_LDAPGRP_SUFFIX, suffix);
}

void CLdapGroupDlgGeneral::ApplyEnabling()
{
  auto enable = [this](int id, BOOL on) {
    if (CWnd *w = GetDlgItem(id))
      w->EnableWindow(on);
  };
  if (IsDlgButtonChecked(IDC_LDAPGRP_ALL)) {
    for (int id : {IDC_LDAPGRP_BRANCH, IDC_LDAPGRP_PREFIX, IDC_LDAPGRP_NAME_IN_BRANCH, IDC_LDAPGRP_SUFFIX})
      enable(id, FALSE);
  } else if (IsDlgButtonChecked(IDC_LDAPGRP_SUBTREE)) {
    enable(IDC_LDAPGRP_BRANCH, TRUE);
    enable(IDC_LDAPGRP_PREFIX, TRUE);
    enable(IDC_LDAPGRP_NAME_IN_BRANCH, FALSE);
    enable(IDC_LDAPGRP_SUFFIX, FALSE);
  } else if (IsDlgButtonChecked(IDC_LDAPGRP_GROUP)) {
    for (int id : {IDC_LDAPGRP_BRANCH, IDC_LDAPGRP_PREFIX, IDC_LDAPGRP_NAME_IN_BRANCH, IDC_LDAPGRP_SUFFIX})
      enable(id, TRUE);
  }
  // Comes last, so that the policy has the final word over controls just enabled.
  m_policy.Apply();
}

void CLdapGroupDlgGeneral::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  bool saving = dx->m_bSaveAndValidate;
  DDX_Control(dx, IDC_LDAPGRP_UNIT, m_accountUnit);
  DDX_Text(dx, IDC_LDAPGRP_PREFIX, m_prefix);
  DDX_Text(dx, IDC_LDAPGRP_NAME_IN_BRANCH, m_groupName);
  CNxDataExchange x(dx, set, this);
  x.DDX_ObjectChoice(IDC_LDAPGRP_UNIT, "au", Servers(), nullptr, kAccountUnits, NXX_REFERENCE, 0, nullptr, 0);
  if (!saving)
    m_accountUnit.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
  if (CWnd *branch = GetDlgItem(IDC_LDAPGRP_BRANCH))
    branch->EnableWindow(TRUE);
  auto *branches = dynamic_cast<CComboBox *>(GetDlgItem(IDC_LDAPGRP_BRANCH));
  if (m_unit) {
    x.DDX_MethodChoice(IDC_LDAPGRP_BRANCH, "branch", "branches", m_unit, 0);
    // A stored branch that the unit does not list, as after a change of unit, would leave the box
    // without a choice; the first branch is taken instead.
    if (!saving && branches && branches->GetCount() > 0 && branches->GetCurSel() < 0)
      branches->SetCurSel(0);
  } else if (!saving && branches) {
    branches->ResetContent();
  }
  // Read before the Group_Scope exchange, so on loading this is the buttons' earlier state. On
  // saving it is the user's choice, and "all users" leaves the stored prefix untouched.
  bool allUsers = IsDlgButtonChecked(IDC_LDAPGRP_ALL) != 0;
  // The prefix has no label of its own: its radio button names it.
  if (!allUsers)
    x.DDX_Text(IDC_LDAPGRP_PREFIX, "subtree_prefix", 0, IDC_LDAPGRP_SUBTREE);
  x.DDX_RadioChoice(IDC_LDAPGRP_ALL, "Group_Scope", kScopes, 3, nullptr, 0);
  x.DDX_ObjectName(IDC_LDAPGRP_GROUP_NAME, 0, nullptr, 1);
  x.DDX_Comments(IDC_LDAPGRP_COMMENT);
  x.DDX_Color(IDC_LDAPGRP_COLOR, m_colorCombo);
  // Tested after the radio exchange, so a load goes by the stored scope. Only the group scope
  // needs a name.
  if (IsDlgButtonChecked(IDC_LDAPGRP_GROUP))
    x.DDX_Text(IDC_LDAPGRP_NAME_IN_BRANCH, "ldap_groupname", NXX_REQUIRED);
  ShowSuffix();
  if (saving) {
    if (!x.GetItemObject(IDC_LDAPGRP_UNIT, -1)) {
      dx->PrepareCtrl(IDC_LDAPGRP_UNIT);
      AfxMessageBox(IDS_LDAP_UNIT_MISSING, MB_OK | MB_ICONWARNING);
      dx->Fail();
    }
    // The prefix matters to both narrower scopes, the group name below only to the last one.
    if (!IsDlgButtonChecked(IDC_LDAPGRP_ALL) && !dn_is_valid(m_prefix)) {
      dx->PrepareEditCtrl(IDC_LDAPGRP_PREFIX);
      AfxMessageBox(IDS_LDAP_BAD_DN, MB_OK | MB_ICONWARNING);
      dx->Fail();
    }
    if (IsDlgButtonChecked(IDC_LDAPGRP_GROUP) && !dn_is_valid(m_groupName)) {
      dx->PrepareEditCtrl(IDC_LDAPGRP_NAME_IN_BRANCH);
      AfxMessageBox(IDS_LDAP_BAD_DN, MB_OK | MB_ICONWARNING);
      dx->Fail();
    }
    return;
  }
  // A unit without branches has only its users as a whole to offer.
  bool scoped = m_unit && HasBranches(m_unit);
  // Changes the buttons only; Group_Scope in the set keeps its value until the next save.
  if (!scoped) {
    CheckRadioButton(IDC_LDAPGRP_SUBTREE, IDC_LDAPGRP_ALL, IDC_LDAPGRP_ALL);
  }
  for (int id : {IDC_LDAPGRP_SUBTREE, IDC_LDAPGRP_GROUP})
    if (CWnd *w = GetDlgItem(id))
      w->EnableWindow(scoped);
  ApplyEnabling();
}

void CLdapGroupDlgGeneral::OnAccountUnitChanged()
{
  // ResolveAccountUnit reads `au` from the set, not from the combo box, so the new choice has to
  // be saved first. The load afterwards refills the branches from the new unit.
  UpdateData(TRUE);
  ResolveAccountUnit();
  UpdateData(FALSE);
}

int RwEditExternalUserGroup(CNxObject *object)
{
  auto *group = DYNAMIC_DOWNCAST(CNxExternalUserGroupObj, object);
  if (!group || !group->GetSet())
    return 2;
  RwAddUserResources();
  CNxPropertySheet sheet(group->GetSheetCaptionId(), nullptr, 0, kPolicyWrite);
  CLdapGroupDlgGeneral page;
  NxSet *copy = RwCopyObjectSet(object);
  // Noted before the sheet runs, because the page can rename the copy.
  SetAttrString(copy, NxAtom("old-name"), copy->Name().Text());
  sheet.set = page.set = copy;
  // Left alone, the page writes nothing of its own into a stored group.
  page.keepsStored = RwEditsStoredObject(object);
  sheet.AddPage(&page);
  if (!RwRunOnCopy(sheet, copy))
    return 2;
  // Compared before AssignSet, while the object still holds its old values.
  int differs = object->DiffersFrom(copy);
  SetAttrString(copy, NxAtom("name"), copy->Name().Text());
  NxNameNewUserEntry(copy);
  object->AssignSet(copy);
  return differs ? 0 : 1;
}
