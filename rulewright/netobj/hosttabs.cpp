/*
 * Moves a machine's authentication, account-unit and SNMP attributes between the object's set and
 * the page controls. The three working pages share one pattern: DoDataExchange returns early
 * without a set, loads or saves depending on the direction, and applies the write policy after
 * loading. The account-unit page saves after each button click, so its set follows the lists at
 * once, and it holds on to list elements it cannot resolve. The SNMP page saves its fields first,
 * builds a server request from the set, and reloads itself once a fetch has succeeded.
 */
#include "netobj/hosttabs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxedgroups.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "common/serveroperation.h"
#include "netobj/hostgeneral.h"
#include "netobj/interfacestab.h"
#include "netobj/res/rwdeviceres.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/editorhost.h"
#include "rules/editormode.h"
#include "nxobj/objtype.h"

namespace {

// A missing set or a missing attribute gives false, so callers need no test of their own before
// asking.
bool Is(NxSet *set, const char *key, const char *value)
{
  return set && HasAttr(set, NxAtom(key)) && strcmp(GetAttrString(set, NxAtom(key)), value) == 0;
}

// Whether two lists name the same entries, in whatever order.
bool SameNames(NxSet *a, NxSet *b)
{
  // Two absent lists do not count as the same; the caller then keeps whatever list is in the set.
  if (!a || !b || a->Count() != b->Count())
    return false;
  std::vector<std::string> left, right;
  for (int i = 0; i < a->Count(); ++i) {
    // Names are compared after sorting, so repeats count as well as order being ignored: a, a, b
    // differs from a, b, b although both have three entries. A null value still takes a slot,
    // which keeps both vectors as long as their lists.
    left.push_back(a->ValueAt(i) ? a->ValueAt(i)->Name().Text() : "");
    right.push_back(b->ValueAt(i) ? b->ValueAt(i)->Name().Text() : "");
  }
  std::sort(left.begin(), left.end());
  std::sort(right.begin(), right.end());
  return left == right;
}

void Show(CWnd *page, int id, bool show)
{
  // A page without that control is left alone, so one list of ids can be passed without checking
  // each.
  if (CWnd *control = page->GetDlgItem(id))
    control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Gives 0 both for an unchecked button and for a control the page does not have.
int Checked(CWnd *page, int id)
{
  CButton *button = static_cast<CButton *>(page->GetDlgItem(id));
  return button && button->GetCheck() == BST_CHECKED;
}

CString Text(UINT id)
{
  CString text;
  AfxLoadString(id, text);
  return text;
}

// Pairs each scheme name with its bit number in host_schemes_val. The null name ends the table, so
// a new scheme goes before it.
const NxxBitName kSchemes[] = {
    {"S/Key", 0}, {"SecurID", 1}, {"Unix Password", 2}, {"Internal Password", 3},
    {"RADIUS", 4}, {"Defender", 5}, {"TACACS", 6}, {nullptr, 0},
};
// The index here is the bit number, so the order must match kSchemes: the RADIUS box stands at
// index 4 and is exchanged as bit 4. The exchange loop runs over exactly these seven entries, and
// its limit has to grow with the table.
const int kSchemeBoxes[] = {IDC_AUTH_SKEY,   IDC_AUTH_SECURID,  IDC_AUTH_OS,    IDC_AUTH_INTERNAL,
                            IDC_AUTH_RADIUS, IDC_AUTH_DEFENDER, IDC_AUTH_TACACS};

// Null without an object store; LoadChosen then treats each stored element as unknown instead of
// looking it up.
CNxObjectCategory *Servers()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(NXCAT_SERVERS) : nullptr;
}

}  // namespace

// ------------------------------------------------------------ Authentication

IMPLEMENT_DYNCREATE(CHostNetObjDlgAuthenticationTab, CHostPropertyPage)

