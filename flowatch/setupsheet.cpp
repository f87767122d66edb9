/*
 * Runs the two-page Session Setup dialog on a private copy of a session's setup and hands the copy
 * back only when OK stands. RunSessionSetupSheet gives the copy to both pages, whose
 * DoDataExchange methods load it into the controls and store the controls back into it. The module
 * page leaves the direction and the chosen interface's rates in the sheet, and the data page
 * derives its largest chart maximum from them, so the module page has to store first. The data
 * page writes the list of chosen objects, which the module page's OnApply then requires.
 */
#include "flowatch/setupsheet.h"

#include <strings.h>
#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "common/latework.h"
#include "common/modulegone.h"
#include "common/nxcolor.h"
#include "common/nxgroupobj.h"
#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/nxbaseobj.h"
#include "common/nxx.h"
#include "common/statushandler.h"
#include "flowatch/mainframe.h"
#include "flowatch/res/fwres.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/cdc.h"
#include "platform/qt/imagelist.h"
#include "platform/qt/spinctrl.h"

namespace {

// The largest number of objects one session may chart: 49 pass the data page's check, 50 are
// refused.
constexpr int kMaxEntities = 49;
// The spin button steps by 2 and an odd stored interval is raised to an even one on load, so both
// limits are even.
constexpr long kMinInterval = 2;
constexpr long kMaxInterval = 172800;

const char *const kNetworkFilter =
    "((type = 'Router') | (type = 'switch') | (type = 'host') | (type = 'gateway') | (type ='logical') | "
    "(type = 'network') | (type = 'blackbox') )";
// The order pairs each string with a radio button counted from IDC_SETUP_BYTES, so it has to
// follow the order of the buttons. compression-rate is the choice shown in percent.
const char *const kYValues[] = {"bytes-per-second", "packets-per-second", "compression-rate"};
// Paired with the radio buttons from IDC_SETUP_GROUPED on: grouped stores "false", the button
// after it "true".
const char *const kConnectionModes[] = {"false", "true"};

// The default-scaling choice outlives a sheet in the main frame; without one
// (a sheet run on its own) it lives here.
bool g_defaultScaling = true;
bool &DefaultScaling()
{
  // A reference is returned so that the data page can both read the choice on load and assign it
  // after a good save.
  if (auto *frame = dynamic_cast<CMainFrame *>(AfxGetMainWnd()))
    return frame->m_pageState;
  return g_defaultScaling;
}

CMainFrame *Frame() { return dynamic_cast<CMainFrame *>(AfxGetMainWnd()); }

// A row height of 20 pixels: the list sizes its rows to its small images.
CImageList &RowHeightImages()
{
  static CImageList images;
  // The list is static and filled on first use; the test keeps a later sheet from creating it
  // again.
  if (!images.IsCreated())
    images.Create(1, 19, ILC_COLOR, 0, 1);
  return images;
}

void Warn(UINT id)
{
  AfxMessageBox(id, MB_OK | MB_ICONWARNING);
}

CString EditText(CWnd *page, int id)
{
  CString text;
  page->GetDlgItemText(id, text);
  return text;
}

bool Checked(CWnd *page, int id) { return page->IsDlgButtonChecked(id) == BST_CHECKED; }

void Enable(CWnd *page, int id, bool on)
{
  if (CWnd *w = page->GetDlgItem(id))
    w->EnableWindow(on ? TRUE : FALSE);
}

void Show(CWnd *page, int id, bool on)
{
  if (CWnd *w = page->GetDlgItem(id))
    w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

// Compares names exactly, case included. A null list holds nothing, so a setup without entities
// leaves every object on the available side.
bool InEntities(NxSet *entities, const char *name)
{
  for (int i = 0; entities && i < entities->Count(); ++i)
    if (NxSet *v = entities->ValueAt(i); v && !strcmp(v->Name().Text(), name))
      return true;
  return false;
}

// Ignores case, unlike InEntities: with "Web" in the list, "WEB" counts as already there.
bool ListHoldsName(CListBox &list, const char *name)
{
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetText(i, text);
    if (!strcasecmp(text.GetString(), name))
      return true;
  }
  return false;
}

// No query lets every object through. With one, an evaluation that fails counts the same as one
// that comes out false.
bool Passes(CNxQuery *query, CNxObject *object)
{
  if (!query)
    return true;
  int truth = 0;
  return query->Evaluate(object->GetSet(), truth) && truth;
}

}  // namespace

// ------------------------------------------------------------ the sheet

IMPLEMENT_DYNAMIC(SetupProperties, CNxPropertySheet)

SetupProperties::SetupProperties(UINT captionId, CWnd *parent, UINT selectPage)
    : CNxPropertySheet(captionId, parent, selectPage, 0)
{
}

BOOL SetupProperties::OnInitDialog()
{
  BOOL result = CNxPropertySheet::OnInitDialog();
  // No help files go with this program.
  if (CWnd *help = GetDlgItem(IDHELP))
    help->EnableWindow(FALSE);
  return result;
}

// ------------------------------------------------------------ the module page

const char *const ModuleSetupPropPage::kNoInterfaceText = "No Active Interface is defined";

IMPLEMENT_DYNAMIC(ModuleSetupPropPage, CNxPropertyPage)

BEGIN_MESSAGE_MAP(ModuleSetupPropPage, CNxPropertyPage)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_SETUP_INTERFACES, OnInterfaceChanged)
  ON_NOTIFY(UDN_DELTAPOS, IDC_SETUP_INTERVAL_SPIN, OnIntervalDeltaPos)
  ON_BN_CLICKED(IDC_SETUP_INBOUND, OnDirectionClicked)
  ON_BN_CLICKED(IDC_SETUP_OUTBOUND, OnDirectionClicked)
  ON_BN_CLICKED(IDC_SETUP_EITHERBOUND, OnDirectionClicked)
