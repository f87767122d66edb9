/*
 * Moves a user's name, group membership and permitted locations between the dialog controls and
 * the sheet's working copy of the set. On loading, the Groups and Location pages look each stored
 * name up in the object store: known objects go into a list box, and entries without an object are
 * held in a CUserKeptEntries. On saving they rebuild the list attribute from the list box and put
 * the held entries back. The two steps therefore depend on each other, and a save relies on the
 * state its load left behind. Changes need the User Edit permission, which the transfer handlers
 * test for themselves.
 */
#include "objdlg/userpages.h"

#include <strings.h>

#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxedenc.h"
#include "common/nxedgroups.h"
#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "common/storeaccess.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwuserres.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"

namespace {

// Elements of a list attribute share this key; comparing it with KeyAt tells them from other
// entries of the same set.
const NxAtom &ElementKey()
{
  static const NxAtom key("");
  return key;
}

CNxObject *AnyObject()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? static_cast<CNxObject *>(store->GetAnyObject()) : nullptr;
}

CNxObjectCategory *NetworkObjects()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
}

// The list attribute of the set, made empty when it is absent.
NxSet *ListAttr(NxSet *set, const char *attr)
{
  NxAtom key(attr);
  if (!set->Find(key))
    set->Set(key, new NxSet(NxAtom("")));
  return set->Find(key);
}

// Remove returns 0 as long as it took an element out, so the loop ends at the first call that
// finds none. Entries under other keys stay.
void RemoveElements(NxSet *list)
{
  while (list->Remove(ElementKey()) == 0) {
  }
}

// The index must be an existing row, and the row's data pointer must be a CNxObject.
CNxObject *ItemObject(CListBox &list, int index)
{
  return static_cast<CNxObject *>(list.GetItemDataPtr(index));
}

}  // namespace

bool RwUserMayEdit() { return (NxGetStoreAccess().permissions() & RW_USER_PERMISSION) == RW_USER_PERMISSION; }

bool RwIsUserTemplate(NxSet *set) { return set && strcasecmp(GetAttrString(set, NxAtom("type")), "template") == 0; }

// ------------------------------------------------------------ kept entries

CUserKeptEntries::~CUserKeptEntries() { Clear(); }

// Gives back the one reference that Keep took for each entry.
void CUserKeptEntries::Clear()
{
  for (NxSet *entry : m_entries)
    nxset_release(entry);
  m_entries.clear();
}

// The reference keeps the entry alive through a save, where RemoveElements takes it out of its
// list before AppendTo adds it again.
void CUserKeptEntries::Keep(NxSet *entry) { m_entries.push_back(nxset_addref(entry)); }

// The entries also stay here, so a second save without a reload in between can put them back
// again.
void CUserKeptEntries::AppendTo(NxSet *list) const
{
  for (NxSet *entry : m_entries)
    list->Add(ElementKey(), entry);
}

// ------------------------------------------------------------ General

IMPLEMENT_DYNAMIC(CUserObjDlgGeneral, CNxPropertyPage)

CUserObjDlgGeneral::CUserObjDlgGeneral() : CNxPropertyPage(IDD_USER_GENERAL), m_policy(RW_USER_PERMISSION, 0) {}

BOOL CUserObjDlgGeneral::OnInitDialog()
{
  // Set before the base call, because the initial load already applies the policy.
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

void CUserObjDlgGeneral::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  CNxDataExchange x(dx, set, this);
  // A user's name is unique in the whole store; the server quotes it.
  x.DDX_ObjectName(IDC_USRGEN_NAME, 0, nullptr, 1);
  x.DDX_Comments(IDC_USRGEN_COMMENT);
  x.DDX_Color(IDC_USRGEN_COLOR, m_colorCombo);
  x.DDX_Text(IDC_USRGEN_EXPIRATION, "expiration_date", NXX_DATE_DMY);
  if (!dx->m_bSaveAndValidate)
    m_policy.Apply();
}

BOOL CUserObjDlgGeneral::OnApply()
{
  // `keym` is the attribute by which the Encryption page, too, recognises NXZ as checked.
  NxSet *client = set ? set->Find(NxAtom("userc")) : nullptr;
  if (client && HasAttr(client, NxAtom("keym"))) {
    // An absent method loads as the first scheme, "Undefined", and is the same choice.
    const char *method = GetAttrString(set, NxAtom("auth_method"));
    bool undefined = !HasAttr(set, NxAtom("auth_method")) || strcasecmp(method, "Undefined") == 0;
    std::pair<int, int> nxz = FindEncryptionMethodEntry(0);
    // All conditions must hold: with `keym` present and `auth_method` absent, the user is refused
    // if the server has NXZ defined, but passes if it does not.
    if (undefined && nxz.first >= 0 && IsOfferedEncryptionMethodDefined(nxz.first)) {
      AfxMessageBox(IDS_NXZ_NEEDS_AUTH_METHOD, MB_OK | MB_ICONWARNING);
      // FALSE keeps the sheet open, and the base OnApply is not reached.
      return FALSE;
    }
  }
  return CNxPropertyPage::OnApply();
}

