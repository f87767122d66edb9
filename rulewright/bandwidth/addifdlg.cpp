/*
 * Fills an owner-drawn list with interface targets and hands the caller a copy of the one picked.
 * OnInitDialog runs the filter over the network objects and passes each match to the virtual
 * AddObjectInterfaces, which a derived form can override to read other activity attributes. AddRow
 * stores each target in m_targets, which owns it, and as a bare pointer in the row's item data,
 * which DrawItem and OnOK read back. OnOK clones the selected target before the originals are
 * freed, and TakeChosen then passes that clone to the caller.
 */
#include "bandwidth/addifdlg.h"

#include <cstdio>
#include <cstring>

#include "bandwidth/model/ifinstallon.h"
#include "bandwidth/res/rwaddifres.h"
#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"
#include "platform/qt/cdc.h"
#include "platform/qt/imagelist.h"
#include "rules/editorhost.h"
#include "rules/model/rulecell.h"

const char *const CAddInterfaceDlg::kNoInterfaceText = "No Active Interface is defined";

namespace {

CAddInterfaceDlg::Factory g_compressionForm = nullptr;

// How far a row is indented, by the kind of its target.
int IndentOf(CInterfaceTargetObj *target)
{
  if (!target || target->IsAll())
    return 0;
  if (target->IsWholeGateway())
    return 20;
  return target->GetDirection() == NXIF_EITHERBOUND ? 40 : 60;
}

// A row height of 20 pixels: the list sizes its rows to its small images.
CImageList &RowHeightImages()
{
  static CImageList images;
  if (!images.IsCreated())
    images.Create(1, 19, ILC_COLOR, 0, 1);
  return images;
}

}  // namespace

// ------------------------------------------------------------ the list

void CInterfaceTargetList::DrawItem(LPDRAWITEMSTRUCT dis)
{
  CDC *dc = CDC::FromHandle(dis->hDC);
  if (!dc)
    return;
  CRect rect(dis->rcItem);
  bool selected = (dis->itemState & ODS_SELECTED) != 0;
  auto *target = reinterpret_cast<CInterfaceTargetObj *>(dis->itemData);
  CString text = GetItemText(int(dis->itemID), 0);
  // Null item data marks the placeholder row, which is painted in plain window colours even when
  // selected.
  if (!target) {
    dc->FillSolidRect(&rect, GetSysColor(COLOR_WINDOW));
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    const char *none = CAddInterfaceDlg::kNoInterfaceText;
    dc->TextOut(rect.left + 2, rect.top + 3, none, int(strlen(none)));
    return;
  }
  DWORD flags = selected ? 0x4003074 : 0x3024;
  rect.left += IndentOf(target);
  // A whole gateway is drawn by the gateway itself: its own symbol and colour.
  CNxObject *drawer = target->IsWholeGateway() ? target->GetGateway() : target;
  // rect now starts after the indent, so the strip to its left is filled here in the window colour
  // and never shows the selection. A single direction, for example, leaves 60 pixels to fill.
  CRect fill(dis->rcItem);
  fill.right = rect.left;
  dc->FillSolidRect(&fill, GetSysColor(COLOR_WINDOW));
  drawer->DrawListItem(dc, &rect, flags, text, 0);
}

// ------------------------------------------------------------ the dialog

CAddInterfaceDlg::CAddInterfaceDlg(CRuleCell *cell, const char *filter, int offerAll, CWnd *parent)
    : CDialog(IDD_ADD_INTERFACE, parent), m_cell(cell), m_filter(filter ? filter : ""), m_offerAll(offerAll)
{
  RwAddInterfaceTargetResources();
}

CAddInterfaceDlg::~CAddInterfaceDlg()
{
  DeleteTargets();
  // A choice nobody took is still owned here. It is a clone and not an entry of m_targets, so
  // nothing is deleted twice.
  delete m_chosen;
}

