#include "nodeboard/ssview.h"
#include "nodeboard/nbrefusal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/latework.h"
#include "common/modulegone.h"
#include "common/nxbaseobj.h"
#include "nodeboard/res/nbres.h"
#include "common/nxsession.h"
#include "nodeboard/nbapp.h"
#include "nodeboard/ssalerts.h"
#include "nodeboard/ssdoc.h"
#include "nodeboard/ssseldlg.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "nodeboard/sspages.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/menu.h"
#include "platform/qt/toolbar.h"
#include "platform/qt/winutil.h"
#include "platform/qt/wndwatch.h"

namespace {

// The product flags' order and the commands and names that find them.
struct ProductCommand {
  UINT command;
  const char *name;
};
const ProductCommand kProductCommands[4] = {{ID_NB_NX_DETAILS, "Tunvara && Nexora"},
                                            {ID_NB_HA_DETAILS, "High Availability"},
                                            {ID_NB_QD_DETAILS, "Quaydam"},
                                            {ID_NB_COMPRESSION_DETAILS, "Compression"}};
constexpr int kHeaderStrip = CSsGroupHeader::kHeight;
// The width of a vertical scroll bar the list shows when its rows do not fit.
constexpr int kVerticalScrollBar = 16;

// The row's texts from the third cell on (an icon column as "#n"), each
// column widened to its text; "$" leaves the width alone. A status sets its
// whole row again while most cells say what they said before: only a cell
// whose text changed is set, since each set asks for the row's repaint
// (whoever sets a row repaints it once when done).
void SetRowTexts(CSsStatusListCtrl &list, int row, const std::vector<CSsColumnDescriptor> &columns,
                 const CSsCells &cells)
{
  for (size_t d = 2; d < columns.size() && d < cells.size(); ++d) {
    CString text;
    if (columns[d].iconColumn)
      text.Format("#%d", cells[d].value);
    else
      text = cells[d].text;
    int column = int(d) - 1;
    if (list.GetItemText(row, column) != text)
      list.SetItemText(row, column, text);
    int width = list.GetStringWidth(text) + 10;
    if (text != "$" && list.GetColumnWidth(column) < width)
      list.SetColumnWidth(column, width);
  }
}

}  // namespace

IMPLEMENT_DYNCREATE(CSsView, CScrollView)

BEGIN_MESSAGE_MAP(CSsView, CScrollView)
  ON_COMMAND(ID_NB_ICONS_VIEW, OnIconsView)
  ON_COMMAND(ID_NB_DETAILS_VIEW, OnDetailsView)
  ON_UPDATE_COMMAND_UI(ID_NB_ICONS_VIEW, OnUpdateIconsView)
  ON_UPDATE_COMMAND_UI(ID_NB_DETAILS_VIEW, OnUpdateDetailsView)
  ON_COMMAND(ID_NB_NX_DETAILS, OnNxDetails)
  ON_COMMAND(ID_NB_QD_DETAILS, OnQdDetails)
  ON_COMMAND(ID_NB_COMPRESSION_DETAILS, OnCompressionDetails)
  ON_COMMAND(ID_NB_HA_DETAILS, OnHaDetails)
  ON_UPDATE_COMMAND_UI(ID_NB_NX_DETAILS, OnUpdateProductDetails)
  ON_UPDATE_COMMAND_UI(ID_NB_QD_DETAILS, OnUpdateProductDetails)
  ON_UPDATE_COMMAND_UI(ID_NB_COMPRESSION_DETAILS, OnUpdateProductDetails)
  ON_UPDATE_COMMAND_UI(ID_NB_HA_DETAILS, OnUpdateProductDetails)
  ON_COMMAND(ID_NB_MODULE_UPDATE, OnModuleUpdate)
  ON_COMMAND(ID_NB_MODULE_HIDE, OnModuleHide)
  ON_COMMAND(ID_NB_RELOAD_MODULES, OnReloadModules)
  ON_COMMAND(ID_NB_ALERTS, OnAlerts)
  ON_COMMAND(ID_NB_SHOW_HIDE, OnShowHide)
  ON_COMMAND(ID_NB_AUTO_UPDATE, OnAutoUpdate)
  ON_UPDATE_COMMAND_UI(ID_NB_SHOW_HIDE, OnUpdateSelectModules)
  ON_UPDATE_COMMAND_UI(ID_NB_AUTO_UPDATE, OnUpdateSelectModules)
  ON_UPDATE_COMMAND_UI(ID_NB_REALTIME_MONITOR, OnUpdateRealTimeMonitor)
  ON_MESSAGE(WM_REDRAW_UP_HEADER, OnRedrawUpHeader)
  ON_MESSAGE(WM_RESIZE_CONTROLS, OnResizeControls)
  ON_MESSAGE(WM_ITEM_DBLCLICKED, OnItemDblClickedMessage)
  // Ctrl+P: what the view shows, on as many pages as it takes.
  ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