// ------------------------------------------------------------ Groups

IMPLEMENT_DYNAMIC(CUserObjDlgGroups, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CUserObjDlgGroups, CNxPropertyPage)
  ON_BN_CLICKED(IDC_USRGRP_ADD, OnAdd)
  ON_BN_CLICKED(IDC_USRGRP_DELETE, OnDelete)
  ON_LBN_DBLCLK(IDC_USRGRP_AVAILABLE, OnAdd)
  ON_LBN_DBLCLK(IDC_USRGRP_MEMBER, OnDelete)
  ON_LBN_SELCHANGE(IDC_USRGRP_AVAILABLE, UpdateButtons)
  ON_LBN_SELCHANGE(IDC_USRGRP_MEMBER, UpdateButtons)
END_MESSAGE_MAP()

CUserObjDlgGroups::CUserObjDlgGroups() : CNxPropertyPage(IDD_USER_GROUPS), m_policy(RW_USER_PERMISSION, 0) {}

BOOL CUserObjDlgGroups::OnInitDialog()
{
  // The lists can be looked through without the right to change them.
  m_policy.dialog = this;
  for (int id : {IDC_USRGRP_AVAILABLE, IDC_USRGRP_MEMBER})
    if (CWnd *list = GetDlgItem(id))
      m_policy.controls.push_back(list->m_hWnd);
  BOOL result = CNxPropertyPage::OnInitDialog();
  // Runs after the base call, which binds the two lists. Without the permission the buttons stay
  // as the policy left them.
  if (RwUserMayEdit())
    UpdateButtons();
  return result;
}

void CUserObjDlgGroups::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_USRGRP_AVAILABLE, m_available);
  DDX_Control(dx, IDC_USRGRP_MEMBER, m_member);
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *users = store ? store->GetUsers(1) : nullptr;
  if (dx->m_bSaveAndValidate) {
    // The list is emptied and refilled in place, so groups removed on the page disappear and no
    // old element is doubled.
    NxSet *groups = ListAttr(set, "groups");
    RemoveElements(groups);
    for (int i = 0; i < m_member.GetCount(); ++i) {
      CNxObject *group = ItemObject(m_member, i);
      if (!group)
        continue;
      // A group is stored as a small new set with its name and type, not as the group's own set.
      NxSet *entry = new NxSet(NxAtom(group->GetName()));
      SetAttrString(entry, NxAtom("type"), GetAttrString(group->GetSet(), NxAtom("type")));
      groups->Add(ElementKey(), entry);
    }
    // Groups the store does not know stay the user's: the server may.
    m_unknown.AppendTo(groups);
    return;
  }
  CNxDataExchange x(dx, set, this);
  x.FillObjects(IDC_USRGRP_AVAILABLE, users, "groups", "type = 'usrgroup'", 0);
  m_member.ResetContent();
  // Without this, a second load would keep the unknown entries twice and the next save would write
  // them twice.
  m_unknown.Clear();
  NxSet *groups = set->Find(NxAtom("groups"));
  // Splits the stored entries into shown and kept. With A, X and B stored and X missing from the
  // store, the list shows A and B, X is kept, and a save writes X after them.
  for (int i = 0; groups && i < groups->Count(); ++i) {
    if (!(groups->KeyAt(i) == ElementKey()))
      continue;
    NxSet *entry = groups->ValueAt(i);
    CNxObject *group = users ? users->Lookup(entry->Name().Text()) : nullptr;
    if (group)
      m_member.AddObject(group);
    else
      m_unknown.Keep(entry);
  }
  m_available.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
  m_member.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
  m_policy.Apply();
}

void CUserObjDlgGroups::UpdateButtons()
{
  // Without a window there are no buttons to reach, and without the permission they must not be
  // enabled again.
  if (!m_hWnd || !RwUserMayEdit())
    return;
  EnableTransferButtons(this, &m_available, &m_member, IDC_USRGRP_ADD, IDC_USRGRP_DELETE);
}

void CUserObjDlgGroups::OnAdd()
{
  // A disabled button is not enough: the lists stay usable for viewing, and a double click on one
  // arrives here as well.
  if (!RwUserMayEdit())
    return;
  TransferSelectedObjects(&m_available, &m_member, 1, 0, nullptr);
  UpdateButtons();
}

