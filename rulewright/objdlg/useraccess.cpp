/*
 * Runs a modal dialog that edits one user-access entry in place. Opening it fills a group list and
 * a location combo from the object store, each row carrying its object pointer, so a selection
 * leads straight back to the object. Clicks and selection changes only keep the controls in step;
 * the entry itself is written in the saving half of the data exchange, which puts the old pair
 * back if the new one is refused. The controls are bound by the first exchange, so the lists can
 * be filled only after the base class has initialised.
 */
#include "objdlg/useraccess.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxusrobj.h"
#include "objdlg/res/rwuserres.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/awaitedchanges.h"
#include "rules/editobject.h"

namespace {

// Objects are the store's to change; user groups belong to the user
// database, which its own right guards.
constexpr unsigned kObjectWrite = 0x40000;
// Tested for the group button only: without it the button is relabelled, while the location button
// depends on kObjectWrite.
constexpr unsigned kUserEdit = 0x10;
constexpr int kEmptyItemHeight = 20;

// Compares by name and letter case, so a listed group called "All Users" counts as the built-in
// one. Null gives false.
bool IsAllUsers(CNxObject *group) { return group && strcmp(group->GetName(), "All Users") == 0; }

}  // namespace

BEGIN_MESSAGE_MAP(CUserAccessDlg, CDialog)
  ON_BN_CLICKED(IDC_USRACC_NO_RESTRICTION, OnRestrictionClicked)
  ON_BN_CLICKED(IDC_USRACC_RESTRICT, OnRestrictionClicked)
  ON_LBN_SELCHANGE(IDC_USRACC_GROUPS, OnSelectionChanged)
  ON_LBN_DBLCLK(IDC_USRACC_GROUPS, OnGroupDoubleClick)
  ON_CBN_SELCHANGE(IDC_USRACC_LOCATIONS, OnSelectionChanged)
  ON_BN_CLICKED(IDC_USRACC_EDIT_GROUP, OnEditGroup)
  ON_BN_CLICKED(IDC_USRACC_EDIT_LOCATION, OnEditLocation)
END_MESSAGE_MAP()

CUserAccessDlg::CUserAccessDlg(CNxUserSourceObj *entry, CWnd *parent)
    : CDialog(IDD_USER_ACCESS, parent), m_entry(entry), m_policy(kObjectWrite, 1)
{
}

BOOL CUserAccessDlg::OnInitDialog()
{
  // Set before the base OnInitDialog, whose first exchange already calls m_policy.Apply(). The
  // relabels below must be in the map by then for the same reason.
  m_policy.dialog = this;
  CNxObjectStore *store = GetObjectStore();
  // Without a store no right is held, so both buttons get the view label.
  DWORD permissions = store ? store->GetPermissions() : 0;
  if (CWnd *edit = GetDlgItem(IDC_USRACC_EDIT_GROUP); edit && !(permissions & kUserEdit))
    m_policy.relabels[edit->m_hWnd] = IDS_USER_VIEW;
  if (CWnd *edit = GetDlgItem(IDC_USRACC_EDIT_LOCATION); edit && !(permissions & kObjectWrite))
    m_policy.relabels[edit->m_hWnd] = IDS_USER_VIEW;
  // Must precede the base call, since DDX_Radio shows this value during the first exchange.
  m_restriction = m_entry->GetLocation() ? 1 : 0;
  BOOL result = CDialog::OnInitDialog();
  // The exchange just run has attached m_groups and m_locations to their controls; before it there
  // is nothing to fill.
  FillGroups();
  FillLocations();
  if (CWnd *combo = GetDlgItem(IDC_USRACC_LOCATIONS))
    combo->EnableWindow(m_restriction == 1);
  UpdateButtons();
  return result;
}