CHostNetObjDlgAuthenticationTab::CHostNetObjDlgAuthenticationTab()
    : CHostPropertyPage(IDD_HOST_AUTHENTICATION, nullptr), m_policy(RW_PERM_EVERYTHING, 0)
{
}

CHostNetObjDlgAuthenticationTab::CHostNetObjDlgAuthenticationTab(IHostSheet *owner)
    : CHostPropertyPage(IDD_HOST_AUTHENTICATION, owner), m_policy(RW_PERM_EVERYTHING, 0)
{
}

void CHostNetObjDlgAuthenticationTab::SetupConditions()
{
  ApplyHostTabRule(this, HOSTTAB_AUTHENTICATION);
}

// Exchanges the check boxes with the bit mask and, on saving, derives the list of scheme names
// from that mask. The old mask and a copy of the old names are taken first, since both are
// overwritten on the way.
void CHostNetObjDlgAuthenticationTab::DoDataExchange(CDataExchange *dx)
{
  CHostPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  const NxAtom valKey("host_schemes_val"), namesKey("host_schemes_names");
  // Has to be read before the boxes are exchanged, because saving them changes this attribute.
  const CString was = GetAttrString(set, valKey);
  // A deep copy is needed because the list in the set is rebuilt below. The reference taken here
  // is dropped at the end, whether or not the copy was put back.
  NxSet *names = dx->m_bSaveAndValidate && set->Find(namesKey) ? nxset_addref(nxset_copy(set->Find(namesKey), -1)) : nullptr;
  for (int bit = 0; bit < 7; ++bit)
    x.DDX_CheckBit(kSchemeBoxes[bit], "host_schemes_val", bit);
  if (dx->m_bSaveAndValidate) {
    // Every scheme unchecked still writes the mask.
    if (!HasAttr(set, valKey))
      SetAttrString(set, valKey, "0");
    x.DDX_BitsToList("host_schemes_val", "host_schemes_names", kSchemes);
    // The same schemes keep the names in the order they were stored in.
    if (names && was == GetAttrString(set, valKey) && SameNames(names, set->Find(namesKey)))
      set->Set(namesKey, names);
  } else {
    // The policy works on the page's controls, so it runs after they have been loaded.
    m_policy.dialog = this;
    m_policy.Apply();
  }
  if (names)
    nxset_release(names);
}

BOOL CHostNetObjDlgAuthenticationTab::OnInitDialog()
{
  m_policy.dialog = this;
  return CHostPropertyPage::OnInitDialog();
}

BOOL CHostNetObjDlgAuthenticationTab::OnSetActive()
{
  // Decided again on each activation, from what the set holds at that moment. The scheme boxes
  // show only for an internal, non-embedded machine with the firewall installed; otherwise a note
  // takes their place, with its own wording for embedded machines.
  if (GetSafeHwnd() && set) {
    bool embedded = Is(set, "type", "embedded");
    bool settable = objtype_word_is(set, "location", "internal") && objtype_word_is(set, "firewall", "installed") && !embedded;
    Show(this, IDC_AUTH_GROUP, settable);
    for (int id : kSchemeBoxes)
      Show(this, id, settable);
    Show(this, IDC_AUTH_NOTE, !settable);
    if (!settable)
      SetDlgItemText(IDC_AUTH_NOTE, Text(embedded ? UINT(IDS_EMBEDDED_NOT_SUPPORTED) : 61587u));
  }
  return CHostPropertyPage::OnSetActive();
}

// ------------------------------------------------------------ Account Units

IMPLEMENT_DYNCREATE(CHostNetObjDlgLdapAuTab, CHostPropertyPage)