void CAddInterfaceDlg::SetCompressionForm(Factory factory) { g_compressionForm = factory; }

CAddInterfaceDlg::Factory CAddInterfaceDlg::GetCompressionForm() { return g_compressionForm; }

void CAddInterfaceDlg::DeleteTargets()
{
  for (CInterfaceTargetObj *target : m_targets)
    delete target;
  m_targets.clear();
}

// Ownership passes to the caller, and a second call returns null.
CInterfaceTargetObj *CAddInterfaceDlg::TakeChosen()
{
  CInterfaceTargetObj *chosen = m_chosen;
  m_chosen = nullptr;
  return chosen;
}

int CAddInterfaceDlg::IsInCell(CInterfaceTargetObj *target)
{
  // A null cell or target ends the loop at once and gives 0. Entries of another class fail the
  // downcast and are passed over.
  for (int i = 0; m_cell && target && i < m_cell->GetCount(); ++i) {
    auto *entry = DYNAMIC_DOWNCAST(CInterfaceTargetObj, m_cell->GetAt(i));
    if (entry && target->Equals(entry))
      return 1;
  }
  return 0;
}

void CAddInterfaceDlg::AddRow(int row, const char *text, CInterfaceTargetObj *target)
{
  // Recorded before the insertion, so the target is freed with the others even if the list refuses
  // the row.
  m_targets.push_back(target);
  int count = m_list.GetItemCount();
  int at = m_list.InsertItem(row < count ? row : count, text ? text : "");
  if (at >= 0)
    m_list.SetItemData(at, DWORD_PTR(target));
}

BOOL CAddInterfaceDlg::OnInitDialog()
{
  m_policy.dialog = this;
  if (CWnd *cancel = GetDlgItem(IDCANCEL))
    m_policy.controls.push_back(cancel->m_hWnd);
  BOOL result = CDialog::OnInitDialog();
  m_list.SubclassDlgItem(IDC_ADD_INTERFACE_LIST, this);
  // No help files go with this program.
  if (CWnd *help = GetDlgItem(IDHELP))
    help->EnableWindow(FALSE);
  CRect client;
  m_list.GetClientRect(&client);
  m_list.InsertColumn(0, "", LVCFMT_LEFT, client.Width());
  m_list.SetImageList(&RowHeightImages(), LVSIL_SMALL);

  CNxObjectStore *store = GetObjectStore();
  CInterfaceTargetObj *first = m_cell && m_cell->GetCount() > 0
                                   ? DYNAMIC_DOWNCAST(CInterfaceTargetObj, m_cell->GetAt(0))
                                   : nullptr;
  // An empty cell already means All.
  if (m_offerAll && m_cell && m_cell->GetCount() > 0 && !(first && first->IsAll())) {
    CString all;
    AfxLoadString(61655, all);
    AddRow(m_list.GetItemCount(), all, new CInterfaceTargetObj);
  }
  CNxQuery query(m_filter);
  CNxObjectCategory *netobj = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
  // A filter that does not parse adds no gateways, which can leave the list with just the
  // placeholder.
  if (netobj && query.Parse()) {
    CNxObject *object = nullptr;
    for (POSITION pos = netobj->GetStartPosition(); pos;) {
      netobj->GetNextObject(pos, object);
      int truth = 0;
      if (object && query.Evaluate(object->GetSet(), truth) && truth)
        AddObjectInterfaces(object);
    }
  }
  m_policy.Apply();
  // Inserted directly and not through AddRow, so the row carries no target and DrawItem recognises
  // it. OK is disabled because there is nothing to choose.
  if (m_list.GetItemCount() == 0) {
    if (CWnd *ok = GetDlgItem(IDOK))
      ok->EnableWindow(FALSE);
    m_list.InsertItem(0, kNoInterfaceText);
  }
  return result;
}

int CAddInterfaceDlg::AddObjectInterfaces(CNxObject *gateway) { return AddInterfacesActiveBy(gateway, "qd"); }

