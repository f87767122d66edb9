#include "platform/qt/frame.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

#include <optional>

#include "platform/core/cmdstate.h"
#include "platform/core/modalstand.h"
#include "platform/core/strtable.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/document.h"
#include "platform/qt/heldwait.h"
#include "platform/qt/menuinternal.h"
#include "platform/qt/view.h"
#include "platform/qt/winapp.h"
#include "platform/qt/wininternal.h"

namespace {

constexpr int kStatusHeight = 22;

class FrameWidget : public QWidget {
public:
  using QWidget::QWidget;
  QMenuBar *menuBar = nullptr;
  // A drop-down menu of the menu bar stands as a pop-up menu does: from its
  // show until it is hidden and the command picked from it has run, so that
  // late work does not change what it showed and what its command acts on.
  std::unique_ptr<NxModalStanding> menuOpen;
  int menuShows = 0;  // each show of a drop-down menu, to know a later one from the one that hid
  // The commands picked and posted, each with the standing of its menu.
  std::vector<std::pair<UINT, std::unique_ptr<NxModalStanding>>> picked;

  // Ends the standing of the drop-down menus once the program's loop has
  // run what is queued now, unless another show came meanwhile or one of
  // the bar's menus is up.
  void EndMenuStandingLater()
  {
    const int shows = menuShows;
    QMetaObject::invokeMethod(this, [this, shows] {
      if (menuShows != shows || !menuOpen)
        return;
      if (menuBar)
        for (QMenu *m : menuBar->findChildren<QMenu *>())
          if (m->isVisible())
            return;
      menuOpen.reset();
    }, Qt::QueuedConnection);
  }