END_MESSAGE_MAP()

CSsView::CSsView() = default;

CSsView::~CSsView()
{
  m_alertHandler.reset();
  if (m_alerts) {
    m_alerts->DestroyWindow();
    delete m_alerts;
  }
}

CSsDoc *CSsView::GetDocument() const { return static_cast<CSsDoc *>(m_pDocument); }

int CSsView::OnCreate(LPCREATESTRUCT cs)
{
  if (CScrollView::OnCreate(cs) == -1)
    return -1;
  m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED, CRect(0, 0, 0, 0), this, 1);
  SetScrollSizes(MM_TEXT, CSize(0, 0));
  m_header.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 2);
  m_header.SetList(&m_list);
  // The Alerts window lives as long as the view, hidden until needed.
  m_alerts = new CSsAlertsDlg;
  m_alerts->CreateHidden(this);
  return 0;
}

void CSsView::OnDestroy()
{
  m_alertHandler.reset();
  CScrollView::OnDestroy();
}

int CSsView::RegisterAlerts()
{
  CNxSession *session = GetSession();
  if (!session)
    return 0;
  // The handler first: an alert may follow the subscription's answer at once.
  if (!m_alertHandler)
    m_alertHandler = std::make_unique<CAlertNotifyHandler>(session, m_alerts);
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Add(NxAtom("service"), new NxSet(NxAtom("nxm-alert")));
  NbSubscribing subscribing(kNbAlertsRefused);
  int result = session->SendCommand("register-service", body, nullptr, 1, 1, 0, 1);
  nxset_release(body);
  return result == 0 ? 1 : 0;
}

void CSsView::OnAlerts()
{
  if (m_alerts)
    m_alerts->ShowAlerts();
}

void CSsView::OnShowHide()
{
  CSsDoc *doc = GetDocument();
  CSsSelectModulesDlg dlg(doc, 1);
  doc->m_selectDlg = &dlg;
  dlg.DoModal();
  // Ended by the kill question: the document and this view go with the program.
  if (!NbStillRunning())
    return;
  doc->m_selectDlg = nullptr;
  Invalidate();
  RefillRows();
  recomputeTiles();
}

void CSsView::OnAutoUpdate()
{
  CSsDoc *doc = GetDocument();
  CSsAutoUpdateDlg dlg(doc);
  doc->m_selectDlg = &dlg;
  INT_PTR result = dlg.DoModal();
  if (!NbStillRunning())
    return;
  doc->m_selectDlg = nullptr;
  if (result == IDOK) {
    doc->RequestStatuses(nullptr, 1);
    KillTimer(kAutoUpdateTimer);
    m_autoTimer = 0;
    StartAutoUpdate();
  }
  if (m_details)
    m_list.SetFocus();
}

void CSsView::OnInitialUpdate()
{
  CScrollView::OnInitialUpdate();
  if (CSsDoc *doc = GetDocument()) {
    m_header.SetTable(&doc->Table());
    m_list.SetIconTable(&doc->Table().IconTable());
  }
}

// ---------------------------------------------------------------------------
// Filling the list

void CSsView::ApplyProducts()
{
  CSsDoc *doc = GetDocument();
  for (int &p : m_products)
    p = -1;
  CSsModuleTable &table = doc->Table();
  for (int i = 0; i < table.ProductCount(); ++i)
    for (int k = 0; k < 4; ++k)
      if (!strcmp(table.ProductDescriptor(i)->displayName, kProductCommands[k].name))
        m_products[k] = 1;
  m_list.SetImageList(&table.LargeImages(), LVSIL_NORMAL);
  m_list.SetImageList(&table.SmallImages(), LVSIL_SMALL);
  m_list.SetIconTable(&table.IconTable());
  m_header.SetTable(&table);
  RebuildColumns();
}

