/*
 * Runs the property pages of routers and similar devices: a General page and four pages for
 * particular vendors. Each page's DoDataExchange moves values between its controls and the
 * object's attribute set, in both directions, and exchanges no attributes while it has no set. The
 * General page also drives the sheet: the vendor and the firewall box choose which vendor pages
 * are added, and a save that changes the vendor to "cisco" may rewrite the interfaces. The vendor
 * pages' UpdateControls reads the shown combo texts, so it has to run after the combos are filled.
 */
#include "netobj/routerpages.h"

#include <cstring>
#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxedserver.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "netobj/interfacestab.h"
#include "netobj/res/rwdeviceres.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/editorhost.h"
#include "rules/editormode.h"

// Each row pairs a stored value with the id of the text shown for it, and a null value ends the
// table. ShowsKnown compares with text 61631, so the "known" row must keep that id.
const NxxValueChoice kRwCredentialChoices[] = {{"none", 61630}, {"known", 61631}, {"prompt", 61632}, {nullptr, 0}};
const NxxValueChoice kRwDirections[] = {{"inbound", 536}, {"outbound", 537}, {"eitherbound", 538}, {nullptr, 0}};

// Major 2 gives 0 and major 3 gives 1; the 0 set beforehand makes an unset version count as old.
// RwExchangeCiscoLogin and that page's UpdateControls must both follow this answer, or the enabled
// fields and the stored attributes would not match.
int RwServerHasLoginChoices()
{
  int major = 0;
  GetServerVersion(&major, nullptr);
  return major > 2;
}

namespace {

const char *const kLocations[] = {"internal", "external"};
// Positions matter as well as values: the General page selects row 0, "4.1", and row 1, "4.0", by
// index, so a version inserted on top would shift both.
const NxxValueChoice kFirewallVersions[] = {{"4.1", 775}, {"4.0", 743}, {"3.0", 201}, {nullptr, 0}};
const NxxValueChoice kIosVersions[] = {{"9.x", 622}, {"10.x", 623}, {"11.x", 716}, {"12.x", 723}, {nullptr, 0}};
const NxxValueChoice kWellfleetSecurity[] = {{"none", 624}, {"wellfleet", 620}, {"other", 621}, {nullptr, 0}};
const NxxValueChoice kWellfleetVersions[] = {
    {"7.x", IDS_WELLFLEET_7X}, {"8.x", 728}, {"9.x", 622},   {"10.x", 623}, {"11.x", 716},
    {"12.x", 723},             {"13.x", 5600}, {"14.x", 5601}, {nullptr, 0}};

CString Text(UINT id)
{
  CString text;
  AfxLoadString(id, text);
  return text;
}

// A missing control reads as empty text, so callers need no check of their own.
CString WindowText(CWnd *page, int id)
{
  CString text;
  if (CWnd *control = page->GetDlgItem(id))
    control->GetWindowText(text);
  return text;
}

void EnableItem(CWnd *page, int id, bool enable)
{
  if (CWnd *control = page->GetDlgItem(id))
    control->EnableWindow(enable);
}

// Whether a choice combo shows "Known" (case ignored).
bool ShowsKnown(CWnd *page, int combo)
{
  return WindowText(page, combo).CompareNoCase(Text(61631)) == 0;
}

CNxObjectStore *Store() { return GetObjectStore(); }

// The interface's valid-addresses text: the name of its entry or of the
// object its reference names.
CString NetAccessText(NxSet *face)
{
  NxSet *access = face ? face->Find(NxAtom("netaccess")) : nullptr;
  if (!access)
    return CString();
  // A reference yields the name it points to, another entry its own name. A missing attribute or a
  // reference without a name yields an empty text, which CheckInterfacesForCisco treats as an
  // unset choice.
  if (AttrEquals(access, NxAtom("type"), "refobj")) {
    const char *ref = GetRefName(face, NxAtom("netaccess"));
    return ref ? ref : "";
  }
  return access->Name().Text();
}

// The store's menu of valid addresses as CISCO devices know it: a deep
// copy without its menu attributes, "Others + ..." called "Others".
NxSet *CiscoInterfaceMenu()
{
  CNxObjectStore *store = Store();
  NxSet *setup = store ? store->GetSetupSet() : nullptr;
  NxSet *menu = setup ? setup->Find(NxAtom("ifmenu")) : nullptr;
  // The caller gets a counted reference and has to release it. Null comes back when the store, its
  // setup set or the menu is lacking.
  NxSet *copy = menu ? nxset_addref(nxset_copy(menu, -1)) : nullptr;
  if (!copy)
    return nullptr;
  // Removing repeats until the key is gone, as a single Remove could leave a second entry with the
  // same key.
  for (const char *key : {"include", "menu"})
    while (copy->Find(NxAtom(key)))
      copy->Remove(NxAtom(key));
  for (int i = 0; i < copy->Count(); ++i) {
    NxSet *entry = copy->ValueAt(i);
    for (const char *key : {"include", "menu"})
      while (entry->Find(NxAtom(key)))
        entry->Remove(NxAtom(key));
    // CheckInterfacesForCisco looks this entry up under its new name.
    if (strcmp(entry->Name().Text(), "Others + ...") == 0)
      entry->Rename(NxAtom("Others"));
  }
  return copy;
}

// Returns the first match, or null when the menu is null or has no such entry. The entry still
// belongs to the menu, so copy it before the menu is released.
NxSet *MenuEntry(NxSet *menu, const char *name)
{
  NxAtom element("");
  for (int i = 0; menu && i < menu->Count(); ++i)
    if (menu->KeyAt(i) == element && strcmp(menu->ValueAt(i)->Name().Text(), name) == 0)
      return menu->ValueAt(i);
  return nullptr;
}

}  // namespace

