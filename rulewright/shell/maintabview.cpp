/*
 * Shows the policy views as pages of one tab control and tells the frame and the application which
 * page is in front. The host keeps views, titles and icon indexes in parallel lists whose
 * positions equal the tab positions, so inserting and removing must change lists and control
 * together. Clicks and selection changes end in ActivateSelected, which swaps the visible view and
 * then calls a hook. The derived host makes the view of each available policy kind and remembers
 * it, so that a tab taken away can return.
 */
#include "shell/maintabview.h"

#include "bandwidth/cmrulesview.h"
#include "bandwidth/qdtreeview.h"
#include "bandwidth/qdview.h"
#include "common/nxobjstore.h"
#include "platform/core/strtable.h"
#include "platform/qt/frame.h"
#include "platform/qt/notifyhdr.h"
#include "platform/qt/winutil.h"
#include "rules/editorhost.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/res/rwres.h"
#include "shell/rulewright.h"

namespace {

CMainTabView *g_mainTabView = nullptr;

// Transparent colour of the tab icons.
constexpr COLORREF kIconMask = RGB(255, 0, 255);
constexpr UINT kTabCtrlId = 1;

int FrameWidth() { return GetSystemMetrics(SM_CXFRAME); }

}  // namespace

CMainTabView *GetMainTabView() { return g_mainTabView; }

RwPolicyTabKind *RwPolicyTabKinds()
{
  // The kind numbers index this table directly, so the rows must stay in the order of the RW_TAB
  // values.
  static RwPolicyTabKind kinds[] = {
      {IDS_SECURITY_POLICY, IDI_TAB_SECURITY, RUNTIME_CLASS(CNxRulesRBView)},
      {IDS_ADDRESS_TRANSLATION, IDI_TAB_ADDRESS_TRANSLATION, RUNTIME_CLASS(CNxRulesAdTrView)},
      {IDS_BANDWIDTH_POLICY, IDI_TAB_BANDWIDTH, RUNTIME_CLASS(CQDView)},
      {IDS_COMPRESSION_POLICY, IDI_TAB_COMPRESSION, RUNTIME_CLASS(CCMRulesView)},
  };
  return kinds;
}

IMPLEMENT_DYNCREATE(CPlainPolicyView, CView)
IMPLEMENT_DYNCREATE(CMainTabView, CView)
IMPLEMENT_DYNCREATE(CNorvaneMainTabView, CMainTabView)

// ---- the tab control

void CMainTabCtrl::ActivateParent()
{
  if (auto *host = dynamic_cast<CMainTabView *>(GetParent()))
    host->ActivateSelected();
}

// The base class runs first, so that ActivateParent reads the selection as the click left it.
// Clicking the tab already selected sends no selection change; this call is what makes its view
// the frame's active one again.
void CMainTabCtrl::OnLButtonDown(UINT flags, CPoint point)
{
  CTabCtrl::OnLButtonDown(flags, point);
  ActivateParent();
}

void CMainTabCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
  CTabCtrl::OnLButtonDblClk(flags, point);
  ActivateParent();
}

void CMainTabCtrl::OnRButtonDown(UINT flags, CPoint point)
{
  CTabCtrl::OnRButtonDown(flags, point);
  ActivateParent();
}

void CMainTabCtrl::OnRButtonDblClk(UINT flags, CPoint point)
{
  CTabCtrl::OnRButtonDblClk(flags, point);
  ActivateParent();
}

// ---- the tab host

CMainTabView::CMainTabView() = default;

CMainTabView::~CMainTabView()
{
  if (g_mainTabView == this)
    g_mainTabView = nullptr;
}

BOOL CMainTabView::PreCreateWindow(CREATESTRUCT &cs)
{
  cs.style |= WS_CLIPCHILDREN;
  return CView::PreCreateWindow(cs);
}

int CMainTabView::OnCreate(LPCREATESTRUCT cs)
{
  if (CView::OnCreate(cs) == -1)
    return -1;
  int half = GetSystemMetrics(SM_CXICON) / 2;
  if (!m_images.Create(half, GetSystemMetrics(SM_CYICON) / 2, ILC_MASK, 0, 3))
    return -1;
  if (!m_tabCtrl.Create(WS_CHILD | WS_VISIBLE | TCS_MULTILINE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, kTabCtrlId))
    return -1;
  m_tabCtrl.SetImageList(&m_images);
  g_mainTabView = this;
  OnTabCtrlCreated(&m_tabCtrl);
  return 0;
}