END_MESSAGE_MAP()

ModuleSetupPropPage::ModuleSetupPropPage() : ModuleSetupPropPage("") {}

ModuleSetupPropPage::ModuleSetupPropPage(const char *moduleFilter)
    : CNxPropertyPage(IDD_MODULE_SETUP), m_moduleFilter(moduleFilter ? moduleFilter : "")
{
  CreateOfferedColorPalette(&m_palette);
  // The list only borrows the palette, which belongs to the page; DrawItem selects it while
  // drawing a row.
  m_list.palette = &m_palette;
}

ModuleSetupPropPage::~ModuleSetupPropPage() { DeleteTargets(); }

// The list rows carry these pointers as item data, so FillInterfaceList empties the list before it
// calls this; the other order would leave rows pointing at freed targets.
void ModuleSetupPropPage::DeleteTargets()
{
  for (CInterfaceTargetObj *t : m_targets)
    delete t;
  m_targets.clear();
}

// Null when the page sits in another kind of sheet. Callers test for that and then skip passing on
// the direction and rates.
SetupProperties *ModuleSetupPropPage::Sheet() const { return dynamic_cast<SetupProperties *>(GetSheet()); }

CString ModuleSetupPropPage::MakeUid()
{
  unsigned char b[16] = {};
  size_t got = 0;
  while (got < sizeof b) {
    // getrandom may give fewer bytes than asked for, so each round asks for the rest, starting
    // after those already received.
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n <= 0)
      break;
    got += size_t(n);
  }
  // A version 4 GUID: random but for its version and variant bits.
  b[6] = (b[6] & 0x0F) | 0x40;
  // The mask keeps the low six bits and sets the top two to 10, so the fourth group starts with 8,
  // 9, A or B: 0xFF becomes 0x3F | 0x80 = 0xBF.
  b[8] = (b[8] & 0x3F) | 0x80;
  // The casts come before the shifts because a byte of 0x80 or more shifted left by 24 does not
  // fit a signed int.
  const unsigned long d1 = (unsigned long)b[0] << 24 | (unsigned long)b[1] << 16 | (unsigned long)b[2] << 8 | b[3];
  CString uid;
  uid.Format("{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", d1, unsigned(b[4] << 8 | b[5]),
             unsigned(b[6] << 8 | b[7]), b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return uid;
}

// Sets all three buttons at once so that a stale check cannot stay behind; three zeros clear the
// choice, as for a gateway row.
void ModuleSetupPropPage::SetDirectionButtons(int inbound, int outbound, int either)
{
  CheckDlgButton(IDC_SETUP_INBOUND, inbound ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_SETUP_OUTBOUND, outbound ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_SETUP_EITHERBOUND, either ? BST_CHECKED : BST_UNCHECKED);
}

BOOL ModuleSetupPropPage::OnInitDialog()
{
  BOOL result = CNxPropertyPage::OnInitDialog();
  // Filling the list may select the setup's interface and set the direction buttons from what is
  // active on it. The setup's own direction is applied afterwards so that it wins; when it is none
  // of the three words, the buttons stay as the list left them.
  FillInterfaceList();
  const char *direction = set ? nxobj_get(set, "direction") : "";
  if (!strcmp(direction, "eitherbound"))
    SetDirectionButtons(0, 0, 1);
  else if (!strcmp(direction, "outbound"))
    SetDirectionButtons(0, 1, 0);
  else if (!strcmp(direction, "inbound"))
    SetDirectionButtons(1, 0, 0);
  // Remembers the starting direction for OnInterfaceChanged, which restores it when another
  // interface is picked. It is -1 if no button is checked.
  m_direction = CheckedDirection();
  return result;
}

int ModuleSetupPropPage::CheckedDirection()
{
  if (Checked(this, IDC_SETUP_EITHERBOUND))
    return NXIF_EITHERBOUND;
  if (Checked(this, IDC_SETUP_OUTBOUND))
    return NXIF_OUTBOUND;
  if (Checked(this, IDC_SETUP_INBOUND))
    return NXIF_INBOUND;
  return -1;
}

void ModuleSetupPropPage::OnDirectionClicked()
{
  // Only a real choice replaces the remembered one; -1, meaning no button is checked, leaves
  // m_direction as it was.
  const int direction = CheckedDirection();
  if (direction >= 0)
    m_direction = direction;
}

void ModuleSetupPropPage::FillInterfaceList()
{
  // The control is attached on the first call only; later calls refill the list already attached.
  if (!m_list.GetSafeHwnd())
    m_list.SubclassDlgItem(IDC_SETUP_INTERFACES, this);
  m_list.DeleteAllItems();
  DeleteTargets();
  // Takes away the first column until none is left and the call fails, which ends the loop.
  while (m_list.DeleteColumn(0)) {
  }
  CRect client;
  m_list.GetClientRect(&client);
  m_list.InsertColumn(0, "", LVCFMT_LEFT, client.Width());
  m_list.SetImageList(&RowHeightImages(), LVSIL_SMALL);

  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *netobjs = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
  CNxQuery query(m_moduleFilter);
  // An empty filter, or one that does not parse, leaves this false, and every network object that
  // has a set is then looked at for interfaces.
  const bool filtered = !m_moduleFilter.IsEmpty() && query.Parse();
  for (POSITION pos = netobjs ? netobjs->GetStartPosition() : nullptr; pos;) {
    CNxObject *object = nullptr;
    netobjs->GetNextObject(pos, object);
    if (object && object->GetSet() && Passes(filtered ? &query : nullptr, object))
      AddModuleInterfaces(object);
  }
  if (m_list.GetItemCount() == 0) {
    // This row gets no target as item data. DrawItem recognises it by that, OnInterfaceChanged
    // ignores it, and the save refuses it as no selection.
    m_list.InsertItem(0, kNoInterfaceText);
    AfxMessageBox(IDS_NO_INTERFACES, MB_OK | MB_ICONWARNING);
  }
}

