/*
 * Edits one interface entry on three pages: its name and address, its spoofing access, and its
 * traffic rates. Each page's DoDataExchange moves values between the entry's set and the controls,
 * and refuses bad input by showing a message and calling dx->Fail(), which throws and ends the
 * exchange, so anything held must be released before it. The security page loads only after
 * OnInitDialog has marked it ready, and stores copies of entries from the setup's menus. The
 * traffic page stores bytes per second but shows and reads the unit chosen in the editor host.
 */
#include "netobj/interfacepages.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <strings.h>

#include "common/nxbaseobj.h"
#include "platform/qt/waitcursor.h"
#include "common/nxedvalid.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "netobj/netobjeditors.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "rules/editorhost.h"
#include "rules/model/rateunits.h"

IMPLEMENT_DYNAMIC(CInterfaceEditGeneralPage, CNxPropertyPage)
IMPLEMENT_DYNAMIC(CInterfaceEditSpoofingPage, CNxPropertyPage)
IMPLEMENT_DYNAMIC(CInterfaceEditQDPage, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CInterfaceEditSpoofingPage, CNxPropertyPage)
  ON_BN_CLICKED(IDC_IFSEC_ANY, OnPlainChoice)
  ON_BN_CLICKED(IDC_IFSEC_THIS_NET, OnPlainChoice)
  ON_BN_CLICKED(IDC_IFSEC_OPEN, OnPlainChoice)
  ON_BN_CLICKED(IDC_IFSEC_OTHERS, OnPlainChoice)
  ON_BN_CLICKED(IDC_IFSEC_OTHERS_PLUS, OnOthersPlus)
  ON_BN_CLICKED(IDC_IFSEC_SPECIFIC, OnSpecific)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CInterfaceEditQDPage, CNxPropertyPage)
  ON_BN_CLICKED(IDC_IFQD_INBOUND, OnInboundClicked)
  ON_BN_CLICKED(IDC_IFQD_OUTBOUND, OnInboundClicked)
  ON_CBN_SELCHANGE(IDC_IFQD_INBOUND_RATE, OnInboundRateChosen)
  ON_CONTROL(CBN_CLOSEUP, IDC_IFQD_INBOUND_RATE, OnInboundRateChosen)
  ON_CBN_SELCHANGE(IDC_IFQD_OUTBOUND_RATE, OnOutboundRateChosen)
  ON_CONTROL(CBN_CLOSEUP, IDC_IFQD_OUTBOUND_RATE, OnOutboundRateChosen)
END_MESSAGE_MAP()