void CMainTabView::OnDestroy()
{
  if (g_mainTabView == this)
    g_mainTabView = nullptr;
  m_currentView = nullptr;
  CView::OnDestroy();
}

void CMainTabView::OnDraw(CDC *) {}

// The result is in the tab control's coordinates, as the views are its children and OnSize puts it
// at -f. The strip's height is the lowest tab bottom less the highest tab top, over all rows. With
// a frame width of 4, a 400 by 300 client and one row from 2 to 22, the rectangle is (8, 28, 400,
// 296), which covers 4 to 396 across the host.
CRect CMainTabView::GetDisplayRect() const
{
  CRect client;
  GetClientRect(&client);
  if (m_views.empty() || !m_tabCtrl.m_hWnd)
    return client;
  int f = FrameWidth();
  int top = INT_MAX, bottom = INT_MIN;
  for (int i = 0; i < m_tabCtrl.GetItemCount(); ++i) {
    CRect r;
    if (m_tabCtrl.GetItemRect(i, &r)) {
      top = std::min(top, int(r.top));
      bottom = std::max(bottom, int(r.bottom));
    }
  }
  if (top == INT_MAX)
    top = bottom = 0;
  return CRect(2 * f, bottom + 2 * f - top, client.right, client.bottom - f);
}

int CMainTabView::GetIconIndex(int index) const
{
  return index >= 0 && size_t(index) < m_iconIndexes.size() ? int(m_iconIndexes[size_t(index)]) : -1;
}

void CMainTabView::LayoutViews()
{
  CRect display = GetDisplayRect();
  for (CView *view : m_views) {
    if (!view->m_hWnd)
      continue;
    // Moving keeps each view's visibility. A view that has its sizes keeps
    // them (and so its scroll position) through a resize: it sizes itself to
    // its new window as the move tells it.
    view->MoveWindow(&display);
  }
}

void CMainTabView::OnSize(UINT type, int cx, int cy)
{
  CView::OnSize(type, cx, cy);
  if (!m_tabCtrl.m_hWnd)
    return;
  // The tab control's own borders lie outside the host.
  int f = FrameWidth();
  m_tabCtrl.MoveWindow(-f, 0, cx + 2 * f, cy + f);
  // This follows the control's move because a new width can change the number of tab rows and so
  // the display area.
  LayoutViews();
}

// A position past either end is clamped. The view joins the lists before the display area is
// measured, since an empty list gives the whole client area. A view that still has its window, as
// after RemoveView, keeps it; a new one is created hidden. The first view is shown at once,
// without OnTabActivated.
void CMainTabView::InsertViewAt(int index, CView *view, const char *title, int imageIndex)
{
  index = std::clamp(index, 0, int(m_views.size()));
  m_titles.insert(m_titles.begin() + index, CString(title));
  m_views.insert(m_views.begin() + index, view);
  m_iconIndexes.insert(m_iconIndexes.begin() + index, UINT(imageIndex));
  m_tabCtrl.InsertItem(index, title, imageIndex);
  CRect display = GetDisplayRect();
  if (!view->m_hWnd) {
    view->Create(nullptr, nullptr, WS_CHILD | WS_BORDER, display, &m_tabCtrl, AFX_IDW_PANE_FIRST + 1);
    view->m_bNxAutoDelete = TRUE;  // it goes with its window
  }
  if (auto *scroll = dynamic_cast<CScrollView *>(view))
    scroll->SetScrollSizes(MM_TEXT, CSize(display.right, display.bottom));
  view->MoveWindow(&display);
  CDocument *doc = GetDocument();
  if (doc && view->GetDocument() != doc)
    doc->AddView(view);
  if (m_views.size() == 1)
    ShowAsCurrent(view);
}

