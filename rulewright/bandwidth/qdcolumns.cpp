/*
 * Measures, paints and handles the mouse for the cells of the bandwidth rule grid. The name and
 * action columns fetch the CQDRule of a row from the view and do their own drawing, with
 * GetCellSize and DrawCell working from the same text so that size and picture agree. The object,
 * track and time columns lean on their base classes and change what is offered or which popup
 * opens. Those with a menu for the Default rule try QDShowDefaultRulePopup first and go on to the
 * base class when it returns false.
 */
#include "bandwidth/qdcolumns.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bandwidth/model/qdrule.h"
#include "bandwidth/qdrulesview.h"
#include "common/nxdraw.h"
#include "common/nxobjcategory.h"
#include "common/nxobjeditors.h"
#include "common/nxobjstore.h"
#include "common/nxsrvobj.h"
#include "common/showntext.h"
#include "platform/core/apphooks.h"
#include "common/nxbaseobj.h"
#include "platform/qt/menu.h"
#include "platform/core/strtable.h"
#include "platform/qt/cdc.h"
#include "platform/qt/gdi.h"
#include "rules/model/rateunits.h"
#include "rules/model/rulemodelhost.h"
#include "rules/model/ruletab.h"

const char *const kQDNetObjFilter = "type = 'host' | type = 'network' | type = 'domain' | type = 'gateway'";

const char *const kQDInstallOnFilter =
    "(quaydam = 'installed' & location = 'internal') | ( quaydam = 'installed' & location = 'internal' & "
    "cluster_member = 'true')";

namespace {

// Selects the shared 8-point font into dc for the life of the object.
class SmallFont {
public:
  explicit SmallFont(CDC *dc) : m_dc(dc)
  {
    CFont *font = nullptr;
    // If no font comes back, m_old stays null and the destructor has nothing to undo. The font is
    // shared, so it is put back but not deleted.
    if (NxDrawGetFont(dc, 8, &font) && font)
      m_old = dc->SelectObject(font);
  }
  ~SmallFont()
  {
    if (m_old)
      m_dc->SelectObject(m_old);
  }

private:
  CDC *m_dc;
  CFont *m_old = nullptr;
};

CString Text(UINT id)
{
  CString text;
  AfxLoadString(id, text);
  return text;
}

CString Rate(int bytesPerSecond)
{
  CRateUnitSettings &units = NxGetRuleModelHost()->GetRateUnits();
  CString number, text;
  FormatDoubleTrimmed(units.ToUnits(bytesPerSecond), number);
  text.Format("%s %s", number.GetString(), units.m_unitName.GetString());
  return text;
}

CPoint Screen(CWnd *wnd, CPoint point)
{
  // The popups want screen coordinates while the mouse handlers get client ones. Without a window
  // the point comes back unchanged.
  if (wnd && wnd->m_hWnd)
    wnd->ClientToScreen(&point);
  return point;
}

}  // namespace

// ------------------------------------------------------------ name

CQDNameColumn::CQDNameColumn(CQDRulesView *view, UINT headerId, int width, int columnIndex, DWORD flags)
    : CRuleColumn(view, headerId, width, columnIndex, flags, -1), m_qdView(view)
{
}

// Measures the same one-line form of the name, in the same font, that DrawCell paints; a change to
// one needs the other.
CSize CQDNameColumn::GetCellSize(CDC *dc, int row)
{
  CQDRule *rule = m_qdView->GetQDRule(row);
  if (!rule)
    return CSize(0, 0);
  SmallFont font(dc);
  return dc->GetTextExtent(NxShownLine(rule->GetName()));
}