void CUserObjDlgGroups::OnDelete()
{
  if (!RwUserMayEdit())
    return;
  ReturnSelectedObjects(&m_available, &m_member);
  UpdateButtons();
}

// ------------------------------------------------------------ Location

IMPLEMENT_DYNAMIC(CUserObjDlgLocation, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CUserObjDlgLocation, CNxPropertyPage)
  ON_BN_CLICKED(IDC_USRLOC_SRC_ADD, OnSourceAdd)
  ON_BN_CLICKED(IDC_USRLOC_SRC_DELETE, OnSourceDelete)
  ON_BN_CLICKED(IDC_USRLOC_DST_ADD, OnDestinationAdd)
  ON_BN_CLICKED(IDC_USRLOC_DST_DELETE, OnDestinationDelete)
  ON_LBN_DBLCLK(IDC_USRLOC_OBJECTS, OnObjectsDoubleClick)
  ON_LBN_DBLCLK(IDC_USRLOC_SOURCE, OnSourceDelete)
  ON_LBN_DBLCLK(IDC_USRLOC_DEST, OnDestinationDelete)
  ON_LBN_SELCHANGE(IDC_USRLOC_OBJECTS, UpdateButtons)
  ON_LBN_SELCHANGE(IDC_USRLOC_SOURCE, UpdateButtons)
  ON_LBN_SELCHANGE(IDC_USRLOC_DEST, UpdateButtons)
END_MESSAGE_MAP()

CUserObjDlgLocation::CUserObjDlgLocation() : CNxPropertyPage(IDD_USER_LOCATION), m_policy(RW_USER_PERMISSION, 0) {}

BOOL CUserObjDlgLocation::OnInitDialog()
{
  m_policy.dialog = this;
  // Collected before the base call for the same reason as on the Groups page: the load applies the
  // policy to them.
  for (int id : {IDC_USRLOC_OBJECTS, IDC_USRLOC_SOURCE, IDC_USRLOC_DEST})
    if (CWnd *list = GetDlgItem(id))
      m_policy.controls.push_back(list->m_hWnd);
  BOOL result = CNxPropertyPage::OnInitDialog();
  if (RwUserMayEdit())
    UpdateButtons();
  return result;
}

void CUserObjDlgLocation::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_USRLOC_OBJECTS, m_objects);
  DDX_Control(dx, IDC_USRLOC_SOURCE, m_source);
  DDX_Control(dx, IDC_USRLOC_DEST, m_destination);
  CNxDataExchange x(dx, set, this);
  if (!dx->m_bSaveAndValidate) {
    m_objects.ResetContent();
    // Any comes from the store's own accessor, not from the network object category, so it is
    // added separately.
    if (CNxObject *any = AnyObject())
      m_objects.AddObject(any);
    x.FillObjectsIf(IDC_USRLOC_OBJECTS, NetworkObjects(), "!type = 'gateway_cluster'", nullptr, nullptr);
    m_objects.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
  }
  // Each list has its own kept entries and its own loaded state; swapping them would write the
  // names of one attribute into the other.
  ExchangeList(x, m_destination, "destinations", m_unknownDestinations, m_loadedDestinations);
  ExchangeList(x, m_source, "sources", m_unknownSources, m_loadedSources);
  if (!dx->m_bSaveAndValidate)
    m_policy.Apply();
}

void CUserObjDlgLocation::ExchangeList(CNxDataExchange &x, CNxObjListbox &list, const char *attr,
                                       CUserKeptEntries &unknown, std::vector<CNxObject *> &loaded)
{
  CNxObject *any = AnyObject();
  if (x.dx->m_bSaveAndValidate) {
    // Compares the object pointers in list order. If A and B were loaded and are still shown, the
    // stored attribute is left untouched; if B was deleted, or the attribute is absent, the list
    // is rebuilt.
    std::vector<CNxObject *> shown;
    for (int i = 0; i < list.GetCount(); ++i)
      shown.push_back(ItemObject(list, i));
    // Unchanged, the stored entries stay as they are: a name stored as
    // "(name)" is not rewritten as a bare name by an OK that changed nothing.
    if (shown == loaded && set->Find(NxAtom(attr)))
      return;
    // Rebuilt in place: the working copy's own list, which the object takes at OK.
    NxSet *entries = ListAttr(set, attr);
    RemoveElements(entries);
    bool hasAny = false;
    for (int i = 0; i < list.GetCount(); ++i) {
      CNxObject *object = ItemObject(list, i);
      if (!object || !object->GetSet())
        continue;
      // One Any among the rows is enough to leave the kept entries out of the save.
      hasAny = hasAny || object == any;
      // Passes the object's own set, unlike the Groups page, which builds a new entry.
      entries->Add(ElementKey(), object->GetSet());
    }
    // Any stands alone: beside it the names the store lacks would mean nothing.
    if (!hasAny)
      unknown.AppendTo(entries);
    return;
  }
  list.ResetContent();
  unknown.Clear();
  loaded.clear();
  CNxObjectCategory *objects = NetworkObjects();
  NxSet *entries = set->Find(NxAtom(attr));
  for (int i = 0; entries && i < entries->Count(); ++i) {
    if (!(entries->KeyAt(i) == ElementKey()))
      continue;
    NxSet *entry = entries->ValueAt(i);
    const char *name = entry->Name().Text();
    // "Any" is matched with its exact case and bypasses the category lookup. If there is no object
    // for a name, Any included, the entry is kept instead of shown.
    CNxObject *object = strcmp(name, "Any") == 0 ? any : objects ? objects->Lookup(name) : nullptr;
    if (object)
      list.AddObject(object);
    else
      unknown.Keep(entry);
  }
  // Read back from the list box and not from the stored entries, so the save compares rows with
  // rows in the same order.
  for (int i = 0; i < list.GetCount(); ++i)
    loaded.push_back(ItemObject(list, i));
  list.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
}