BEGIN_MESSAGE_MAP(CHostNetObjDlgLdapAuTab, CHostPropertyPage)
  ON_BN_CLICKED(IDC_AU_ALL, OnListModeChanged)
  ON_BN_CLICKED(IDC_AU_LIST_MODE, OnListModeChanged)
  ON_BN_CLICKED(IDC_AU_ADD, OnAddUnits)
  ON_LBN_DBLCLK(IDC_AU_OUT, OnAddUnits)
  ON_BN_CLICKED(IDC_AU_REMOVE, OnRemoveUnits)
  ON_LBN_DBLCLK(IDC_AU_IN, OnRemoveUnits)
  ON_BN_CLICKED(IDC_AU_UP, OnMoveUp)
  ON_BN_CLICKED(IDC_AU_DOWN, OnMoveDown)
END_MESSAGE_MAP()

CHostNetObjDlgLdapAuTab::CHostNetObjDlgLdapAuTab()
    : CHostPropertyPage(IDD_HOST_ACCOUNT_UNITS, nullptr), m_policy(RW_PERM_EVERYTHING, 0)
{
}

CHostNetObjDlgLdapAuTab::CHostNetObjDlgLdapAuTab(IHostSheet *owner)
    : CHostPropertyPage(IDD_HOST_ACCOUNT_UNITS, owner), m_policy(RW_PERM_EVERYTHING, 0)
{
}

CHostNetObjDlgLdapAuTab::~CHostNetObjDlgLdapAuTab()
{
  ClearUnknown();
}

void CHostNetObjDlgLdapAuTab::SetupConditions()
{
  ApplyHostTabRule(this, HOSTTAB_ACCOUNT_UNITS);
}

BOOL CHostNetObjDlgLdapAuTab::OnInitDialog()
{
  m_policy.dialog = this;
  return CHostPropertyPage::OnInitDialog();
}

// Deletes the objects that unknown rows show and drops the references on their elements. A row
// still pointing at such an object would dangle, so empty the list box before calling this on a
// live page.
void CHostNetObjDlgLdapAuTab::ClearUnknown()
{
  for (Unknown &u : m_unknown) {
    delete u.object;
    nxset_release(u.element);
  }
  m_unknown.clear();
}

// The chosen units in list order; an element whose unit the store lacks is
// kept in its place under the name it refers to.
void CHostNetObjDlgLdapAuTab::LoadChosen()
{
  // Emptied before ClearUnknown, because its rows may point at the objects that call deletes.
  m_inList.ResetContent();
  ClearUnknown();
  NxSet *list = set->Find(NxAtom("custom_au_list"));
  CNxObjectCategory *servers = Servers();
  NxAtom element("");
  for (int i = 0; list && i < list->Count(); ++i) {
    // Only values stored under the element key are units; anything else in the list is not shown,
    // and SaveChosen leaves it in place.
    if (!(list->KeyAt(i) == element))
      continue;
    NxSet *entry = list->ValueAt(i);
    CString name = entry->Name().Text();
    // A reference is known by its refname, less a leading "#_": "#_Corp" and "Corp" both look up
    // Corp. Other elements go by their own name.
    if (AttrEquals(entry, NxAtom("type"), "refobj")) {
      const char *ref = GetAttrString(entry, NxAtom("refname"));
      name = strncmp(ref, "#_", 2) == 0 ? ref + 2 : ref;
    }
    CNxObject *unit = servers && !name.IsEmpty() ? servers->Lookup(name) : nullptr;
    if (!unit) {
      // The new object exists only to give the list box a row with a name. The extra reference
      // keeps the original element alive when SaveChosen removes it from the list before adding it
      // back.
      Unknown u{new CNxObject, nxset_addref(entry)};
      u.object->AttachSet(new NxSet(NxAtom(name)));
      m_unknown.push_back(u);
      unit = u.object;
    }
    m_inList.AddObject(unit);
  }
  m_inList.SetItemHeightFromObjects(20);
}

