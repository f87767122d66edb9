/*
 * Presents the compression rules as a grid and applies the user's changes to them. CreateColumns
 * builds the columns, the message map routes the Action popup's commands, and the owner-draw
 * handlers paint that popup with the two pictures loaded at construction. Commands act on the
 * current row's rule, need the compression write permission before they change it, and report
 * through MarkModified. The properties dialog works on copies of the rule's values, which are
 * written back only after OK and only if something differs.
 */
#include "bandwidth/cmrulesview.h"

#include <algorithm>

#include "bandwidth/cmcolumns.h"
#include "bandwidth/cmdialogs.h"
#include "bandwidth/model/cmrule.h"
#include "bandwidth/model/cmrulebase.h"
#include "common/nxcolor.h"
#include "common/nxdraw.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/frame.h"
#include "rules/editormode.h"
#include "rules/rulesdoc.h"

CString CMActionText(int compress) {
  CString text;
  AfxLoadString(compress ? 61776 : 61777, text);
  return text;
}

namespace {

// The caller owns the bitmap. Null means it could not be loaded, which OnDrawItem answers by
// drawing the text without a symbol.
CBitmap *LoadPicture(const char *name) {
  auto *bitmap = new CBitmap;
  if (bitmap->LoadBitmap(name)) return bitmap;
  delete bitmap;
  return nullptr;
}

}  // namespace

IMPLEMENT_DYNCREATE(CCMRulesView, CNxRulesView)

BEGIN_MESSAGE_MAP(CCMRulesView, CNxRulesView)
  ON_COMMAND(ID_CM_COMPRESS, OnCompress)
  ON_COMMAND(ID_CM_DONT_COMPRESS, OnDontCompress)
  ON_COMMAND(ID_CM_EDIT_PROPERTIES, OnEditProperties)
END_MESSAGE_MAP()

CCMRulesView::CCMRulesView() {
  RwAddCMResources();
  m_compress = LoadPicture("467");
  m_dontCompress = LoadPicture("468");
  m_palette = new CPalette;
  // A palette that could not be created is dropped, so that m_palette is either usable or null.
  if (!CreateOfferedColorPalette(m_palette)) {
    delete m_palette;
    m_palette = nullptr;
  }
}

CCMRulesView::~CCMRulesView() {
  for (int i = 0; i < m_columnCount; ++i) delete m_columns[i];
  // Zeroed so that nothing running later in the destruction walks over deleted columns.
  m_columnCount = 0;
  delete m_compress;
  delete m_dontCompress;
}

void CCMRulesView::OnInitialUpdate() {
  // The rule base is selected first, so that the base class's initial update already works on it.
  OnRuleBaseSelected(GetActiveRuleBaseIndex());
  CNxRulesView::OnInitialUpdate();
}

BOOL CCMRulesView::HasWritePermission() {
  CNxObjectStore *store = GetObjectStore();
  // Turns the masked bit, 0x2000 when set, into plain TRUE; without a store there is no
  // permission.
  return store && (store->GetPermissions() & kCompressionWrite) ? TRUE : FALSE;
}

void CCMRulesView::CreateColumns() {
  // The columns may be built again, so those of an earlier call are deleted first.
  for (int i = 0; i < m_columnCount; ++i) delete m_columns[i];
  m_columnCount = 0;
  int n = 0;
  // Stores a column in the next free slot and gives it its help context. The column index passed
  // to each constructor must equal that slot, so the order of the calls matters.
  auto add = [&](CRuleColumn *column, UINT word) {
    column->m_helpContext = word;
    m_columns[n++] = column;
  };
  // The number stands in a box of its own, as in the security grid.
  add(new CRuleNumberColumn(this, 546, 30, 0, RWCOL_END_BOX, -1), 0x6001);
  add(new CCMNetObjColumn(this, 547, 6, 100, 1, CMRULE_SRC, NXCAT_SEC_COLUMN_NET_RULES, 32, -1, 0), 0x6002);
  add(new CCMNetObjColumn(this, 548, 6, 100, 2, CMRULE_DST, NXCAT_SEC_COLUMN_NET_RULES, 32, -1, 0), 0x6003);
  add(new CCMServiceColumn(this, 549, 6, 100, 3, CMRULE_SERVICES, NXCAT_SERVICE_COLUMN_RULES, 34, -1, RWCOL_END_BOX),
      0x6004);
  add(new CCMActionColumn(this, 550, 100, 4, 0, CMRULE_ACTION), 0x6005);
  add(new CCMInstallOnColumn(this, 611, 36, 100, 5, CMRULE_INSTALL, kCMInstallOnFilter, RWCOL_END_BOX), 0x6006);
  // The time column is optional and takes slot 6 when present.
  if (RwGridHasFeature(RW_FEATURE_TIME_COLUMN))
    add(new CCMTimeColumn(this, 125, 24, 100, 6, CMRULE_TIME, -1, 23, -1, RWCOL_END_BOX), 0x6007);
  // Passing n instead of a fixed number keeps the index right: the comment column is 7 with the
  // time column and 6 without it.
  add(new CCommentColumn(this, 686, 100, n, 0, -1), 0x1002);
  m_columnCount = n;
  // The current cell and the menu column may refer to columns just deleted, so they are reset
  // along with the layout.
  m_currentRow = -1;
  m_currentColumn = -1;
  m_menuColumn = nullptr;
  m_laidOut = FALSE;
  // The VLAN editor shows the grid in a small frame of its own.
  if (RwGridMode() == RW_MODE_VLAN)
    if (CFrameWnd *frame = GetParentFrame()) frame->MoveWindow(100, 100, 380, 380);
}

