/*
 * Runs the tab of a network object's sheet that lists its interfaces, or its VLANs when the mode
 * says so, and lets the user add, edit, remove or fetch them from the device. The entries live as
 * objects in m_category, and each row's item data is a plain pointer to one of them, so the
 * handlers change list and category in step. Loading the page fills the list from the category;
 * saving files the category again in row order and then checks anti-spoofing and bandwidth. The
 * owner's set, from Owner(), decides which extra columns and which checks apply. The free function
 * near the top builds the request body that a fetch sends to the server.
 */
#include "netobj/interfacestab.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/registryfuncs.h"
#include "common/serveroperation.h"
#include "common/serveroperationdlg.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "netobj/netobjeditors.h"
#include "netobj/res/rwhostres.h"
#include "rules/editorhost.h"
#include "rules/newinterface.h"
#include "rules/model/rateunits.h"
#include "rules/rulesdoc.h"
#include "nxobj/objtype.h"

IMPLEMENT_DYNCREATE(CHostNetObjDlgInterfacesTab, CHostPropertyPage)

BEGIN_MESSAGE_MAP(CHostNetObjDlgInterfacesTab, CHostPropertyPage)
  ON_BN_CLICKED(IDC_IFTAB_ADD, OnAdd)
  ON_BN_CLICKED(IDC_IFTAB_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_IFTAB_REMOVE, OnRemove)
  ON_BN_CLICKED(IDC_IFTAB_GET, OnGet)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_IFTAB_LIST, OnItemChanged)
  ON_NOTIFY(NM_DBLCLK, IDC_IFTAB_LIST, OnDoubleClick)
END_MESSAGE_MAP()

namespace {

constexpr unsigned kEditObjects = 0x40000;
const char kRemoveInstalledWarning[] =
    "This interface is in the INSTALL ON cell of a rule.\nIf you remove it, the rule is no longer installed on it: "
    "where it is the\nlast target of the cell, the cell shows it as invalid until another target is chosen.\n\n"
    "Are you sure you want to remove this interface?";
// OnInitDialog reads the column widths under this key and OnOK writes them, so the value names in
// the two methods must stay the same.
const char kWidthsKey[] = "Software\\Norvane\\Policy Editor\\4.1\\Window Position and Sizes\\Interfaces Tab";

CString Text(UINT id) {
  CString text;
  AfxLoadString(id, text);
  return text;
}

// A null set counts as no match, so callers can pass Owner() or a face's set without testing it
// first.
bool Is(NxSet *set, const char *key, const char *value) {
  return set && !strcmp(GetAttrString(set, NxAtom(key)), value);
}
// Same test without regard to case; OnGet uses it for the owner's type and vendor.
bool IsNoCase(NxSet *set, const char *key, const char *value) {
  return set && !strcasecmp(GetAttrString(set, NxAtom(key)), value);
}

// What an interface's valid addresses are, for the anti-spoofing check.
enum Spoofing { SPOOF_OTHER, SPOOF_OTHERS, SPOOF_OTHERS_PLUS, SPOOF_ANY };

// Sorts an interface by the name of its netaccess entry. A missing set or missing entry counts as
// SPOOF_ANY, so an interface whose addresses were not set up weighs in ValidateAntiSpoofing like
// an explicit "Any". A name such as " + dmz" is SPOOF_OTHERS_PLUS, because it starts with blank,
// plus, blank.
Spoofing SpoofingOf(NxSet *face) {
  NxSet *access = face ? face->Find(NxAtom("netaccess")) : nullptr;
  if (!access) return SPOOF_ANY;
  const char *text = access->Name().Text();
  if (!strcmp(text, "Others")) return SPOOF_OTHERS;
  if (!strncmp(text, " + ", 3)) return SPOOF_OTHERS_PLUS;
  if (!strcmp(text, "Any")) return SPOOF_ANY;
  return SPOOF_OTHER;
}

CRateUnitSettings *RateUnits() {
  CEditorHost *host = RwGetEditorHost();
  return host ? &host->GetRateUnits() : nullptr;
}

// Turns a stored bytes-per-second string into the user's rate unit, with the unit's name behind
// it. Without an editor host there are no unit settings, and the bare number is shown unconverted.
// Empty text gives a rate of 0, as atof does.
CString RateText(const char *bytesPerSecond) {
  CRateUnitSettings *units = RateUnits();
  double rate = atof(bytesPerSecond);
  CString text;
  FormatDoubleTrimmed(units ? units->ToUnits(rate) : rate, text);
  if (units) text += " " + units->m_unitName;
  return text;
}

}  // namespace

