// The security rules view and the address-translation rules view: their
// columns and the address-translation view's two-level header.
#include <algorithm>

#include "common/nxcolor.h"
#include "common/nxdraw.h"
#include "common/nxobjstore.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"
#include "platform/qt/cdc.h"
#include "platform/qt/frame.h"
#include "rules/editormode.h"
#include "rules/rulecolumns.h"
#include "rules/model/adtrrules.h"
#include "rules/rulesview.h"

// The outer brackets make the location test apply to all three alternatives, so a router whose
// location is not internal is turned down. An object with firewall installed also fails when it is
// a cluster member.
const char *const kRwInstallOnQuery =
    "((firewall = 'installed' & !(cluster_member = 'true')) | type = 'router' | type = 'blackbox') & "
    "location = 'internal'";

namespace {

// Gives a pointer to the list inside the object store, not a copy: actions for 0, tracks for any
// other value. Without a store it gives null.
CObList *StoreList(int which)
{
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return nullptr;
  return which == 0 ? &store->GetActions() : &store->GetTracks();
}

// Asks the application's editor mode for a menu index through the getter passed in, and falls back
// to standard when there is no such mode.
int ConfIndex(int (CEditorMode::*get)() const, int standard)
{
  CEditorMode *conf = RwGridAppConf();
  return conf ? (conf->*get)() : standard;
}

}  // namespace

// ------------------------------------------------------------ security view

IMPLEMENT_DYNCREATE(CNxRulesRBView, CNxRulesView)

CNxRulesRBView::CNxRulesRBView()
{
  m_palette = new CPalette;
  // When the palette can't be filled, m_palette stays null rather than pointing at an empty
  // palette.
  if (!CreateOfferedColorPalette(m_palette)) {
    delete m_palette;
    m_palette = nullptr;
  }
}

CNxRulesRBView::~CNxRulesRBView()
{
  for (int i = 0; i < m_columnCount; ++i)
    delete m_columns[i];
  m_columnCount = 0;
}

void CNxRulesRBView::OnInitialUpdate() { CNxRulesView::OnInitialUpdate(); }

// Can run again on the same view: it deletes the old columns before building new ones and resets
// the selection and layout state, since that state referred to the old set.
void CNxRulesRBView::CreateColumns()
{
  for (int i = 0; i < m_columnCount; ++i)
    delete m_columns[i];
  m_columnCount = 0;
  int n = 0;
  // Appends at slot n, so the order of the calls below is the column order. The count is published
  // in m_columnCount only after the last one.
  auto add = [&](CRuleColumn *column, UINT help) {
    column->m_helpContext = help;
    m_columns[n++] = column;
  };
  add(new CRuleNumberColumn(this, 546, 30, 0, RWCOL_END_BOX, -1), 0x1001);
  add(new CSourceColumn(this, 547, ConfIndex(&CEditorMode::GetSourceCellMenuIndex, 4), 100, 1, 0,
                        NXCAT_SEC_COLUMN_NET_RULES, ConfIndex(&CEditorMode::GetSourceNewMenuIndex, 8), -1, 0),
      0x2001);
  add(new CDestinationColumn(this, 548, 0, 100, 2, 1, NXCAT_SEC_COLUMN_NET_RULES,
                             ConfIndex(&CEditorMode::GetDestinationNewMenuIndex, 8), -1, 0),
      0x2002);
  add(new CServiceColumn(this, 549, ConfIndex(&CEditorMode::GetServiceCellMenuIndex, 20), 100, 3, 2,
                         NXCAT_SERVICE_COLUMN_RULES, ConfIndex(&CEditorMode::GetServiceNewMenuIndex, 12), 1, 0),
      0x2003);
  add(new CActionColumn(this, 550, 100, 4, 0, 3, StoreList(0)), 0x2004);
  add(new CTrackColumn(this, 551, 100, 5, RWCOL_END_BOX, 4, StoreList(1)), 0x2005);
  add(new CInstallOnColumn(this, 611, 100, 6, 5, RWCOL_END_BOX, kRwInstallOnQuery, 0x2006), 0x2006);
  if (RwGridHasFeature(RW_FEATURE_TIME_COLUMN))
    add(new CTimeColumn(this, 125, 24, 100, 7, 6, -1, 23, -1, 0), 0x2007);
  // The position is n and not a constant because the time column is optional: the comment column
  // gets 8 with it and 7 without.
  add(new CCommentColumn(this, 686, 100, n, RWCOL_END_BOX, -1), 0x1002);
  m_columnCount = n;
  // -1 means that no cell is current; the old row and column may not fit the new set.
  m_currentRow = -1;
  m_currentColumn = -1;
  m_showHidden = FALSE;
  m_layoutChanged = FALSE;
  m_menuColumn = nullptr;
  m_laidOut = FALSE;
  // In this mode the parent frame is also moved to (100, 100) and made 380 by 380 pixels; a view
  // without a parent frame skips this.
  if (RwGridMode() == RW_MODE_VLAN)
    if (CFrameWnd *frame = GetParentFrame())
      frame->MoveWindow(100, 100, 380, 380);
}