  // The standing of command id's pick, taken as the command runs.
  std::unique_ptr<NxModalStanding> TakePicked(UINT id)
  {
    for (auto it = picked.begin(); it != picked.end(); ++it)
      if (it->first == id) {
        std::unique_ptr<NxModalStanding> standing = std::move(it->second);
        picked.erase(it);
        return standing;
      }
    return nullptr;
  }

protected:
  void resizeEvent(QResizeEvent *event) override
  {
    QWidget::resizeEvent(event);
    if (HWND h = NxRecOf(this); h && h->owner)
      h->owner->OnSize(SIZE_RESTORED, width(), height());
  }
  void paintEvent(QPaintEvent *) override
  {
    if (HWND h = NxRecOf(this); h && h->owner)
      h->owner->OnPaint();
  }
};

QLabel *Pane(HWND bar, int index)
{
  if (!bar || !bar->widget || !bar->widget->layout() || index < 0)
    return nullptr;
  QLayoutItem *item = bar->widget->layout()->itemAt(index);
  return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

bool BuiltInIndicator(UINT id, CString &text)
{
  static const struct {
    UINT id;
    const char *text;
  } kIndicators[] = {{ID_INDICATOR_EXT, "EXT"},   {ID_INDICATOR_CAPS, "CAP"}, {ID_INDICATOR_NUM, "NUM"},
                     {ID_INDICATOR_SCRL, "SCRL"}, {ID_INDICATOR_OVR, "OVR"},  {ID_INDICATOR_REC, "REC"}};
  for (const auto &i : kIndicators)
    if (i.id == id) {
      text = i.text;
      return true;
    }
  return false;
}

// Update handlers applied to a status pane.
class PaneCmdUI : public CCmdUI {
public:
  explicit PaneCmdUI(CStatusBar *bar) : m_bar(bar) {}
  void Enable(BOOL on) override
  {
    CCmdUI::Enable(on);
    m_bar->NxEnablePane(int(m_nIndex), on);
  }
  void SetText(const char *text) override { m_bar->SetPaneText(int(m_nIndex), text); }

private:
  CStatusBar *m_bar;
};

// Update handlers applied to a menu item (by position in its menu).
class MenuCmdUI : public CCmdUI {
public:
  void Enable(BOOL on) override
  {
    CCmdUI::Enable(on);
    Menu()->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  }
  void SetCheck(int check) override
  {
    Menu()->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  }
  void SetRadio(BOOL on) override
  {
    SetCheck(on);
    UINT state = Menu()->GetMenuState(m_nIndex, MF_BYPOSITION);
    Menu()->ModifyMenu(m_nIndex, MF_BYPOSITION | (state & ~MF_RADIOCHECK & 0xFFFF) | (on ? MF_RADIOCHECK : 0), m_nID,
                       Text());
  }
  void SetText(const char *text) override
  {
    UINT state = Menu()->GetMenuState(m_nIndex, MF_BYPOSITION);
    if (state & MF_OWNERDRAW)
      return;
    Menu()->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), m_nID,
                       text);
  }

private:
  CMenu *Menu() const { return static_cast<CMenu *>(m_pMenu); }
  CString m_text;
  const char *Text()
  {
    Menu()->GetMenuString(m_nIndex, m_text, MF_BYPOSITION);
    return m_text;
  }
};

}  // namespace

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_COMMAND || message == WM_NOTIFY) {
    LRESULT result = 0;
    BOOL handled = message == WM_COMMAND ? OnCommand(wParam, lParam) : OnNotify(wParam, lParam, &result);
    if (handled)
      return message == WM_COMMAND ? TRUE : result;
    CWnd *owner = GetParent();
    return owner && owner->m_hWnd ? owner->SendMessage(message, wParam, lParam) : result;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

const CRect CFrameWnd::rectDefault(int(0x80000000), int(0x80000000), 0, 0);

BOOL CStatusBar::Create(CWnd *parent, DWORD style, UINT id)
{
  if (m_hWnd || !parent || !parent->m_hWnd || !parent->m_hWnd->widget)
    return FALSE;
  auto *bar = new QWidget(parent->m_hWnd->widget);
  auto *layout = new QHBoxLayout(bar);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(2);
  NxAttachWindow(bar, this, parent->m_hWnd, id, 0, style);
  m_dwStyle = style | CBRS_BOTTOM;
  if (style & WS_VISIBLE)
    bar->show();
  if (auto *frame = DYNAMIC_DOWNCAST(CFrameWnd, parent))
    frame->RecalcLayout();
  return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT *ids, int count)
{
  if (!m_hWnd || count < 0 || (count && !ids))
    return FALSE;
  QLayout *layout = m_hWnd->widget->layout();
  while (QLayoutItem *item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  m_ids.assign(ids, ids + count);
  m_texts.assign(size_t(count), CString());
  m_off.assign(size_t(count), 0);
  m_sizingOnly.assign(size_t(count), 0);
  BOOL allFound = TRUE;
  for (int i = 0; i < count; ++i) {
    auto *pane = new QLabel(m_hWnd->widget);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    if (ids[i] != ID_SEPARATOR) {
      CString text;
      if (!AfxLoadString(ids[i], text) && !BuiltInIndicator(ids[i], text))
        allFound = FALSE;
      m_texts[size_t(i)] = text;
      // The text sizes the pane; it shows only what the program or an
      // update handler puts there later.
      pane->setText(NxQStr(text));
      pane->setMinimumWidth(pane->sizeHint().width());
      pane->clear();
      m_sizingOnly[size_t(i)] = 1;
    }
    static_cast<QHBoxLayout *>(layout)->addWidget(pane, ids[i] == ID_SEPARATOR ? 1 : 0);
  }
  return allFound;
}

void CStatusBar::ShowPane(int index)
{
  if (QLabel *pane = Pane(m_hWnd, index))
    pane->setText(m_off[size_t(index)] || m_sizingOnly[size_t(index)] ? QString() : NxQStr(m_texts[size_t(index)]));
}

BOOL CStatusBar::SetPaneText(int index, const char *text, BOOL)
{
  if (!Pane(m_hWnd, index) || size_t(index) >= m_texts.size())
    return FALSE;
  m_texts[size_t(index)] = text ? text : "";
  m_sizingOnly[size_t(index)] = 0;
  ShowPane(index);
  return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
  return index >= 0 && size_t(index) < m_texts.size() ? m_texts[size_t(index)] : CString();
}

CString CStatusBar::NxShownText(int index) const
{
  QLabel *pane = Pane(m_hWnd, index);
  return pane ? NxStdStr(pane->text()) : CString();
}

void CStatusBar::NxEnablePane(int index, BOOL on)
{
  CString unused;
  if (index < 0 || size_t(index) >= m_off.size())
    return;
  m_off[size_t(index)] = !on;
  if (on && m_ids[size_t(index)] != ID_SEPARATOR && BuiltInIndicator(m_ids[size_t(index)], unused))
    m_sizingOnly[size_t(index)] = 0;  // a key indicator shows its text while its key is on
  ShowPane(index);
}

UINT CStatusBar::GetItemID(int index) const
{
  return index >= 0 && index < int(m_ids.size()) ? m_ids[size_t(index)] : 0;
}

int CStatusBar::CommandToIndex(UINT id) const
{
  for (size_t i = 0; i < m_ids.size(); ++i)
    if (m_ids[i] == id)
      return int(i);
  return -1;
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd *target, BOOL)
{
  PaneCmdUI ui(this);
  ui.m_nIndexMax = UINT(m_ids.size());
  for (size_t i = 0; i < m_ids.size(); ++i) {
    if (m_ids[i] == ID_SEPARATOR)
      continue;
    ui.m_nID = m_ids[i];
    ui.m_nIndex = UINT(i);
    // A pane nobody updates keeps its text: panes are not commands.
    ui.DoUpdate(target, FALSE);
  }
}

int CStatusBar::NxBarHeight() const { return kStatusHeight; }

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd()
{
  if (CWinApp *app = AfxGetApp(); app && app->m_pMainWnd == this)
    app->m_pMainWnd = nullptr;
  if (AfxGetMainWnd() == this)
    NxSetMainWnd(nullptr);
  m_bNxAutoDelete = FALSE;
  if (m_hWnd)
    DestroyWindow();
}

BOOL CFrameWnd::Create(const char *, const char *title, DWORD style, const RECT &rect, CWnd *, const char *menuName,
                       DWORD, CCreateContext *context)
{
  if (m_hWnd)
    return FALSE;
  NxEnsureGuiApp();
  auto *w = new FrameWidget(nullptr, Qt::Window);
  w->setWindowTitle(NxQStr(title));
  w->setMouseTracking(true);
  HWND h = NxAttachWindow(w, this, nullptr, 0, 0, style);
  h->topLevel = true;
  h->text = title ? title : "";
  if (m_strTitle.IsEmpty())
    m_strTitle = title ? title : "";
  NxHookInput(h, w);
  if (rect.left == rectDefault.left) {
    // The layer chooses: most of the screen's free area, centred on it.
    QRect free = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                  : QRect(0, 0, 800, 600);
    QSize size(std::max(320, free.width() * 4 / 5), std::max(240, free.height() * 4 / 5));
    size = size.boundedTo(free.size().expandedTo(QSize(320, 240)));
    w->setGeometry(QRect(QPoint(0, 0), size).translated(free.center() - QRect(QPoint(0, 0), size).center()));
  }
  else
    w->setGeometry(rect.left, rect.top, std::max(1, int(rect.right - rect.left)),
                   std::max(1, int(rect.bottom - rect.top)));
  if (menuName) {
    auto menu = std::make_unique<CMenu>();
    if (IS_INTRESOURCE(menuName) && menu->LoadMenu(UINT(uintptr_t(menuName)))) {
      m_ownMenu = std::move(menu);
      m_pMenuShown = m_ownMenu.get();
      BuildMenuBar();
    }
  }
  CREATESTRUCT cs{w->x(), w->y(), w->width(), w->height(), style, title, context};
  m_pContext = context;
  int created = OnCreate(&cs);
  m_pContext = nullptr;
  if (created == -1) {
    DestroyWindow();
    return FALSE;
  }
  if (!AfxGetMainWnd())
    NxSetMainWnd(this);
  RecalcLayout();
  if (style & WS_VISIBLE)
    w->show();
  return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd *parent, CCreateContext *context)
{
  CString full;
  AfxLoadString(resourceId, full);
  int nl = full.Find('\n');
  m_strTitle = nl >= 0 ? full.Left(nl) : full;
  m_nIDHelp = resourceId;
  LoadAccelTable(resourceId);
  const char *menu = nullptr;
  CMenu probe;
  if (probe.LoadMenu(resourceId))
    menu = MAKEINTRESOURCE(resourceId);
  return Create(nullptr, m_strTitle, style, rectDefault, parent, menu, 0, context);
}

BOOL CFrameWnd::LoadAccelTable(UINT resourceId)
{
  m_hAccelTable = LoadAccelerators(nullptr, resourceId);
  return m_hAccelTable != nullptr;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) { return OnCreateClient(cs, m_pContext) ? 0 : -1; }

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext *context)
{
  if (context && context->m_pNewViewClass)
    return CreateView(context) != nullptr;
  return TRUE;
}

CWnd *CFrameWnd::CreateView(CCreateContext *context, UINT id)
{
  if (!context || !context->m_pNewViewClass)
    return nullptr;
  CWnd *view = DYNAMIC_DOWNCAST(CWnd, context->m_pNewViewClass->CreateObject());
  if (!view)
    return nullptr;
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, id, context)) {
    delete view;
    return nullptr;
  }
  view->m_bNxAutoDelete = TRUE;  // it goes with its window
  return view;
}