// Builds the body from a copy, so renaming it and changing its name attribute leave the object
// itself alone. For a set named gw1 the copy is called __SNMP__ and carries the name ___gw1. With
// no object, or when the copy fails, the body comes back empty. The caller holds a reference to
// the body and must release it, as OnGet does.
NxSet *RwNewSnmpRequestBody(NxSet *objectSet) {
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  NxSet *copy = objectSet ? nxset_copy(objectSet, -1) : nullptr;
  if (!copy) return body;
  CString name = CString("___") + objectSet->Name().Text();
  copy->Rename(NxAtom("__SNMP__"));
  SetAttrString(copy, NxAtom("name"), name);
  body->Add(NxAtom("object"), copy);
  return body;
}

// IMPLEMENT_DYNCREATE needs a constructor without arguments.
CHostNetObjDlgInterfacesTab::CHostNetObjDlgInterfacesTab()
    : CHostPropertyPage(IDD_HOST_INTERFACES, nullptr), m_category(new CNxObjectCategory), m_policy(kEditObjects, 0) {}

// Two categories are in play: the caller's goes to m_networkObjects and is handed on to the
// interface editor, while m_category is created here for this page's entries. A mode other than
// RW_IFTAB_VLANS becomes RW_IFTAB_INTERFACES, so later code can treat the mode as a two-way
// choice.
CHostNetObjDlgInterfacesTab::CHostNetObjDlgInterfacesTab(CNxObject *object, CNxObjectCategory *category,
                                                         IHostSheet *owner, int mode, UINT templateId)
    : CHostPropertyPage(templateId, owner), m_object(object), m_networkObjects(category),
      m_category(new CNxObjectCategory), m_mode(mode == RW_IFTAB_VLANS ? RW_IFTAB_VLANS : RW_IFTAB_INTERFACES),
      m_policy(kEditObjects, 0) {}

// The page owns m_category, which both constructors create, and deletes it here; m_networkObjects
// came from the caller and is left alone.
CHostNetObjDlgInterfacesTab::~CHostNetObjDlgInterfacesTab() {
  m_category->RemoveAll();
  delete m_category;
}

// Format of the entry keys in a set. OnGet passes it to the functions that read fetched entries
// and tests for the same prefixes, "vlan-" and "if-", by its own literals, so a change here must
// be made there too.
const char *CHostNetObjDlgInterfacesTab::GetEntryPattern() const {
  return m_mode == RW_IFTAB_VLANS ? "vlan-%d" : "if-%d";
}

// Attribute that supplies the name an entry is filed under in m_category; AddInterfaceItem shows
// the same attribute in column 0.
const char *CHostNetObjDlgInterfacesTab::NameKey() const {
  return m_mode == RW_IFTAB_VLANS ? "vLanDescription" : "officialname";
}

void CHostNetObjDlgInterfacesTab::SetupConditions() {
  SetShowByDefault(1);
  SetExcludeCondition(HostConditionFromText("8"));
}

CListCtrl *CHostNetObjDlgInterfacesTab::List() { return dynamic_cast<CListCtrl *>(GetDlgItem(IDC_IFTAB_LIST)); }

// The sheet's copy of the object while the sheet runs, else its own set.
NxSet *CHostNetObjDlgInterfacesTab::Owner() {
  if (set) return set;
  return m_object ? m_object->GetSet() : nullptr;
}

int CHostNetObjDlgInterfacesTab::HasInterfaces() { return m_category->GetCount() > 0; }