// ----------------------------------------------------- address translation

IMPLEMENT_DYNCREATE(CNxRulesAdTrView, CNxRulesView)

BEGIN_MESSAGE_MAP(CNxRulesAdTrView, CNxRulesView)
  ON_COMMAND(ID_CELL_ADD_HIDE, OnAddHide)
END_MESSAGE_MAP()

CNxRulesAdTrView::~CNxRulesAdTrView()
{
  for (int i = 0; i < m_columnCount; ++i)
    delete m_columns[i];
  m_columnCount = 0;
}

// Calls CScrollView directly, so the OnInitialUpdate of CNxRulesView does not run for this view,
// unlike the security view. The scroll size starts at 60 by 60 pixels.
void CNxRulesAdTrView::OnInitialUpdate()
{
  CScrollView::OnInitialUpdate();
  SetScrollSizes(MM_TEXT, CSize(60, 60));
}

void CNxRulesAdTrView::OnDraw(CDC *dc)
{
  int count = GetRuleCount();
  // Rules may have gone since the last paint, so the current row is pulled back to the last one
  // before the base class draws. With no rules it becomes -1, the value for no current row.
  if (m_currentRow >= count)
    m_currentRow = count - 1;
  CNxRulesView::OnDraw(dc);
}

void CNxRulesAdTrView::CreateColumns()
{
  for (int i = 0; i < m_columnCount; ++i)
    delete m_columns[i];
  m_columnCount = 0;
  int routers = RwGridMode() == RW_MODE_ROUTERS;
  int origNew = routers ? 40 : 15;
  int n = 0;
  // Besides the help number, this sets whether a column sits under a shared upper title;
  // DrawHeader reads that flag to place the column's own title lower.
  auto add = [&](CRuleColumn *column, UINT help, int twoLevel) {
    column->m_helpContext = help;
    column->m_twoLevel = twoLevel;
    m_columns[n++] = column;
  };
  add(new CRuleNumberColumn(this, 546, 30, 0, RWCOL_END_BOX, -1), 0x1001, 0);
  add(new CAdtrOriginalColumn(this, 547, 6, 100, 1, 0, NXCAT_ADTR_ORG_RULES, origNew, 112, 0x6), 0x3001, 1);
  add(new CAdtrOriginalColumn(this, 548, 6, 100, 2, 1, NXCAT_ADTR_ORG_RULES, origNew, 112, 0x6), 0x3002, 1);
  add(new CAdtrOriginalServiceColumn(this, 549, 6, 100, 3, 2, NXCAT_ADTR_ORG_SERVICE_RULES, 16, 112, 0x7), 0x3003,
      1);
  add(new CAdtrTranslatedSourceColumn(this, 547, 7, 100, 4, 3, NXCAT_ADTR_TRANS_RULES, 13, 113, 0xE), 0x3004, 1);
  add(new CAdtrTranslatedDestinationColumn(this, 548, 17, 100, 5, 4, NXCAT_ADTR_TRANS_RULES, 13, 113, 0xE), 0x3005,
      1);
  add(new CAdtrTranslatedServiceColumn(this, 549, 17, 100, 6, 5, NXCAT_ADTR_TRANS_SERVICE_RULES, 14, 113, 0xF),
      0x3006, 1);
  add(new CAdtrInstallOnColumn(this, 611, 100, 7, 6, RWCOL_END_BOX, GetAdtrInstallOnFilter(), 0x3007), 0x3007, 0);
  add(new CCommentColumn(this, 686, 100, 8, RWCOL_END_BOX, -1), 0x1002, 0);
  // DrawHeaderBoxes takes the upper title from the first column of a box, so only columns 1 and 4,
  // which begin the original and translated groups, get one. These indexes must follow any change
  // in the order above.
  AfxLoadString(109, m_columns[1]->m_secondText);
  AfxLoadString(111, m_columns[4]->m_secondText);
  m_columnCount = n;
  m_currentRow = -1;
  m_currentColumn = -1;
  m_showHidden = FALSE;
  m_layoutChanged = FALSE;
  m_menuColumn = nullptr;
  m_laidOut = FALSE;
}