void CSsView::RebuildColumns()
{
  // From the last: each row's texts then lose their last entry instead of
  // moving all the others down once per column.
  for (int c = m_list.GetColumnCount() - 1; c >= 0; --c)
    m_list.DeleteColumn(c);
  std::vector<CSsColumnDescriptor> columns;
  GetDocument()->Table().ColumnDescriptors(columns);
  int at = 0;
  for (size_t d = 0; d < columns.size(); ++d) {
    if (d == 1)
      continue;  // the state shows as the row's image
    const CString &title = columns[d].title;
    bool separator = title == "$";
    m_list.InsertColumn(at++, separator ? "" : title.GetString(), LVCFMT_CENTER,
                        separator ? 8 : m_list.GetStringWidth(title) + 12);
  }
  m_list.SetColumnCount(columns.empty() ? 0 : int(columns.size()) - 1);
  m_header.Rebuild();
  CRect client;
  GetClientRect(&client);
  Layout(client.Width(), client.Height());
}

void CSsView::RefillRows()
{
  CSsDoc *doc = GetDocument();
  CSsModuleTable &table = doc->Table();
  m_header.ShowWindow(SW_SHOW);
  int noted = 0;
  for (int i = m_list.GetItemCount() - 1; i >= 0; --i)
    if (m_list.GetItemState(i, LVIS_SELECTED)) {
      noted = i;
      break;
    }
  std::vector<CSsColumnDescriptor> columns;
  table.ColumnDescriptors(columns);
  m_list.DeleteAllItems();
  m_list.SetConnected(m_host->IsConnected() != 0);
  int smallWidth = 16;
  CSsCells cells;
  for (int r = 0; r < table.DisplayCount(); ++r) {
    table.RowCells(r, cells);
    if (cells.size() < 2)
      continue;
    m_list.InsertItem(r, cells[0].text, cells[1].value);
    if (r == noted)
      m_list.SetItemState(r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    int nameWidth = m_list.GetStringWidth(cells[0].text) + smallWidth + 12;
    if (m_list.GetColumnWidth(0) < nameWidth)
      m_list.SetColumnWidth(0, nameWidth);
    SetRowTexts(m_list, r, columns, cells);
  }
  m_list.Invalidate();
  m_header.Rebuild();
  CRect client;
  GetClientRect(&client);
  Layout(client.Width(), client.Height());
  if (m_details)
    m_list.SetFocus();
  else
    SetFocus();
  recomputeTiles();
  m_selectedTile = -1;
  if (!m_details)
    Invalidate();
}

void CSsView::UpdateRow(int row)
{
  CSsModuleTable &table = GetDocument()->Table();
  if (row < 0 || row >= m_list.GetItemCount() || row >= table.DisplayCount()) {
    RefillRows();
    return;
  }
  std::vector<CSsColumnDescriptor> columns;
  table.ColumnDescriptors(columns);
  CSsCells cells;
  table.RowCells(row, cells);
  LVITEM item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = cells.size() > 1 ? cells[1].value : 0;
  m_list.SetItem(&item);
  SetRowTexts(m_list, row, columns, cells);
  if (m_details)
    m_list.RedrawItems(row, row);
  else {
    CRect r = tileRect(row);
    r.OffsetRect(-GetScrollPosition().x, -GetScrollPosition().y);
    InvalidateRect(&r, FALSE);
  }
}

void CSsView::Layout(int width, int height)
{
  if (!m_list.m_hWnd || !m_header.m_hWnd)
    return;
  if (!m_details) {
    m_list.MoveWindow(0, 0, 0, 0);
    m_header.MoveWindow(0, 0, 0, 0);
    return;
  }
  int total = 0;
  for (int c = 0; c < m_list.GetColumnCount(); ++c)
    total += m_list.GetColumnWidth(c);
  if (total == 0)
    return;
  int rowHeight = 0, headerHeight = 0;
  CRect row;
  if (m_list.GetItemCount() > 0 && m_list.GetItemRect(0, &row, LVIR_BOUNDS)) {
    rowHeight = row.Height();
    headerHeight = row.top + m_list.GetTopIndex() * rowHeight;
  }
  if (height < m_list.GetItemCount() * rowHeight + headerHeight + 20)
    total += kVerticalScrollBar;
  int w = std::min(total, width);
  m_list.MoveWindow(0, kHeaderStrip, w, std::max(0, height - kHeaderStrip));
  m_header.MoveWindow(0, 0, w, kHeaderStrip);
}

// ---------------------------------------------------------------------------
// Messages of the list

LRESULT CSsView::OnRedrawUpHeader(WPARAM, LPARAM)
{
  m_list.MessageTaken(WM_REDRAW_UP_HEADER);
  m_header.Rebuild();
  return 0;
}

LRESULT CSsView::OnResizeControls(WPARAM, LPARAM)
{
  m_list.MessageTaken(WM_RESIZE_CONTROLS);
  CRect client;
  GetClientRect(&client);
  Layout(client.Width(), client.Height());
  m_header.Invalidate();
  return 0;
}

LRESULT CSsView::OnItemDblClickedMessage(WPARAM wParam, LPARAM)
{
  OnItemDblClicked(int(wParam));
  return 0;
}

void CSsView::OnItemDblClicked(int row)
{
  if (row == -1)
    return;
  CSSPropertySheet sheet;
  GetDocument()->Table().BuildSheet(&sheet, row);
  m_openSheet = &sheet;
  sheet.DoModal();
  if (!NbStillRunning())
    return;
  m_openSheet = nullptr;
  if (m_details)
    m_list.SetFocus();
}

void CSsView::CancelOwnDialogs()
{
  if (m_openSheet)
    m_openSheet->EndDialog(IDCANCEL);
  if (CSsDoc *doc = GetDocument()) {
    if (doc->m_selectDlg)
      doc->m_selectDlg->EndDialog(IDCANCEL);
    if (doc->m_optionsDlg)
      doc->m_optionsDlg->EndDialog(IDCANCEL);
  }
}

// ---------------------------------------------------------------------------
// Modes and commands

void CSsView::SetDetailsMode(int details)
{
  m_details = details;
  CRect client;
  GetClientRect(&client);
  if (!details) {
    Layout(client.Width(), client.Height());
    Invalidate();
    recomputeTiles();
    SetFocus();
    return;
  }
  CSsModuleTable &table = GetDocument()->Table();
  m_list.SetImageList(&table.LargeImages(), LVSIL_NORMAL);
  m_list.SetImageList(&table.SmallImages(), LVSIL_SMALL);
  RefillRows();
  SetScrollSizes(MM_TEXT, CSize(0, 0));
  Invalidate();
  Layout(client.Width(), client.Height());
  m_header.Rebuild();
  m_list.SetFocus();
}

void CSsView::OnIconsView() { SetDetailsMode(0); }
void CSsView::OnDetailsView() { SetDetailsMode(1); }
void CSsView::OnUpdateIconsView(CCmdUI *cmdUI)
{
  nudgeModeButton(ID_NB_ICONS_VIEW, !m_details);
  cmdUI->SetCheck(m_details ? 0 : 1);
}

void CSsView::OnUpdateDetailsView(CCmdUI *cmdUI)
{
  nudgeModeButton(ID_NB_DETAILS_VIEW, m_details != 0);
  cmdUI->SetCheck(m_details ? 1 : 0);
}

void CSsView::nudgeModeButton(UINT command, bool checked)
{
  // A flat tool bar redraws a button that changed its pressed state only
  // when the pointer moves over it: a move over the button, no buttons down.
  CFrameWnd *frame = GetParentFrame();
  CToolBar *bar = frame ? DYNAMIC_DOWNCAST(CToolBar, frame->GetDlgItem(AFX_IDW_TOOLBAR)) : nullptr;
  int index = bar ? bar->CommandToIndex(command) : -1;
  if (index < 0)
    return;
  bool pressed = (bar->GetButtonStyle(index) & TBBS_CHECKED) != 0;
  if (pressed == checked)
    return;
  CRect button;
  bar->GetItemRect(index, &button);
  bar->PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(button.left + 5, button.top + 5));
}