// Returns 1 as soon as one interface has something more definite than "Open !!!", "Any" or
// "Others" as its addresses; a name such as " + dmz" therefore counts. An interface without
// netaccess is passed over, and an entry with an empty name counts only if it has a type
// attribute.
int CHostNetObjDlgInterfacesTab::HasValidAddresses() {
  CNxObject *object = nullptr;
  for (POSITION pos = m_category->GetStartPosition(); pos;) {
    m_category->GetNextObject(pos, object);
    NxSet *access = object && object->GetSet() ? object->GetSet()->Find(NxAtom("netaccess")) : nullptr;
    if (!access) continue;
    const char *text = access->Name().Text();
    if (!*text) {
      if (HasAttr(access, NxAtom("type"))) return 1;
      continue;
    }
    if (strcmp(text, "Open !!!") && strcmp(text, "Any") && strcmp(text, "Others")) return 1;
  }
  return 0;
}

BOOL CHostNetObjDlgInterfacesTab::OnInitDialog() {
  // The policy gets its dialog and controls before UpdateButtons and UpdateData below, since both
  // of them lead to m_policy.Apply().
  m_policy.dialog = this;
  if (CWnd *list = GetDlgItem(IDC_IFTAB_LIST)) m_policy.controls.push_back(list->m_hWnd);
  if (CWnd *edit = GetDlgItem(IDC_IFTAB_EDIT)) {
    m_policy.controls.push_back(edit->m_hWnd);
    m_policy.relabels[edit->m_hWnd] = 684;
  }
  BOOL result = CHostPropertyPage::OnInitDialog();
  CListCtrl *list = List();
  if (list)
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
  // Fetching goes through the session, so the Get button is disabled when there is none or when
  // the server flag is off.
  CNxSession *session = GetSession();
  if (!session || !session->GetServerFlag("SNMP-support", 1))
    if (CWnd *get = GetDlgItem(IDC_IFTAB_GET)) get->EnableWindow(FALSE);
  if (list && m_mode == RW_IFTAB_INTERFACES) {
    const UINT titles[] = {61192, 61582, 61583};
    for (int i = 0; i < 3; ++i) {
      CString title = Text(titles[i]);
      list->InsertColumn(i, title, LVCFMT_LEFT, list->GetStringWidth(title) + 15);
    }
    // DWORD(-1) marks a name width that was not stored yet; the other two columns simply fall back
    // to 95.
    DWORD address = 95, mask = 95, name = DWORD(-1);
    RegReadDwordDefaultHKCU(kWidthsKey, "Address Column", &address, 95);
    RegReadDwordDefaultHKCU(kWidthsKey, "Net Mask Column", &mask, 95);
    RegReadDwordDefaultHKCU(kWidthsKey, "Name Column", &name, DWORD(-1));
    list->SetColumnWidth(1, int(address & 0xFFFF));
    list->SetColumnWidth(2, int(mask & 0xFFFF));
    int nameWidth;
    if (name == DWORD(-1)) {
      CRect client;
      list->GetClientRect(&client);
      int others = int(address & 0xFFFF) + int(mask & 0xFFFF);
      // Without a stored width the name column takes what the other two leave: in a client area
      // 400 wide with 95 and 95 taken, it gets 210. If the two already fill the area, it gets 200
      // and the list has to scroll.
      nameWidth = others < client.Width() ? client.Width() - others : 200;
    } else {
      nameWidth = int(name & 0xFFFF);
    }
    list->SetColumnWidth(0, nameWidth);
    SetupExtraColumns();
  } else if (list) {
    const UINT titles[] = {61191, 722, 196};
    for (int i = 0; i < 3; ++i) {
      CString title = Text(titles[i]);
      list->InsertColumn(i, title, LVCFMT_LEFT, list->GetStringWidth(title) + 15);
    }
  }
  UpdateButtons();
  // Loads the rows through DoDataExchange, after the columns exist, because the cell texts need
  // columns to go into.
  UpdateData(FALSE);
  return result;
}