int CAddInterfaceDlg::AddInterfacesActiveBy(CNxObject *gateway, const char *prefix)
{
  NxSet *set = gateway ? gateway->GetSet() : nullptr;
  if (!set)
    return 0;
  // The prefix selects the attributes to test: "slc" gives "slc_inbound_active" and
  // "slc_outbound_active". Null falls back to "qd".
  const CString active(prefix ? prefix : "qd");
  const CString inboundKey = active + "_inbound_active", outboundKey = active + "_outbound_active";
  // Parent rows are added after their children, once it is known that there are any, by inserting
  // at the remembered index. With 3 rows present and one interface active both ways, the
  // directions go to 3 and 4, the interface is inserted at 3 and the gateway at 3 again, giving
  // gateway 3, interface 4, directions 5 and 6.
  int gatewayRow = m_list.GetItemCount();
  int count = 0;
  // Numbering must be continuous: with if-0 and if-2 but no if-1, the loop stops after if-0.
  for (int n = 0;; ++n) {
    char key[32];
    snprintf(key, sizeof key, "if-%d", n);
    NxSet *entry = set->Find(NxAtom(key));
    if (!entry)
      break;
    // This writes to the gateway's own set while the list is being built, for inactive interfaces
    // too, so the new uid stays there even if the dialog is cancelled.
    if (!HasAttr(entry, "uid")) {
      CString guid;
      RwFormatNewGuid(guid);
      SetAttrString(entry, "uid", guid);
    }
    const char *name = GetAttrString(entry, "officialname");
    const char *uid = GetAttrString(entry, "uid");
    int interfaceRow = m_list.GetItemCount();
    bool listed = false;
    struct Side {
      int direction;
      const CString &activeKey;
      const char *rateKey;
    } sides[] = {{NXIF_INBOUND, inboundKey, "qd_inbound_rate"}, {NXIF_OUTBOUND, outboundKey, "qd_outbound_rate"}};
    for (const Side &side : sides) {
      if (!AttrEquals(entry, side.activeKey.GetString(), "true"))
        continue;
      CString label = NxInterfaceDirectionLabel(side.direction, CInterfaceTargetObj::RateOf(entry, side.rateKey));
      auto *target = new CInterfaceTargetObj(gateway, name, uid, side.direction, label,
                                             CInterfaceTargetObj::RateOf(entry, "qd_inbound_rate"),
                                             CInterfaceTargetObj::RateOf(entry, "qd_outbound_rate"));
      // The target was built to be compared with the cell's entries. Until AddRow takes it, it has
      // to be deleted here.
      if (IsInCell(target)) {
        delete target;
        continue;
      }
      AddRow(m_list.GetItemCount(), label, target);
      listed = true;
    }
    if (listed) {
      AddRow(interfaceRow, name, new CInterfaceTargetObj(gateway, name, uid, NXIF_EITHERBOUND, ""));
      ++count;
    }
  }
  if (count > 0)
    AddRow(gatewayRow, gateway->GetName(), new CInterfaceTargetObj(gateway, "", "", NXIF_EITHERBOUND, ""));
  return count;
}

void CAddInterfaceDlg::OnOK()
{
  // Drops an earlier choice first. With no row selected m_chosen stays null although the dialog
  // still ends with IDOK, so callers must check what TakeChosen returns.
  delete m_chosen;
  m_chosen = nullptr;
  int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  auto *target = row >= 0 ? reinterpret_cast<CInterfaceTargetObj *>(m_list.GetItemData(row)) : nullptr;
  if (target)
    m_chosen = static_cast<CInterfaceTargetObj *>(target->Clone(1, 0));
  // The rows go before the targets because their item data points at them, and a repaint in
  // between would read freed memory.
  m_list.DeleteAllItems();
  DeleteTargets();
  EndDialog(IDOK);
}