void CUserAccessDlg::FillGroups()
{
  m_groups.ResetContent();
  std::vector<CNxObject *> groups;
  CNxObjectStore *store = GetObjectStore();
  // A group whose removal waits for its answer is not offered: the access
  // would lose it then, and read Any.
  const CRwOfferedObjects offered;
  if (CNxObjectCategory *users = store ? store->GetUsers(2) : nullptr)
    for (POSITION pos = users->GetStartPosition(); pos;) {
      CNxObject *object = nullptr;
      users->GetNextObject(pos, object);
      if (object && object->IsKindOf(RUNTIME_CLASS(CNxUserGroupObj)) && offered.Offers(object))
        groups.push_back(object);
    }
  // strcmp orders by byte value, so "Zone" comes before "admins". The built-in "All Users" is
  // added after the sort and therefore stands last.
  std::sort(groups.begin(), groups.end(),
            [](CNxObject *a, CNxObject *b) { return strcmp(a->GetName(), b->GetName()) < 0; });
  // A users list that holds "All Users" itself names the same group: the
  // entry binds to the listed one, so the built-in one is not offered twice.
  CNxObject *all = store ? store->GetAllUsers() : nullptr;
  if (all && std::none_of(groups.begin(), groups.end(), [](CNxObject *g) { return IsAllUsers(g); }))
    groups.push_back(all);
  for (CNxObject *group : groups)
    m_groups.AddObject(group);
  m_groups.SetItemHeightFromObjects(kEmptyItemHeight);
  // When the entry's group is not among the rows, the first row is selected, and OK then stores
  // that group.
  int at = m_groups.FindObject(m_entry->GetGroup());
  m_groups.SetCurSel(at >= 0 ? at : 0);
}

void CUserAccessDlg::FillLocations()
{
  m_locations.ResetContent();
  CNxObjectStore *store = GetObjectStore();
  const CRwOfferedObjects offered;
  if (CNxObjectCategory *objects = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr)
    for (POSITION pos = objects->GetStartPosition(); pos;) {
      CNxObject *object = nullptr;
      objects->GetNextObject(pos, object);
      // An object without a set has no type to test, so it is passed over together with those
      // awaiting removal.
      if (!object || !object->GetSet() || !offered.Offers(object))
        continue;
      NxSet *set = object->GetSet();
      if (AttrEquals(set, NxAtom("type"), "domain") || AttrEquals(set, NxAtom("type"), "logical"))
        continue;
      // The pointer is attached at the index AddString returns, not at a running count, so it
      // stays right wherever the row lands. A negative index means that no row was added.
      int at = m_locations.AddString(object->GetName());
      if (at >= 0)
        m_locations.SetItemDataPtr(at, object);
    }
  m_locations.SetItemHeightFromObjects(kEmptyItemHeight);
  m_locations.FitDroppedWidth();
  // An unrestricted entry starts with no location selected, so switching to the restriction
  // requires a deliberate choice.
  if (m_entry->GetLocation())
    m_locations.SetCurSel(m_locations.FindObject(m_entry->GetLocation()));
}

// Null when no row is selected. The cast is unchecked and relies on FillGroups offering nothing
// but user groups.
CNxUserGroupObj *CUserAccessDlg::ChosenGroup() const
{
  int sel = m_groups.GetCurSel();
  return sel >= 0 ? static_cast<CNxUserGroupObj *>(m_groups.GetItemDataPtr(sel)) : nullptr;
}

CNxObject *CUserAccessDlg::ChosenLocation() const
{
  int sel = m_locations.GetCurSel();
  return sel >= 0 ? static_cast<CNxObject *>(m_locations.GetItemDataPtr(sel)) : nullptr;
}

void CUserAccessDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_USRACC_GROUPS, m_groups);
  DDX_Control(dx, IDC_USRACC_LOCATIONS, m_locations);
  DDX_Radio(dx, IDC_USRACC_NO_RESTRICTION, m_restriction);
  // On loading, only the radio buttons and labels are set here; OnInitDialog fills the lists
  // afterwards.
  if (!dx->m_bSaveAndValidate) {
    m_policy.Apply();
    return;
  }
  CNxObject *location = ChosenLocation();
  // Checked before the entry is touched. Fail throws, so nothing below it runs and the dialog
  // stays open.
  if (m_restriction == 1 && !location) {
    dx->PrepareCtrl(IDC_USRACC_LOCATIONS);
    AfxMessageBox(IDS_VALUE_REQUIRED, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
  // Kept because OwnerHoldsEqual judges the entry as it stands: the new pair has to be set first
  // and undone if another entry equals it.
  CNxUserGroupObj *oldGroup = m_entry->GetGroup();
  CNxObject *oldLocation = m_entry->GetLocation();
  m_entry->SetGroup(ChosenGroup());
  // The combo may still show a location after the restriction is switched off; the radio button
  // decides, and the location is dropped.
  m_entry->SetLocation(m_restriction == 1 ? location : nullptr);
  if (m_entry->OwnerHoldsEqual()) {
    AfxMessageBox(IDS_ITEM_ALREADY_USED, MB_OK | MB_ICONEXCLAMATION);
    // Restored before Fail throws, otherwise a later Cancel would leave the refused pair in the
    // entry.
    m_entry->SetGroup(oldGroup);
    m_entry->SetLocation(oldLocation);
    dx->PrepareCtrl(IDC_USRACC_GROUPS);
    dx->Fail();
  }
}

void CUserAccessDlg::OnRestrictionClicked()
{
  // Asks the button itself, because m_restriction changes only in an exchange and still holds the
  // old choice here.
  if (CWnd *combo = GetDlgItem(IDC_USRACC_LOCATIONS))
    combo->EnableWindow(IsDlgButtonChecked(IDC_USRACC_RESTRICT) ? TRUE : FALSE);
  UpdateButtons();
}

void CUserAccessDlg::UpdateButtons()
{
  if (!m_hWnd)
    return;
  CNxUserGroupObj *group = ChosenGroup();
  if (CWnd *edit = GetDlgItem(IDC_USRACC_EDIT_GROUP))
    edit->EnableWindow(group && !IsAllUsers(group));
  if (CWnd *edit = GetDlgItem(IDC_USRACC_EDIT_LOCATION))
    edit->EnableWindow(IsDlgButtonChecked(IDC_USRACC_RESTRICT) && ChosenLocation());
}

void CUserAccessDlg::OnEditGroup()
{
  CNxUserGroupObj *group = ChosenGroup();
  // Repeats the condition of UpdateButtons, so "All Users" is not edited whatever state the button
  // is in.
  if (!group || IsAllUsers(group))
    return;
  int result = RwEditInnerObject(group, this, RW_INNER_MARK_GROUP);
  // Zero means the group was changed: its row is redrawn, and m_edited stays set even if this
  // dialog is then cancelled.
  if (result == 0) {
    m_groups.Invalidate();
    m_edited = 1;
  }
  UpdateButtons();
}

void CUserAccessDlg::OnEditLocation()
{
  CNxObject *location = ChosenLocation();
  if (!location)
    return;
  // Works like OnEditGroup, but the change is marked on the store instead of the group.
  int result = RwEditInnerObject(location, this, RW_INNER_MARK_STORE);
  if (result == 0) {
    m_locations.Invalidate();
    m_edited = 1;
  }
  UpdateButtons();
}

int RwEditUserAccess(CNxObject *object)
{
  auto *entry = DYNAMIC_DOWNCAST(CNxUserSourceObj, object);
  if (!entry)
    return 2;
  RwAddUserResources();
  CUserAccessDlg dialog(entry, AfxGetMainWnd());
  int ok = dialog.DoModal() == IDOK;
  // An inner Edit outlives Cancel, so it still counts as a change: Cancel after an Edit returns 0,
  // Cancel alone returns 2.
  return ok || dialog.IsEdited() ? 0 : 2;
}