// Rebuilds the columns behind the three fixed ones to suit the owner's installed products.
// AddInterfaceItem fills them by counting up from column 3 under the same two conditions in the
// same order, so a change to either condition must be made in both methods or texts land under the
// wrong titles.
void CHostNetObjDlgInterfacesTab::SetupExtraColumns() {
  CListCtrl *list = List();
  if (!list || m_mode != RW_IFTAB_INTERFACES) return;
  // Deleting index 3 moves the later columns down, so the same index is used each time. Four
  // rounds cover the largest case, two anti-spoofing columns and two bandwidth columns.
  for (int i = 0; i < 4; ++i) list->DeleteColumn(3);
  NxSet *owner = Owner();
  int next = 3;
  auto add = [&](UINT title) {
    CString text = Text(title);
    list->InsertColumn(next++, text, LVCFMT_LEFT, list->GetStringWidth(text) + 15);
  };
  if (g_bSecurityPolicy && objtype_word_is(owner, "firewall", "installed") && Is(owner, "type", "gateway")) {
    add(5001);
    add(5537);
  }
  if (g_bBandwidthPolicy && objtype_word_is(owner, "quaydam", "installed")) {
    add(5538);
    add(5539);
  }
}

// Inserts a new row for the object and does not update an existing one, which is why OnEdit
// deletes the old row first. The object pointer stored as item data is how the other methods get
// from a row back to its entry.
void CHostNetObjDlgInterfacesTab::AddInterfaceItem(int row, CNxObject *object) {
  CListCtrl *list = List();
  NxSet *face = object ? object->GetSet() : nullptr;
  if (!list || !face) return;
  auto attr = [&](const char *key) { return GetAttrString(face, NxAtom(key)); };
  if (m_mode == RW_IFTAB_VLANS) {
    row = list->InsertItem(row, attr("vLanDescription"));
    list->SetItemText(row, 1, attr("vLanNumber"));
    list->SetItemText(row, 2, attr("vLanAuthGroupProtocol"));
    list->SetItemData(row, DWORD_PTR(object));
    return;
  }
  // The texts go to the index InsertItem returns, which is where the row really landed.
  row = list->InsertItem(row, attr("officialname"));
  list->SetItemData(row, DWORD_PTR(object));
  list->SetItemText(row, 1, attr("ipaddr"));
  list->SetItemText(row, 2, attr("netmask"));
  // The next free column depends on the owner: with both products the inbound rate goes in column
  // 5, with bandwidth control alone in column 3.
  int column = 3;
  NxSet *owner = Owner();
  if (g_bSecurityPolicy && objtype_word_is(owner, "firewall", "installed") && Is(owner, "type", "gateway")) {
    NxSet *access = face->Find(NxAtom("netaccess"));
    CString valid;
    if (!access) {
      valid = Text(552);
    } else {
      const char *text = access->Name().Text();
      // A name starting with " +" is only the second half of the text, so string 772 is put in
      // front. An empty name means that the entry refers to another object, whose name is shown if
      // it has one.
      if (!strncmp(text, " +", 2))
        valid = Text(772) + text;
      else if (!strcmp(text, "Open !!!"))
        valid = Text(773);
      else if (!*text)
        valid = GetRefTargetName(access, nullptr) ? GetRefTargetName(access, nullptr) : "";
      else
        valid = text;
    }
    list->SetItemText(row, column++, valid);
    const char *log = attr("netaccesslog");
    // A tracking value other than "spoof" or "spoofalert", including an empty one, shows string
    // 624.
    list->SetItemText(row, column++, Text(!strcmp(log, "spoof") ? 5540 : !strcmp(log, "spoofalert") ? 559 : 624));
  }
  if (g_bBandwidthPolicy && objtype_word_is(owner, "quaydam", "installed")) {
    for (const char *direction : {"inbound", "outbound"}) {
      CString active = CString("qd_") + direction + "_active", rate = CString("qd_") + direction + "_rate";
      // The stored rate is shown only while its direction is active; otherwise the cell says so,
      // even if a rate is stored.
      list->SetItemText(row, column++, Is(face, active, "true") ? RateText(attr(rate)) : CString("Inactive"));
    }
  }
}

// Fills the list in the category's order. The extra columns are rebuilt each time, as the owner's
// products or type may have changed since the last load.
void CHostNetObjDlgInterfacesTab::ReloadList() {
  CListCtrl *list = List();
  if (!list) return;
  list->DeleteAllItems();
  SetupExtraColumns();
  CNxObject *object = nullptr;
  int row = 0;
  for (POSITION pos = m_category->GetStartPosition(); pos;) {
    m_category->GetNextObject(pos, object);
    AddInterfaceItem(row++, object);
  }
  if (list->GetItemCount() > 0) SelectRow(0);
}