// Adds a gateway row followed by one row for each interface active in some direction. The gateway
// row goes in last, at the remembered first position: with firstRow 3 and two active interfaces,
// these take rows 3 and 4 and move to 4 and 5 when the gateway is inserted at 3.
void ModuleSetupPropPage::AddModuleInterfaces(CNxObject *module)
{
  NxSet *moduleSet = module ? module->GetSet() : nullptr;
  if (!moduleSet)
    return;
  const char *chosen = set ? nxobj_get(set, "interface") : "";
  // Interface names repeat across gateways: the setup's own gateway decides
  // (a setup that names none is matched by the interface alone).
  const char *chosenModule = set ? nxobj_get(set, "module") : "";
  const bool ownModule = !*chosenModule || !strcmp(chosenModule, module->GetName());
  const int firstRow = m_list.GetItemCount();
  int active = 0;
  for (int n = 0;; ++n) {
    char key[32];
    snprintf(key, sizeof key, "if-%d", n);
    // Interfaces are numbered if-0, if-1 and so on, and the first missing number ends the walk, so
    // entries after a gap are not reached.
    NxSet *entry = moduleSet->Find(NxAtom(key));
    if (!entry)
      break;
    // An entry without a uid is given one in the module's own set, before the activity test, so
    // inactive interfaces get one too.
    if (!*GetAttrString(entry, "uid"))
      SetAttrString(entry, "uid", MakeUid());
    const bool inbound = AttrEquals(entry, "qd_inbound_active", "true");
    const bool outbound = AttrEquals(entry, "qd_outbound_active", "true");
    if (!inbound && !outbound)
      continue;
    ++active;
    const char *name = GetAttrString(entry, "officialname");
    auto *target = new CInterfaceTargetObj(module, name, GetAttrString(entry, "uid"), NXIF_EITHERBOUND, "",
                                           CInterfaceTargetObj::RateOf(entry, "qd_inbound_rate"),
                                           CInterfaceTargetObj::RateOf(entry, "qd_outbound_rate"));
    // The page owns the target from here on, so it is freed by DeleteTargets even when the row
    // cannot be inserted.
    m_targets.push_back(target);
    const int row = m_list.InsertItem(m_list.GetItemCount(), name);
    if (row < 0)
      continue;
    // The item data has to be in place before the row is selected below, because selecting it
    // sends the change notice whose handler reads the target from the row.
    m_list.SetItemData(row, DWORD_PTR(target));
    // Only the first match is selected: GetNextItem returns a negative number while no row is
    // selected. An interface without a name is never matched.
    if (ownModule && *name && !strcmp(name, chosen) && m_list.GetNextItem(-1, LVNI_SELECTED) < 0) {
      m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      // An interface active one way gets that direction and one active both ways gets either;
      // OnInitDialog may still replace this with the setup's direction.
      SetDirectionButtons(inbound && !outbound, outbound && !inbound, inbound && outbound);
    }
  }
  if (active > 0) {
    // The empty interface name marks the row as the gateway itself. Such a row can be selected,
    // but the save refuses it.
    auto *whole = new CInterfaceTargetObj(module, "", "", NXIF_EITHERBOUND, "", 0, 0);
    m_targets.push_back(whole);
    const int row = m_list.InsertItem(firstRow, module->GetName());
    if (row >= 0)
      m_list.SetItemData(row, DWORD_PTR(whole));
  }
}

void CSetupInterfaceList::DrawItem(LPDRAWITEMSTRUCT dis)
{
  CDC *dc = CDC::FromHandle(dis->hDC);
  if (!dc)
    return;
  CRect rect(dis->rcItem);
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  auto *target = reinterpret_cast<CInterfaceTargetObj *>(dis->itemData);
  dc->FillSolidRect(&rect, GetSysColor(COLOR_WINDOW));
  // A row without a target is the placeholder FillInterfaceList adds when there is nothing to
  // offer, so its fixed text is drawn here.
  if (!target) {
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    const char *none = ModuleSetupPropPage::kNoInterfaceText;
    dc->TextOut(rect.left + 2, rect.top + 3, none, int(strlen(none)));
    return;
  }
  // The previous palette is kept and put back after the row is drawn, since the device context
  // belongs to the caller.
  CPalette *old = palette ? dc->SelectPalette(palette, FALSE) : nullptr;
  const DWORD flags = selected ? 0x4003074 : 0x3024;
  if (target->IsWholeGateway()) {
    // Gateways are indented by 20 and their interfaces by 40, which makes the flat list read as a
    // tree.
    rect.left += 20;
    target->GetGateway()->Draw(dc, &rect, flags, 0);
  } else if (target->GetDirection() == NXIF_EITHERBOUND) {
    rect.left += 40;
    target->DrawListItem(dc, &rect, flags, target->GetInterfaceName(), 0);
  }
  if (palette)
    dc->SelectPalette(old, FALSE);
}

void ModuleSetupPropPage::OnDrawItem(LPDRAWITEMSTRUCT dis) { m_list.DrawItem(dis); }

