/*
 * Implements the compression grid's object picking and its action cell. Adding an object runs a
 * modal dialog, changes the cell and then marks the view modified. The action column keeps no rule
 * data: it asks the view for the rule of a row each time it measures, draws or edits. Its popup
 * menu sends measuring and drawing back to the same view, and both cell methods use 8-point text
 * so that size and picture agree.
 */
#include "bandwidth/cmcolumns.h"

#include <algorithm>

#include "bandwidth/cmdialogs.h"
#include "bandwidth/cmrulesview.h"
#include "bandwidth/model/cmrule.h"
#include "common/nxdraw.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/menu.h"
#include "rules/addobjdlg.h"
#include "rules/model/rulecell.h"
#include "rules/rulesview.h"

const char *const kCMInstallOnFilter = "compression = 'installed' & location = 'internal'";
const char *const kCMNetObjFilter = "type = 'host' | type = 'network' | type = 'domain' | type = 'gateway'";

namespace {

// The Action popup: its owner-drawn items are measured and drawn by the view.
class CCMActionMenu : public CMenu {
public:
  explicit CCMActionMenu(CCMRulesView *view) : m_view(view) {}
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override { m_view->OnMeasureItem(mis); }
  void DrawItem(LPDRAWITEMSTRUCT dis) override { m_view->OnDrawItem(dis); }

private:
  CCMRulesView *m_view;
};

// Selects the shared 8-point font into dc for the life of the object.
class SmallFont {
public:
  // If no font is obtained, m_old stays null and the destructor leaves dc alone. dc must outlive
  // this object, since the old font is put back into it.
  explicit SmallFont(CDC *dc) : m_dc(dc) {
    CFont *font = nullptr;
    if (NxDrawGetFont(dc, 8, &font) && font) m_old = dc->SelectObject(font);
  }
  ~SmallFont() {
    if (m_old) m_dc->SelectObject(m_old);
  }

private:
  CDC *m_dc;
  CFont *m_old = nullptr;
};

const char kTemp[] = "Temp";

}  // namespace

// ------------------------------------------------------------ objects

int CCMNetObjColumn::OnAdd() {
  CNxObjectStore *store = GetObjectStore();
  // The row is kept because replace mode needs it to find the cell again after the dialog.
  int row = m_view->GetCurrentRow();
  CRuleCell *cell = GetCell(row);
  if (!store || !cell) return 0;
  CAddNetObjDialog dialog(m_view, cell, store->GetCategory(NXCAT_NETOBJ),
                          m_candidateCategory >= 0 ? store->GetCategory(m_candidateCategory) : nullptr, nullptr,
                          m_newSubmenu, 567, 567, nullptr, nullptr, 0, m_view, 0, kCMNetObjFilter);
  if (dialog.DoModal() != IDOK) return 0;
  CNxObject *chosen = dialog.GetChosenObject();
  if (!chosen) return 0;
  // The old entries are deleted only once a new object has been chosen, so cancelling leaves the
  // cell as it was. The cell is fetched again afterwards, so the pointer from before the deletion
  // is not relied on.
  if (m_replaceMode) {
    DeleteSelected();
    cell = GetCell(row);
    if (!cell) return 0;
  }
  cell->Add(chosen);
  m_view->Invalidate(TRUE);
  InvalidateCurrentCell(FALSE);
  m_view->SetKindModified();
  return 1;
}

// ------------------------------------------------------------ action

CCMActionColumn::CCMActionColumn(CCMRulesView *view, UINT headerId, int width, int columnIndex, DWORD flags,
                                 int cellIndex)
    : CRuleColumn(view, headerId, width, columnIndex, flags, cellIndex), m_cmView(view) {}

CCMActionColumn::~CCMActionColumn() = default;

void CCMActionColumn::OnLButtonDblClk(UINT, CPoint, int, CPoint) {
  if (CCMRule *rule = m_cmView->GetCMRule(m_cmView->GetCurrentRow())) m_cmView->EditProperties(rule);
}

void CCMActionColumn::OnRButtonDown(UINT, CPoint point, int, CPoint) {
  CCMActionMenu menu(m_cmView);
  menu.CreatePopupMenu();
  // Without write permission the two commands that set the action are greyed, while Edit
  // Properties stays available.
  UINT grey = m_cmView->HasWritePermission() ? 0 : MF_GRAYED;
  menu.AppendMenu(MF_OWNERDRAW | grey, ID_CM_COMPRESS, kTemp);
  menu.AppendMenu(MF_OWNERDRAW | grey, ID_CM_DONT_COMPRESS, kTemp);
  menu.AppendMenu(MF_SEPARATOR, ID_CM_SEPARATOR);
  CString edit;
  AfxLoadString(61779, edit);
  menu.AppendMenu(MF_STRING, ID_CM_EDIT_PROPERTIES, edit);
  CPoint screen = point;
  // The click arrives in the view's client coordinates, but the popup is placed in screen
  // coordinates.
  if (m_view->m_hWnd) m_view->ClientToScreen(&screen);
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, m_view);
}

CSize CCMActionColumn::GetCellSize(CDC *dc, int row) {
  CCMRule *rule = m_cmView->GetCMRule(row);
  if (!rule) return CSize(0, 0);
  SmallFont font(dc);
  // Measured in the font DrawCell asks for, plus 53 pixels of width beyond the text: a 60-pixel
  // text gives a cell of 113 by 32. The SmallFont above must live until this line has run.
  return CSize(int(dc->GetTextExtent(CMActionText(rule->m_compress)).cx) + 53, 32);
}

void CCMActionColumn::DrawCell(CDC *dc, int row, const CRect &rect) {
  CCMRule *rule = m_cmView->GetCMRule(row);
  if (!rule) return;
  // The view may have no picture for this action. A null bitmap adds NXDRAW_NO_SYMBOL below, and
  // the text is still drawn.
  CBitmap *bitmap = m_cmView->ActionBitmap(rule->m_compress);
  // On the row's own colour: the picture's white is its background.
  NxDrawItem(dc, &rect, RGB(255, 255, 255), bitmap, CMActionText(rule->m_compress),
             NXDRAW_VCENTER | NXDRAW_TRANSPARENT | (bitmap ? DWORD(0) : DWORD(NXDRAW_NO_SYMBOL)), nullptr, 8,
             RGB(0, 0, 0));
}