// Loading fills the list and applies the write permissions. Saving files the entries again, and
// only then checks them, so the category has taken the list's order even when a check fails the
// save.
void CHostNetObjDlgInterfacesTab::DoDataExchange(CDataExchange *dx) {
  CHostPropertyPage::DoDataExchange(dx);
  CListCtrl *list = List();
  if (!list) return;
  if (!dx->m_bSaveAndValidate) {
    ReloadList();
    m_policy.Apply();
    return;
  }
  // The list's order becomes the category's (and so the stored) order; an
  // empty or repeated name keeps its entry under a key of its own.
  std::vector<std::pair<CString, CNxObject *>> entries;
  // The entries are gathered first and removed in a second loop, so the category is not changed
  // while a position is walking through it.
  CString key;
  CNxObject *object = nullptr;
  for (POSITION pos = m_category->GetStartPosition(); pos;) {
    m_category->GetNextEntry(pos, key, object);
    entries.emplace_back(key, object);
  }
  for (auto &entry : entries) m_category->Remove(entry.second, entry.first);
  for (int row = 0; row < list->GetItemCount(); ++row) {
    CNxObject *face = reinterpret_cast<CNxObject *>(list->GetItemData(row));
    if (!face) continue;
    RwFileEntryUnique(m_category, face, GetAttrString(face->GetSet(), NxAtom(NameKey())), row);
  }
  if (!ValidateAntiSpoofing()) {
    dx->Fail();
    return;
  }
  NxSet *owner = Owner();
  // With bandwidth control installed and interfaces present, one active direction on one interface
  // is enough. If there is none the user is asked, and a yes is remembered in m_inactiveAccepted
  // so that later saves of this page do not ask again.
  if (g_bBandwidthPolicy && objtype_word_is(owner, "quaydam", "installed") && HasInterfaces()) {
    bool active = false;
    for (POSITION pos = m_category->GetStartPosition(); pos && !active;) {
      m_category->GetNextObject(pos, object);
      NxSet *face = object ? object->GetSet() : nullptr;
      active = Is(face, "qd_inbound_active", "true") || Is(face, "qd_outbound_active", "true");
    }
    if (!active && !m_inactiveAccepted) {
      if (AfxMessageBox(61833, MB_YESNO) == IDNO)
        dx->Fail();
      else
        m_inactiveAccepted = true;
    }
  }
}

// Refuses two combinations: each row being "Others" or "Others +", which leaves no interface for
// the others to be measured against, and "Others" rows next to "Any" rows. A single interface set
// to "Others" fails, as 1 of 1; two "Others" and one specific interface pass, as 2 of 3 with no
// "Any". An empty list and VLAN mode pass unchecked.
int CHostNetObjDlgInterfacesTab::ValidateAntiSpoofing() {
  CListCtrl *list = List();
  int rows = list ? list->GetItemCount() : 0;
  if (rows == 0 || m_mode != RW_IFTAB_INTERFACES) return 1;
  int others = 0, any = 0;
  for (int row = 0; row < rows; ++row) {
    CNxObject *face = reinterpret_cast<CNxObject *>(list->GetItemData(row));
    Spoofing kind = SpoofingOf(face ? face->GetSet() : nullptr);
    if (kind == SPOOF_OTHERS || kind == SPOOF_OTHERS_PLUS) ++others;
    if (kind == SPOOF_ANY) ++any;
  }
  if (others == rows) {
    AfxMessageBox(726, MB_OK);
    return 0;
  }
  if (others > 0 && any > 0) {
    AfxMessageBox(727, MB_OK);
    return 0;
  }
  return 1;
}