void ModuleSetupPropPage::OnInterfaceChanged(NMHDR *, LRESULT *result)
{
  if (result)
    *result = 0;
  // The current selection is asked for instead of trusting the notice, which also comes when a row
  // loses its selection. With no row selected the buttons stay as they are.
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  auto *target = row >= 0 ? reinterpret_cast<CInterfaceTargetObj *>(m_list.GetItemData(row)) : nullptr;
  if (!target)
    return;
  if (target->IsWholeGateway() || target->GetInterfaceName().IsEmpty()) {
    SetDirectionButtons(0, 0, 0);
    return;
  }
  switch (target->GetDirection()) {
  case NXIF_INBOUND:
    SetDirectionButtons(1, 0, 0);
    Enable(this, IDC_SETUP_EITHERBOUND, false);
    Enable(this, IDC_SETUP_OUTBOUND, false);
    break;
  case NXIF_OUTBOUND:
    SetDirectionButtons(0, 1, 0);
    Enable(this, IDC_SETUP_EITHERBOUND, false);
    Enable(this, IDC_SETUP_INBOUND, false);
    break;
  // When no direction has been chosen yet, m_direction is -1, neither one-way comparison below
  // holds, and the either-way button is checked.
  default:
    Enable(this, IDC_SETUP_INBOUND, true);
    Enable(this, IDC_SETUP_OUTBOUND, true);
    Enable(this, IDC_SETUP_EITHERBOUND, true);
    // Every interface may be watched either way: another interface, or
    // another module's, keeps the direction the setup had or the person
    // chose (a module row between clears the buttons, not the choice).
    SetDirectionButtons(m_direction == NXIF_INBOUND, m_direction == NXIF_OUTBOUND,
                        m_direction != NXIF_INBOUND && m_direction != NXIF_OUTBOUND);
    break;
  }
}

void ModuleSetupPropPage::OnIntervalDeltaPos(NMHDR *hdr, LRESULT *result)
{
  auto *step = reinterpret_cast<NMUPDOWN *>(hdr);
  if (result)
    *result = 0;
  // This runs the whole save exchange, so the field is known to hold a number within the limits
  // before it is stepped; if the exchange fails, nothing is stepped.
  if (!UpdateData(TRUE))
    return;
  long value = atol(EditText(this, IDC_SETUP_INTERVAL));
  // A negative delta raises the interval and any other lowers it: 10 becomes 12 or 8. At 2, a step
  // down gives 0, so m_interval is held at 2 and the field keeps its text.
  value += step->iDelta < 0 ? 2 : -2;
  step->iDelta = 2;
  if (value < kMinInterval)
    m_interval = kMinInterval;
  else if (value > kMaxInterval)
    m_interval = kMaxInterval;
  else {
    m_interval = value;
    char text[24];
    snprintf(text, sizeof text, "%ld", value);
    SetDlgItemText(IDC_SETUP_INTERVAL, text);
  }
}

void ModuleSetupPropPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  CNxDataExchange x(dx, set, this);
  if (!dx->m_bSaveAndValidate) {
    char text[24];
    snprintf(text, sizeof text, "%ld", m_interval);
    SetDlgItemText(IDC_SETUP_INTERVAL, text);
    long interval = 0;
    // A missing or unreadable interval counts as 2, the smallest allowed.
    if (!set || !nxobj_get_long(set, "interval", &interval))
      interval = 2;
    // An odd interval is raised to the next even number, in the setup copy as well as in the
    // field: 5 becomes 6.
    if (interval % 2 != 0 && set) {
      ++interval;
      nxobj_set_int(set, "interval", int(interval));
    }
    if (set && nxobj_get(set, "interval")[0])
      x.DDX_Text(IDC_SETUP_INTERVAL, "interval", NXX_NUMBER);
    else {
      snprintf(text, sizeof text, "%ld", interval);
      SetDlgItemText(IDC_SETUP_INTERVAL, text);
    }
    return;
  }
  int interval = 0;
  DDX_Text(dx, IDC_SETUP_INTERVAL, interval);
  // A failed check ends the exchange before anything is stored. Checks further down fail after
  // some values are already in the set, which is harmless to the caller's setup because the set is
  // a copy.
  DDV_MinMaxInt(dx, interval, int(kMinInterval), int(kMaxInterval));
  char digits[24];
  snprintf(digits, sizeof digits, "%d", interval);
  nxobj_set(set, "interval", digits);

  SetupProperties *sheet = Sheet();
  int direction = -1;
  if (Checked(this, IDC_SETUP_EITHERBOUND))
    direction = NXIF_EITHERBOUND;
  else if (Checked(this, IDC_SETUP_OUTBOUND))
    direction = NXIF_OUTBOUND;
  else if (Checked(this, IDC_SETUP_INBOUND))
    direction = NXIF_INBOUND;
  // With no button checked, the direction already in the setup and in the sheet is kept.
  if (direction >= 0) {
    nxobj_set(set, "direction", CInterfaceTargetObj::DirectionText(direction));
    if (sheet)
      sheet->SetDirection(direction);
  }
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  auto *target = row >= 0 ? reinterpret_cast<CInterfaceTargetObj *>(m_list.GetItemData(row)) : nullptr;
  if (!target || target->GetInterfaceName().IsEmpty()) {
    dx->PrepareCtrl(IDC_SETUP_INTERFACES);
    Warn(IDS_INTERFACE_NOT_SELECTED);
    // The lines below use target without testing it, so they depend on Fail leaving the function
    // by an exception, as it does in MFC.
    dx->Fail();
  }
  nxobj_set(set, "interface", target->GetInterfaceName());
  nxobj_set(set, "module", target->GetGateway() ? target->GetGateway()->GetName() : "");
  if (sheet) {
    // The data page reads these rates back in CheckMaximum to limit the chart's maximum.
    sheet->SetInboundRate(target->GetInboundRate());
    sheet->SetOutboundRate(target->GetOutboundRate());
  }
}

BOOL ModuleSetupPropPage::OnApply()
{
  // The entity list is written by the data page into the set both pages share, so an empty one
  // here means that no object has been chosen yet.
  NxSet *entities = set ? set->Find(NxAtom("data-group-entities")) : nullptr;
  if (!entities || entities->Count() == 0) {
    Warn(IDS_SELECT_ENTITIES_FIRST);
    return FALSE;
  }
  return CNxPropertyPage::OnApply();
}

// ------------------------------------------------------------ the data page

IMPLEMENT_DYNAMIC(DataSetupPropPage, CNxPropertyPage)