int CSsView::productIndex(UINT command) const
{
  for (int k = 0; k < 4; ++k)
    if (kProductCommands[k].command == command)
      return k;
  return -1;
}

void CSsView::toggleProduct(UINT id)
{
  int k = productIndex(id);
  if (k < 0 || m_products[k] < 0)
    return;
  m_products[k] = m_products[k] ? 0 : 1;
  GetDocument()->Table().SetExpanded(kProductCommands[k].name, m_products[k]);
  RebuildColumns();
  RefillRows();
}

void CSsView::OnNxDetails() { toggleProduct(ID_NB_NX_DETAILS); }
void CSsView::OnQdDetails() { toggleProduct(ID_NB_QD_DETAILS); }
void CSsView::OnCompressionDetails() { toggleProduct(ID_NB_COMPRESSION_DETAILS); }
void CSsView::OnHaDetails() { toggleProduct(ID_NB_HA_DETAILS); }

void CSsView::OnUpdateProductDetails(CCmdUI *cmdUI)
{
  int k = productIndex(cmdUI->m_nID);
  bool on = m_details && k >= 0 && m_products[k] >= 0;
  cmdUI->Enable(on);
  cmdUI->SetCheck(on && m_products[k] == 1 ? 1 : 0);
}

// Show/Hide Objects and Automatic Update: a choice made while the
// connection is out would not be kept (the close wrote the settings as they
// stood), so neither opens then.
void CSsView::OnUpdateSelectModules(CCmdUI *cmdUI)
{
  cmdUI->Enable(GetDocument()->OutstandingFetches() == 0 && m_host->IsConnected());
}