// ------------------------------------------------------------ General

IMPLEMENT_DYNCREATE(CRouterNetObjDlgGeneralTab, CNetObjGeneralPage)

BEGIN_MESSAGE_MAP(CRouterNetObjDlgGeneralTab, CNetObjGeneralPage)
  ON_CBN_SELENDOK(IDC_DEV_VENDOR, OnVendorChanged)
  ON_BN_CLICKED(IDC_DEV_FIREWALL, OnFirewallModule)
  ON_BN_CLICKED(IDC_DEV_GET_VERSION, OnGetVersion)
  ON_BN_CLICKED(IDC_DEV_GET_ADDRESS, OnGetAddress)
END_MESSAGE_MAP()

CRouterNetObjDlgGeneralTab::CRouterNetObjDlgGeneralTab()
    : CNetObjGeneralPage(IDD_DEVICE_GENERAL), m_policy(RW_PERM_EVERYTHING, 0)
{
}

// The page keeps the pointers it is given, so the tables, the category and the interfaces tab must
// outlive it. The unnamed int is ignored.
CRouterNetObjDlgGeneralTab::CRouterNetObjDlgGeneralTab(CNxPropertySheet *sheet, const RwVendorPages *pageTable,
                                                       CNxObjectCategory *category, const NxxValueChoice *vendors,
                                                       const NxxValueChoice *firewallVendors, int,
                                                       CHostNetObjDlgInterfacesTab *interfaces)
    : CNetObjGeneralPage(IDD_DEVICE_GENERAL),
      m_policy(RW_PERM_EVERYTHING, 0),
      m_sheet(sheet),
      m_pageTable(pageTable),
      m_category(category),
      m_vendors(vendors),
      m_firewallVendors(firewallVendors),
      m_interfaces(interfaces)
{
}

int CRouterNetObjDlgGeneralTab::Checked(int id)
{
  CButton *button = static_cast<CButton *>(GetDlgItem(id));
  return button && button->GetCheck() == BST_CHECKED;
}

void CRouterNetObjDlgGeneralTab::SetChecked(int id, int state)
{
  if (CButton *button = static_cast<CButton *>(GetDlgItem(id)))
    button->SetCheck(state ? BST_CHECKED : BST_UNCHECKED);
}

void CRouterNetObjDlgGeneralTab::Enable(int id, bool enable)
{
  EnableItem(this, id, enable);
}