void CQDNameColumn::DrawCell(CDC *dc, int row, const CRect &rect)
{
  CQDRule *rule = m_qdView->GetQDRule(row);
  if (!rule)
    return;
  dc->FillSolidRect(&rect, RGB(255, 255, 255));
  SmallFont font(dc);
  // Disabled wins over terminal: a rule that is both keeps the normal text colour and gets just
  // the red cross below.
  COLORREF colour = rule->m_terminal && !rule->IsDisabled() ? RGB(255, 0, 0) : dc->GetTextColor();
  COLORREF oldColour = dc->SetTextColor(colour);
  int mode = dc->SetBkMode(TRANSPARENT);
  CRect r = rect;
  dc->DrawText(NxShownLine(rule->GetName()), &r, DT_LEFT | DT_NOPREFIX);
  dc->SetBkMode(mode);
  dc->SetTextColor(oldColour);
  if (rule->IsDisabled()) {
    CPen pen(0, 3, RGB(255, 0, 0));
    CPen *oldPen = dc->SelectObject(&pen);
    dc->MoveTo(rect.left, rect.top);
    dc->LineTo(rect.right, rect.bottom);
    dc->MoveTo(rect.right, rect.top);
    dc->LineTo(rect.left, rect.bottom);
    // The pen is a local and must be out of dc before its destructor deletes the GDI object.
    dc->SelectObject(oldPen);
  }
}

void CQDNameColumn::OnRButtonDown(UINT, CPoint point, int row, CPoint)
{
  if (!m_qdView->HasWritePermission() || Refused(NXEDIT_CONTEXT_MENU, row))
    return;
  m_qdView->TrackRulePopup(row, Screen(m_qdView, point));
}

void CQDNameColumn::OnLButtonDblClk(UINT, CPoint, int row, CPoint)
{
  // The name of the Default row is fixed, so a double click there does nothing, as it does without
  // write permission.
  if (m_qdView->IsDefaultRow(row) || !m_qdView->HasWritePermission())
    return;
  if (Refused(NXEDIT_COMMENT, row))
    return;
  m_qdView->RenameRule(row, FALSE);
}

// ------------------------------------------------------------ action

CQDActionColumn::CQDActionColumn(CQDRulesView *view, UINT headerId, int width, int columnIndex, DWORD flags,
                                 int cellIndex)
    : CRuleColumn(view, headerId, width, columnIndex, flags, cellIndex), m_qdView(view)
{
  // The order is that of the bitmap indexes in LinesOf, so 0 is the weight picture and 6 the
  // guarantee. A picture that fails to load stays null, and DrawCell then passes NXDRAW_NO_SYMBOL.
  static const char *const kNames[7] = {"454", "457", "459", "460", "456", "458", "455"};
  for (int i = 0; i < 7; ++i) {
    m_bitmaps[i] = new CBitmap;
    if (!m_bitmaps[i]->LoadBitmap(kNames[i])) {
      delete m_bitmaps[i];
      m_bitmaps[i] = nullptr;
    }
  }
}

CQDActionColumn::~CQDActionColumn()
{
  for (CBitmap *bitmap : m_bitmaps)
    delete bitmap;
}

// GetCellSize and DrawCell both build the cell from this list, so its length fixes the height and
// its order the rows. A rate of 0 counts as not set and gives no line: a rule with a weight and
// just a limit gives two lines, a height of 40.
std::vector<CQDActionColumn::Line> CQDActionColumn::LinesOf(const CQDRule *rule)
{
  std::vector<Line> lines;
  if (!rule)
    return lines;
  CString weight;
  weight.Format("%d", rule->m_weight);
  lines.push_back({0, Text(5552), weight});
  if (rule->m_connectionGuarantee > 0)
    lines.push_back({1, Text(5553), Rate(rule->m_connectionGuarantee)});
  if (rule->m_guaranteeAllotment > 0)
    lines.push_back({2, Text(5554), Rate(rule->m_guaranteeAllotment)});
  if (rule->m_admission)
    lines.push_back({3, Text(5555), Text(5568)});
  if (rule->m_limit > 0)
    lines.push_back({4, Text(5565), Rate(rule->m_limit)});
  if (rule->m_connectionLimit > 0)
    lines.push_back({5, Text(5566), Rate(rule->m_connectionLimit)});
  if (rule->m_guarantee > 0)
    lines.push_back({6, Text(5567), Rate(rule->m_guarantee)});
  return lines;
}