// Clears the other rows first, so that SelectedRow, which returns the first selected row, finds
// this one.
void CHostNetObjDlgInterfacesTab::SelectRow(int row) {
  CListCtrl *list = List();
  if (!list) return;
  for (int i = 0; i < list->GetItemCount(); ++i)
    if (i != row) list->SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
  list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Gives -1 when nothing is selected or there is no list; callers test for a negative row.
int CHostNetObjDlgInterfacesTab::SelectedRow() {
  CListCtrl *list = List();
  return list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
}

// The permission policy is applied last, so what it decides stands over the enabling by selection
// done just before.
void CHostNetObjDlgInterfacesTab::UpdateButtons() {
  if (!m_hWnd) return;
  bool selected = SelectedRow() >= 0;
  for (int id : {int(IDC_IFTAB_EDIT), int(IDC_IFTAB_REMOVE)})
    if (CWnd *button = GetDlgItem(id)) button->EnableWindow(selected ? TRUE : FALSE);
  m_policy.Apply();
}

void CHostNetObjDlgInterfacesTab::OnItemChanged(NMHDR *, LRESULT *result) {
  UpdateButtons();
  if (result) *result = 0;
}

void CHostNetObjDlgInterfacesTab::OnDoubleClick(NMHDR *, LRESULT *result) {
  OnEdit();
  if (result) *result = 0;
}

// Opens the editor on the interface the sheet was asked to start with, matched by the text of
// column 0. The name is cleared once found, so this happens one time; a name that is not in the
// list is kept and tried again at the next activation.
BOOL CHostNetObjDlgInterfacesTab::OnSetActive() {
  BOOL result = CHostPropertyPage::OnSetActive();
  CListCtrl *list = List();
  if (!m_initialInterface.IsEmpty() && list) {
    for (int row = 0; row < list->GetItemCount(); ++row) {
      if (list->GetItemText(row, 0) != m_initialInterface) continue;
      SelectRow(row);
      m_initialInterface.Empty();
      // Posted instead of calling OnEdit directly, so that the page finishes becoming active
      // before the editor opens.
      PostMessage(WM_COMMAND, MAKEWPARAM(IDC_IFTAB_EDIT, BN_CLICKED), 0);
      break;
    }
  }
  return result;
}

// Stores the widths of the first three columns; the extra ones depend on the owner and are sized
// from their titles each time.
void CHostNetObjDlgInterfacesTab::OnOK() {
  if (CListCtrl *list = List()) {
    RegWriteDword(HKEY_CURRENT_USER, kWidthsKey, "Name Column", DWORD(list->GetColumnWidth(0)));
    RegWriteDword(HKEY_CURRENT_USER, kWidthsKey, "Address Column", DWORD(list->GetColumnWidth(1)));
    RegWriteDword(HKEY_CURRENT_USER, kWidthsKey, "Net Mask Column", DWORD(list->GetColumnWidth(2)));
  }
  CHostPropertyPage::OnOK();
}

// Must run before Edit, as it gives the interface its owner's set, a running number and the
// network objects. The number goes up with each add or edit, and OnGet starts it again at 0.
void CHostNetObjDlgInterfacesTab::FillContext(CNxInterface *face) {
  face->SetOwnerContext(Owner(), m_runningNumber++, m_networkObjects);
}

// The new interface joins the list and the category only after the editor closes with something
// other than cancel. On cancel neither holds a pointer to it, so it can be deleted here.
void CHostNetObjDlgInterfacesTab::OnAdd() {
  NxSet *owner = Owner();
  CNxInterface *face = m_mode == RW_IFTAB_VLANS ? new CNxVlan : new CNxInterface;
  NxSet *entry = RwNewInterfaceEntry(owner);
  face->AttachSet(entry);
  face->SetCategory(m_category);
  FillContext(face);
  bool nonModal = getenv("NX_NONMODALWM") != nullptr;
  CWnd *sheet = GetParent();
  // When this environment variable is set, the page and its sheet are disabled by hand while the
  // editor is open; both must be enabled again on the way out, whatever the result.
  if (nonModal) {
    EnableWindow(FALSE);
    if (sheet) sheet->EnableWindow(FALSE);
  }
  int result = face->Edit();
  if (result != RW_EDIT_CANCEL) {
    CListCtrl *list = List();
    int row = list ? list->GetItemCount() : 0;
    AddInterfaceItem(row, face);
    RwFileEntryUnique(m_category, face, GetAttrString(face->GetSet(), NxAtom(NameKey())), row);
    if (list) SelectRow(row);
  } else {
    delete face;
  }
  if (nonModal) {
    EnableWindow(TRUE);
    if (sheet) sheet->EnableWindow(TRUE);
  }
  UpdateButtons();
}

// Takes the entry out of the category during the edit, so it must be filed again after a cancel as
// well, or it would stay in the list but be lost from the category. Filing happens after the edit
// because the name, and with it the key, may have changed.
void CHostNetObjDlgInterfacesTab::OnEdit() {
  int row = SelectedRow();
  CListCtrl *list = List();
  if (row < 0 || !list) return;
  CNxInterface *face = reinterpret_cast<CNxInterface *>(list->GetItemData(row));
  if (!face) return;
  // The editor's name check looks at the other interfaces only.
  CString key;
  CNxObject *object = nullptr;
  for (POSITION pos = m_category->GetStartPosition(); pos;) {
    m_category->GetNextEntry(pos, key, object);
    if (object == face) {
      m_category->Remove(face, key);
      break;
    }
  }
  face->SetCategory(m_category);
  bool nonModal = getenv("NX_NONMODALWM") != nullptr;
  if (nonModal) EnableWindow(FALSE);
  FillContext(face);
  int result = face->Edit();
  if (result != RW_EDIT_CANCEL) {
    list->DeleteItem(row);
    AddInterfaceItem(row, face);
    // Rules that use this interface may show its old data, so the rules document is told about the
    // change.
    if (CEditorHost *host = RwGetEditorHost())
      if (CNxRulesDoc *doc = host->GetRulesDoc()) doc->InvalidateRulesUsing(face);
    SelectRow(row);
  }
  RwFileEntryUnique(m_category, face, GetAttrString(face->GetSet(), NxAtom(NameKey())), row);
  if (nonModal) EnableWindow(TRUE);
  UpdateButtons();
}

// Takes the object out of the category and the list before deleting it, so neither is left with a
// pointer to a deleted object. Answering anything but yes to the warning leaves all as it was;
// VLANs are removed without the question.
void CHostNetObjDlgInterfacesTab::OnRemove() {
  int row = SelectedRow();
  CListCtrl *list = List();
  if (row < 0 || !list) return;
  CNxObject *face = reinterpret_cast<CNxObject *>(list->GetItemData(row));
  // A bandwidth or compression rule installed on the interface loses its
  // target: the person decides before the interface goes.
  if (m_mode == RW_IFTAB_INTERFACES && face && IsInstalledOn(face->GetSet()) &&
      AfxMessageBox(kRemoveInstalledWarning, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  CString key;
  CNxObject *object = nullptr;
  for (POSITION pos = m_category->GetStartPosition(); pos;) {
    m_category->GetNextEntry(pos, key, object);
    if (object == face) {
      // The loop ends right after the removal, since the position should not be used once the
      // category has changed.
      m_category->Remove(face, key);
      break;
    }
  }
  list->DeleteItem(row);
  delete face;
  UpdateButtons();
}

// Returns 0 without a rules document, object or entry. Looks at m_object's own set, not at
// Owner(), because the sheet's copy may already hold the new name: if eth0 was renamed eth1 in
// this sheet, the rules are asked about eth0. An entry without a uid, or with one not found there,
// is looked up by its current name.
int CHostNetObjDlgInterfacesTab::IsInstalledOn(NxSet *entry) {
  CEditorHost *host = RwGetEditorHost();
  CNxRulesDoc *doc = host ? host->GetRulesDoc() : nullptr;
  if (!doc || !m_object || !entry) return 0;
  // The rules know the interface by the name the object has for it, which
  // an edit in this sheet may have changed: the entry of the same uid
  // gives that name.
  CString name = GetAttrString(entry, NxAtom("officialname"));
  const char *uid = GetAttrString(entry, NxAtom("uid"));
  NxSet *object = m_object->GetSet();
  for (int i = 0; *uid && object && i < object->Count(); ++i) {
    NxSet *value = object->ValueAt(i);
    if (value && value->Count() > 0 && !strcmp(GetAttrString(value, NxAtom("uid")), uid) &&
        HasAttr(value, NxAtom("officialname"))) {
      name = GetAttrString(value, NxAtom("officialname"));
      break;
    }
  }
  return doc->IsInterfaceInstalledOn(m_object, name);
}

// Replaces the whole list with what the device reports. The old entries stay untouched until the
// fetch has succeeded with at least one entry, so each earlier return leaves the page as it was.
void CHostNetObjDlgInterfacesTab::OnGet() {
  NxSet *owner = Owner();
  if (!owner) return;
  CListCtrl *list = List();
  if (m_mode == RW_IFTAB_INTERFACES) {
    // A router is asked about unless its vendor is "other"; another object only if it has a
    // firewall installed and is not of type "host". The question comes up only when there are rows
    // to lose, and its default button is No.
    bool warn = IsNoCase(owner, "type", "router") ? !Is(owner, "vendor", "other")
                                                  : !Is(owner, "type", "host") && objtype_word_is(owner, "firewall", "installed");
    if (warn && list && list->GetItemCount() > 0 &&
        AfxMessageBox(61861, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
      return;
  }
  CNxSession *session = GetSession();
  if (!session) return;
  CServerOperationDlg dialog(279u, this, "abort-command");
  COperationResultHandler done(session, &dialog,
                               COperationResultHandler::END_ON_SUCCESS | COperationResultHandler::KEEP_RESULT);
  NxSet *body = RwNewSnmpRequestBody(owner);
  NxOperationOutcome outcome =
      RunServerOperation(dialog, done, m_mode == RW_IFTAB_VLANS ? "snmp-fetch-vlans" : "snmp-fetch-ifs", body);
  nxset_release(body);
  // A refused request has had the session's error box.
  if (outcome == NX_OPERATION_NOT_STARTED) return;
  // The result now has to be released here, on the failing path as well as at the end.
  NxSet *result = done.TakeResult();
  CString prefix = m_mode == RW_IFTAB_VLANS ? "vlan-" : "if-";
  bool entries = false;
  for (int i = 0; result && i < result->Count() && !entries; ++i)
    entries = !strncmp(result->KeyAt(i).Text(), prefix, size_t(prefix.GetLength()));
  // Only a fetch that succeeded with entries replaces the list: a failed,
  // aborted or empty one leaves what the user had, and the report says why.
  if (outcome != NX_OPERATION_OK || !entries) {
    if (result) nxset_release(result);
    // A report is shown for a failed fetch and for one that ended well without entries; other
    // outcomes return without a further message.
    if (outcome == NX_OPERATION_FAILED || outcome == NX_OPERATION_OK) {
      COperationReportDlg report(COperationReportDlg::MODE_CLOSE, this, "abort-command");
      report.m_caption = Text(518);
      // A fetch that ended well without entries has only the result's own
      // name (or set text) to show, which tells a person nothing.
      bool told = outcome == NX_OPERATION_FAILED && !done.m_resultText.IsEmpty();
      report.m_reportText = told ? done.m_resultText : CString("No entries were read from the device.");
      report.DoModal();
    }
    return;
  }
  m_runningNumber = 0;
  // Only routers get bits. They start at 1, or 3 for 3Com; steelhead makes it 1 + 8 = 9 and
  // "other" makes it 1 + 16 = 17. A non-router passes 0.
  int bits = 0;
  if (IsNoCase(owner, "type", "router")) {
    bits = IsNoCase(owner, "vendor", "3Com") ? 3 : 1;
    if (IsNoCase(owner, "vendor", "steelhead")) bits |= 8;
    if (IsNoCase(owner, "vendor", "other")) bits |= 16;
    if (IsNoCase(owner, "vendor", "bay networks") && objtype_word_is(owner, "firewall", "installed"))
      AfxMessageBox(739, MB_OK | MB_ICONWARNING);
  }
  // Defaults (uid, rates, traffic control and compression) go into each
  // fetched entry; the owner takes only its log and address choices.
  if (list) list->DeleteAllItems();
  // The rows were cleared first because their item data points at the objects this removes.
  m_category->RemoveAll();
  // The defaults must be in the result before LoadInterfaceObjects reads it to make the category's
  // objects.
  RwGiveFetchedEntryDefaults(result, GetEntryPattern(), owner);
  LoadInterfaceObjects(result, m_category, GetEntryPattern(), bits, objtype_word_is(owner, "firewall", "installed"), nullptr);
  ReloadList();
  UpdateButtons();
  nxset_release(result);
}