void CRouterNetObjDlgGeneralTab::Show(int id, bool show)
{
  if (CWnd *control = GetDlgItem(id))
    control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

CString CRouterNetObjDlgGeneralTab::ComboText(int id)
{
  return WindowText(this, id);
}

// Finds the vendor by comparing shown texts, so of two rows with the same text the earlier one
// wins. Null means that the shown text belongs to no row.
const NxxValueChoice *CRouterNetObjDlgGeneralTab::ShownVendor()
{
  CString shown = ComboText(IDC_DEV_VENDOR);
  for (const NxxValueChoice *row = m_vendors; row && row->value; ++row)
    if (Text(row->textId) == shown)
      return row;
  return nullptr;
}

void CRouterNetObjDlgGeneralTab::DoDataExchange(CDataExchange *dx)
{
  CNetObjGeneralPage::DoDataExchange(dx);
  if (!set)
    return;
  const bool saving = dx->m_bSaveAndValidate;
  CNxDataExchange x(dx, set, this);
  x.DDX_ObjectName(IDC_DEV_NAME, 1, m_category, 0);
  x.DDX_Color(IDC_DEV_COLOR, m_colorCombo);
  x.DDX_Comments(IDC_DEV_COMMENT);
  // Has to be read before the vendor exchange, which overwrites the attribute when saving.
  CString loadedVendor = GetAttrString(set, NxAtom("vendor"));
  x.DDX_ComboChoice(IDC_DEV_VENDOR, "vendor", m_vendors, 0, nullptr);
  x.DDX_RadioChoice(IDC_DEV_INTERNAL, "location", kLocations, 2, nullptr, 0);
  x.DDX_Text(IDC_DEV_ADDRESS, "ipaddr", NXX_REQUIRED | NXX_IPADDR, IDC_DEV_ADDRESS_LABEL);
  x.DDX_CheckBool(IDC_DEV_FIREWALL, "firewall", "installed", "not-installed", 0);

  if (!saving) {
    CComboBox *vendor = static_cast<CComboBox *>(GetDlgItem(IDC_DEV_VENDOR));
    // An object without a name gets -1, so the save below assumes no earlier vendor for it.
    m_loadedVendorIndex = *set->Name().Text() && vendor ? vendor->GetCurSel() : -1;
    CNxObjectStore *store = Store();
    bool usable = Checked(IDC_DEV_FIREWALL) && store && (store->GetPermissions() & RW_PERM_EVERYTHING) &&
                  !RwIsAppMode(RW_MODE_VLAN);
    for (int id : {int(IDC_DEV_VERSION), int(IDC_DEV_VERSION_LABEL), int(IDC_DEV_GET_VERSION)})
      Enable(id, usable);
    if (usable)
      Enable(IDC_DEV_FIREWALL_GROUP, true);
  }

  // A set without a version shows row 1, "4.0". Only the combo changes here, not the attribute,
  // and OnVendorChanged below may still pick another row.
  bool noVersion = !saving && !*GetAttrString(set, NxAtom("nxver"));
  x.DDX_ComboChoice(IDC_DEV_VERSION, "nxver", kFirewallVersions, 0, nullptr);
  if (noVersion)
    if (CComboBox *version = static_cast<CComboBox *>(GetDlgItem(IDC_DEV_VERSION)))
      version->SetCurSel(1);

  if (!saving) {
    // Remembers the address the duplicate warnings compare with.
    CheckAddressChange(dx, set);
    // Brings the firewall box, the version combo and the vendor pages in line with the loaded
    // vendor. The policy is applied afterwards because this call enables controls again.
    OnVendorChanged();
    m_policy.dialog = this;
    m_policy.Apply();
    return;
  }

  // Turning a device into a CISCO one may change its interfaces' valid addresses.
  const char *now = GetAttrString(set, NxAtom("vendor"));
  // The combo position serves as an index into m_vendors, so the combo must keep the table's
  // order. The pointer leads into that table, not into the set, and so stays valid when the
  // attribute is rewritten below.
  const char *before = m_loadedVendorIndex >= 0 && m_vendors ? m_vendors[m_loadedVendorIndex].value : "";
  // A device loaded as "cisco" is not checked again, while one without an earlier vendor has ""
  // here and is checked.
  if (strcasecmp(now, "cisco") == 0 && strcasecmp(before, "cisco") != 0 && !CheckInterfacesForCisco()) {
    if (CComboBox *vendor = static_cast<CComboBox *>(GetDlgItem(IDC_DEV_VENDOR)))
      vendor->SetCurSel(m_loadedVendorIndex);
    // The exchange above has already written the new vendor, so a refusal has to restore the
    // attribute as well as the combo.
    if (m_loadedVendorIndex >= 0)
      SetAttrString(set, NxAtom("vendor"), before);
    else if (!loadedVendor.IsEmpty())
      SetAttrString(set, NxAtom("vendor"), loadedVendor);
    // SetCurSel sends no selection notice, so the version combo and the pages have to be refreshed
    // by hand.
    OnVendorChanged();
    dx->PrepareCtrl(IDC_DEV_VENDOR);
    // Fail throws, so CheckAddressChange is not reached and the save is abandoned; PrepareCtrl has
    // named the control to return to.
    dx->Fail();
  }
  CheckAddressChange(dx, set);
}

BOOL CRouterNetObjDlgGeneralTab::OnInitDialog()
{
  BOOL result = CNetObjGeneralPage::OnInitDialog();
  if (RwIsAppMode(RW_MODE_VLAN))
    for (int id : {int(IDC_DEV_INTERNAL), int(IDC_DEV_EXTERNAL), int(IDC_DEV_LOCATION_GROUP), int(IDC_DEV_FIREWALL)})
      Enable(id, false);
  if (RwIsAppMode(RW_MODE_ROUTERS))
    for (int id : {int(IDC_DEV_FIREWALL), int(IDC_DEV_VERSION_LABEL), int(IDC_DEV_VERSION)})
      Show(id, false);
  return result;
}

// A vendor may have the firewall module when its shown text also appears in m_firewallVendors.
// Otherwise the box is unticked as well as greyed, so that a tick left from the previous vendor is
// not saved.
void CRouterNetObjDlgGeneralTab::UpdateFirewallCheck()
{
  CString shown = ComboText(IDC_DEV_VENDOR);
  bool may = false;
  for (const NxxValueChoice *row = m_firewallVendors; row && row->value && !may; ++row)
    may = Text(row->textId) == shown;
  Enable(IDC_DEV_FIREWALL, may);
  Enable(IDC_DEV_FIREWALL_GROUP, may);
  if (!may)
    SetChecked(IDC_DEV_FIREWALL, 0);
  // A version is fetched from the module: none to ask without one.
  Enable(IDC_DEV_GET_VERSION, may && Checked(IDC_DEV_FIREWALL));
}

void CRouterNetObjDlgGeneralTab::OnVendorChanged()
{
  const NxxValueChoice *vendor = ShownVendor();
  if (!vendor)
    return;
  // In VLAN mode OnInitDialog greys the firewall box, and UpdateFirewallCheck could enable it
  // again.
  if (!RwIsAppMode(RW_MODE_VLAN))
    UpdateFirewallCheck();
  CComboBox *version = static_cast<CComboBox *>(GetDlgItem(IDC_DEV_VERSION));
  CString shown = ComboText(IDC_DEV_VENDOR);
  // The vendors shown with texts 61872 and 26 have a fixed version: rows 0 and 1 of
  // kFirewallVersions, "4.1" and "4.0", with the combo greyed so that it cannot be changed.
  if (version && shown == Text(61872)) {
    version->SetCurSel(0);
    version->EnableWindow(FALSE);
  } else if (version && shown == Text(26)) {
    version->SetCurSel(1);
    version->EnableWindow(FALSE);
  } else if (version) {
    version->EnableWindow(Checked(IDC_DEV_FIREWALL));
  }
  // The box is read again here because UpdateFirewallCheck may just have cleared it.
  ShowVendorPages(vendor->value, Checked(IDC_DEV_FIREWALL));
}

// Swaps the vendor pages of the sheet: those added earlier go out, then those of the matching row
// come in. Keys are case-sensitive, and a firewall has its own rows, so "cisco" with the box
// ticked looks for "cisco-nx1". Without such a row the sheet is left with no vendor pages. Pages
// are taken out but not deleted here, as the table still points to them for the next change.
void CRouterNetObjDlgGeneralTab::ShowVendorPages(const char *vendor, int firewall)
{
  if (!m_sheet || !vendor)
    return;
  CString key = vendor;
  if (firewall)
    key += "-nx1";
  const RwVendorPages *row = nullptr;
  for (const RwVendorPages *r = m_pageTable; r && r->key && !row; ++r)
    if (key == r->key)
      row = r;
  for (CPropertyPage *&page : m_added) {
    if (page && m_sheet->GetPageIndex(page) >= 0)
      m_sheet->RemovePage(page);
    page = nullptr;
  }
  if (!row)
    return;
  int n = 0;
  // Empty slots of the row are skipped and m_added is filled from the front, so it must have room
  // for as many pages as a row can name.
  for (CPropertyPage *page : row->pages) {
    if (!page)
      continue;
    // The set is handed over before AddPage, as the vendor pages here load no attributes without
    // one.
    if (CNxPropertyPage *bound = dynamic_cast<CNxPropertyPage *>(page))
      bound->set = m_sheet->set;
    m_sheet->AddPage(page);
    m_added[n++] = page;
  }
}

void CRouterNetObjDlgGeneralTab::OnFirewallModule()
{
  bool firewall = Checked(IDC_DEV_FIREWALL);
  for (int id : {int(IDC_DEV_VERSION), int(IDC_DEV_VERSION_LABEL), int(IDC_DEV_GET_VERSION), int(IDC_DEV_FIREWALL_GROUP)})
    Enable(id, firewall);
  // Runs last because it may fix the version again, and because the box decides between the plain
  // and the "-nx1" pages.
  OnVendorChanged();
}

// Uses the name as typed, saved or not. An empty answer, or one that matches no listed version,
// leaves the selection as it is.
void CRouterNetObjDlgGeneralTab::OnGetVersion()
{
  CString name;
  GetDlgItemText(IDC_DEV_NAME, name);
  CString answer = FetchNxVersion(name);
  if (!answer.IsEmpty())
    if (CComboBox *version = static_cast<CComboBox *>(GetDlgItem(IDC_DEV_VERSION)))
      version->SelectString(-1, answer);
}

void CRouterNetObjDlgGeneralTab::OnGetAddress()
{
  CString name;
  GetDlgItemText(IDC_DEV_NAME, name);
  CString address;
  // The field is overwritten only when the name resolves, so a typed address survives a failure.
  if (ResolveAddressOrPort(name, address, NX_RESOLVE_HOST))
    SetDlgItemText(IDC_DEV_ADDRESS, address);
}

BOOL CRouterNetObjDlgGeneralTab::OnKillActive()
{
  BOOL result = CNetObjGeneralPage::OnKillActive();
  // CES devices need no external interface, and RAMP ones have no field for it.
  const NxxValueChoice *shown = ShownVendor();
  const char *key = shown ? shown->value : "";
  // Evaluated only after the base class has accepted the page; the result waits in
  // m_externalInterfaceGiven until OnOK. With no vendor recognized the key is empty and passes
  // both comparisons.
  if (result && set && strcasecmp(key, "CES") != 0 && strcasecmp(key, "RAMP") != 0 && Checked(IDC_DEV_FIREWALL))
    m_externalInterfaceGiven = HasAttr(set, NxAtom("external_interface"));
  return result;
}

void CRouterNetObjDlgGeneralTab::OnOK()
{
  // Only a warning: the sheet still closes.
  if (!m_externalInterfaceGiven)
    AfxMessageBox(61839, MB_OK | MB_ICONWARNING);
  CNetObjGeneralPage::OnOK();
}

// Returns 1 to go on and 0 when the user declines. No interface is touched before the question, so
// declining leaves them as they were, and the question comes up only if some interface needs a
// change.
int CRouterNetObjDlgGeneralTab::CheckInterfacesForCisco()
{
  CNxObjectCategory *interfaces = m_interfaces ? m_interfaces->GetCategory() : nullptr;
  if (!interfaces)
    return 1;
  bool asked = false;
  NxSet *menu = nullptr;
  POSITION pos = interfaces->GetStartPosition();
  while (pos) {
    CNxObject *face = nullptr;
    interfaces->GetNextObject(pos, face);
    NxSet *faceSet = face ? face->GetSet() : nullptr;
    if (!faceSet)
      continue;
    CString access = NetAccessText(faceSet);
    bool empty = access.IsEmpty();
    // Two cases need changing: no valid addresses, which becomes "This Net", and a text with + as
    // its second character, such as "a+b", which becomes "Others".
    bool plus = access.GetLength() > 1 && access[1] == '+';
    if (!empty && !plus)
      continue;
    if (!asked) {
      asked = true;
      if (AfxMessageBox(61865, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
      // The store's menu stays as it is: every interface gets its own copy.
      menu = CiscoInterfaceMenu();
    }
    NxSet *entry = MenuEntry(menu, empty ? "This Net" : "Others");
    // The interface gets a copy because the menu is released after the loop. If the menu lacks the
    // entry, the interface keeps its value.
    if (entry)
      faceSet->Set(NxAtom("netaccess"), nxset_copy(entry, -1));
  }
  if (menu)
    nxset_release(menu);
  return 1;
}

// ------------------------------------------------------------ CISCO

IMPLEMENT_DYNCREATE(CRouterNetObjDlgCISCOtab, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CRouterNetObjDlgCISCOtab, CNxPropertyPage)
  ON_CBN_SELCHANGE(IDC_CISCO_VERSION, UpdateControls)
  ON_CBN_SELCHANGE(IDC_CISCO_USER_CHOICE, UpdateControls)
  ON_CBN_SELCHANGE(IDC_CISCO_PASSWORD_CHOICE, UpdateControls)
  ON_CBN_SELCHANGE(IDC_CISCO_ENUSER_CHOICE, UpdateControls)
  ON_CBN_SELCHANGE(IDC_CISCO_ENPASSWORD_CHOICE, UpdateControls)
END_MESSAGE_MAP()

CRouterNetObjDlgCISCOtab::CRouterNetObjDlgCISCOtab() : CNxPropertyPage(IDD_ROUTER_CISCO), m_policy(RW_PERM_EVERYTHING, 0) {}

// The same two password fields go to different attributes: "password" and "enable_password" with
// login choices, "passwd" and "enpasswd" without. User names are exchanged only in the first case.
void RwExchangeCiscoLogin(CNxDataExchange &x, int choices)
{
  if (choices) {
    x.DDX_ComboChoice(IDC_CISCO_USER_CHOICE, "username_choice", kRwCredentialChoices, 0, nullptr);
    x.DDX_ComboChoice(IDC_CISCO_PASSWORD_CHOICE, "password_choice", kRwCredentialChoices, 0, nullptr);
    x.DDX_ComboChoice(IDC_CISCO_ENUSER_CHOICE, "enable_username_choice", kRwCredentialChoices, 0, nullptr);
    x.DDX_ComboChoice(IDC_CISCO_ENPASSWORD_CHOICE, "enable_password_choice", kRwCredentialChoices, 0, nullptr);
    x.DDX_Text(IDC_CISCO_USER, "username", 0);
    x.DDX_Password(IDC_CISCO_PASSWORD, "password");
    x.DDX_Text(IDC_CISCO_ENUSER, "enable_username", 0);
    x.DDX_Password(IDC_CISCO_ENPASSWORD, "enable_password");
  } else {
    x.DDX_Password(IDC_CISCO_PASSWORD, "passwd");
    x.DDX_Password(IDC_CISCO_ENPASSWORD, "enpasswd");
  }
}

void CRouterNetObjDlgCISCOtab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  // Loading writes "11.x" into the set itself when it has no version, so the combo below has a
  // value to show.
  if (!dx->m_bSaveAndValidate && !HasAttr(set, NxAtom("version")))
    SetAttrString(set, NxAtom("version"), "11.x");
  CNxDataExchange x(dx, set, this);
  x.DDX_Text(IDC_CISCO_ALNUM, "alnum", 0);
  x.DDX_ComboChoice(IDC_CISCO_VERSION, "version", kIosVersions, 0, nullptr);
  x.DDX_ComboChoice(IDC_CISCO_RULES_DIR, "rules_dir", kRwDirections, 0, nullptr);
  x.DDX_ComboChoice(IDC_CISCO_SPOOF_DIR, "spoof_dir", kRwDirections, 0, nullptr);
  RwExchangeCiscoLogin(x, RwServerHasLoginChoices());
  UpdateControls();
  if (!dx->m_bSaveAndValidate) {
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

void CRouterNetObjDlgCISCOtab::UpdateControls()
{
  // Text 622 is the "9.x" row of kIosVersions. For it the rule and spoof directions are greyed,
  // while "10.x" and later leave them open.
  bool old = WindowText(this, IDC_CISCO_VERSION) == Text(622);
  for (int id : {int(IDC_CISCO_RULES_DIR), int(IDC_CISCO_SPOOF_DIR), int(IDC_CISCO_RULES_LABEL),
                 int(IDC_CISCO_SPOOF_LABEL)})
    EnableItem(this, id, !old);
  if (RwServerHasLoginChoices()) {
    EnableItem(this, IDC_CISCO_USER, ShowsKnown(this, IDC_CISCO_USER_CHOICE));
    EnableItem(this, IDC_CISCO_PASSWORD, ShowsKnown(this, IDC_CISCO_PASSWORD_CHOICE));
    EnableItem(this, IDC_CISCO_ENUSER, ShowsKnown(this, IDC_CISCO_ENUSER_CHOICE));
    EnableItem(this, IDC_CISCO_ENPASSWORD, ShowsKnown(this, IDC_CISCO_ENPASSWORD_CHOICE));
    return;
  }
  // Without login choices only the two passwords are exchanged, so the choices and user names are
  // greyed and both password fields stay open whatever the combos show.
  for (int id : {int(IDC_CISCO_USER_CHOICE), int(IDC_CISCO_PASSWORD_CHOICE), int(IDC_CISCO_ENUSER_CHOICE),
                 int(IDC_CISCO_ENPASSWORD_CHOICE), int(IDC_CISCO_USER), int(IDC_CISCO_ENUSER)})
    EnableItem(this, id, false);
  EnableItem(this, IDC_CISCO_PASSWORD, true);
  EnableItem(this, IDC_CISCO_ENPASSWORD, true);
}

// ------------------------------------------------------------ 3Com

IMPLEMENT_DYNCREATE(CRouterNetObjDlg3COMtab, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CRouterNetObjDlg3COMtab, CNxPropertyPage)
  ON_CBN_SELCHANGE(IDC_3COM_USER_CHOICE, UpdateControls)
  ON_CBN_SELCHANGE(IDC_3COM_PASSWORD_CHOICE, UpdateControls)
  ON_CBN_SELCHANGE(IDC_3COM_ENPASSWORD_CHOICE, UpdateControls)
END_MESSAGE_MAP()

CRouterNetObjDlg3COMtab::CRouterNetObjDlg3COMtab() : CNxPropertyPage(IDD_ROUTER_3COM), m_policy(RW_PERM_EVERYTHING, 0) {}

void CRouterNetObjDlg3COMtab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  static const struct {
    int id;
    const char *attr;
  } kChecks[] = {{IDC_3COM_RECORD_ROUTE, "deny_record_route"}, {IDC_3COM_SRC_ROUTE, "deny_src_route"},
                 {IDC_3COM_TINY_FRAGMENT, "deny_tiny_fragment"}, {IDC_3COM_TIME_STAMP, "deny_time_stamp"},
                 {IDC_3COM_IP_TUNNEL, "deny_ip_tunnel"},       {IDC_3COM_SRC_SPOOFING, "deny_src_spoofing"},
                 {IDC_3COM_ICMP, "generate_icmp"}};
  // Each box is stored as "true" or "false" under its attribute, so a further option takes one row
  // in the table above.
  for (const auto &c : kChecks)
    x.DDX_CheckBool(c.id, c.attr, "true", "false", 0);
  x.DDX_ComboChoice(IDC_3COM_SPOOF_DIR, "spoof_dir", kRwDirections, 0, nullptr);
  x.DDX_ComboChoice(IDC_3COM_RULES_DIR, "rules_dir", kRwDirections, 0, nullptr);
  x.DDX_ComboChoice(IDC_3COM_USER_CHOICE, "username_choice", kRwCredentialChoices, 0, nullptr);
  x.DDX_ComboChoice(IDC_3COM_PASSWORD_CHOICE, "password_choice", kRwCredentialChoices, 0, nullptr);
  x.DDX_ComboChoice(IDC_3COM_ENPASSWORD_CHOICE, "enable_password_choice", kRwCredentialChoices, 0, nullptr);
  x.DDX_Text(IDC_3COM_USER, "username", 0);
  x.DDX_Password(IDC_3COM_PASSWORD, "password");
  x.DDX_Password(IDC_3COM_ENPASSWORD, "enable_password");
  UpdateControls();
  if (!dx->m_bSaveAndValidate) {
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

// Unlike the page before, this one does not ask for the server version. A field that is greyed
// because its choice is not Known is still exchanged.
void CRouterNetObjDlg3COMtab::UpdateControls()
{
  EnableItem(this, IDC_3COM_USER, ShowsKnown(this, IDC_3COM_USER_CHOICE));
  EnableItem(this, IDC_3COM_PASSWORD, ShowsKnown(this, IDC_3COM_PASSWORD_CHOICE));
  EnableItem(this, IDC_3COM_ENPASSWORD, ShowsKnown(this, IDC_3COM_ENPASSWORD_CHOICE));
}

// ------------------------------------------------------------ Steelhead

IMPLEMENT_DYNCREATE(CRouterNetObjDlgSHtab, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CRouterNetObjDlgSHtab, CNxPropertyPage)
  ON_CBN_SELCHANGE(IDC_3COM_USER_CHOICE, UpdateControls)
  ON_CBN_SELCHANGE(IDC_3COM_PASSWORD_CHOICE, UpdateControls)
END_MESSAGE_MAP()

CRouterNetObjDlgSHtab::CRouterNetObjDlgSHtab() : CNxPropertyPage(IDD_ROUTER_STEELHEAD), m_policy(RW_PERM_EVERYTHING, 0) {}

// Reuses the IDC_3COM ids on a template of its own, which works because lookups stay within one
// page. Spoof direction and enable password are not exchanged here, so those attributes keep their
// values.
void CRouterNetObjDlgSHtab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  x.DDX_ComboChoice(IDC_3COM_RULES_DIR, "rules_dir", kRwDirections, 0, nullptr);
  x.DDX_ComboChoice(IDC_3COM_USER_CHOICE, "username_choice", kRwCredentialChoices, 0, nullptr);
  x.DDX_ComboChoice(IDC_3COM_PASSWORD_CHOICE, "password_choice", kRwCredentialChoices, 0, nullptr);
  x.DDX_Text(IDC_3COM_USER, "username", 0);
  x.DDX_Password(IDC_3COM_PASSWORD, "password");
  UpdateControls();
  if (!dx->m_bSaveAndValidate) {
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

void CRouterNetObjDlgSHtab::UpdateControls()
{
  EnableItem(this, IDC_3COM_USER, ShowsKnown(this, IDC_3COM_USER_CHOICE));
  EnableItem(this, IDC_3COM_PASSWORD, ShowsKnown(this, IDC_3COM_PASSWORD_CHOICE));
}

// ------------------------------------------------------------ Wellfleet

IMPLEMENT_DYNCREATE(CRouterNetObjDlgWellfleetTab, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CRouterNetObjDlgWellfleetTab, CNxPropertyPage)
  ON_CBN_SELENDOK(IDC_WF_SECURITY, UpdateControls)
END_MESSAGE_MAP()

CRouterNetObjDlgWellfleetTab::CRouterNetObjDlgWellfleetTab()
    : CNxPropertyPage(IDD_ROUTER_WELLFLEET), m_policy(RW_PERM_EVERYTHING, 0)
{
}

void CRouterNetObjDlgWellfleetTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  x.DDX_ComboChoice(IDC_WF_SECURITY, "security", kWellfleetSecurity, 0, nullptr);
  // The security combo has to be exchanged first, as its shown text decides this branch. For a
  // text other than 620 the password and managers are neither loaded nor saved, so stored values
  // remain in the set.
  if (WindowText(this, IDC_WF_SECURITY) == Text(620)) {
    x.DDX_Password(IDC_WF_PASSWORD, "password");
    x.DDX_Text(IDC_WF_MANAGERS, "manager_list", 0);
  }
  x.DDX_Text(IDC_WF_VOLUME, "slot_num", 0);
  x.DDX_Text(IDC_WF_CONFIG, "config_file", 0);
  x.DDX_ComboChoice(IDC_WF_VERSION, "version", kWellfleetVersions, 0, nullptr);
  if (!dx->m_bSaveAndValidate) {
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

BOOL CRouterNetObjDlgWellfleetTab::OnInitDialog()
{
  BOOL result = CNxPropertyPage::OnInitDialog();
  // DoDataExchange does not call UpdateControls on this page, so the first update happens here.
  // The policy is applied again because this call may have changed fields after its first run.
  UpdateControls();
  m_policy.Apply();
  return result;
}

void CRouterNetObjDlgWellfleetTab::UpdateControls()
{
  bool wellfleet = WindowText(this, IDC_WF_SECURITY) == Text(620);
  for (int id : {int(IDC_WF_PASSWORD), int(IDC_WF_PASSWORD_LABEL), int(IDC_WF_MANAGERS), int(IDC_WF_MANAGERS_LABEL)})
    EnableItem(this, id, wellfleet);
}