CWnd *CFrameWnd::GetMessageBar() { return GetDlgItem(AFX_IDW_STATUS_BAR); }

CControlBar *CFrameWnd::GetControlBar(UINT id) { return DYNAMIC_DOWNCAST(CControlBar, GetDlgItem(int(id))); }

void CFrameWnd::ShowControlBar(CControlBar *bar, BOOL show, BOOL)
{
  if (!bar)
    return;
  bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
  RecalcLayout();
}

void CFrameWnd::SetMessageText(const char *text)
{
  if (auto *bar = DYNAMIC_DOWNCAST(CStatusBar, GetMessageBar()))
    bar->SetPaneText(0, text);
}

void CFrameWnd::SetMessageText(UINT id)
{
  CString text;
  GetMessageString(id, text);
  SetMessageText(text);
}

void CFrameWnd::GetMessageString(UINT id, CString &message) const
{
  CString text;
  AfxLoadString(id, text);
  // A command's prompt is the part before '\n' (the tool tip follows it).
  int nl = text.Find('\n');
  message = nl >= 0 ? text.Left(nl) : text;
}

void CFrameWnd::RecalcLayout(BOOL)
{
  if (!m_hWnd || !m_hWnd->widget)
    return;
  auto *w = static_cast<FrameWidget *>(m_hWnd->widget);
  int top = 0, bottom = w->height();
  if (w->menuBar && !w->menuBar->isHidden()) {
    int mh = w->menuBar->sizeHint().height();
    w->menuBar->setGeometry(0, 0, w->width(), mh);
    top = mh;
  }
  for (HWND c : m_hWnd->children) {
    auto *bar = DYNAMIC_DOWNCAST(CControlBar, c->owner);
    if (!bar || !c->widget || c->widget->isHidden())
      continue;
    int height = bar->NxBarHeight();
    if (bar->GetBarStyle() & CBRS_ALIGN_BOTTOM) {
      bottom -= height;
      bar->MoveWindow(0, bottom, w->width(), height);
    } else {
      bar->MoveWindow(0, top, w->width(), height);
      top += height;
    }
  }
  if (CWnd *pane = GetDlgItem(AFX_IDW_PANE_FIRST))
    pane->MoveWindow(0, top, w->width(), std::max(0, bottom - top));
}