// Draws the header's boxes and the upper titles, but not the column titles, and returns the y just
// below the header, 3 pixels under the boxes.
int CNxRulesAdTrView::DrawHeaderBoxes(CDC *dc, int top, int height, COLORREF first, COLORREF other,
                                      COLORREF light, COLORREF dark, BOOL dividers)
{
  int g = (height / 2) ? 3 : 4;
  // With height 40, g is 3 and half is 18: the upper box covers 0 to 18 and the lower 21 to 39,
  // measured from top. The odd pixel stays free at the bottom.
  int half = (height - g) / 2;
  CFont font;
  SelectHeaderFont(dc, font);
  CFont *oldFont = dc->SelectObject(&font);
  COLORREF oldColour = dc->SetTextColor(RGB(255, 255, 255));
  int oldMode = dc->SetBkMode(TRANSPARENT);
  int x = 5;
  int i = 0;
  int boxIndex = 0;
  while (i < m_columnCount) {
    // The left edge is kept first because ColumnBoxEnd moves x on to the box's right edge and
    // returns the box's last column.
    int start = x;
    int j = ColumnBoxEnd(i, x);
    COLORREF colour = boxIndex == 0 ? first : other;
    // A box of one column is drawn at full height; one spanning several is split into an upper and
    // a lower half.
    if (j == i) {
      CNxBevelStyle(colour, 0).Draw(dc, CRect(start, top, x, top + height));
    } else {
      CRect upper(start, top, x, top + half);
      CNxBevelStyle(colour, 0).Draw(dc, &upper);
      CNxBevelStyle(colour, 0).Draw(dc, CRect(start, top + g + half, x, top + g + half + half));
      dc->DrawText(m_columns[i]->m_secondText, &upper, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (dividers)
      DrawBoxDividers(dc, i, j, start, top, height, light, dark, true);
    x += GapAfterBox(j);
    i = j + 1;
    ++boxIndex;
  }
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColour);
  // The old font must go back before the local CFont is destroyed, as a font should not be deleted
  // while selected.
  dc->SelectObject(oldFont);
  return top + height + 3;
}

// The boxes are painted first, since the column titles go on top of them.
int CNxRulesAdTrView::DrawHeader(CDC *dc, int top)
{
  int h = GetHeaderHeight();
  int g = (h / 2) ? 3 : 4;
  int next = DrawHeaderBoxes(dc, top + 5, h, RWGRID_HEADER, RWGRID_HEADER, 0xFFFFFF, 0x808080, TRUE);
  CFont font;
  SelectHeaderFont(dc, font);
  CFont *old = dc->SelectObject(&font);
  COLORREF oldColour = dc->SetTextColor(RGB(255, 255, 255));
  int oldMode = dc->SetBkMode(TRANSPARENT);
  for (int i = 0; i < m_columnCount; ++i) {
    CRect r = GetCellRect(-1, i);
    r.OffsetRect(0, top);
    if (m_columns[i]->m_twoLevel)
      r.top += h / 2 + g;
    dc->DrawText(m_columns[i]->m_header, &r, DT_CENTER | DT_NOPREFIX);
  }
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColour);
  dc->SelectObject(old);
  return next;
}

void CNxRulesAdTrView::OnAddHide()
{
  if (auto *column = dynamic_cast<CAdtrTranslatedSourceColumn *>(GetColumn(m_currentColumn)))
    column->OnAddHide();
}