BEGIN_MESSAGE_MAP(DataSetupPropPage, CNxPropertyPage)
  ON_BN_CLICKED(IDC_SETUP_ADD, OnAdd)
  ON_BN_CLICKED(IDC_SETUP_REMOVE, OnRemove)
  ON_BN_CLICKED(IDC_SETUP_SERVICES, OnServices)
  ON_BN_CLICKED(IDC_SETUP_NETWORK, OnNetworkObjects)
  ON_BN_CLICKED(IDC_SETUP_DEFAULT_SCALING, OnUseDefaultScaling)
  ON_BN_CLICKED(IDC_SETUP_SET_MAXIMUM, OnSetMaximum)
  ON_BN_CLICKED(IDC_SETUP_BYTES, OnBytes)
  ON_BN_CLICKED(IDC_SETUP_PACKETS, OnPackets)
  ON_BN_CLICKED(IDC_SETUP_LINE, OnLineUtilization)
  ON_LBN_DBLCLK(IDC_SETUP_NET_AVAILABLE, OnAdd)
  ON_LBN_DBLCLK(IDC_SETUP_SRV_AVAILABLE, OnAdd)
  ON_LBN_DBLCLK(IDC_SETUP_NET_SELECTED, OnRemove)
  ON_LBN_DBLCLK(IDC_SETUP_SRV_SELECTED, OnRemove)
  ON_LBN_SELCHANGE(IDC_SETUP_NET_AVAILABLE, OnSelectionChanged)
  ON_LBN_SELCHANGE(IDC_SETUP_SRV_AVAILABLE, OnSelectionChanged)
  ON_LBN_SELCHANGE(IDC_SETUP_NET_SELECTED, OnSelectionChanged)
  ON_LBN_SELCHANGE(IDC_SETUP_SRV_SELECTED, OnSelectionChanged)
END_MESSAGE_MAP()

DataSetupPropPage::DataSetupPropPage() : CNxPropertyPage(IDD_DATA_SETUP) {}

SetupProperties *DataSetupPropPage::Sheet() const { return dynamic_cast<SetupProperties *>(GetSheet()); }

// The mode is not stored but read from the button, so the button has to be set before Available,
// Selected or ShowMode is used.
bool DataSetupPropPage::ServicesMode() const
{
  return const_cast<DataSetupPropPage *>(this)->IsDlgButtonChecked(IDC_SETUP_SERVICES) == BST_CHECKED;
}

CNxObjListbox &DataSetupPropPage::Available() { return ServicesMode() ? m_servicesAvailable : m_networkAvailable; }

CNxObjListbox &DataSetupPropPage::Selected() { return ServicesMode() ? m_servicesSelected : m_networkSelected; }

void DataSetupPropPage::SetUnit(UINT id)
{
  // The text is kept in m_unitText even when the label does not exist yet; the load exchange
  // writes it to the label later.
  AfxLoadString(id, m_unitText);
  if (GetDlgItem(IDC_SETUP_UNIT))
    SetDlgItemText(IDC_SETUP_UNIT, m_unitText);
}

BOOL DataSetupPropPage::OnInitDialog()
{
  // The unit text is chosen before the base class call because that call runs the load exchange,
  // which shows it. An unknown or missing y-value is treated as bytes.
  const char *yValue = set ? nxobj_get(set, "y-value") : "";
  if (!strcmp(yValue, "packets-per-second"))
    AfxLoadString(IDS_UNIT_PACKETS, m_unitText);
  else if (!strcmp(yValue, "compression-rate"))
    AfxLoadString(IDS_UNIT_PERCENT, m_unitText);
  else
    AfxLoadString(IDS_UNIT_BYTES, m_unitText);
  return CNxPropertyPage::OnInitDialog();
}

void DataSetupPropPage::ShowMode(bool services)
{
  // Source and destination only have a meaning for network objects, so they are disabled for
  // services.
  Enable(this, IDC_SETUP_SOURCE, !services);
  Enable(this, IDC_SETUP_DESTINATION, !services);
  Show(this, IDC_SETUP_SRV_AVAILABLE, services);
  Show(this, IDC_SETUP_SRV_SELECTED, services);
  Show(this, IDC_SETUP_NET_AVAILABLE, !services);
  Show(this, IDC_SETUP_NET_SELECTED, !services);
  UpdateMoveButtons();
}

void DataSetupPropPage::OnServices()
{
  // Both buttons are set before ShowMode, which ends in UpdateMoveButtons, and that picks its pair
  // of lists by the services button.
  CheckDlgButton(IDC_SETUP_SERVICES, BST_CHECKED);
  CheckDlgButton(IDC_SETUP_NETWORK, BST_UNCHECKED);
  ShowMode(true);
}

void DataSetupPropPage::OnNetworkObjects()
{
  CheckDlgButton(IDC_SETUP_NETWORK, BST_CHECKED);
  CheckDlgButton(IDC_SETUP_SERVICES, BST_UNCHECKED);
  ShowMode(false);
}

void DataSetupPropPage::OnUseDefaultScaling()
{
  CheckDlgButton(IDC_SETUP_DEFAULT_SCALING, BST_CHECKED);
  CheckDlgButton(IDC_SETUP_SET_MAXIMUM, BST_UNCHECKED);
  // The save exchange reads this field as a number even under default scaling, so it must not stay
  // empty. The 1 is then replaced by the computed limit.
  if (EditText(this, IDC_SETUP_MAXIMUM).IsEmpty())
    SetDlgItemText(IDC_SETUP_MAXIMUM, "1");
  Enable(this, IDC_SETUP_MAXIMUM, false);
}

void DataSetupPropPage::OnSetMaximum()
{
  CheckDlgButton(IDC_SETUP_SET_MAXIMUM, BST_CHECKED);
  CheckDlgButton(IDC_SETUP_DEFAULT_SCALING, BST_UNCHECKED);
  Enable(this, IDC_SETUP_MAXIMUM, true);
}