// Replaces the stored elements with the rows of the chosen list in their present order, creating
// the list if the object has none.
void CHostNetObjDlgLdapAuTab::SaveChosen()
{
  NxAtom key("custom_au_list");
  NxSet *list = set->Find(key);
  if (!list) {
    set->Set(key, new NxSet(NxAtom("")));
    list = set->Find(key);
  }
  NxAtom element("");
  // Runs backwards, because removing an element shifts the ones after it down and a forward loop
  // would skip some.
  for (int i = list->Count() - 1; i >= 0; --i)
    if (list->KeyAt(i) == element)
      list->RemoveAt(i);
  for (int i = 0; i < m_inList.GetCount(); ++i) {
    CNxObject *unit = static_cast<CNxObject *>(m_inList.GetItemDataPtr(i));
    if (!unit)
      continue;
    NxSet *value = unit->GetSet();
    // A row made for an unknown element holds just a name, so its original element is written in
    // place of that set.
    for (const Unknown &u : m_unknown)
      if (u.object == unit)
        value = u.element;
    list->Add(element, value);
  }
}

// Binds the list boxes, then loads or saves the mode and both lists. Visibility comes last because
// it reads the mode radio that loading has just set.
void CHostNetObjDlgLdapAuTab::DoDataExchange(CDataExchange *dx)
{
  CHostPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_AU_OUT, m_outList);
  DDX_Control(dx, IDC_AU_IN, m_inList);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  // In radio order: the first button, IDC_AU_ALL, stands for "false" and the list mode for "true".
  static const char *const kModes[] = {"false", "true"};
  x.DDX_RadioChoice(IDC_AU_ALL, "use_custom_au_list", kModes, 2, nullptr, 0);
  if (!dx->m_bSaveAndValidate) {
    x.FillObjects(IDC_AU_OUT, Servers(), "custom_au_list", "type = 'ldap_au'", 0);
    m_outList.SetItemHeightFromObjects(20);
    LoadChosen();
    m_policy.dialog = this;
    m_policy.Apply();
  } else {
    SaveChosen();
  }
  ApplyVisibility();
}

// Needs a set, which DoDataExchange has tested before calling. Without an installed firewall only
// the note shows; with one, the list controls show only in list mode.
void CHostNetObjDlgLdapAuTab::ApplyVisibility()
{
  static const int kListControls[] = {IDC_AU_OUT, IDC_AU_IN, IDC_AU_ADD, IDC_AU_REMOVE, IDC_AU_UP, IDC_AU_DOWN};
  if (!objtype_word_is(set, "firewall", "installed")) {
    Show(this, IDC_AU_ALL, false);
    Show(this, IDC_AU_LIST_MODE, false);
    for (int id : kListControls)
      Show(this, id, false);
    Show(this, IDC_AU_NOTE, true);
    return;
  }
  Show(this, IDC_AU_NOTE, false);
  Show(this, IDC_AU_ALL, true);
  Show(this, IDC_AU_LIST_MODE, true);
  bool ownList = Checked(this, IDC_AU_LIST_MODE);
  for (int id : kListControls)
    Show(this, id, ownList);
}

void CHostNetObjDlgLdapAuTab::Save()
{
  UpdateData(TRUE);
}

// Saves, then reloads both lists from what was just stored. A failed save stops here, so the
// user's input is not replaced.
void CHostNetObjDlgLdapAuTab::OnListModeChanged()
{
  if (UpdateData(TRUE))
    UpdateData(FALSE);
}

void CHostNetObjDlgLdapAuTab::OnAddUnits()
{
  TransferSelectedObjects(&m_outList, &m_inList, 1, 0, nullptr);
  Save();
}

void CHostNetObjDlgLdapAuTab::OnRemoveUnits()
{
  ReturnSelectedObjects(&m_outList, &m_inList);
  Save();
}