CSize CQDActionColumn::GetCellSize(CDC *dc, int row)
{
  CQDRule *rule = m_qdView->GetQDRule(row);
  if (!rule)
    return CSize(0, 0);
  std::vector<Line> lines = LinesOf(rule);
  SmallFont font(dc);
  int width = 0;
  for (const Line &line : lines) {
    // Label and value share one row, so the width needed is that of both with a space between.
    CString text;
    text.Format("%s %s", line.label.GetString(), line.value.GetString());
    width = std::max(width, int(dc->GetTextExtent(text).cx));
  }
  return CSize(width + 41, kLineHeight * int(lines.size()));
}

void CQDActionColumn::DrawCell(CDC *dc, int row, const CRect &rect)
{
  CQDRule *rule = m_qdView->GetQDRule(row);
  if (!rule)
    return;
  std::vector<Line> lines = LinesOf(rule);
  int top = rect.top;
  for (const Line &line : lines) {
    CRect r(rect.left, top, rect.right, top + kLineHeight);
    dc->FillSolidRect(&r, RGB(255, 255, 255));
    NxDrawItem(dc, &r, RGB(255, 255, 255), m_bitmaps[line.bitmap], line.label,
               NXDRAW_VCENTER | (m_bitmaps[line.bitmap] ? DWORD(0) : DWORD(NXDRAW_NO_SYMBOL)), nullptr, 8, RGB(0, 0, 0));
    // The value goes into the label's rectangle, right-aligned and with a transparent background
    // so that the label stays visible. The font leaves dc at the end of each pass, before the next
    // NxDrawItem.
    SmallFont font(dc);
    int mode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(line.value, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(mode);
    top += kLineHeight;
  }
}

void CQDActionColumn::OnLButtonDblClk(UINT, CPoint, int, CPoint) { m_qdView->EditProperties(); }

void CQDActionColumn::OnRButtonDown(UINT, CPoint point, int row, CPoint)
{
  if (Refused(NXEDIT_CONTEXT_MENU, row))
    return;
  m_qdView->TrackActionPopup(row, Screen(m_qdView, point));
}

// ------------------------------------------------------------ object columns

bool QDShowDefaultRulePopup(CNxRulesView *view, int row, int submenu, CPoint point)
{
  // False sends the caller on to its normal handling: the row holds no bandwidth rule, or not the
  // Default one. Past this test the result is true even if the menu cannot be loaded, so that the
  // Default rule does not fall through to the editing popup.
  auto *rule = dynamic_cast<CQDRule *>(view->GetRule(row));
  if (!rule || !rule->IsDefault())
    return false;
  CMenu menu;
  if (!menu.LoadMenu(IDR_QD_CELL_MENUS))
    return true;
  CMenu *popup = menu.GetSubMenu(submenu);
  if (!popup)
    return true;
  // Greyed by position, so that entries without a command id of their own, such as submenus, are
  // covered too.
  for (int i = 0, n = popup->GetMenuItemCount(); i < n; ++i)
    popup->EnableMenuItem(UINT(i), MF_BYPOSITION | MF_GRAYED);
  CPoint screen = Screen(view, point);
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, view);
  return true;
}

int CQDNetObjColumn::OnAdd() { return AddFromPicker(0, -1, m_newSubmenu, m_candidateCategory, kQDNetObjFilter); }

void CQDNetObjColumn::OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell)
{
  // The number is a submenu's position in IDR_QD_CELL_MENUS: 0 here, 6 for services, 5 for Install
  // On and 24 for time. Reordering that menu means changing these calls.
  if (!QDShowDefaultRulePopup(m_view, row, 0, point))
    CNetObjClipColumn::OnRButtonDown(flags, point, row, inCell);
}