void DataSetupPropPage::OnBytes() { SetUnit(IDS_UNIT_BYTES); }
void DataSetupPropPage::OnPackets() { SetUnit(IDS_UNIT_PACKETS); }
void DataSetupPropPage::OnLineUtilization() { SetUnit(IDS_UNIT_PERCENT); }

void DataSetupPropPage::OnSelectionChanged() { UpdateMoveButtons(); }

void DataSetupPropPage::UpdateMoveButtons()
{
  // The list boxes are attached by the first DoDataExchange; until then there is no selection to
  // ask about.
  if (!m_networkAvailable.GetSafeHwnd())
    return;
  CNxObjListbox &available = Available();
  CNxObjListbox &selected = Selected();
  Enable(this, IDC_SETUP_ADD, available.GetSelCount() > 0);
  Enable(this, IDC_SETUP_REMOVE, selected.GetSelCount() > 0);
}

void DataSetupPropPage::OnAdd()
{
  CNxObjListbox &available = Available();
  CNxObjListbox &selected = Selected();
  CNxObjectStore *store = GetObjectStore();
  CNxObject *any = store ? reinterpret_cast<CNxObject *>(store->GetAnyObject()) : nullptr;
  // From the last selected item to the first, so that indexes stay valid;
  // the moved items are then added in list order.
  std::vector<CNxObject *> moving;
  for (int i = available.GetCount() - 1; i >= 0; --i) {
    if (!available.GetSel(i))
      continue;
    auto *object = static_cast<CNxObject *>(available.GetItemDataPtr(i));
    // An object already on the selected side stays where it is, so no object is listed there
    // twice.
    if (!object || selected.FindObject(object) >= 0)
      continue;
    available.DeleteString(i);
    moving.insert(moving.begin(), object);
  }
  for (CNxObject *object : moving) {
    // Tested anew for each object because the list changes on the way. With Any selected and A and
    // B moving, A sends Any back and takes its place, then B finds A alone and joins it. If A and
    // then Any are moving, Any sends A back and stands alone.
    const bool onlyAny = any && selected.GetCount() == 1 && selected.GetItemDataPtr(0) == any;
    if (object == any || onlyAny) {
      // Any stands alone: what it replaces, or what replaces it, is offered
      // again rather than lost from both lists.
      for (int i = 0; i < selected.GetCount(); ++i) {
        auto *held = static_cast<CNxObject *>(selected.GetItemDataPtr(i));
        if (held && available.FindObject(held) < 0)
          available.AddObject(held);
      }
      selected.ResetContent();
    }
    selected.AddObject(object);
  }
  UpdateMoveButtons();
}

void DataSetupPropPage::OnRemove()
{
  CNxObjListbox &available = Available();
  CNxObjListbox &selected = Selected();
  // Goes from the last row to the first because deleting a row shifts the indexes of those after
  // it.
  for (int i = selected.GetCount() - 1; i >= 0; --i) {
    if (!selected.GetSel(i))
      continue;
    auto *object = static_cast<CNxObject *>(selected.GetItemDataPtr(i));
    selected.DeleteString(i);
    if (object && available.FindObject(object) < 0)
      available.AddObject(object);
  }
  UpdateMoveButtons();
}

// The filter is the query text of the service rule named "All". If the store, the category or the
// rule is missing, the result is empty and FillPair filters nothing.
CString DataSetupPropPage::GetServicesFilter() const
{
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *queries = store ? store->GetCategory(NXCAT_ETM_SERVICE_RULES) : nullptr;
  CNxObject *all = queries ? queries->Lookup("All") : nullptr;
  return all && all->GetSet() ? CString(GetAttrString(all->GetSet(), "query")) : CString("");
}

void DataSetupPropPage::FillPair(CNxObjListbox &available, CNxObjListbox &selected, bool services,
                                 const char *filter)
{
  // Both lists are rebuilt from the store and the setup, so moves not yet saved into the setup are
  // lost when this runs.
  available.ResetContent();
  selected.ResetContent();
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *category = store ? store->GetCategory(services ? NXCAT_SERVOBJ : NXCAT_NETOBJ) : nullptr;
  if (!category)
    return;
  CNxQuery query(filter ? filter : "");
  CNxQuery *active = nullptr;
  if (filter && *filter) {
    // A query that does not parse is reported, and active stays null, so the objects are offered
    // unfiltered.
    if (query.Parse())
      active = &query;
    else
      AfxMessageBox(IDS_QUERY_ERROR, MB_OK | MB_ICONWARNING);
  }
  NxSet *entities = set ? set->Find(NxAtom("data-group-entities")) : nullptr;
  for (POSITION pos = category->GetStartPosition(); pos;) {
    CNxObject *object = nullptr;
    category->GetNextObject(pos, object);
    if (!object || !object->GetSet())
      continue;
    bool take;
    // Only service groups are judged by their members; a network group is tested by the filter
    // like any other object.
    auto *group = services ? DYNAMIC_DOWNCAST(CNxGroupObj, object) : nullptr;
    if (group) {
      CObList &members = group->GetMembers();
      // A group is offered only if it has members and each of them passes; the loop stops at the
      // first that does not.
      take = !members.IsEmpty();
      for (POSITION m = members.GetHeadPosition(); m && take;) {
        auto *member = static_cast<CNxObject *>(members.GetNext(m));
        take = member && member->GetSet() && Passes(active, member);
      }
    } else {
      take = Passes(active, object);
    }
    if (!take)
      continue;
    // An object named in the setup goes to the selected side, the rest to the available side. When
    // names differ only in case, the first one met on a side keeps its place.
    CNxObjListbox &target = InEntities(entities, object->GetName()) ? selected : available;
    if (ListHoldsName(target, object->GetName()))
      continue;
    target.AddObject(object);
  }
}