// With replaceFirst the view goes in at position 0 and the others move one place right; none is
// removed. The icon number in decimal is the bitmap's resource name, so 130 loads "130"; if that
// fails the image is -1.
void CMainTabView::AddView(CView *view, const char *title, UINT icon, BOOL replaceFirst)
{
  if (!view || !m_tabCtrl.m_hWnd)
    return;
  CBitmap picture;
  int image = -1;
  char name[16];
  std::snprintf(name, sizeof name, "%u", icon);
  if (picture.LoadBitmap(name))
    image = m_images.Add(&picture, kIconMask);
  InsertViewAt(replaceFirst ? 0 : int(m_views.size()), view, title, image);
}

// Hides nothing: a caller that replaces a visible view must hide that one first, as
// ActivateSelected does.
void CMainTabView::ShowAsCurrent(CView *view)
{
  view->ShowWindow(SW_SHOW);
  if (CFrameWnd *frame = GetParentFrame())
    frame->SetActiveView(view);
  m_currentView = view;
}

// Takes the tab away but keeps the view and its window, hidden, so that RefreshTabs can insert it
// again. An unknown view is ignored.
void CMainTabView::RemoveView(CView *view)
{
  auto it = std::find(m_views.begin(), m_views.end(), view);
  if (it == m_views.end())
    return;
  size_t index = size_t(it - m_views.begin());
  if (CDocument *doc = view->GetDocument())
    doc->RemoveView(view);
  m_titles.erase(m_titles.begin() + ptrdiff_t(index));
  m_iconIndexes.erase(m_iconIndexes.begin() + ptrdiff_t(index));
  m_views.erase(it);
  m_tabCtrl.DeleteItem(int(index));
  if (view->m_hWnd)
    view->ShowWindow(SW_HIDE);
  if (m_currentView == view) {
    m_currentView = nullptr;
    CFrameWnd *frame = GetParentFrame();
    if (frame && frame->GetActiveView() == view)
      frame->SetActiveView(nullptr, FALSE);
  }
  if (!m_views.empty()) {
    // SetCurSel sends no selection change, so the activation is called by hand. The first tab
    // comes to the front even when the removed one was not showing.
    m_tabCtrl.SetCurSel(0);
    ActivateSelected();
  }
}

void CMainTabView::RemoveViewAt(int index)
{
  if (index >= 0 && index < m_tabCtrl.GetItemCount())
    RemoveView(GetViewAt(index));
}

void CMainTabView::RenameView(CView *view, const char *title)
{
  auto it = std::find(m_views.begin(), m_views.end(), view);
  if (it == m_views.end())
    return;
  size_t index = size_t(it - m_views.begin());
  m_titles[index] = title ? title : "";
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char *>(static_cast<const char *>(m_titles[index]));
  m_tabCtrl.SetItem(int(index), &item);
  m_tabCtrl.Invalidate();
}

// Compares the whole title, case ignored, including the rule base name that policy tabs carry. The
// first of equal titles wins; null searches for an empty title.
CView *CMainTabView::FindViewByTitle(const char *title, int *index) const
{
  for (size_t i = 0; i < m_titles.size(); ++i)
    if (m_titles[i].CompareNoCase(title ? title : "") == 0) {
      if (index)
        *index = int(i);
      return m_views[i];
    }
  if (index)
    *index = -1;
  return nullptr;
}

CView *CMainTabView::GetViewAt(int index) const
{
  return index >= 0 && size_t(index) < m_views.size() ? m_views[size_t(index)] : nullptr;
}

CView *CMainTabView::GetActiveView() const { return GetViewAt(m_tabCtrl.GetCurSel()); }

// With no tab selected the focus goes to the frame. When the view is already current, the frame is
// told again but OnTabActivated is not called, so a click and the selection change it causes count
// as one activation.
void CMainTabView::ActivateSelected()
{
  CFrameWnd *frame = GetParentFrame();
  if (!frame)
    return;
  int index = m_tabCtrl.GetCurSel();
  CView *view = GetViewAt(index);
  if (!view) {
    frame->SetFocus();
    return;
  }
  if (view == m_currentView) {
    frame->SetActiveView(view);
    return;
  }
  if (m_currentView && m_currentView->m_hWnd)
    m_currentView->ShowWindow(SW_HIDE);
  ShowAsCurrent(view);
  OnTabActivated(index, view);
}