CString CQDServiceColumn::AllServicesQuery()
{
  // A gap at any step, from the store down to the attribute, ends in an empty text rather than a
  // null pointer.
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *queries = store ? store->GetCategory(NXCAT_SERVICE_COLUMN_RULES) : nullptr;
  CNxObject *all = queries ? queries->Lookup("All") : nullptr;
  const char *text = all ? GetAttrString(all->GetSet(), NxAtom("query")) : nullptr;
  return CString(text ? text : "");
}

int CQDServiceColumn::OnAdd()
{
  // Read at each Add, so a changed query in the store counts from the next one. The local string
  // keeps the text alive during the picker call.
  CString filter = AllServicesQuery();
  return AddFromPicker(1, -1, m_newSubmenu, m_candidateCategory, filter, 568, 595);
}

void CQDServiceColumn::OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell)
{
  // The Default rule comes before the permission test: its popup is all grey, so it can be shown
  // without write permission.
  if (QDShowDefaultRulePopup(m_view, row, 6, point))
    return;
  if (!m_view->HasWritePermission())
    return;
  CServiceClipColumn::OnRButtonDown(flags, point, row, inCell);
}

void CQDServiceColumn::CustomizeCellMenu(CMenu *menu, int row)
{
  CServiceClipColumn::CustomizeCellMenu(menu, row);
  // GetMenuState gives -1 for an id the menu lacks, so an item that is already there is not
  // inserted a second time.
  if (menu->GetMenuState(ID_CELL_ADD_RESOURCE_ETM, MF_BYCOMMAND) == UINT(-1))
    menu->InsertMenu(ID_CELL_EDIT, MF_BYCOMMAND | MF_STRING, ID_CELL_ADD_RESOURCE_ETM, "Add With &Resource...");
  // Offered while the service-with-resource dialog is there to make the pair.
  bool offered = NxFindClassEditor(RUNTIME_CLASS(CNxCompoundSrvObj)) != nullptr;
  menu->EnableMenuItem(ID_CELL_ADD_RESOURCE_ETM, offered ? MF_ENABLED : MF_GRAYED);
}

CQDTrackColumn::CQDTrackColumn(CNxRulesView *view, UINT headerId, int width, int columnIndex, DWORD flags,
                               int cellIndex)
    : CTrackColumn(view, headerId, width, columnIndex, flags, cellIndex, nullptr)
{
  // m_offered is constructed after the base class, so the base is given a null list and the
  // pointer is set here, once the member exists.
  m_objects = &m_offered;
  TakeOfferedTracks();
}

void CQDTrackColumn::TakeOfferedTracks()
{
  // The same list object is refilled, so m_objects stays valid. It borrows the store's tracks
  // without owning them, and without a store it ends up empty.
  m_offered.RemoveAll();
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return;
  CObList &tracks = store->GetTracks();
  for (POSITION pos = tracks.GetHeadPosition(); pos;) {
    auto *track = static_cast<CNxObject *>(tracks.GetNext(pos));
    const char *name = track ? track->GetName() : "";
    // A null track was given an empty name above and drops out here. The comparison is
    // case-sensitive.
    if (*name && strcmp(name, "Account") != 0)
      m_offered.AddTail(track);
  }
}

void CQDTrackColumn::OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell)
{
  TakeOfferedTracks();
  CTrackColumn::OnRButtonDown(flags, point, row, inCell);
}

CSize CQDTrackColumn::GetCellSize(CDC *dc, int row)
{
  // The refresh must come before the base call, which would otherwise work with pointers taken
  // before a reload.
  TakeOfferedTracks();
  return CTrackColumn::GetCellSize(dc, row);
}

void CQDInstallOnColumn::OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell)
{
  if (!QDShowDefaultRulePopup(m_view, row, 5, point))
    CInterfaceInstallOnColumn::OnRButtonDown(flags, point, row, inCell);
}

void CQDTimeColumn::OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell)
{
  // Same order as in the service column: the Default rule's popup, then the permission, then the
  // base class menu.
  if (QDShowDefaultRulePopup(m_view, row, 24, point))
    return;
  if (!m_view->HasWritePermission())
    return;
  CTimeColumn::OnRButtonDown(flags, point, row, inCell);
}