void CFrameWnd::OnSize(UINT, int, int) { RecalcLayout(); }

void CFrameWnd::OnSetFocus(CWnd *)
{
  if (m_pViewActive)
    m_pViewActive->SetFocus();
}

void CFrameWnd::SetActiveView(CView *view, BOOL notify)
{
  CView *old = m_pViewActive;
  if (old == view)
    return;
  m_pViewActive = view;
  if (!notify)
    return;
  if (old)
    old->OnActivateView(FALSE, view, old);
  if (view)
    view->OnActivateView(TRUE, view, old);
}

CDocument *CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

CMenu *CFrameWnd::GetMenu() const { return m_pMenuShown; }

BOOL CFrameWnd::SetMenu(CMenu *menu)
{
  if (!m_hWnd)
    return FALSE;
  m_pMenuShown = menu;
  if (menu != m_ownMenu.get())
    m_ownMenu.reset();
  BuildMenuBar();
  RecalcLayout();
  return TRUE;
}

void CFrameWnd::DrawMenuBar() { BuildMenuBar(); }

void CFrameWnd::BuildMenuBar()
{
  if (!m_hWnd || !m_hWnd->widget)
    return;
  auto *w = static_cast<FrameWidget *>(m_hWnd->widget);
  if (!m_pMenuShown || !m_pMenuShown->m_hMenu) {
    if (w->menuBar)
      w->menuBar->hide();
    return;
  }
  if (!w->menuBar)
    w->menuBar = new QMenuBar(w);
  QMenuBar *bar = w->menuBar;
  // A menu the rebuild takes down while it is up may not say that it hid.
  if (w->menuOpen)
    w->EndMenuStandingLater();
  bar->clear();
  // Picks are posted: the command runs once the menu has closed. While a
  // job's wait holds the program, a command it admits ends the wait first
  // and runs once the job has unwound; no other can be picked then.
  // The frame may be gone while one of its menus is still up (a lost
  // connection's box whose OK ended the program came under it): its object
  // is touched only while its window still stands.
  auto there = [this, w] {
    HWND h = NxRecOf(w);
    return h && h->owner == this;
  };
  auto pick = [this, w, there](UINT id) {
    if (!there())
      return;
    if (NxInputHold *hold = NxInputHold::Current()) {
      if (!hold->AdmitsCommand(id))
        return;
      hold->End();
    }
    // The menu's standing goes on until the command has run (WindowProc).
    if (w->menuOpen)
      w->picked.emplace_back(id, std::move(w->menuOpen));
    PostMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
  };
  CMenu *menu = m_pMenuShown;
  int count = menu->GetMenuItemCount();
  for (int i = 0; i < count; ++i) {
    CString text;
    menu->GetMenuString(UINT(i), text, MF_BYPOSITION);
    if (CMenu *sub = menu->GetSubMenu(i)) {
      QMenu *qm = bar->addMenu(NxQStr(text));
      QObject::connect(qm, &QMenu::aboutToShow, qm, [this, w, qm, i, pick, there] {
        if (!there())
          return;
        if (!w->menuOpen)
          w->menuOpen = std::make_unique<NxModalStanding>();
        ++w->menuShows;
        CMenu *now = m_pMenuShown ? m_pMenuShown->GetSubMenu(i) : nullptr;
        if (!now)
          return;
        OnInitMenuPopup(now, UINT(i), FALSE);
        NxFillQMenu(qm, now->m_hMenu, this, pick);
      });
      NxFillQMenu(qm, sub->m_hMenu, this, pick);
      // The prompt an item showed gives way to the idle text once the menu closes.
      QObject::connect(qm, &QMenu::aboutToHide, qm, [this, w, there] {
        if (there() && m_hWnd)
          SetMessageText(AFX_IDS_IDLEMESSAGE);
        // Qt hides the menu before it triggers the item picked: the
        // standing ends once that is done, unless the pick took it over or
        // another drop-down menu of the bar opened meanwhile.
        w->EndMenuStandingLater();
      });
    } else if (!(menu->GetMenuState(UINT(i), MF_BYPOSITION) & MF_SEPARATOR)) {
      UINT id = menu->GetMenuItemID(i);
      QAction *a = bar->addAction(NxQStr(text));
      QObject::connect(a, &QAction::triggered, bar, [pick, id] { pick(id); });
    }
  }
  bar->show();
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // A command picked from a drop-down menu runs with its menu standing.
  std::unique_ptr<NxModalStanding> picked;
  if (message == WM_COMMAND && lParam == 0 && HIWORD(wParam) == 0 && m_hWnd && m_hWnd->widget)
    picked = static_cast<FrameWidget *>(m_hWnd->widget)->TakePicked(LOWORD(wParam));
  std::optional<NxPickedCommandRuns> running;
  if (picked)
    running.emplace();
  return CWnd::WindowProc(message, wParam, lParam);
}