void CMainTabView::OnInitialUpdate()
{
  CView::OnInitialUpdate();
  if (!m_views.empty())
    ShowAsCurrent(m_views.front());
}

BOOL CMainTabView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result)
{
  auto *hdr = reinterpret_cast<NMHDR *>(lParam);
  if (hdr && hdr->idFrom == kTabCtrlId && hdr->code == TCN_SELCHANGE) {
    ActivateSelected();
    if (result)
      *result = 0;
    return TRUE;
  }
  return CView::OnNotify(wParam, lParam, result);
}

void CMainTabView::OnLButtonDown(UINT flags, CPoint point) { CView::OnLButtonDown(flags, point); }
void CMainTabView::OnRButtonDown(UINT flags, CPoint point) { CView::OnRButtonDown(flags, point); }

// ---- the editor's tabs

CView *CNorvaneMainTabView::MakeKindView(int kind)
{
  const RwPolicyTabKind &k = RwPolicyTabKinds()[kind];
  auto *view = dynamic_cast<CView *>(k.viewClass ? k.viewClass->CreateObject() : nullptr);
  if (!view)
    return nullptr;
  AddView(view, TitleOfKind(kind), k.icon);
  // AddView appended the tab, so the last position holds its image. Keeping the image lets
  // RefreshTabs insert the tab again without adding the bitmap a second time.
  m_policyViews.push_back({view, kind, GetIconIndex(GetTabCount() - 1)});
  // The tabs come after the frame's first update: the view takes what the
  // document selected now.
  view->OnInitialUpdate();
  return view;
}

void CNorvaneMainTabView::CreatePolicyTabs()
{
  CRulewrightApp *app = RwGetApp();
  if (!app)
    return;
  if (g_bSecurityPolicy) {
    // The first view is shown without OnTabActivated, so the active kind is set by hand here or,
    // when security is absent, in the branch of the first kind available.
    app->SetActivePolicyKind(RW_TAB_SECURITY);
    app->m_securityRuleView = MakeKindView(RW_TAB_SECURITY);
    // Global mode has no address translation.
    if (!app->m_globalMode)
      app->m_adtrRuleView = MakeKindView(RW_TAB_ADDRESS_TRANSLATION);
  }
  if (g_bBandwidthPolicy) {
    if (!g_bSecurityPolicy)
      app->SetActivePolicyKind(RW_TAB_BANDWIDTH);
    if (auto *bandwidth = dynamic_cast<CQDView *>(MakeKindView(RW_TAB_BANDWIDTH)))
      if (CQDTreeView *tree = bandwidth->GetTreeView())
        tree->CreateTree();
  }
  if (g_bCompressionPolicy) {
    if (!g_bSecurityPolicy && !g_bBandwidthPolicy)
      app->SetActivePolicyKind(RW_TAB_COMPRESSION);
    MakeKindView(RW_TAB_COMPRESSION);
  }
  // Until this is set OnDraw leaves an empty host blank, so the text on missing policies cannot
  // show too early.
  m_tabsCreated = true;
  RefreshTabs();
}

// The result -1 marks a view that MakeKindView did not make; RefreshTabs leaves its title alone
// and OnTabActivated ignores it.
int CNorvaneMainTabView::KindOfView(const CView *view) const
{
  for (const PolicyView &p : m_policyViews)
    if (p.view == view)
      return p.kind;
  return -1;
}

CString CNorvaneMainTabView::TitleOfKind(int kind) const
{
  CString title;
  title.LoadString(RwPolicyTabKinds()[kind].title);
  CRulewrightApp *app = RwGetApp();
  CNxRulesDoc *doc = app ? app->GetRulesDoc() : nullptr;
  // Both security tabs show the security kind's rule base.
  int ruleKind = kind == RW_TAB_BANDWIDTH ? 1 : kind == RW_TAB_COMPRESSION ? 2 : 0;
  CString name = doc ? doc->GetSelectedRuleBaseName(ruleKind) : CString();
  if (!name.IsEmpty())
    title += " - " + name;
  return title;
}