void DataSetupPropPage::ExchangeNetworkEntities(CNxDataExchange &)
{
  FillPair(m_networkAvailable, m_networkSelected, false, kNetworkFilter);
}

void DataSetupPropPage::ExchangeServiceEntities(CNxDataExchange &)
{
  CString filter = GetServicesFilter();
  FillPair(m_servicesAvailable, m_servicesSelected, true, filter);
}

void DataSetupPropPage::NoteUnoffered()
{
  NxSet *entities = set ? set->Find(NxAtom("data-group-entities")) : nullptr;
  if (!entities || entities->Count() == 0)
    return;
  // Names from all four lists are gathered, so an object of the mode not in use still counts as
  // offered.
  std::unordered_set<std::string> offered;
  for (CNxObjListbox *list : {&m_servicesAvailable, &m_servicesSelected, &m_networkAvailable, &m_networkSelected})
    for (int i = 0; i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      offered.insert(text.GetString());
    }
  // Seeded with the names noted by earlier saves, since this runs at each save and m_unoffered
  // keeps growing until OnApply shows it. insert reports true only for a new name, which also
  // drops repeats within the setup.
  std::unordered_set<std::string> noted(m_unoffered.begin(), m_unoffered.end());
  for (int i = 0; i < entities->Count(); ++i) {
    NxSet *v = entities->ValueAt(i);
    const char *name = v ? v->Name().Text() : "";
    if (*name && !offered.count(name) && noted.insert(name).second)
      m_unoffered.push_back(name);
  }
}

BOOL DataSetupPropPage::OnApply()
{
  if (!m_unoffered.empty()) {
    // A setup file may name thousands: the box names a screenful.
    constexpr size_t kNamed = 20;
    CString text = "The setup names objects that Session Setup does not offer (the objects database does not hold "
                   "them, or does not offer them for monitoring). The session leaves them out:\n";
    for (size_t i = 0; i < m_unoffered.size() && i < kNamed; ++i)
      text += CString(i ? ", " : "") + NxBoxShownText(m_unoffered[i].c_str()).c_str();
    // With 23 names, 20 are written out and the text ends in "and 3 more".
    if (m_unoffered.size() > kNamed) {
      CString more;
      more.Format(" and %zu more", m_unoffered.size() - kNamed);
      text += more;
    }
    // Emptied before the box is shown, so the next OK or Apply does not report the same names
    // again.
    m_unoffered.clear();
    // The list is the monitor's own, shown whole; a name read from the file
    // is cut as any box cuts a text it did not compose.
    NxReportBox(text, MB_OK | MB_ICONWARNING);
  }
  return CNxPropertyPage::OnApply();
}

void DataSetupPropPage::SaveSelected(CNxObjListbox &selected)
{
  // Each chosen row becomes an empty set that carries the object's name as its own name, the form
  // InEntities and NoteUnoffered read back.
  NxSet *entities = new NxSet(NxAtom(""));
  for (int i = 0; i < selected.GetCount(); ++i) {
    CString name;
    selected.GetText(i, name);
    entities->Add(NxAtom(""), new NxSet(NxAtom(name.GetString())));
  }
  set->Set(NxAtom("data-group-entities"), entities);
}

void DataSetupPropPage::CheckMaximumLimit(CDataExchange *dx, long long limit)
{
  if (m_maximum <= limit)
    return;
  CString text, bound;
  bound.Format("%lld", limit);
  AfxFormatString2(text, IDS_MAXIMUM_RANGE, "1", bound);
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
  dx->PrepareEditCtrl(IDC_SETUP_MAXIMUM);
  // Selects the whole text so that the next typing replaces the refused number.
  if (auto *edit = dynamic_cast<CEdit *>(GetDlgItem(IDC_SETUP_MAXIMUM)))
    edit->SetSel(0, -1);
  dx->Fail();
}

int DataSetupPropPage::CheckMaximum(CDataExchange *dx)
{
  SetupProperties *sheet = Sheet();
  // Without a sheet both directions are assumed and the rates count as 0.
  const int direction = sheet ? sheet->GetDirection() : NXIF_EITHERBOUND;
  const long long inbound = sheet ? sheet->GetInboundRate() : 0;
  const long long outbound = sheet ? sheet->GetOutboundRate() : 0;
  // Two large rates overflow an int: the sum is taken wide and held to the
  // largest maximum the page can show.
  long long rate = direction == NXIF_INBOUND ? inbound : direction == NXIF_OUTBOUND ? outbound : inbound + outbound;
  // 100 stands for the percent choice. With rates of 64000 each way and either direction, bytes
  // allow 64000 + 64000 = 128000 and packets 128000 / 40 = 3200.
  long long limit = 100;
  if (Checked(this, IDC_SETUP_BYTES))
    limit = rate;
  else if (Checked(this, IDC_SETUP_PACKETS))
    limit = rate / 40;
  // Two rates of 2000000000 add up to 4000000000, which is cut to 2147483647 so that the
  // conversion to int below keeps the value.
  if (limit > 2147483647LL)
    limit = 2147483647LL;
  if (Checked(this, IDC_SETUP_DEFAULT_SCALING)) {
    // Under default scaling the number in the field is ignored and the limit itself becomes the
    // maximum.
    m_maximum = int(limit);
    return 1;
  }
  CheckMaximumLimit(dx, limit);
  return 1;
}

void DataSetupPropPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_SETUP_NET_AVAILABLE, m_networkAvailable);
  DDX_Control(dx, IDC_SETUP_NET_SELECTED, m_networkSelected);
  DDX_Control(dx, IDC_SETUP_SRV_AVAILABLE, m_servicesAvailable);
  DDX_Control(dx, IDC_SETUP_SRV_SELECTED, m_servicesSelected);
  CNxDataExchange x(dx, set, this);
  if (!dx->m_bSaveAndValidate) {
    char text[24];
    snprintf(text, sizeof text, "%d", m_maximum);
    SetDlgItemText(IDC_SETUP_MAXIMUM, text);
    SetDlgItemText(IDC_SETUP_UNIT, m_unitText);
    const char *criteria = set ? nxobj_get(set, "data-group-criteria") : "";
    const bool bySrc = !strcmp(criteria, "by-src"), byDst = !strcmp(criteria, "by-dst"),
               byIp = !strcmp(criteria, "by-ip");
    // Criteria other than these three, a missing value included, open the page in services mode.
    const bool network = bySrc || byDst || byIp;
    CheckDlgButton(IDC_SETUP_SERVICES, network ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(IDC_SETUP_NETWORK, network ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SETUP_SOURCE, (bySrc || byIp) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SETUP_DESTINATION, (byDst || byIp) ? BST_CHECKED : BST_UNCHECKED);
    x.DDX_RadioChoice(IDC_SETUP_BYTES, "y-value", kYValues, 3, nullptr, 0);
    x.DDX_RadioChoice(IDC_SETUP_GROUPED, "connection-mode", kConnectionModes, 2, nullptr, 0);
    ExchangeServiceEntities(x);
    ExchangeNetworkEntities(x);
    // Comes after the mode buttons and the lists are set up, since it shows one pair of lists and
    // enables the move buttons by their selection.
    ShowMode(!network);
    if (DefaultScaling())
      OnUseDefaultScaling();
    else
      OnSetMaximum();
    return;
  }
  DDX_Text(dx, IDC_SETUP_MAXIMUM, m_maximum);
  const bool services = ServicesMode();
  const bool source = Checked(this, IDC_SETUP_SOURCE), destination = Checked(this, IDC_SETUP_DESTINATION);
  // With neither source nor destination checked for network objects, the old criteria stay in the
  // copy and the check further down refuses the save.
  if (services)
    nxobj_set(set, "data-group-criteria", "by-service");
  else if (source && destination)
    nxobj_set(set, "data-group-criteria", "by-ip");
  else if (source)
    nxobj_set(set, "data-group-criteria", "by-src");
  else if (destination)
    nxobj_set(set, "data-group-criteria", "by-dst");
  x.DDX_RadioChoice(IDC_SETUP_BYTES, "y-value", kYValues, 3, nullptr, 0);
  x.DDX_RadioChoice(IDC_SETUP_GROUPED, "connection-mode", kConnectionModes, 2, nullptr, 0);
  CNxObjListbox &selected = Selected();
  // Has to run before SaveSelected, which replaces the entity list and with it the names that no
  // list offers.
  NoteUnoffered();
  SaveSelected(selected);
  CheckMaximum(dx);
  if (selected.GetCount() == 0) {
    Warn(IDS_SELECT_ONE);
    dx->Fail();
  }
  if (!services && !source && !destination) {
    dx->PrepareCtrl(IDC_SETUP_SOURCE);
    Warn(IDS_CHOOSE_SOURCE_DESTINATION);
    dx->Fail();
  }
  if (selected.GetCount() > kMaxEntities) {
    CString text, count, limit;
    count.Format("%d", selected.GetCount());
    limit.Format("%d", kMaxEntities);
    AfxFormatString2(text, IDS_TOO_MANY_SELECTED, count, limit);
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  // Reached only when every check above has passed, so a refused save does not change the
  // remembered scaling choice.
  DefaultScaling() = Checked(this, IDC_SETUP_DEFAULT_SCALING);
}

// ------------------------------------------------------------ the openers' run

INT_PTR RunSessionSetupSheet(NxSet **setup, int presetMaximum, SetupSheetResult &result)
{
  if (!setup || !*setup)
    return IDCANCEL;
  // The pages edit this copy, so a cancelled sheet leaves the caller's setup untouched. The
  // reference taken here is either handed to the caller on OK or released at the end.
  NxSet *copy = nxset_addref(nxset_copy(*setup, -1));
  SetupProperties sheet(IDS_SESSION_SETUP, AfxGetMainWnd(), 0);
  ModuleSetupPropPage modulePage("location = 'internal'");
  DataSetupPropPage dataPage;
  // Both pages share the one copy, and it is set before DoModal because their load exchanges read
  // it.
  modulePage.set = copy;
  dataPage.set = copy;
  dataPage.SetMaximum(presetMaximum);
  sheet.AddPage(&modulePage);
  sheet.AddPage(&dataPage);
  CMainFrame *frame = Frame();
  if (frame)
    frame->m_openSheet = &sheet;
  INT_PTR answer = sheet.DoModal();
  // The sheet is a local object, so the frame's pointer to it must not outlive the modal run.
  if (frame)
    frame->m_openSheet = nullptr;
  // What came while the sheet stood (the objects reloaded after another
  // administrator's change) is taken in before its OK acts: an OK on a
  // module the reload took away sets up no session on it.
  NxRunLateWorkNow();
  if (answer == IDOK) {
    const char *module = nxobj_get(copy, "module");
    CNxObjectStore *store = GetObjectStore();
    // An empty module name or a missing store skips this check. A module no longer in the store
    // turns the OK into a cancel, so the copy is dropped below.
    if (module && *module && store && !store->FindObject(module)) {
      NxTellModuleGone(module, "No session was set up on it.");
      answer = IDCANCEL;
    }
  }
  if (answer == IDOK) {
    // The caller's reference to the old setup is given up and *setup takes over the copy's. The
    // old pointer must not be used after this.
    nxset_release(*setup);
    *setup = copy;
    result.inboundRate = sheet.GetInboundRate();
    result.outboundRate = sheet.GetOutboundRate();
    result.direction = sheet.GetDirection();
    result.maximum = dataPage.GetMaximum();
  } else {
    // On cancel the result is not filled in, so callers should read it only after IDOK.
    nxset_release(copy);
  }
  return answer;
}