void CUserObjDlgLocation::UpdateButtons()
{
  if (!m_hWnd || !RwUserMayEdit())
    return;
  // Both Add buttons take from the one list of network objects, so they share its condition; each
  // Delete button follows its own list.
  bool offered = m_objects.GetSelCount() > 0;
  for (int id : {IDC_USRLOC_SRC_ADD, IDC_USRLOC_DST_ADD})
    if (CWnd *button = GetDlgItem(id))
      button->EnableWindow(offered);
  if (CWnd *button = GetDlgItem(IDC_USRLOC_SRC_DELETE))
    button->EnableWindow(m_source.GetSelCount() > 0);
  if (CWnd *button = GetDlgItem(IDC_USRLOC_DST_DELETE))
    button->EnableWindow(m_destination.GetSelCount() > 0);
}

void CUserObjDlgLocation::AddTo(CNxObjListbox &target)
{
  if (!RwUserMayEdit())
    return;
  // Zero means nothing is selected, and a negative count is the list box's error value; neither
  // may size the vector.
  int count = m_objects.GetSelCount();
  if (count <= 0)
    return;
  std::vector<int> selected(size_t(count), -1);
  // The count is replaced by the number of indexes really copied, which bounds the loop below.
  count = m_objects.GetSelItems(count, selected.data());
  // A cluster cannot stand for a user's location, nor can a member of one,
  // nor a group that holds either at any depth.
  CNxQuery clusters("(type = 'gateway_cluster') | (cluster_member = 'true')");
  clusters.Parse();
  // The whole selection is checked before anything is transferred, so one refused object means
  // that none is added.
  for (int i = 0; i < count; ++i) {
    CNxObject *object = ItemObject(m_objects, selected[size_t(i)]);
    if (!object || !object->GetSet())
      continue;
    int truth = 0;
    // The truth value counts only when Evaluate reports success; an object that cannot be
    // evaluated is not refused by this test.
    bool refused = clusters.Evaluate(object->GetSet(), truth) && truth;
    if (!refused)
      if (auto *group = DYNAMIC_DOWNCAST(CNxGroupObj, object))
        refused = GroupHasMatchingMember(group, &clusters);
    if (refused) {
      AfxMessageBox(IDS_CLUSTER_NOT_SUPPORTED, MB_OK | MB_ICONWARNING);
      // An index of -1 clears the whole selection. The list box sends no selection message for a
      // change made by code, hence the explicit UpdateButtons.
      m_objects.SetSel(-1, FALSE);
      UpdateButtons();
      return;
    }
  }
  TransferSelectedObjects(&m_objects, &target, 0, 1, nullptr);
  UpdateButtons();
}

void CUserObjDlgLocation::DeleteFrom(CNxObjListbox &list)
{
  if (!RwUserMayEdit())
    return;
  // Goes from the last row to the first, because a deletion moves up the rows after it. With rows
  // 1 and 2 selected, 2 goes first and 1 keeps its index; counting upwards would pass over the
  // second.
  for (int i = list.GetCount() - 1; i >= 0; --i)
    if (list.GetSel(i) > 0)
      list.DeleteString(i);
  // Deleting Any when it stands alone therefore brings it straight back. An Any added here also
  // makes the next save drop the kept unknown names.
  if (list.GetCount() == 0)
    if (CNxObject *any = AnyObject())
      list.AddObject(any);
  list.Invalidate();
  UpdateButtons();
}