void CSsView::OnUpdateRealTimeMonitor(CCmdUI *cmdUI)
{
  // The bandwidth product's handler exists.
  cmdUI->Enable(m_products[2] >= 0);
}

void CSsView::OnReloadModules() { GetDocument()->ReloadModules(); }

// ---------------------------------------------------------------------------
// Timers

void CSsView::StartAutoUpdate()
{
  CSsDoc *doc = GetDocument();
  if (doc && doc->m_autoEnabled && doc->m_autoInterval > 0)
    m_autoTimer = SetTimer(kAutoUpdateTimer, UINT(doc->m_autoInterval) * 60000u);
  else if (m_autoTimer) {
    KillTimer(kAutoUpdateTimer);
    m_autoTimer = 0;
  }
}

void CSsView::StartReconnectTimer() { SetTimer(kReconnectTimer, kReconnectPeriod); }
void CSsView::StopReconnectTimer() { KillTimer(kReconnectTimer); }

void CSsView::OnTimer(UINT_PTR id)
{
  if (id == kAutoUpdateTimer) {
    // While the server is out, the request could only fail and say so: the
    // reconnection asks for the statuses once it is back.
    if (GetDocument()->OutstandingFetches() == 0 && m_host->IsConnected())
      GetDocument()->RequestStatuses(nullptr, 1);
  } else if (id == kReconnectTimer) {
    m_host->OnReconnectTimer();
  }
  CScrollView::OnTimer(id);
}

// ---------------------------------------------------------------------------
// Window messages

void CSsView::OnSize(UINT type, int cx, int cy)
{
  CScrollView::OnSize(type, cx, cy);
  Layout(cx, cy);
  if (!m_details)
    recomputeTiles();
}

BOOL CSsView::OnEraseBkgnd(CDC *dc)
{
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
  return TRUE;
}

BOOL CSsView::OnSetCursor(CWnd *wnd, UINT hitTest, UINT message)
{
  CSsDoc *doc = GetDocument();
  if (doc && doc->OutstandingFetches() > 0) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    CString text;
    text.LoadString(IDS_GETTING_DATA);
    m_host->SetMessageText(text);
    return TRUE;
  }
  return CScrollView::OnSetCursor(wnd, hitTest, message);
}

void CSsView::OnUpdate(CView *, LPARAM hint, CObject *)
{
  // Hint 1 + n: the n-th shown module's status changed; its row or tile
  // repaints (the list row itself is refreshed by UpdateRow).
  if (hint <= 0 || m_details)
    return;
  CSsDoc *doc = GetDocument();
  CSsModuleEntry *entry = doc ? doc->ShownEntry(int(hint) - 1) : nullptr;
  if (!entry)
    return;
  int row = doc->Table().DisplayRowOf(entry->name);
  if (row < 0)
    return;
  CRect r = HintRect(row);
  InvalidateRect(&r, FALSE);
}

CRect CSsView::HintRect(int row) const
{
  // The tile, at least a status picture over one status line per product,
  // with 30-pixel margins (neighbours repaint as they were).
  CRect r = tileRect(row);
  if (CSsDoc *doc = GetDocument()) {
    CSize picture = doc->InstalledBitmapSize(), line = doc->StatusLineSize();
    int products = doc->Table().ProductCount();
    r.right = std::max(r.right, r.left + std::max(picture.cx, line.cx));
    r.bottom = std::max(r.bottom, r.top + picture.cy + products * line.cy);
  }
  r.InflateRect(30, 30);
  r.OffsetRect(-GetScrollPosition().x, -GetScrollPosition().y);
  return r;
}

