#include "platform/qt/winutil.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <vector>

#include "platform/qt/qtqueue.h"
#include "platform/qt/wininternal.h"

namespace {

const char kUserData[] = "nxUserData";

// The widget of a live window. The handle itself is never dereferenced
// before it is found among the live widgets: a destroyed window's record is gone.
QWidget *LiveWidget(HWND h)
{
  if (!h || !qApp)
    return nullptr;
  for (QWidget *w : QApplication::allWidgets())
    if (NxRecOf(w) == h)
      return w;
  return nullptr;
}

}  // namespace

BOOL IsWindow(HWND h) { return LiveWidget(h) != nullptr; }

BOOL EnumWindows(WNDENUMPROC f, LPARAM lParam)
{
  if (!f || !qApp)
    return TRUE;
  std::vector<HWND> tops;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (HWND h = NxRecOf(w); h && !h->parent)
      tops.push_back(h);
  for (HWND h : tops)
    if (IsWindow(h) && !f(h, lParam))  // an earlier call may have destroyed it
      return FALSE;
  return TRUE;
}

LONG_PTR GetWindowLongPtr(HWND h, int index)
{
  QWidget *w = LiveWidget(h);
  if (!w)
    return 0;
  switch (index) {
  case GWL_USERDATA: return LONG_PTR(w->property(kUserData).value<qlonglong>());
  case GWL_EXSTYLE:
    return LONG_PTR((h->exStyle & ~WS_EX_TOPMOST) |
                    ((w->windowFlags() & Qt::WindowStaysOnTopHint) ? WS_EX_TOPMOST : 0));
  default: return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR value)
{
  QWidget *w = LiveWidget(h);
  if (!w || index != GWL_USERDATA)
    return 0;
  LONG_PTR old = LONG_PTR(w->property(kUserData).value<qlonglong>());
  w->setProperty(kUserData, QVariant::fromValue(qlonglong(value)));
  return old;
}

BOOL IsIconic(HWND h)
{
  QWidget *w = LiveWidget(h);
  return w && w->isWindow() && w->isMinimized();
}

BOOL BringWindowToTop(HWND h)
{
  QWidget *w = LiveWidget(h);
  if (!w)
    return FALSE;
  QWidget *top = w->window();
  top->raise();
  // A modal window stands over every other window of the program, as an
  // owned window stays over its owner: raised again after this one, in the
  // order they were opened, the innermost last and active. Without a window
  // manager nothing else would bring it back, and the program would look
  // frozen behind a window that takes no input.
  QWidget *innermost = QApplication::activeModalWidget();
  std::vector<QWidget *> modals;
  for (QWindow *window : QGuiApplication::topLevelWindows()) {
    if (!window->isVisible() || window->modality() == Qt::NonModal)
      continue;
    for (QWidget *candidate : QApplication::topLevelWidgets())
      if (candidate->windowHandle() == window && candidate != top && candidate != innermost)
        modals.push_back(candidate);
  }
  // The innermost one goes last even when it is the window raised first.
  if (innermost && innermost->isVisible())
    modals.push_back(innermost);
  for (QWidget *modal : modals)
    modal->raise();
  (modals.empty() ? top : modals.back())->activateWindow();
  return TRUE;
}

BOOL SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
  QWidget *w = LiveWidget(h);
  if (!w)
    return FALSE;
  if (!(flags & SWP_NOZORDER) && w->isWindow()) {
    bool topmost = w->windowFlags() & Qt::WindowStaysOnTopHint;
    bool want = insertAfter == HWND_TOPMOST ? true : insertAfter == HWND_NOTOPMOST ? false : topmost;
    if (want != topmost) {
      // Changing a window's flags hides it: show it again as it was.
      bool visible = w->isVisible();
      w->setWindowFlag(Qt::WindowStaysOnTopHint, want);
      if (visible)
        w->show();
    }
    if (insertAfter == HWND_BOTTOM)
      w->lower();
    else
      w->raise();
  }
  if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
    CWnd *wnd = CWnd::FromHandle(h);
    CRect r;
    wnd->GetWindowRect(&r);
    if (CWnd *parent = wnd->GetParent())
      parent->ScreenToClient(&r);
    if (!(flags & SWP_NOMOVE))
      r.OffsetRect(x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE))
      r.right = r.left + cx, r.bottom = r.top + cy;
    wnd->MoveWindow(&r, !(flags & SWP_NOREDRAW));
  }
  if (flags & SWP_SHOWWINDOW)
    w->show();
  if (flags & SWP_HIDEWINDOW)
    w->hide();
  return TRUE;
}

int GetSystemMetrics(int index)
{
  switch (index) {
  case SM_CXSCREEN:
  case SM_CYSCREEN: {
    NxQtEnsureApplication();
    QScreen *s = QGuiApplication::primaryScreen();
    QRect g = s ? s->geometry() : QRect(0, 0, 1024, 768);
    return index == SM_CXSCREEN ? g.width() : g.height();
  }
  case SM_CXFULLSCREEN:
  case SM_CYFULLSCREEN: {
    NxQtEnsureApplication();
    QScreen *s = QGuiApplication::primaryScreen();
    QRect g = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    return index == SM_CXFULLSCREEN ? g.width() : g.height();
  }
  case SM_CXICON:
  case SM_CYICON:
  case SM_CXCURSOR:
  case SM_CYCURSOR: return 32;
  case SM_CXSMICON:
  case SM_CYSMICON: return 16;
  case SM_CXFRAME:
  case SM_CYFRAME: return 4;
  case SM_CXEDGE:
  case SM_CYEDGE: return 2;
  default: return 0;
  }
}