void CFrameWnd::OnInitMenuPopup(CMenu *popup, UINT, BOOL sysMenu)
{
  if (!popup || sysMenu)
    return;
  MenuCmdUI ui;
  ui.m_pMenu = popup;
  int count = popup->GetMenuItemCount();
  ui.m_nIndexMax = UINT(count);
  for (int i = 0; i < count; ++i) {
    UINT id = popup->GetMenuItemID(i);
    if (id == 0 || id == UINT(-1))
      continue;  // separators and sub-menus
    ui.m_nIndex = UINT(i);
    ui.m_nID = id;
    // While a job's wait holds the program its items show greyed, as its
    // picks are dropped. The greying is the wait's, not the handlers': once
    // the wait is over the item shows as its handlers say, enabled unless
    // they grey it (a command without an update handler leaves the state as
    // it finds it), as the tool bars' buttons do.
    NxInputHold *hold = NxInputHold::Current();
    const bool held = hold && !hold->AdmitsCommand(id);
    if (!held && NxMenuItemHeldGrey(popup->m_hMenu, i)) {
      NxSetMenuItemHeldGrey(popup->m_hMenu, i, false);
      popup->EnableMenuItem(UINT(i), MF_BYPOSITION | MF_ENABLED);
    }
    ui.DoUpdate(this, TRUE);
    if (held && !(popup->GetMenuState(UINT(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED))) {
      NxSetMenuItemHeldGrey(popup->m_hMenu, i, true);
      ui.Enable(FALSE);
    }
  }
}

BOOL CFrameWnd::NxIssueCommand(UINT id)
{
  if (!NxCommandEnabled(this, id))
    return FALSE;
  SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
  return TRUE;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
  CDocument *doc = GetActiveDocument();
  CString title = m_strTitle;
  if (addToTitle && doc && !doc->GetTitle().IsEmpty())
    title = doc->GetTitle() + " - " + m_strTitle;
  CString now;
  GetWindowText(now);
  if (now != title)
    SetWindowText(title);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
  if (!m_hWnd)
    return;
  std::vector<HWND> children = m_hWnd->children;
  for (HWND c : children)
    if (auto *bar = DYNAMIC_DOWNCAST(CControlBar, c->owner); bar && c->widget && !c->widget->isHidden())
      bar->OnUpdateCmdUI(this, TRUE);
  if (m_hWnd)
    OnUpdateFrameTitle((m_hWnd->style & FWS_ADDTOTITLE) != 0);
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void *extra, AFX_CMDHANDLERINFO *info)
{
  // The active view (and through it its document) first, then the frame, then the application.
  if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code, extra, info))
    return TRUE;
  if (CWnd::OnCmdMsg(id, code, extra, info))
    return TRUE;
  CWinApp *app = AfxGetApp();
  return app && app->OnCmdMsg(id, code, extra, info);
}