// ---------------------------------------------------------------------------
// Icon mode

int CSsView::TileHeight() const
{
  CSsDoc *doc = GetDocument();
  return 19 * (doc ? doc->Table().ProductCount() : 0) + 71;
}

void CSsView::recomputeTiles()
{
  CRect client;
  GetClientRect(&client);
  m_tilesPerRow = std::max(1, int(client.Width()) / kTileWidth);
  if (m_details)
    return;
  int count = GetDocument() ? GetDocument()->Table().DisplayCount() : 0;
  int rows = (count + m_tilesPerRow - 1) / m_tilesPerRow;
  SetScrollSizes(MM_TEXT, CSize(m_tilesPerRow * kTileWidth, rows * TileHeight()));
}

CRect CSsView::tileRect(int index) const
{
  int x = (index % m_tilesPerRow) * kTileWidth;
  int y = (index / m_tilesPerRow) * TileHeight();
  return CRect(x, y, x + kTileWidth, y + TileHeight());
}

void CSsView::OnDraw(CDC *dc)
{
  if (!m_host->IsConnected() || m_details)
    return;
  CSsModuleTable &table = GetDocument()->Table();
  int first = 0, last = table.DisplayCount();
  // Each tile draws inside its own rectangle, so only the rows of tiles that
  // reach into the clip box are drawn: repainting the tile of one status
  // costs the same with twenty thousand modules as with twenty.
  CRect clip;
  int region = dc->GetClipBox(&clip);
  if (region == NULLREGION)
    return;
  if (region != ERROR_REGION && last > 0) {
    int h = TileHeight();
    int top = std::max(0, int(clip.top)), bottom = int(clip.bottom);
    if (bottom <= top)
      return;
    first = std::min(last, top / h * m_tilesPerRow);
    last = int(std::min<int64_t>(last, (int64_t(bottom - 1) / h + 1) * m_tilesPerRow));
  }
  // One font for the whole pass: every tile writes in it.
  CFont font;
  font.CreatePointFont(80, "MS Sans Serif", dc);
  CFont *oldFont = dc->SelectObject(&font);
  for (int i = first; i < last; ++i) {
    CRect r = tileRect(i);
    if (region != ERROR_REGION && (r.right <= clip.left || r.left >= clip.right))
      continue;
    DrawTile(dc, i, r.left, r.top, i == m_selectedTile);
  }
  dc->SelectObject(oldFont);
}