// The target index counts rows without the moved one, since that is deleted first. Moving row 1 to
// 2 in a list of three leaves two rows, so it is appended and lands at 2. The object pointer and
// selection go with the deleted row and must be set again.
void CHostNetObjDlgLdapAuTab::MoveItem(int from, int to)
{
  CString text;
  m_inList.GetText(from, text);
  void *object = m_inList.GetItemDataPtr(from);
  m_inList.DeleteString(from);
  int at = to >= m_inList.GetCount() ? m_inList.AddString(text) : m_inList.InsertString(to, text);
  m_inList.SetItemDataPtr(at, object);
  m_inList.SetSel(at, TRUE);
}

void CHostNetObjDlgLdapAuTab::OnMoveUp()
{
  int count = m_inList.GetSelCount();
  if (count <= 0)
    return;
  std::vector<int> selected(size_t(count), 0);
  count = m_inList.GetSelItems(count, selected.data());
  // With the top row selected nothing moves, so a block of selected rows keeps its shape at the
  // edge.
  if (count <= 0 || selected[0] == 0)
    return;
  // Goes from the top down so that each row moves into a place already settled. With rows 1 and 2
  // selected, 1 goes to 0 and then 2 to 1; in the reverse order the second step would pick up the
  // row just moved.
  for (int i = 0; i < count; ++i)
    MoveItem(selected[size_t(i)], selected[size_t(i)] - 1);
  Save();
}

void CHostNetObjDlgLdapAuTab::OnMoveDown()
{
  int count = m_inList.GetSelCount();
  if (count <= 0)
    return;
  std::vector<int> selected(size_t(count), 0);
  count = m_inList.GetSelItems(count, selected.data());
  if (count <= 0 || selected[size_t(count - 1)] >= m_inList.GetCount() - 1)
    return;
  // The mirror of moving up, from the bottom: with rows 0 and 1 selected, 1 goes to 2 before 0
  // goes to 1.
  for (int i = count - 1; i >= 0; --i)
    MoveItem(selected[size_t(i)], selected[size_t(i)] + 1);
  Save();
}

// ------------------------------------------------------------ SNMP

IMPLEMENT_DYNCREATE(CHostNetObjDlgSNMPTab, CHostPropertyPage)

BEGIN_MESSAGE_MAP(CHostNetObjDlgSNMPTab, CHostPropertyPage)
  ON_BN_CLICKED(IDC_SNMP_GET, OnSnmpGet)
  ON_BN_CLICKED(IDC_SNMP_SET, OnSnmpSet)
END_MESSAGE_MAP()

CHostNetObjDlgSNMPTab::CHostNetObjDlgSNMPTab()
    : CHostPropertyPage(IDD_HOST_SNMP, nullptr), m_policy(RW_PERM_EVERYTHING, 0)
{
}

CHostNetObjDlgSNMPTab::CHostNetObjDlgSNMPTab(IHostSheet *owner)
    : CHostPropertyPage(IDD_HOST_SNMP, owner), m_policy(RW_PERM_EVERYTHING, 0)
{
}

void CHostNetObjDlgSNMPTab::SetupConditions()
{
  ApplyHostTabRule(this, HOSTTAB_SNMP);
}