BOOL CFrameWnd::PreTranslateMessage(MSG *msg)
{
  if (!msg || msg->message != WM_KEYDOWN || !m_hAccelTable)
    return FALSE;
  UINT id = NxAcceleratorCommand(m_hAccelTable, *msg);
  if (!id)
    return FALSE;
  // A disabled command's key does nothing, as its menu item could not be picked.
  NxIssueCommand(id);
  return TRUE;
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI *cmdUI)
{
  int vk = cmdUI->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : cmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL;
  cmdUI->Enable((GetKeyState(vk) & 1) != 0);
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI *cmdUI)
{
  CControlBar *bar = GetControlBar(cmdUI->m_nID);
  cmdUI->Enable(bar != nullptr);
  cmdUI->SetCheck(bar && bar->IsWindowVisible());
}

BOOL CFrameWnd::OnBarCheck(UINT id)
{
  CControlBar *bar = GetControlBar(id);
  if (!bar)
    return FALSE;
  ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
  return TRUE;
}

void CFrameWnd::OnClose()
{
  // The document may refuse (its save question answered Cancel).
  CDocument *doc = GetActiveDocument();
  if (doc && !doc->CanCloseFrame(this))
    return;
  if (doc && doc->GetDocTemplate()) {
    // A template's document closes with its frame, and takes the frame with it.
    doc->NxCloseDocument();
    return;
  }
  DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
  m_pViewActive = nullptr;
  // Its menus and the commands picked from them that did not run stand no
  // longer: what waited for them is told now.
  if (m_hWnd && m_hWnd->widget) {
    auto *w = static_cast<FrameWidget *>(m_hWnd->widget);
    std::unique_ptr<NxModalStanding> open = std::move(w->menuOpen);
    auto picked = std::move(w->picked);
    w->picked.clear();
  }
  bool main = AfxGetMainWnd() == this;
  if (CWinApp *app = AfxGetApp(); app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    // The program ends with its main window.
    PostQuitMessage(0);
  }
  if (main)
    NxSetMainWnd(nullptr);
}