void CSsView::DrawTile(CDC *dc, int row, int x, int y, bool selected)
{
  CSsModuleTable &table = GetDocument()->Table();
  COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  UINT imageStyle = selected ? (ILD_TRANSPARENT | ILD_BLEND50) : ILD_TRANSPARENT;
  dc->SetBkColor(back);
  dc->SetTextColor(fore);
  int oldMode = dc->SetBkMode(OPAQUE);
  std::vector<CSsTileEntry> tile;
  table.TileData(row, tile);
  if (!tile.empty()) {
    table.LargeImages().Draw(dc, SS_ICON_MODULE, CPoint(x + (kTileWidth - 32) / 2, y + 8), imageStyle);
    CRect name(x + 6, y + 44, x + kTileWidth - 6, y + 59);
    dc->DrawText(tile[0].text, &name, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  int top = y + 63;
  for (size_t i = 1; i < tile.size(); ++i) {
    if (tile[i].text.IsEmpty())
      continue;  // no gap for a product the module lacks
    if (tile[i].icon >= 0)
      table.IconTable().Images().Draw(dc, tile[i].icon, CPoint(x + 6, top), imageStyle);
    dc->SetTextColor(selected ? fore : tile[i].normalColour ? GetSysColor(COLOR_WINDOWTEXT) : RGB(255, 0, 0));
    CRect text(x + 26, top, x + kTileWidth - 6, top + 15);
    dc->DrawText(tile[i].text, &text, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
    top += 19;
  }
  dc->SetBkMode(oldMode);
}

int CSsView::TileAt(CPoint client) const
{
  if (m_details)
    return -1;
  CPoint p(client.x + GetScrollPosition().x, client.y + GetScrollPosition().y);
  int count = GetDocument() ? GetDocument()->Table().DisplayCount() : 0;
  if (p.x < 0 || p.y < 0 || p.x >= m_tilesPerRow * kTileWidth)
    return -1;
  int index = (p.y / TileHeight()) * m_tilesPerRow + p.x / kTileWidth;
  return index < count ? index : -1;
}

bool CSsView::HitTestTile(CPoint client)
{
  m_selectedTile = TileAt(client);
  return m_selectedTile >= 0;
}

void CSsView::OnLButtonDown(UINT flags, CPoint point)
{
  if (!m_details) {
    HitTestTile(point);
    Invalidate();
  }
  CScrollView::OnLButtonDown(flags, point);
}

void CSsView::OnLButtonDblClk(UINT flags, CPoint point)
{
  if (!m_details && HitTestTile(point))
    OnItemDblClicked(m_selectedTile);
  CScrollView::OnLButtonDblClk(flags, point);
}

void CSsView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
  if (!m_details) {
    int s = m_selectedTile, n = m_tilesPerRow;
    int c = GetDocument()->Table().DisplayCount();
    int target = s;
    bool move = true;
    switch (key) {
      case VK_RETURN:
        move = false;
        if (s != -1)
          OnItemDblClicked(s);
        break;
      case VK_LEFT:
        if (s % n != 0)
          target = s - 1;
        break;
      case VK_UP:
        if (s / n != 0)
          target = s - n;
        break;
      case VK_RIGHT: {
        int t = s + 1;
        if (t % n < c)
          target = t == c ? t - n : t;
        break;
      }
      case VK_DOWN:
        if (s + n < c)
          target = s + n;
        break;
      default:
        move = false;
    }
    if (move)
      m_selectedTile = target >= 0 && target < c ? target : -1;
    Invalidate();
  }
  CScrollView::OnKeyDown(key, repeat, flags);
}

void CSsView::OnRButtonDown(UINT flags, CPoint point)
{
  if (!m_details) {
    // The module drawn in the clicked tile.
    CSsDoc *doc = GetDocument();
    const CSsModuleRecord *record = doc->Table().DisplayRecord(TileAt(point));
    CSsModuleEntry *entry = record ? doc->FindEntry(record->name) : nullptr;
    m_contextModule = entry ? entry->name : CString();
    CMenu menu;
    if (entry && menu.LoadMenu(IDR_MODULE_POPUP)) {
      CMenu *popup = menu.GetSubMenu(0);
      popup->CheckMenuItem(ID_NB_MODULE_UPDATE, entry->updated ? MF_CHECKED : 0);
      CPoint screen = point;
      ClientToScreen(&screen);
      popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    }
  }
  CScrollView::OnRButtonDown(flags, point);
}

// The module whose tile the menu was opened on, once what came while the
// menu stood (another administrator's change, a login again) is taken in:
// a module the server no longer lists is said to be gone, with what the
// command therefore did not do, never acted on in silence. Null then, or
// when the view went meanwhile.
CSsModuleEntry *CSsView::menuModule(const char *notDone)
{
  const CString name = m_contextModule;
  if (name.IsEmpty())
    return nullptr;
  NxWndWatch self(this);
  NxRunLateWorkNow();
  if (self.Gone() || !m_hWnd)
    return nullptr;
  CSsModuleEntry *entry = GetDocument()->FindEntry(name);
  if (!entry)
    NxTellModuleGone(name, notDone);
  return entry;
}

void CSsView::OnModuleUpdate()
{
  CSsDoc *doc = GetDocument();
  CSsModuleEntry *entry = menuModule("Its status was not updated.");
  if (!entry)
    return;
  if (entry->updated) {
    entry->updated = 0;
    return;
  }
  // It takes part before its own request goes: a reload or a new login
  // during that wait asks for its status with the others'. The entry may be
  // gone after the wait, so it is not touched then.
  entry->updated = 1;
  if (entry->object && entry->object->GetSet())
    doc->RequestStatuses(entry->object->GetSet(), 1);
}

void CSsView::OnModuleHide()
{
  CSsDoc *doc = GetDocument();
  CSsModuleEntry *entry = menuModule("It was not hidden.");
  if (!entry)
    return;
  doc->SetEntryShown(entry, 0);
  doc->Table().SetShown(entry->name, 0);
  Invalidate();
  RefillRows();
  recomputeTiles();
}
