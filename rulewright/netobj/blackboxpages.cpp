/*
 * Moves the settings of firewall devices between dialog controls and attribute sets. The pages'
 * DoDataExchange works both ways: it fills the controls from the page's set and then applies the
 * write permission policy, or it stores the controls on saving. Connections to remote firewalls
 * are kept in a list, remote_pixs, inside that set, where each entry carries the name of the
 * remote object. CHostBlackboxPixSetup2 gives CPixKeysDlg a new or copied entry and puts it into
 * the list only after OK, so cancelling leaves the stored connections as they were.
 */
#include "netobj/blackboxpages.h"

#include <cstring>
#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "netobj/res/rwdeviceres.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/listctrl.h"
#include "rules/editorhost.h"

namespace {

const char kRemotePixQuery[] = "type = 'blackbox' & vendor = 'cisco'";
// The list is passed without a count, so the row with the null text must stay last.
const NxxValueChoice kPixVersions[] = {{"2.x", 216}, {"3.x", 217}, {"4.x", 218}, {nullptr, 0}};
// In key order: the position in this array gives the number of the attribute, so the first edit
// holds key1 and the last key7.
const int kKeyEdits[] = {IDC_PIXK_KEY1, IDC_PIXK_KEY2, IDC_PIXK_KEY3, IDC_PIXK_KEY4,
                         IDC_PIXK_KEY5, IDC_PIXK_KEY6, IDC_PIXK_KEY7};

// Null while there is no store or no such category; Reload tests for that before it looks up a
// name.
CNxObjectCategory *NetObjects()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
}

CString Text(UINT id)
{
  CString text;
  AfxLoadString(id, text);
  return text;
}

void Show(CWnd *page, int id, bool show)
{
  if (CWnd *control = page->GetDlgItem(id))
    control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// The entry of the list named name, or null.
NxSet *EntryNamed(NxSet *list, const char *name)
{
  // Connections share one key, so the key only picks out the list's elements and the name tells
  // them apart. Names are compared exactly and the first match wins. A null list finds nothing.
  NxAtom element("");
  for (int i = 0; list && i < list->Count(); ++i)
    if (list->KeyAt(i) == element && strcmp(list->ValueAt(i)->Name().Text(), name) == 0)
      return list->ValueAt(i);
  return nullptr;
}

// The caller owns the reference taken here. OnNew and OnEdit release it at their end, whether or
// not the entry has joined the list.
NxSet *NewConnection(const char *name)
{
  NxSet *entry = nxset_addref(new NxSet(NxAtom(name)));
  for (const char *key : {"remote_pix", "inside_addr", "outside_addr"})
    SetAttrString(entry, NxAtom(key), "");
  SetAttrString(entry, NxAtom("is_active"), "no");
  return entry;
}

}  // namespace

CString RwInsideAddress(NxSet *object)
{
  if (!object)
    return CString();
  const char *own = GetAttrString(object, NxAtom("ipaddr"));
  CString key;
  // Interfaces are numbered from 0 without gaps: the first missing number ends the search. With
  // if-0, if-1 and if-3 present, if-3 is not looked at.
  for (int n = 0;; ++n) {
    key.Format("if-%d", n);
    NxSet *face = object->Find(NxAtom(key));
    if (!face)
      return CString();
    const char *address = GetAttrString(face, NxAtom("ipaddr"));
    // The comparison is by text. If if-0 has the object's own address and if-1 a different one,
    // the result is that of if-1.
    if (strcmp(address, own) != 0)
      return address;
  }
}

// ------------------------------------------------------------ embedded Setup

IMPLEMENT_DYNCREATE(CHostNetObjDlgEmbeddedTab, CNxPropertyPage)

CHostNetObjDlgEmbeddedTab::CHostNetObjDlgEmbeddedTab()
    : CNxPropertyPage(IDD_EMBEDDED_SETUP), m_policy(RW_PERM_EVERYTHING, 0)
{
}

void CHostNetObjDlgEmbeddedTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  const bool saving = dx->m_bSaveAndValidate;
  // Older objects kept the interface under a key with a blank.
  if (!saving && HasAttr(set, NxAtom("external interface"))) {
    // The value is copied before the old key goes, and both happen before the text exchange below
    // reads external_interface. On the next filling the old key is gone and nothing is moved.
    SetAttrString(set, NxAtom("external_interface"), GetAttrString(set, NxAtom("external interface")));
    RemoveAttr(set, NxAtom("external interface"));
  }
  // Upper case makes the vendor tests below independent of how the stored value is written.
  CString vendor = GetAttrString(set, NxAtom("vendor"));
  vendor.MakeUpper();
  CString licence;
  // On saving this is the licence now chosen on the page, not the stored one, so the required
  // check below follows what the person sees. The exchange that stores it comes later.
  GetDlgItemText(IDC_EMB_LICENSE, licence);
  CNxDataExchange x(dx, set, this);
  bool ramp = vendor == "RAMP";
  // For this vendor the field is hidden and also left out of the exchange, so no required check
  // can fail on a control that nobody sees, and a stored value stays untouched.
  Show(this, IDC_EMB_EXTERNAL, !ramp);
  Show(this, IDC_EMB_EXTERNAL_LABEL, !ramp);
  if (!ramp) {
    // The interface may be left out for one vendor or with an unlimited licence; either is enough.
    // In the other cases saving demands it.
    DWORD flags = vendor == "CES" || licence == "Unlimited" ? DWORD(0) : DWORD(NXX_REQUIRED);
    x.DDX_Text(IDC_EMB_EXTERNAL, "external_interface", flags, IDC_EMB_EXTERNAL_LABEL);
  }
  CNxObjectStore *store = GetObjectStore();
  x.DDX_MethodChoice(IDC_EMB_LICENSE, "embedded_lictype", ramp ? "embedded_licmenu_ramp" : "embedded_licmenu",
                     store ? store->GetSetupSet() : nullptr, 0);
  if (!saving) {
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

// ------------------------------------------------------------ Setup-A

IMPLEMENT_DYNCREATE(CHostBlackboxPixSetup1, CNxPropertyPage)

CHostBlackboxPixSetup1::CHostBlackboxPixSetup1()
    : CNxPropertyPage(IDD_PIX_SETUP_A), m_policy(RW_PERM_EVERYTHING, 0)
{
}

CHostBlackboxPixSetup1::CHostBlackboxPixSetup1(CObList *networks)
    : CNxPropertyPage(IDD_PIX_SETUP_A), m_policy(RW_PERM_EVERYTHING, 0), m_networks(networks)
{
}

// The list is walked once more here, so it must live longer than the page. A page made by the
// default constructor has no list and clears nothing.
CHostBlackboxPixSetup1::~CHostBlackboxPixSetup1()
{
  for (POSITION pos = m_networks ? m_networks->GetHeadPosition() : nullptr; pos;)
    if (CNxObject *object = static_cast<CNxObject *>(m_networks->GetNext(pos)))
      object->ClearFlags(NXOBJ_CHECKED);
}

BOOL CHostBlackboxPixSetup1::OnInitDialog()
{
  // The list box is attached before objects are added to it, and the base class is called last:
  // its first exchange checks entries of this list, which must be there by then.
  m_inside.SubclassDlgItem(IDC_PIXA_INSIDE, this);
  for (POSITION pos = m_networks ? m_networks->GetHeadPosition() : nullptr; pos;)
    if (CNxObject *object = static_cast<CNxObject *>(m_networks->GetNext(pos)))
      m_inside.AddObject(object);
  m_inside.SetItemHeightFromObjects(20);
  return CNxPropertyPage::OnInitDialog();
}

void CHostBlackboxPixSetup1::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  DDX_Control(dx, IDC_PIXA_SERVER, m_server);
  CNxDataExchange x(dx, set, this);
  // The words follow the order of the radio buttons, starting at IDC_PIXA_RADIUS, and are what the
  // set stores. Reordering one side alone would store the wrong type.
  static const char *const kServerTypes[] = {"Radius", "Tacacs+"};
  x.DDX_ComboChoice(IDC_PIXA_VERSION, "version", kPixVersions, 0, nullptr);
  x.DDX_CheckedObjects(IDC_PIXA_INSIDE, "internal_if", NetObjects(), NXX_REFERENCE, 1);
  x.DDX_Password(IDC_PIXA_PASSWORD, "password");
  x.DDX_Password(IDC_PIXA_ENPASSWORD, "enable_password");
  x.DDX_ObjectChoice(IDC_PIXA_SERVER, "auth_server", NetObjects(), nullptr, "type = 'host'", NXX_REFERENCE, 0,
                     nullptr, 0);
  m_server.SetItemHeightFromObjects(20);
  x.DDX_RadioChoice(IDC_PIXA_RADIUS, "auth_server_type", kServerTypes, 2, nullptr, 0);
  x.DDX_CheckBool(IDC_PIXA_OUTBOUND, "auth_outbound", "true", "false", 0);
  x.DDX_CheckBool(IDC_PIXA_INBOUND, "auth_inbound", "true", "false", 0);
  x.DDX_Password(IDC_PIXA_SECRET, "auth_shared_secret");
  x.DDX_Text(IDC_PIXA_XLATE, "xlate_timeout", NXX_NUMBER);
  x.DDX_Text(IDC_PIXA_CONN, "conn_timeout", NXX_NUMBER);
  if (!dx->m_bSaveAndValidate) {
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

// ------------------------------------------------------------ Setup-B

IMPLEMENT_DYNCREATE(CHostBlackboxPixSetup2, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CHostBlackboxPixSetup2, CNxPropertyPage)
  ON_BN_CLICKED(IDC_PIXB_NEW, OnNew)
  ON_BN_CLICKED(IDC_PIXB_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_PIXB_REMOVE, OnRemove)
  ON_NOTIFY(NM_DBLCLK, IDC_PIXB_LIST, OnDoubleClick)
END_MESSAGE_MAP()

CHostBlackboxPixSetup2::CHostBlackboxPixSetup2()
    : CNxPropertyPage(IDD_PIX_SETUP_B), m_policy(RW_PERM_EVERYTHING, 0)
{
}

BOOL CHostBlackboxPixSetup2::OnInitDialog()
{
  // A reader still opens the connections, to view them.
  m_policy.dialog = this;
  // The handles must be in the policy before the base class call at the end, since the exchange
  // that it starts applies the policy.
  for (int id : {int(IDC_PIXB_LIST), int(IDC_PIXB_EDIT)})
    if (CWnd *control = GetDlgItem(id))
      m_policy.controls.push_back(control->m_hWnd);
  if (CWnd *edit = GetDlgItem(IDC_PIXB_EDIT))
    m_policy.relabels[edit->m_hWnd] = WORD(684);
  if (CListCtrl *list = static_cast<CListCtrl *>(GetDlgItem(IDC_PIXB_LIST))) {
    // The column order is the one Reload fills: name, inside address, the object's own address,
    // and whether the connection is active.
    list->InsertColumn(0, Text(651), LVCFMT_LEFT, 100);
    list->InsertColumn(1, Text(220), LVCFMT_LEFT, 110);
    list->InsertColumn(2, Text(221), LVCFMT_LEFT, 110);
    list->InsertColumn(3, Text(752), LVCFMT_LEFT, 50);
  }
  return CNxPropertyPage::OnInitDialog();
}

void CHostBlackboxPixSetup2::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  static const char *const kFailover[] = {"false", "true"};
  x.DDX_Text(IDC_PIXB_KEY_AGE, "key_age", NXX_NUMBER);
  // The typed number and the spin arrows have the same limits, 1 to 12; change both together.
  x.DDV_NumberRange(IDC_PIXB_KEY_AGE, 1, 12, 0);
  x.SetSpinRange(IDC_PIXB_KEY_AGE_SPIN, 1, 12);
  x.DDX_RadioChoice(IDC_PIXB_FAILOVER_OFF, "failover", kFailover, 2, nullptr, 0);
  x.DDX_CheckBool(IDC_PIXB_RIP_IN_DEFAULT, "rip_in_default", "true", "false", 0);
  x.DDX_CheckBool(IDC_PIXB_RIP_IN_PASSIVE, "rip_in_passive", "true", "false", 0);
  x.DDX_CheckBool(IDC_PIXB_RIP_OUT_DEFAULT, "rip_out_default", "true", "false", 0);
  x.DDX_CheckBool(IDC_PIXB_RIP_OUT_PASSIVE, "rip_out_passive", "true", "false", 0);
  if (!dx->m_bSaveAndValidate) {
    // Filling only: New, Edit and Remove change the set directly, so saving has nothing to collect
    // from the list.
    Reload();
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

void CHostBlackboxPixSetup2::Reload()
{
  CListCtrl *list = static_cast<CListCtrl *>(GetDlgItem(IDC_PIXB_LIST));
  if (!list)
    return;
  list->DeleteAllItems();
  NxSet *pixs = set->Find(NxAtom("remote_pixs"));
  CNxObjectCategory *netobj = NetObjects();
  NxAtom element("");
  // Rows are counted apart from i because entries can be skipped. If the second of three entries
  // names an object that is not found, the third one lands in row 1, not 2.
  int row = 0;
  for (int i = 0; pixs && i < pixs->Count(); ++i) {
    if (!(pixs->KeyAt(i) == element))
      continue;
    NxSet *entry = pixs->ValueAt(i);
    CNxObject *remote = netobj ? netobj->Lookup(entry->Name().Text()) : nullptr;
    // An entry whose object is gone gets no row, but it stays in the set.
    if (!remote || !remote->GetSet())
      continue;
    list->InsertItem(row, remote->GetName());
    list->SetItemText(row, 1, RwInsideAddress(remote->GetSet()));
    list->SetItemText(row, 2, GetAttrString(remote->GetSet(), NxAtom("ipaddr")));
    list->SetItemText(row, 3, GetAttrString(entry, NxAtom("is_active")));
    ++row;
  }
}

CString CHostBlackboxPixSetup2::SelectedName()
{
  CListCtrl *list = static_cast<CListCtrl *>(GetDlgItem(IDC_PIXB_LIST));
  // Callers work with the name, not the row, because skipped entries make row numbers differ from
  // positions in the set.
  int row = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
  return row >= 0 ? list->GetItemText(row, 0) : CString();
}

int CHostBlackboxPixSetup2::RowNamed(const char *name)
{
  CListCtrl *list = static_cast<CListCtrl *>(GetDlgItem(IDC_PIXB_LIST));
  for (int i = 0; list && i < list->GetItemCount(); ++i)
    if (list->GetItemText(i, 0) == name)
      return i;
  return -1;
}

void CHostBlackboxPixSetup2::OnNew()
{
  if (!set)
    return;
  // The list must exist before the dialog opens: a non-null list is what lets the dialog offer a
  // choice of remote device and refuse one that is already listed.
  if (!set->Find(NxAtom("remote_pixs")))
    set->Set(NxAtom("remote_pixs"), new NxSet(NxAtom("")));
  NxSet *pixs = set->Find(NxAtom("remote_pixs"));
  NxSet *entry = NewConnection("");
  CPixKeysDlg dialog(entry, this, pixs);
  if (dialog.DoModal() == IDOK) {
    // By now the dialog has renamed the entry after the chosen device.
    pixs->Add(NxAtom(""), entry);
    Reload();
  }
  nxset_release(entry);
}

void CHostBlackboxPixSetup2::OnEdit()
{
  if (!set)
    return;
  CString name = SelectedName();
  if (name.IsEmpty()) {
    AfxMessageBox(5548, MB_OK);
    return;
  }
  NxSet *pixs = set->Find(NxAtom("remote_pixs"));
  NxSet *old = RowNamed(name) >= 0 ? EntryNamed(pixs, name) : nullptr;
  // The dialog works on a copy, so Cancel leaves the stored entry alone. If none is found under
  // the name, a fresh one is edited instead.
  NxSet *entry = old ? nxset_addref(nxset_copy(old, -1)) : NewConnection(name);
  // No list is passed: the remote device stays fixed, and the duplicate check, which would find
  // the entry being edited, does not run.
  CPixKeysDlg dialog(entry, this);
  if (dialog.DoModal() == IDOK) {
    if (!pixs) {
      set->Set(NxAtom("remote_pixs"), new NxSet(NxAtom("")));
      pixs = set->Find(NxAtom("remote_pixs"));
    }
    // The old entry goes before its edited copy comes in, or the name would be listed twice.
    if (old)
      nxobj_remove_value(pixs, old);
    pixs->Add(NxAtom(""), entry);
    Reload();
  }
  nxset_release(entry);
}

void CHostBlackboxPixSetup2::OnRemove()
{
  if (!set)
    return;
  CString name = SelectedName();
  if (name.IsEmpty()) {
    AfxMessageBox(5548, MB_OK);
    return;
  }
  if (RowNamed(name) < 0) {
    AfxMessageBox(219, MB_OK);
    return;
  }
  NxSet *pixs = set->Find(NxAtom("remote_pixs"));
  if (NxSet *entry = EntryNamed(pixs, name))
    nxobj_remove_value(pixs, entry);
  Reload();
}

void CHostBlackboxPixSetup2::OnDoubleClick(NMHDR *, LRESULT *result)
{
  OnEdit();
  if (result)
    *result = 0;
}

// ------------------------------------------------------------ Pix Encryption Keys

BEGIN_MESSAGE_MAP(CPixKeysDlg, CDialog)
  ON_CBN_SELCHANGE(IDC_PIXK_REMOTE, OnRemoteChanged)
END_MESSAGE_MAP()

CPixKeysDlg::CPixKeysDlg(NxSet *entry, CWnd *parent, NxSet *remotePixs)
    : CDialog(IDD_PIX_KEYS, parent), m_entry(entry), m_remotePixs(remotePixs), m_policy(RW_PERM_EVERYTHING, 0)
{
}

BOOL CPixKeysDlg::OnInitDialog()
{
  // The limit caps typing at 14 characters a key; whether they are hex digits is left to the
  // exchange.
  for (int id : kKeyEdits)
    if (CEdit *edit = static_cast<CEdit *>(GetDlgItem(id)))
      edit->LimitText(14);
  BOOL result = CDialog::OnInitDialog();
  if (CWnd *remote = GetDlgItem(IDC_PIXK_REMOTE))
    remote->EnableWindow(m_remotePixs != nullptr);
  // A reader views the connection and leaves.
  if (CWnd *cancel = GetDlgItem(IDCANCEL))
    m_policy.controls.push_back(cancel->m_hWnd);
  // Applied after the combo has been enabled or disabled, so that the policy has the last word.
  m_policy.dialog = this;
  m_policy.Apply();
  return result;
}

void CPixKeysDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  if (!m_entry)
    return;
  const bool saving = dx->m_bSaveAndValidate;
  DDX_Control(dx, IDC_PIXK_REMOTE, m_remote);
  CNxDataExchange x(dx, m_entry, this);
  if (saving && m_remotePixs) {
    CString chosen;
    GetDlgItemText(IDC_PIXK_REMOTE, chosen);
    // Only a new connection gets here. The combo is named as the failing control first, so that
    // the person is led back to it.
    if (!chosen.IsEmpty() && EntryNamed(m_remotePixs, chosen)) {
      dx->PrepareCtrl(IDC_PIXK_REMOTE);
      x.FailText(Text(753));
    }
    // The entry is renamed before the fields below are checked. If one of them fails, the entry is
    // not in the list yet, and the next OK renames it again.
    m_entry->Rename(NxAtom(chosen));
  }
  x.DDX_ObjectChoice(IDC_PIXK_REMOTE, "remote_pix", NetObjects(), nullptr, kRemotePixQuery, DWORD(NXX_REFERENCE) | DWORD(NXX_REQUIRED),
                     0, nullptr, 0);
  m_remote.SetItemHeightFromObjects(20);
  // The combo shows the PIX the entry is named after.
  CComboBox *remote = static_cast<CComboBox *>(GetDlgItem(IDC_PIXK_REMOTE));
  // This needs the items that the object choice above has put into the combo. Without an exact
  // match the selection stays as that call left it.
  if (!saving && remote && *m_entry->Name().Text())
    for (int i = 0; i < remote->GetCount(); ++i) {
      CNxObject *object = static_cast<CNxObject *>(remote->GetItemDataPtr(i));
      if (object && strcmp(object->GetName(), m_entry->Name().Text()) == 0)
        remote->SetCurSel(i);
    }
  x.DDX_Text(IDC_PIXK_INSIDE, "inside_addr", NXX_REQUIRED | NXX_IPADDR);
  x.DDX_Text(IDC_PIXK_OUTSIDE, "outside_addr", NXX_REQUIRED | NXX_IPADDR);
  static const char *const kActive[] = {"yes", "no"};
  x.DDX_RadioChoice(IDC_PIXK_ACTIVE_YES, "is_active", kActive, 2, nullptr, 1);
  // The keys are stored as typed (the server reads them); their edits are masked.
  for (int i = 0; i < 7; ++i) {
    // Attribute names count from 1: i = 0 gives key1 and i = 6 gives key7.
    CString key;
    key.Format("key%d", i + 1);
    x.DDX_Text(kKeyEdits[i], key, NXX_HEX);
  }
}

void CPixKeysDlg::OnRemoteChanged()
{
  CComboBox *combo = static_cast<CComboBox *>(GetDlgItem(IDC_PIXK_REMOTE));
  int at = combo ? combo->GetCurSel() : -1;
  CNxObject *remote = at >= 0 ? static_cast<CNxObject *>(combo->GetItemDataPtr(at)) : nullptr;
  NxSet *object = remote ? remote->GetSet() : nullptr;
  // Without a selection or a set behind it, the addresses already typed stay.
  if (!object)
    return;
  // Both addresses are overwritten on screen only, and the person can still change them; the entry
  // gets them at OK. The selection made by the exchange sends no change message, as in Windows, so
  // opening an entry keeps its stored addresses.
  SetDlgItemText(IDC_PIXK_OUTSIDE, GetAttrString(object, NxAtom("ipaddr")));
  SetDlgItemText(IDC_PIXK_INSIDE, RwInsideAddress(object));
}