namespace {

constexpr unsigned kEditObjects = 0x40000;
// Two ids let OnTimer tell which rate field is to be tidied.
constexpr UINT_PTR kInboundTimer = 5321, kOutboundTimer = 5322;

const char kComboQuery[] = "!type = 'domain' & !(type = 'gateway_cluster') & !(cluster_member = 'true')";
// Matches the clusters and cluster members that kComboQuery leaves out; the security page tests
// the chosen object against it when saving.
const char kClusterQuery[] = "(type = 'gateway_cluster') | (cluster_member = 'true')";
const char kLastWarning[] =
    "This interface may be the LAST in the INSTALL ON cell in a rule.\nIf you inactivate it, the cell may get the "
    "value 'All' and the rule\nwill be installed on All available interfaces but this.\n\nAre you sure you want to "
    "inactivate this interface?";

// Ties a radio button to the value stored for it. Choices that name an object are not in such a
// table, since their value depends on that object.
struct PlainAccess {
  int radio;
  const char *value;
};
const PlainAccess kPlain[] = {
    {IDC_IFSEC_ANY, "Any"}, {IDC_IFSEC_THIS_NET, "This Net"}, {IDC_IFSEC_OPEN, "Open !!!"}, {IDC_IFSEC_OTHERS, "Others"}};
const PlainAccess kLogs[] = {{IDC_IFSEC_LOG_NONE, ""}, {IDC_IFSEC_LOG, "spoof"}, {IDC_IFSEC_ALERT, "spoofalert"}};

// Rates are in bytes per second, as they are stored: 192000 bytes are 1536000 bits, the 1.536 Mbps
// of a T1 line. InUnits converts them for display.
struct Preset {
  int rate;
  UINT label;
};
const Preset kPresets[] = {{5898240, 5564}, {1310720, 5597}, {262144, 5598}, {192000, 5573}, {131072, 5599},
                           {65536, 5574},   {32768, 5576},   {16384, 5577},  {8192, 5578},   {7168, 5579}};

// The activity flags whose change away from "true" brings up kLastWarning. The order matches
// m_opening, which holds their values from when the page opened.
const char *const kKeptKeys[] = {"qd_inbound_active", "qd_outbound_active", "slc_inbound_active",
                                 "slc_outbound_active"};

CString Text(UINT id) {
  CString text;
  AfxLoadString(id, text);
  return text;
}

// Null without an editor host. Callers then work in plain bytes per second.
CRateUnitSettings *RateUnits() {
  CEditorHost *host = RwGetEditorHost();
  return host ? &host->GetRateUnits() : nullptr;
}

CString InUnits(double bytesPerSecond) {
  CRateUnitSettings *units = RateUnits();
  CString text;
  FormatDoubleTrimmed(units ? units->ToUnits(bytesPerSecond) : bytesPerSecond, text);
  return text;
}

// Returns the store's own list, or null without a store, setup or list of that name. Callers must
// copy an entry before putting it into an interface.
NxSet *SetupList(const char *name) {
  CNxObjectStore *store = GetObjectStore();
  NxSet *setup = store ? store->GetSetupSet() : nullptr;
  return setup ? setup->Find(NxAtom(name)) : nullptr;
}

// A deep copy of the setup's interface menu as the entries take it: without
// its `include` and `menu` marks and with "Others + ..." read as "Others".
// The store's own list is never changed.
NxSet *PreparedMenu() {
  NxSet *menu = SetupList("ifmenu");
  // A setup without the menu gives a new set, so callers need no null test. The result holds one
  // reference, which the caller must release on each way out, including before dx->Fail().
  NxSet *copy = nxset_addref(menu ? nxset_copy(menu, -1) : new NxSet(NxAtom("")));
  RemoveAttr(copy, NxAtom("include"));
  RemoveAttr(copy, NxAtom("menu"));
  bool renamed = false;
  for (int i = 0; i < copy->Count(); ++i) {
    if (*copy->KeyAt(i).Text()) continue;
    NxSet *entry = copy->ValueAt(i);
    RemoveAttr(entry, NxAtom("include"));
    RemoveAttr(entry, NxAtom("menu"));
    // Only the first such entry is renamed, so that a lookup for "Others" finds it.
    if (!renamed && !strcmp(entry->Name().Text(), "Others + ...")) {
      entry->Rename(NxAtom("Others"));
      renamed = true;
    }
  }
  return copy;
}

// The number a rate field starts with ("192000 - T1(1.536 Mbps)" reads
// 192000): blanks, digits with at most one decimal point. Nothing else (no
// exponent, hexadecimal, infinity or NaN) passes.
bool LeadingNumber(const char *text, double &value) {
  while (*text == ' ') ++text;
  const char *p = text;
  bool digits = false, point = false;
  for (; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits = true;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A lone point has no digit and is refused, as is a number longer than 64 characters after the
  // leading blanks. Text after the number is ignored: "1.5.2" reads as 1.5.
  if (!digits || p - text > 64) return false;
  // Only the scanned characters are passed on, because strtod given the whole text would read
  // "1e5" as 100000 where this reads 1.
  value = strtod(CString(text, int(p - text)), nullptr);
  return std::isfinite(value);
}

// The element named text of a list, or null.
NxSet *Element(NxSet *list, const char *text) { return list ? FindAttrValue(list, "", text) : nullptr; }

}  // namespace

// ------------------------------------------------------------ General

CInterfaceEditGeneralPage::CInterfaceEditGeneralPage(CNxObjectCategory *category, int deviceKind)
    : CNxPropertyPage(IDD_INTERFACE_GENERAL), m_category(category), m_deviceKind(deviceKind),
      m_policy(kEditObjects, 0) {}

// Exchanges address, netmask and names, then on saving requires a name that no other interface in
// the category has. Which fields take part depends on the device kind.
void CInterfaceEditGeneralPage::DoDataExchange(CDataExchange *dx) {
  CNxPropertyPage::DoDataExchange(dx);
  if (!set) return;
  CNxDataExchange x(dx, set, this);
  x.DDX_Text(IDC_IFGEN_ADDRESS, "ipaddr", NXX_REQUIRED | NXX_IPADDR, IDC_IFGEN_ADDRESS_LABEL);
  x.DDX_Text(IDC_IFGEN_NETMASK, "netmask", NXX_REQUIRED | NXX_IPADDR, IDC_IFGEN_NETMASK_LABEL);
  // Checked after the exchange, because it reads the mask that DDX_Text has just put into the set.
  if (dx->m_bSaveAndValidate && !CheckNetmask(GetAttrString(set, NxAtom("netmask")))) {
    dx->PrepareEditCtrl(IDC_IFGEN_NETMASK);
    dx->Fail();
  }
  // A router's interface is described by its name: the one field writes
  // both. It shows the stored name, or the description of an entry that
  // has only that.
  const bool nameDescribes = (m_deviceKind & 0x1) && !(m_deviceKind & 0x2);
  // A device kind of 1 lets the name describe the interface; kinds 0 and 3 do not, because bit 0x2
  // rules it out. The fallback to the description applies to loading only, so saving writes
  // officialname in either case.
  if (nameDescribes && !dx->m_bSaveAndValidate && !*GetAttrString(set, NxAtom("officialname")))
    x.DDX_Text(IDC_IFGEN_NAME, "description", 0);
  else
    x.DDX_Text(IDC_IFGEN_NAME, "officialname", 0);
  // Where the name does not describe, the description has its own field and is only displayed.
  // Otherwise saving reads the name field a second time, into description.
  if (!nameDescribes)
    x.DDX_Text(IDC_IFGEN_DESCRIPTION, "description", NXX_DISPLAY_ONLY);
  else if (dx->m_bSaveAndValidate)
    x.DDX_Text(IDC_IFGEN_NAME, "description", 0);
  // Loading ends here; the checks below concern what the user is saving.
  if (!dx->m_bSaveAndValidate) {
    m_policy.dialog = this;
    m_policy.Apply();
    return;
  }
  const char *name = GetAttrString(set, NxAtom("officialname"));
  if (!*name) {
    dx->PrepareEditCtrl(IDC_IFGEN_NAME);
    AfxMessageBox(565, MB_OK);
    dx->Fail();
  }
  CNxObject *other = nullptr;
  // Looks for another interface with the same name. The entry being edited is recognised by its
  // set and skipped, or it would clash with itself. Case counts, so "eth0" and "Eth0" may stand
  // side by side. Without a category there is nothing to compare.
  for (POSITION pos = m_category ? m_category->GetStartPosition() : nullptr; pos;) {
    m_category->GetNextObject(pos, other);
    if (!other || !other->GetSet() || other->GetSet() == set) continue;
    if (strcmp(GetAttrString(other->GetSet(), NxAtom("officialname")), name) != 0) continue;
    dx->PrepareEditCtrl(IDC_IFGEN_NAME);
    AfxMessageBox(226, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
}

// ------------------------------------------------------------ Security

CInterfaceEditSpoofingPage::CInterfaceEditSpoofingPage(CNxObjectCategory *networkObjects, int othersPlusAllowed,
                                                       int specificAllowed)
    : CNxPropertyPage(IDD_INTERFACE_SECURITY), m_networkObjects(networkObjects),
      m_othersPlusAllowed(othersPlusAllowed), m_specificAllowed(specificAllowed), m_policy(kEditObjects, 0) {}

bool CInterfaceEditSpoofingPage::Checked(int id) {
  CButton *button = dynamic_cast<CButton *>(GetDlgItem(id));
  return button && button->GetCheck() == BST_CHECKED;
}

void CInterfaceEditSpoofingPage::Enable(int id, bool on) {
  if (CWnd *control = GetDlgItem(id)) control->EnableWindow(on ? TRUE : FALSE);
}

// Null when nothing is selected, and also before the first exchange has bound the combo to its
// window.
CNxObject *CInterfaceEditSpoofingPage::Chosen(CNxObjCombobox &combo) {
  int at = combo.m_hWnd ? combo.GetCurSel() : -1;
  return at >= 0 ? static_cast<CNxObject *>(combo.GetItemDataPtr(at)) : nullptr;
}

BOOL CInterfaceEditSpoofingPage::OnInitDialog() {
  m_policy.dialog = this;
  // The framework's start without an exchange: the page loads itself once
  // its controls are bound.
  BOOL result = CDialog::OnInitDialog();
  // Must be set before UpdateData, since DoDataExchange does nothing to the controls while it is
  // 0.
  m_initialised = 1;
  NoteLoading();
  UpdateData(FALSE);
  NoteLoaded();
  // The combos depend on which radio the load has checked, so this comes after it. An object list
  // is usable only if its choice is allowed and selected.
  Enable(IDC_IFSEC_OTHERS_PLUS, m_othersPlusAllowed);
  Enable(IDC_IFSEC_OTHERS_COMBO, m_othersPlusAllowed && Checked(IDC_IFSEC_OTHERS_PLUS));
  Enable(IDC_IFSEC_SPECIFIC, m_specificAllowed);
  Enable(IDC_IFSEC_SPECIFIC_COMBO, m_specificAllowed && Checked(IDC_IFSEC_SPECIFIC));
  // Applied after the enabling above, which would otherwise override what the policy has done to
  // the same controls.
  m_policy.Apply();
  return result;
}

// Exchanges spoof tracking here and the access choice in ExchangeAccess. When saving, the
// confirmation and the cluster check follow, and either can still fail the exchange.
void CInterfaceEditSpoofingPage::DoDataExchange(CDataExchange *dx) {
  CNxPropertyPage::DoDataExchange(dx);
  if (!m_initialised || !set) return;
  // Matching the network objects for the two lists takes a while in a large
  // database; the cursor comes back however the exchange ends.
  CWaitCursor wait;
  DDX_Control(dx, IDC_IFSEC_OTHERS_COMBO, m_othersCombo);
  DDX_Control(dx, IDC_IFSEC_SPECIFIC_COMBO, m_specificCombo);
  const bool saving = dx->m_bSaveAndValidate;
  // Spoof tracking: the matching entry of the setup's list.
  NxSet *logs = SetupList("iflogmenu");
  if (saving) {
    NxSet *current = set->Find(NxAtom("netaccesslog"));
    // The first checked radio decides. With none checked the stored tracking value is left as it
    // is.
    for (const PlainAccess &log : kLogs) {
      if (!Checked(log.radio)) continue;
      // The value the entry already has stays as it is written.
      if (current && !strcmp(current->Name().Text(), log.value)) break;
      // A setup whose list lacks the choice still gets what was chosen, as
      // the plain value this page reads back: never the earlier choice.
      NxSet *entry = Element(logs, log.value);
      set->Set(NxAtom("netaccesslog"), entry ? nxset_copy(entry, -1) : new NxSet(NxAtom(log.value)));
      break;
    }
  } else {
    NxSet *current = set->Find(NxAtom("netaccesslog"));
    // An entry without a tracking value checks no button, and saving it untouched then adds none.
    for (const PlainAccess &log : kLogs)
      if (CButton *radio = dynamic_cast<CButton *>(GetDlgItem(log.radio)))
        radio->SetCheck(current && !strcmp(current->Name().Text(), log.value) ? BST_CHECKED : BST_UNCHECKED);
    CNxDataExchange x(dx, set, this);
    // Both lists must be filled before ExchangeAccess, which looks for the stored object among
    // their rows.
    for (int combo : {int(IDC_IFSEC_OTHERS_COMBO), int(IDC_IFSEC_SPECIFIC_COMBO)})
      x.FillObjects(combo, m_networkObjects, nullptr, kComboQuery, 0);
    m_othersCombo.SetItemHeightFromObjects(20);
    m_specificCombo.SetItemHeightFromObjects(20);
  }
  ExchangeAccess(dx);
  if (!saving) {
    m_policy.Apply();
    return;
  }
  // Open access needs a yes from the user; a no fails the exchange and keeps the page open.
  if (Checked(IDC_IFSEC_OPEN) && AfxMessageBox(647, MB_YESNO) == IDNO) dx->Fail();
  CNxQuery cluster(kClusterQuery);
  // Both combos are tested whichever radio is checked, so a selection left in an unused one counts
  // too. One without a selection gives null and passes.
  for (CNxObjCombobox *combo : {&m_othersCombo, &m_specificCombo}) {
    CNxObject *object = Chosen(*combo);
    if (object && ObjectMatchesQuery(object, &cluster)) {
      AfxMessageBox(27, MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
  }
}

// Reads or writes netaccess, which takes one of three forms: a plain menu value, an "Others" entry
// with the object under `allowed`, or a direct reference to an object. The menu copy is released
// on each path, and before each Fail.
void CInterfaceEditSpoofingPage::ExchangeAccess(CDataExchange *dx) {
  NxSet *menu = PreparedMenu();
  NxSet *access = set->Find(NxAtom("netaccess"));
  if (!dx->m_bSaveAndValidate) {
    // An interface without an access entry is shown as Any.
    const char *text = access ? access->Name().Text() : "Any";
    int radio = 0;
    // Stored values differ in case from the menu's ("This net"): matched
    // as the rest of the editor reads them.
    for (const PlainAccess &plain : kPlain)
      if (!strcasecmp(text, plain.value)) radio = plain.radio;
    CNxObject *object = nullptr;
    // The stored form tells the choice: an entry with a name of its own is searched for an object
    // under `allowed`, and one without a name is taken as the reference itself.
    if (!radio && access && *text) {
      object = FindRefObject(m_networkObjects, access, "allowed");
      if (object) radio = IDC_IFSEC_OTHERS_PLUS;
    } else if (!radio && access) {
      object = FindRefObject(m_networkObjects, access, nullptr);
      if (object) radio = IDC_IFSEC_SPECIFIC;
    }
    // What none of the tests above has recognised is shown as Any.
    if (!radio) radio = IDC_IFSEC_ANY;
    for (int id : {int(IDC_IFSEC_ANY), int(IDC_IFSEC_THIS_NET), int(IDC_IFSEC_OPEN), int(IDC_IFSEC_OTHERS),
                   int(IDC_IFSEC_OTHERS_PLUS), int(IDC_IFSEC_SPECIFIC)})
      if (CButton *button = dynamic_cast<CButton *>(GetDlgItem(id))) button->SetCheck(id == radio);
    // Only the combo of the checked radio gets a selection; -1 clears the other.
    m_othersCombo.SetCurSel(radio == IDC_IFSEC_OTHERS_PLUS ? m_othersCombo.FindObject(object) : -1);
    m_specificCombo.SetCurSel(radio == IDC_IFSEC_SPECIFIC ? m_specificCombo.FindObject(object) : -1);
    Enable(IDC_IFSEC_OTHERS_COMBO, radio == IDC_IFSEC_OTHERS_PLUS && m_othersPlusAllowed);
    Enable(IDC_IFSEC_SPECIFIC_COMBO, radio == IDC_IFSEC_SPECIFIC && m_specificAllowed);
    nxset_release(menu);
    return;
  }
  // Saves a plain choice. The comparison ignores case as the load does, so a stored "This net" is
  // not rewritten while This Net stays checked.
  for (const PlainAccess &plain : kPlain) {
    if (!Checked(plain.radio)) continue;
    // The value the entry already has stays as it is written.
    if (access && !strcasecmp(access->Name().Text(), plain.value)) {
      nxset_release(menu);
      return;
    }
    // The setup's entry is preferred because it may carry more than a name. It is copied since the
    // menu is released right after; a menu without the entry gives a new set with just the name.
    NxSet *entry = Element(menu, plain.value);
    set->Set(NxAtom("netaccess"), entry ? nxset_copy(entry, -1) : new NxSet(NxAtom(plain.value)));
    nxset_release(menu);
    return;
  }
  bool othersPlus = Checked(IDC_IFSEC_OTHERS_PLUS);
  // With no radio checked there is no choice to save, and the stored access stays.
  if (!othersPlus && !Checked(IDC_IFSEC_SPECIFIC)) {
    nxset_release(menu);
    return;
  }
  int comboId = othersPlus ? IDC_IFSEC_OTHERS_COMBO : IDC_IFSEC_SPECIFIC_COMBO;
  CNxObject *object = Chosen(othersPlus ? m_othersCombo : m_specificCombo);
  // Both object choices need a selected object. The menu is released first because Fail does not
  // return.
  if (!object) {
    nxset_release(menu);
    dx->PrepareCtrl(comboId);
    AfxMessageBox(582, MB_OK);
    dx->Fail();
  }
  // The combo query leaves out domains themselves, but a group can still contain one, so the
  // chosen object's members are searched as well.
  if (GroupHasMemberMatching(object, "type = 'domain'")) {
    nxset_release(menu);
    dx->PrepareCtrl(comboId);
    AfxMessageBox(61571, MB_OK);
    dx->Fail();
  }
  if (!othersPlus) {
    // A specific object is stored as the bare reference, which is the form the load looks for when
    // the entry has no name.
    set->Set(NxAtom("netaccess"), MakeRefToObject(object));
    nxset_release(menu);
    return;
  }
  NxSet *others = Element(menu, "Others");
  // A menu without "Others" lends its last list entry as the base, and an empty menu a new set.
  if (!others)
    for (int i = menu->Count() - 1; i >= 0 && !others; --i)
      if (!*menu->KeyAt(i).Text()) others = menu->ValueAt(i);
  NxSet *value = others ? nxset_copy(others, -1) : new NxSet(NxAtom(""));
  value->Set(NxAtom("allowed"), MakeRefToObject(object));
  RemoveAttr(value, NxAtom("include"));
  RemoveAttr(value, NxAtom("menu"));
  // Gives the entry a readable name: an object called LAN makes it " + LAN". Loading finds the
  // object through `allowed`, not through this name.
  value->Rename(NxAtom(CString(" + ") + object->GetName()));
  set->Set(NxAtom("netaccess"), value);
  nxset_release(menu);
}

// Clears both selections as well as disabling the combos, because saving tests whatever is still
// selected in either of them.
void CInterfaceEditSpoofingPage::OnPlainChoice() {
  for (CNxObjCombobox *combo : {&m_othersCombo, &m_specificCombo})
    if (combo->m_hWnd) combo->SetCurSel(-1);
  Enable(IDC_IFSEC_OTHERS_COMBO, false);
  Enable(IDC_IFSEC_SPECIFIC_COMBO, false);
}

// Selects the first object if none is chosen yet, so that saving does not stop for a missing one.
// An earlier selection is kept.
void CInterfaceEditSpoofingPage::OnOthersPlus() {
  Enable(IDC_IFSEC_OTHERS_COMBO, m_othersPlusAllowed);
  Enable(IDC_IFSEC_SPECIFIC_COMBO, false);
  if (m_othersCombo.m_hWnd && m_othersCombo.GetCurSel() < 0 && m_othersCombo.GetCount() > 0)
    m_othersCombo.SetCurSel(0);
}

// The counterpart for a specific object, with the roles of the two combos exchanged.
void CInterfaceEditSpoofingPage::OnSpecific() {
  Enable(IDC_IFSEC_SPECIFIC_COMBO, m_specificAllowed);
  Enable(IDC_IFSEC_OTHERS_COMBO, false);
  if (m_specificCombo.m_hWnd && m_specificCombo.GetCurSel() < 0 && m_specificCombo.GetCount() > 0)
    m_specificCombo.SetCurSel(0);
}

// ------------------------------------------------------------ Traffic Control

CInterfaceEditQDPage::CInterfaceEditQDPage(int bandwidthAvailable)
    : CNxPropertyPage(IDD_INTERFACE_TRAFFIC), m_bandwidthAvailable(bandwidthAvailable), m_policy(kEditObjects, 0) {}

bool CInterfaceEditQDPage::Checked(int id) {
  CButton *button = dynamic_cast<CButton *>(GetDlgItem(id));
  return button && button->GetCheck() == BST_CHECKED;
}

BOOL CInterfaceEditQDPage::OnInitDialog() {
  m_policy.dialog = this;
  BOOL result = CNxPropertyPage::OnInitDialog();
  CRateUnitSettings *units = RateUnits();
  CString unit = units ? units->m_unitName : CString("Bps");
  SetDlgItemText(IDC_IFQD_INBOUND_UNIT, unit);
  SetDlgItemText(IDC_IFQD_OUTBOUND_UNIT, unit);
  // Remembers the flags as the page opened. DoDataExchange compares against these to notice one
  // that is no longer "true".
  for (int i = 0; i < 4; ++i) m_opening[i] = set ? GetAttrString(set, NxAtom(kKeptKeys[i])) : "";
  const int combos[] = {IDC_IFQD_INBOUND_RATE, IDC_IFQD_OUTBOUND_RATE};
  const char *const rates[] = {"qd_inbound_rate", "qd_outbound_rate"};
  for (int i = 0; i < 2; ++i) {
    CComboBox *combo = dynamic_cast<CComboBox *>(GetDlgItem(combos[i]));
    if (!combo) continue;
    combo->ResetContent();
    // Without bandwidth control each combo offers just "Any", and no stored rate is shown.
    if (!m_bandwidthAvailable) {
      combo->AddString("Any");
      combo->SetCurSel(0);
      continue;
    }
    // A preset reads as number, " - " and label. OnTimer cuts at that separator, and SaveRate
    // reads the number in front of it.
    for (const Preset &preset : kPresets) combo->AddString(InUnits(preset.rate) + " - " + Text(preset.label));
    // A stored rate wins; an interface without one starts from the unit settings' default, or from
    // 192000 bytes per second when there are no settings.
    double rate = set && HasAttr(set, NxAtom(rates[i])) ? atof(GetAttrString(set, NxAtom(rates[i])))
                                                         : (units ? units->m_defaults[2] : 192000);
    // Sets the field's text rather than a selection, since a stored rate need not be one of the
    // presets.
    combo->SetWindowText(InUnits(rate));
  }
  if (!m_bandwidthAvailable) {
    for (int id : {int(IDC_IFQD_INBOUND), int(IDC_IFQD_OUTBOUND)})
      if (CButton *box = dynamic_cast<CButton *>(GetDlgItem(id))) {
        box->SetCheck(BST_UNCHECKED);
        box->EnableWindow(FALSE);
      }
  }
  ApplyEnableRules();
  return result;
}

// Makes each direction's rate field follow its check box, then lets the policy have the last word.
// Both directions are redone on each call, so callers need not say which box changed.
void CInterfaceEditQDPage::ApplyEnableRules() {
  auto enable = [&](std::initializer_list<int> ids, bool on) {
    for (int id : ids)
      if (CWnd *control = GetDlgItem(id)) control->EnableWindow(on ? TRUE : FALSE);
  };
  enable({IDC_IFQD_INBOUND_LABEL, IDC_IFQD_INBOUND_RATE, IDC_IFQD_INBOUND_UNIT},
         m_bandwidthAvailable && Checked(IDC_IFQD_INBOUND));
  enable({IDC_IFQD_OUTBOUND_LABEL, IDC_IFQD_OUTBOUND_RATE, IDC_IFQD_OUTBOUND_UNIT},
         m_bandwidthAvailable && Checked(IDC_IFQD_OUTBOUND));
  if (!m_bandwidthAvailable) enable({IDC_IFQD_INBOUND, IDC_IFQD_OUTBOUND}, false);
  m_policy.Apply();
}

// Checks the text of one rate field and stores it as whole bytes per second. Text that does not
// start with a number, a value of zero and one above the limit all bring the same message and fail
// the exchange.
void CInterfaceEditQDPage::SaveRate(CDataExchange *dx, int comboId, const char *attr) {
  CString text;
  GetDlgItemText(comboId, text);
  CRateUnitSettings *units = RateUnits();
  double value = 0;
  bool number = LeadingNumber(text, value);
  // A rate the unit cannot carry would be cut silently: refused like 0.
  double largest = units && units->m_largest > 0 ? units->m_largest : 2147483647.0;
  if (!number || value <= 0 || value > largest) {
    dx->PrepareCtrl(comboId);
    AfxMessageBox(5556, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
  // Without unit settings the fraction is cut off: 1.9 is stored as 1, while 0.5 passes the check
  // above, becomes 0 and is refused by the next one.
  int bytes = units ? units->FromUnits(value) : int(value);
  // Below one byte a second the stored whole number would be 0, which this
  // same check refuses when it is typed.
  if (bytes < 1) {
    dx->PrepareCtrl(comboId);
    AfxMessageBox(5556, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
  CString stored;
  stored.Format("%d", bytes);
  SetAttrString(set, NxAtom(attr), stored);
}

// Exchanges the two direction boxes and, on saving, both rates. It ends by asking for confirmation
// if a flag that was "true" on opening has changed.
void CInterfaceEditQDPage::DoDataExchange(CDataExchange *dx) {
  CNxPropertyPage::DoDataExchange(dx);
  if (!set) return;
  CNxDataExchange x(dx, set, this);
  // Without bandwidth control the boxes show unchecked and cannot be
  // used: they say nothing about the stored directions, which stay.
  // An interface stored without a direction shows it off; left off, it stays
  // stored without it.
  static const NxxUnsetDefault kUnset[] = {{"qd_inbound_active", "false"}, {"qd_outbound_active", "false"}};
  // Created before the boxes are exchanged, while it can still be seen which flags the entry
  // lacks.
  NxxUnsetDefaults unset(set, kUnset, 2);
  if (m_bandwidthAvailable) {
    x.DDX_CheckBool(IDC_IFQD_INBOUND, "qd_inbound_active");
    x.DDX_CheckBool(IDC_IFQD_OUTBOUND, "qd_outbound_active");
    if (dx->m_bSaveAndValidate)
      unset.Restore();
  }
  if (!dx->m_bSaveAndValidate) {
    ApplyEnableRules();
  } else if (m_bandwidthAvailable) {
    // Both rates are checked even if their direction is off, so a disabled field must still hold a
    // valid number.
    SaveRate(dx, IDC_IFQD_INBOUND_RATE, "qd_inbound_rate");
    SaveRate(dx, IDC_IFQD_OUTBOUND_RATE, "qd_outbound_rate");
  }
  // A flag counts if it opened as "true" and reads otherwise now. The loop stops after one
  // question, so turning off both directions asks once; answering no fails the exchange.
  for (int i = 0; i < 4; ++i) {
    if (m_opening[i] != "true" || m_opening[i] == GetAttrString(set, NxAtom(kKeptKeys[i]))) continue;
    if (AfxMessageBox(kLastWarning, MB_YESNO | MB_ICONEXCLAMATION) == IDNO) dx->Fail();
    break;
  }
}

// The message map sends clicks on both direction boxes here, which works because the enable rules
// cover the two together.
void CInterfaceEditQDPage::OnInboundClicked() { ApplyEnableRules(); }

// The edit text is not yet the chosen row when the selection message arrives, so the tidying waits
// 50 milliseconds. A selection and the closing of the list both come here; setting a timer again
// under the same id restarts it.
void CInterfaceEditQDPage::OnInboundRateChosen() { SetTimer(kInboundTimer, 50, nullptr); }

void CInterfaceEditQDPage::OnOutboundRateChosen() { SetTimer(kOutboundTimer, 50, nullptr); }

void CInterfaceEditQDPage::OnTimer(UINT_PTR id) {
  // Timers this page did not start are passed to the base class.
  if (id != kInboundTimer && id != kOutboundTimer) {
    CNxPropertyPage::OnTimer(id);
    return;
  }
  // Stopped at once, because a window timer would otherwise fire every 50 milliseconds and keep
  // cutting text while the user types.
  KillTimer(id);
  int comboId = id == kInboundTimer ? IDC_IFQD_INBOUND_RATE : IDC_IFQD_OUTBOUND_RATE;
  CString text;
  GetDlgItemText(comboId, text);
  // Leaves just the number of a chosen preset: "192000 - T1(1.536 Mbps)" becomes "192000". Text
  // without the separator, such as a typed rate, stays as it is.
  int cut = text.Find(" - ");
  if (cut >= 0) SetDlgItemText(comboId, text.Left(cut));
}