// Gives null for a row without a rule as well as for a rule of another kind; callers must check.
CCMRule *CCMRulesView::GetCMRule(int row) { return dynamic_cast<CCMRule *>(GetRule(row)); }

void CCMRulesView::MarkModified() {
  // Besides counting the change, this flags only the compression rule base in a rules document;
  // another kind of document gets its general modified flag.
  ++m_modifyCount;
  if (CNxRulesDoc *doc = GetRulesDoc())
    doc->SetModifiedFlag(GetActiveRuleBaseIndex(), 1);
  else if (CDocument *other = GetDocument())
    other->SetModifiedFlag(TRUE);
}

// ------------------------------------------------------------ the popup

void CCMRulesView::OnMeasureItem(LPMEASUREITEMSTRUCT mis) {
  if (!mis || mis->CtlType != ODT_MENU) return;
  CClientDC dc(this);
  CFont *font = nullptr;
  // If no font is available, old stays null and the text is measured with the font already in the
  // device context.
  CFont *old = NxDrawGetFont(&dc, 8, &font) && font ? dc.SelectObject(font) : nullptr;
  CSize compress = dc.GetTextExtent(CMActionText(1)), dont = dc.GetTextExtent(CMActionText(0));
  if (old) dc.SelectObject(old);
  POINT extents[2] = {{compress.cx, compress.cy}, {dont.cx, dont.cy}};
  // The menu is measured in device units, while GetTextExtent answers in logical ones.
  dc.LPtoDP(extents, 2);
  // Room for the picture and the gap beside the text, as in the cell.
  mis->itemWidth = UINT(std::max(extents[0].x, extents[1].x) + 53);
  mis->itemHeight = 32;
}

void CCMRulesView::OnDrawItem(LPDRAWITEMSTRUCT dis) {
  if (!dis || dis->CtlType != ODT_MENU) return;
  if (dis->itemID != ID_CM_COMPRESS && dis->itemID != ID_CM_DONT_COMPRESS) return;
  CDC *dc = CDC::FromHandle(dis->hDC);
  if (!dc) return;
  int compress = dis->itemID == ID_CM_COMPRESS ? 1 : 0;
  DWORD flags = NXDRAW_VCENTER | NXDRAW_FILL;
  // Graying goes before selection, so without the permission an item under the cursor is not
  // highlighted.
  if (!HasWritePermission())
    flags |= NXDRAW_GRAYED;
  else if (dis->itemState & ODS_SELECTED)
    flags |= NXDRAW_SELECTED | NXDRAW_SELECT_ALL;
  CRect rect(dis->rcItem);
  CBitmap *bitmap = ActionBitmap(compress);
  if (!bitmap) flags |= NXDRAW_NO_SYMBOL;
  NxDrawItem(dc, &rect, RGB(255, 255, 255), bitmap, CMActionText(compress), flags, nullptr, 8, RGB(0, 0, 0));
}

void CCMRulesView::SetCompress(int compress) {
  int row = GetCurrentRow();
  CCMRule *rule = GetCMRule(row);
  // The permission is tested here too, because the gray drawing alone does not stop a command.
  if (!rule || !HasWritePermission()) return;
  rule->m_compress = compress;
  MarkModified();
  // Repaints the row so that its Action cell shows the new flag.
  InvalidateRuleRow(row, TRUE);
}

void CCMRulesView::OnCompress() { SetCompress(1); }
void CCMRulesView::OnDontCompress() { SetCompress(0); }

void CCMRulesView::OnEditProperties() {
  if (CCMRule *rule = GetCMRule(GetCurrentRow())) EditProperties(rule);
}

// ------------------------------------------------------------ properties

void CCMRulesView::EditProperties(CCMRule *rule) {
  if (!rule) return;
  CCMRulePropDlg dlg(this);
  dlg.m_dictionaryUpdate = CMDictionaryText(rule->m_dictionaryUpdate);
  dlg.m_dictionarySize = CMDictionaryText(rule->m_dictionarySize);
  dlg.m_intDictionarySize = CMDictionaryText(rule->m_intDictionarySize);
  dlg.m_sizeUnit = "KB";
  dlg.m_intSizeUnit = "KB";
  dlg.m_peerName = rule->m_peerName;
  // The permission is asked for after the dialog, so a user without it can still view the
  // properties, but the rule stays as it was.
  if (dlg.DoModal() != IDOK || !HasWritePermission()) return;
  unsigned update = CMDictionaryValue(dlg.m_dictionaryUpdate), size = CMDictionaryValue(dlg.m_dictionarySize),
           internal = CMDictionaryValue(dlg.m_intDictionarySize);
  // The parsed numbers are compared, not the texts, so "007" against a stored 7 is no change and
  // does not mark the policy modified.
  if (update == rule->m_dictionaryUpdate && size == rule->m_dictionarySize && internal == rule->m_intDictionarySize &&
      dlg.m_peerName == rule->m_peerName)
    return;
  rule->m_dictionaryUpdate = update;
  rule->m_dictionarySize = size;
  rule->m_intDictionarySize = internal;
  rule->m_peerName = dlg.m_peerName;
  MarkModified();
}
