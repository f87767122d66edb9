/*
 * Lists the network objects that may still be added to a rule cell and keeps the one picked. The
 * dialog's data exchange does the work in both directions: it fills the list when the dialog opens
 * and reads the selection when it closes with OK. A double click counts as OK.
 */
#include "rules/selecttargetdlg.h"

#include "rules/awaitedchanges.h"

#include <cstring>

#include "common/nxedgroups.h"
#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"
#include "rules/model/rulecell.h"

BEGIN_MESSAGE_MAP(CSelectTargetDlg, CDialog)
  ON_LBN_DBLCLK(IDC_SELECT_TARGET_LIST, OnListDoubleClick)
END_MESSAGE_MAP()

CSelectTargetDlg::CSelectTargetDlg(CRuleCell *cell, const char *query, int offerAll, CWnd *parent)
    : CDialog(IDD_SELECT_TARGET, parent), m_cell(cell), m_query(query), m_offerAll(offerAll)
{
}

BOOL CSelectTargetDlg::OnInitDialog()
{
  // The policy is set up before the base call, because CDialog::OnInitDialog runs DoDataExchange,
  // which ends by applying it.
  m_policy.dialog = this;
  if (CWnd *cancel = GetDlgItem(IDCANCEL))
    m_policy.controls.push_back(cancel->m_hWnd);
  return CDialog::OnInitDialog();
}

namespace {

// Equal names count as the same object even when the pointers differ. A null cell holds nothing.
int CellHas(CRuleCell *cell, CNxObject *object)
{
  for (int i = 0; cell && i < cell->GetCount(); ++i)
    if (cell->GetAt(i) == object || strcmp(cell->GetAt(i)->GetName(), object->GetName()) == 0)
      return 1;
  return 0;
}

}  // namespace

void CSelectTargetDlg::DoDataExchange(CDataExchange *dx)
{
  DDX_Control(dx, IDC_SELECT_TARGET_LIST, m_list);
  if (dx->m_bSaveAndValidate) {
    int sel = m_list.GetCurSel();
    // Each row carries its object as item data, so the row's text is never looked up again.
    m_result = sel >= 0 ? static_cast<CNxObject *>(m_list.GetItemDataPtr(sel)) : nullptr;
    return;
  }
  CNxQuery query(m_query);
  int parsed = query.Parse();
  m_list.ResetContent();
  CNxObjectStore *store = GetObjectStore();
  if (store) {
    CNxObject *all = store->GetAllTarget();
    if (m_offerAll && all && !CellHas(m_cell, all)) {
      CString text;
      AfxLoadString(61655, text);
      int index = m_list.AddString(text);
      if (index >= 0)
        m_list.SetItemDataPtr(index, all);
    }
    CNxObjectCategory *netobj = store->GetCategory(NXCAT_NETOBJ);
    CNxObject *object = nullptr;
    // A module whose removal waits for its answer is not offered: the cell
    // would lose it then, and with it perhaps its only target.
    const CRwOfferedObjects offered;
    // A query that does not parse skips the whole loop, leaving at most the entry for all targets.
    for (POSITION pos = netobj->GetStartPosition(); parsed && pos;) {
      netobj->GetNextObject(pos, object);
      if (CellHas(m_cell, object) || !offered.Offers(object))
        continue;
      bool match = false;
      if (object->IsKindOf(RUNTIME_CLASS(CNxGroupObj)))
        match = GroupHasMatchingMember(static_cast<CNxGroupObj *>(object), &query);
      // A group without a matching member can still qualify by its own set, like a plain object.
      if (!match) {
        int truth = 0;
        match = query.Evaluate(object->GetSet(), truth) && truth;
      }
      if (match)
        m_list.AddObject(object);
    }
  }
  m_list.SetItemHeightFromObjects(20);
  m_policy.Apply();
}

void CSelectTargetDlg::OnListDoubleClick() { OnOK(); }