void CHostNetObjDlgSNMPTab::DoDataExchange(CDataExchange *dx)
{
  CHostPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  // An empty field whose key the object lacks leaves it lacking: an OK
  // that changed nothing adds nothing to the object.
  static const struct {
    int edit;
    const char *attr;
  } kTexts[] = {{IDC_SNMP_NAME, "sysName"},
                {IDC_SNMP_LOCATION, "sysLocation"},
                {IDC_SNMP_CONTACT, "sysContact"},
                // The communities are stored as typed (the server reads
                // them); their edits are masked.
                {IDC_SNMP_READ, "read_community"},
                {IDC_SNMP_WRITE, "write_community"}};
  for (const auto &text : kTexts) {
    NxAtom key(text.attr);
    // Must be asked before DDX_Text, which on saving may create the key.
    bool absent = !HasAttr(set, key);
    x.DDX_Text(text.edit, text.attr, 0);
    if (dx->m_bSaveAndValidate && absent && !*GetAttrString(set, key))
      RemoveAttr(set, key);
  }
  x.DDX_Text(IDC_SNMP_DESCR, "sysDescr", NXX_DISPLAY_ONLY);
  if (RwIsAppMode(RW_MODE_VLAN))
    Show(this, IDC_SNMP_SET, false);
  if (!dx->m_bSaveAndValidate) {
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

namespace {

// Runs one SNMP operation on the page's saved values; the result set of a
// successful one when kept (the caller releases it), else null. A failure
// has been reported.
NxSet *RunSnmpOperation(CWnd *page, NxSet *set, UINT textId, const char *subject, int keep)
{
  // Without a session or a set nothing is sent and null is returned.
  CNxSession *session = GetSession();
  if (!session || !set)
    return nullptr;
  CServerOperationDlg dialog(textId, page, "abort-command");
  int flags = COperationResultHandler::END_ON_SUCCESS | (keep ? COperationResultHandler::KEEP_RESULT : 0);
  COperationResultHandler done(session, &dialog, flags);
  // The body is built from the set, so the page must have been saved before this runs. It is
  // released once the operation has returned.
  NxSet *body = RwNewSnmpRequestBody(set);
  NxOperationOutcome outcome = RunServerOperation(dialog, done, subject, body);
  nxset_release(body);
  // Taken before the outcome is judged, so that a result left by an unsuccessful operation is
  // released as well.
  NxSet *result = done.TakeResult();
  if (outcome == NX_OPERATION_OK)
    return result;
  if (result)
    nxset_release(result);
  // A refused request has had the session's error box.
  if (outcome == NX_OPERATION_FAILED) {
    COperationReportDlg report(COperationReportDlg::MODE_CLOSE, page, "abort-command");
    report.m_caption = Text(518);
    report.m_reportText = done.m_resultText;
    report.DoModal();
  }
  return nullptr;
}

}  // namespace

// Saves first, so the request carries what is typed and the reload at the end does not undo the
// user's edits.
void CHostNetObjDlgSNMPTab::OnSnmpGet()
{
  if (!UpdateData(TRUE))
    return;
  NxSet *result = RunSnmpOperation(this, set, 601, "snmp-fetch-info", 1);
  if (!result)
    return;
  static const struct {
    const char *key, *attr;
  } kValues[] = {{"system.sysName.0", "sysName"},
                 {"system.sysDescr.0", "sysDescr"},
                 {"system.sysContact.0", "sysContact"},
                 {"system.sysLocation.0", "sysLocation"}};
  // A value the reply lacks leaves its attribute alone: a reply with only system.sysName.0 changes
  // sysName and nothing else.
  for (const auto &v : kValues)
    if (NxSet *value = result->Find(NxAtom(v.key)))
      SetAttrString(set, NxAtom(v.attr), value->Name().Text());
  nxset_release(result);
  UpdateData(FALSE);
}

void CHostNetObjDlgSNMPTab::OnSnmpSet()
{
  if (!UpdateData(TRUE))
    return;
  // The result is not asked to be kept, but a set returned all the same would be ours to release.
  if (NxSet *result = RunSnmpOperation(this, set, 602, "snmp-set-info", 0))
    nxset_release(result);
}

// ------------------------------------------------------------ placeholders

IMPLEMENT_DYNCREATE(CHostNetObjDlgNoEncryptionTab, CNxPropertyPage)
CHostNetObjDlgNoEncryptionTab::CHostNetObjDlgNoEncryptionTab() : CNxPropertyPage(IDD_NO_ENCRYPTION) {}

IMPLEMENT_DYNCREATE(CHostNetObjDlgNoEncryptionBayTab, CNxPropertyPage)
CHostNetObjDlgNoEncryptionBayTab::CHostNetObjDlgNoEncryptionBayTab() : CNxPropertyPage(IDD_NO_ENCRYPTION_BAY) {}
