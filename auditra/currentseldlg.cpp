/*
 * Loads the entries of a selection set into list rows, each backed by a criterion object, and
 * writes the rows back as entries on OK. DoDataExchange does both, with m_bSaveAndValidate giving
 * the direction. In between, the button handlers work on the list, then call Reset and
 * UpdateButtons so that the drawing and the enabled buttons match what is left.
 */
#include "auditra/currentseldlg.h"

#include <algorithm>

#include "auditra/columnlayout.h"
#include "auditra/selcriteria.h"
#include "common/nxdraw.h"
#include "nxset/nxset.h"
#include "platform/qt/gdi.h"

// ---------------------------------------------------------------- list box

CSelectionCriteriaListbox::~CSelectionCriteriaListbox()
{
  for (CSelectionCriteria *c : m_owned)
    delete c;
}

bool CSelectionCriteriaListbox::AddCriterion(CSelectionCriteria *c, const char *text)
{
  int item = AddString(text);
  if (item < 0) {
    delete c;
    return false;
  }
  SetItemDataPtr(item, c);
  m_owned.push_back(c);
  return true;
}

CSelectionCriteria *CSelectionCriteriaListbox::CriterionAt(int index) const
{
  // GetCurSel gives a negative index when no row is selected, so callers can pass its result
  // straight in and get null.
  if (index < 0 || index >= GetCount())
    return nullptr;
  return static_cast<CSelectionCriteria *>(GetItemDataPtr(index));
}

void CSelectionCriteriaListbox::DeleteItem(int index)
{
  CSelectionCriteria *c = CriterionAt(index);
  if (!c)
    return;
  // The row goes before its criterion is deleted, so no row is left pointing at freed memory.
  // Taking the pointer out of m_owned keeps the destructor from deleting it again.
  DeleteString(index);
  m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), c), m_owned.end());
  delete c;
}

void CSelectionCriteriaListbox::DeleteAll()
{
  // Runs from the last row down, since each deletion shifts the rows after it: three rows go as 2,
  // 1, 0.
  for (int i = GetCount() - 1; i >= 0; --i)
    DeleteItem(i);
}

void CSelectionCriteriaListbox::Reset()
{
  // DrawItem only ever raises the extent, so it must return to zero here to shrink once the widest
  // row is gone.
  m_extent = 0;
  UpdateWindow();
  Invalidate(TRUE);
}

void CSelectionCriteriaListbox::DrawItem(LPDRAWITEMSTRUCT dis)
{
  // An empty list box can ask for drawing with item -1, which is unsigned in itemID and hence the
  // cast.
  if (!dis || int(dis->itemID) < 0)
    return;
  auto *c = reinterpret_cast<CSelectionCriteria *>(dis->itemData);
  if (!c)
    return;
  CDC dc;
  if (!dc.Attach(dis->hDC))
    return;
  DWORD flags = NXDRAW_NO_SYMBOL | NXDRAW_VCENTER | NXDRAW_FILL;
  if (dis->itemState & ODS_SELECTED)
    flags |= NXDRAW_SELECTED | NXDRAW_SELECT_ALL;
  CRect rect(dis->rcItem);
  c->Draw(&dc, &rect, flags, 0);
  rect.left += kDescriptionOffset;
  CSize size = c->DrawDescription(&dc, &rect, flags);
  // The width counts from the row's left edge: a description 200 wide gives an extent of at least
  // 290.
  m_extent = std::max(m_extent, int(size.cx) + kDescriptionOffset);
  // The device context belongs to the caller; without this, the CDC destructor would delete it.
  dc.Detach();
}

// ---------------------------------------------------------------- dialog

BEGIN_MESSAGE_MAP(CSelectionCriteriaDlg, CDialog)
  ON_BN_CLICKED(1009, OnEdit)
  ON_BN_CLICKED(1010, OnDelete)
  ON_BN_CLICKED(1011, OnClearAll)
  ON_LBN_DBLCLK(1006, OnEdit)
  ON_LBN_SELCHANGE(1006, OnSelChange)
END_MESSAGE_MAP()

CSelectionCriteriaDlg::CSelectionCriteriaDlg(NxSet *selections, CAuditraColumnLayout *layout)
    : CDialog(135), m_selections(selections), m_layout(layout)
{
}

BOOL CSelectionCriteriaDlg::OnInitDialog()
{
  // Must come before the base call, which runs the loading pass of DoDataExchange and so fills
  // m_list.
  m_list.SubclassDlgItem(1006, this);
  return CDialog::OnInitDialog();
}

void CSelectionCriteriaDlg::DoDataExchange(CDataExchange *dx)
{
  if (!m_selections)
    return;
  if (!dx->m_bSaveAndValidate) {
    m_list.DeleteAll();
    for (int i = 0; i < m_selections->Count(); ++i) {
      NxSet *entry = m_selections->ValueAt(i);
      NxSet *type = entry ? entry->Find(NxAtom("type")) : nullptr;
      // An entry gets a row only when its type names a column of the layout.
      int index = m_layout && type ? m_layout->FindColumn(type->Name().Text()) : -1;
      CAuditraListColumn *column = index >= 0 ? m_layout->GetColumn(index) : nullptr;
      CSelectionCriteria *c = nullptr;
      if (!column || !CreateColumnCriterion(column, entry, &c))
        continue;
      m_list.AddCriterion(c, c->GetTitle());
    }
    m_list.SetItemHeightFromObjects(20);
    UpdateButtons();
    return;
  }
  for (int i = m_selections->Count() - 1; i >= 0; --i)
    m_selections->RemoveAt(i);
  int written = 0;
  for (int i = 0; i < m_list.GetCount(); ++i) {
    CSelectionCriteria *c = m_list.CriterionAt(i);
    if (!c || c->IsEmpty())
      continue;
    CString name;
    // The counter moves only for criteria that are written, so the names stay consecutive: with
    // the second of three rows empty, the others become srule_1 and srule_2.
    name.Format("srule_%d", ++written);
    NxSet *set = c->GetSet();
    set->Rename(NxAtom(name.GetString()));
    m_selections->Add(NxAtom(""), set);
  }
}

void CSelectionCriteriaDlg::UpdateButtons()
{
  bool current = m_list.GetCurSel() >= 0;
  if (CWnd *w = GetDlgItem(1009))
    w->EnableWindow(current);
  if (CWnd *w = GetDlgItem(1010))
    w->EnableWindow(current);
  // Clear All has nothing to clear in an empty list.
  if (CWnd *w = GetDlgItem(1011))
    w->EnableWindow(m_list.GetCount() > 0);
}

void CSelectionCriteriaDlg::OnSelChange() { UpdateButtons(); }

void CSelectionCriteriaDlg::OnEdit()
{
  int index = m_list.GetCurSel();
  CSelectionCriteria *c = m_list.CriterionAt(index);
  if (!c || c->Edit() != 0)
    return;
  // Removed in its own dialog: gone from the list, so OK does not write it.
  if (c->IsAbsent())
    m_list.DeleteItem(index);
  m_list.Reset();
  UpdateButtons();
}

void CSelectionCriteriaDlg::OnDelete()
{
  m_list.DeleteItem(m_list.GetCurSel());
  m_list.Reset();
  UpdateButtons();
}

void CSelectionCriteriaDlg::OnClearAll()
{
  // m_selections is not touched here; the saving pass then removes its entries and finds no rows
  // to write.
  m_list.DeleteAll();
  m_list.Reset();
  UpdateButtons();
}