void CNorvaneMainTabView::RefreshTabs()
{
  CRulewrightApp *app = RwGetApp();
  CNxRulesDoc *doc = app ? app->GetRulesDoc() : nullptr;
  // A bandwidth or compression tab that the installed-policy viewer took
  // away comes back after the tabs of the kinds before it, once only. The
  // kind's view is found by its kind: in global mode there is no
  // address-translation view to count on.
  const int kinds[] = {RW_TAB_BANDWIDTH, RW_TAB_COMPRESSION};
  const int available[] = {g_bBandwidthPolicy, g_bCompressionPolicy};
  for (int i = 0; i < 2; ++i) {
    if (!available[i] || (doc && doc->IsShowingInstalledPolicy()))
      continue;
    int kind = kinds[i];
    const PolicyView *made = nullptr;
    for (const PolicyView &p : m_policyViews)
      if (p.kind == kind)
        made = &p;
    CView *view = made ? made->view : nullptr;
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
      continue;
    // Counts the tabs of lower kinds: with security, address translation and compression present,
    // bandwidth gets 2, just before compression. Views of no kind count as -1 and so raise the
    // position too.
    int at = 0;
    for (CView *v : m_views)
      if (KindOfView(v) < kind)
        ++at;
    InsertViewAt(at, view, TitleOfKind(kind), made->image);
  }
  for (size_t i = 0; i < m_views.size(); ++i) {
    int kind = KindOfView(m_views[i]);
    if (kind >= 0)
      RenameView(m_views[i], TitleOfKind(kind));
  }
  // Without a tab the tab control would cover the words that say why.
  if (m_tabCtrl.m_hWnd)
    m_tabCtrl.ShowWindow(m_views.empty() ? SW_HIDE : SW_SHOW);
  CRect client;
  GetClientRect(&client);
  // The window's size is unchanged, so no size message would come by itself; this one makes OnSize
  // lay out again for tabs or titles that changed the strip.
  SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(client.Width()), WORD(client.Height())));
  Invalidate();
}

void CNorvaneMainTabView::OnDraw(CDC *dc)
{
  if (!m_tabsCreated || !m_views.empty())
    return;
  // Without a tab the user either may read no policy kind, or may and the
  // policy holds none: each is told as it is.
  CString text;
  CRulewrightApp *app = RwGetApp();
  CNxObjectStore *store = app ? app->GetStore() : nullptr;
  const DWORD kPolicyRights = RW_PERM_SECURITY_READ | RW_PERM_SECURITY_WRITE | RW_PERM_BANDWIDTH_READ |
                              RW_PERM_BANDWIDTH_WRITE | RW_PERM_COMPRESSION_READ | RW_PERM_COMPRESSION_WRITE;
  if (!store || !(store->GetPermissions() & kPolicyRights))
    AfxLoadString(IDS_NO_POLICY_RIGHTS, text);
  else if (app->GetSessionPtr())
    AfxLoadString(IDS_NO_POLICY_HELD, text);
  else
    AfxLoadString(IDS_NO_POLICY_IN_FOLDER, text);
  CRect client;
  GetClientRect(&client);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  // One line per part, centred, from a third of the way down.
  int y = client.Height() / 3;
  // The test lets an empty text through once and ends after the last part: "ab", a newline and
  // "cd" give 0 to 2, then 3 to 5, and start 6 stops the loop.
  for (int start = 0; start <= text.GetLength();) {
    int end = text.Find('\n', start);
    if (end < 0)
      end = text.GetLength();
    CString line = text.Mid(start, end - start);
    CSize size = dc->GetTextExtent(line.IsEmpty() ? CString(" ") : line);
    dc->TextOut((client.Width() - size.cx) / 2, y, line);
    y += size.cy + 4;
    start = end + 1;
  }
}

void CNorvaneMainTabView::OnTabActivated(int, CView *view)
{
  CRulewrightApp *app = RwGetApp();
  int kind = KindOfView(view);
  if (!app || kind < 0)
    return;
  app->SetActivePolicyKind(kind);
  if (CNxRulesDoc *doc = app->GetRulesDoc())
    doc->MarkAllRulesChanged();
}
