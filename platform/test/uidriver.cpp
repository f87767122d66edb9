#include "platform/test/uidriver.h"

#include "platform/test/testkeys.h"
#include "platform/test/waitbound.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <chrono>

#include "platform/core/clock.h"
#include "platform/core/idlerun.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/heldwait.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/menuinternal.h"
#include "platform/qt/propsheet.h"
#include "platform/qt/toolbar.h"
#include "platform/qt/winapp.h"
#include "platform/qt/wininternal.h"
#include "platform/test/dialogscript.h"

namespace {

// One pointer for the whole program, as a person has one mouse: the widget
// a button went down on keeps the moves and the release (Qt's implicit grab).
QPointer<QWidget> g_grab;
Qt::MouseButtons g_held;
ulong g_stamp = 1000;

Qt::KeyboardModifiers Mods(UINT keys)
{
  Qt::KeyboardModifiers m;
  if (keys & MK_CONTROL)
    m |= Qt::ControlModifier;
  if (keys & MK_SHIFT)
    m |= Qt::ShiftModifier;
  if (keys & NX_MK_ALT)
    m |= Qt::AltModifier;
  return m;
}

QWidget *WidgetOf(CWnd *wnd)
{
  return wnd && wnd->m_hWnd ? wnd->m_hWnd->widget : nullptr;
}

// A person's click or key goes to the active window: the window of w is made
// active first (a click on it would), so that focus changes reach the
// program as they do on screen. A pop-up (a menu, a combo's list) takes
// input without becoming active.
void Activate(QWidget *w)
{
  QWidget *top = w ? w->window() : nullptr;
  if (!top || top->isActiveWindow() || (top->windowFlags() & Qt::Popup) == Qt::Popup ||
      QApplication::activePopupWidget())
    return;
  top->activateWindow();
  QCoreApplication::processEvents();
}

// Sends a mouse event as the window system delivers it: spontaneous, with a
// time stamp that moves on (far enough after a release that the next press
// is not taken for a double click).
bool SendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::KeyboardModifiers mods = {})
{
  if (!w)
    return false;
  if (type == QEvent::MouseButtonPress)
    Activate(w);
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
    g_held |= button;
  else if (type == QEvent::MouseButtonRelease)
    g_held &= ~Qt::MouseButtons(button);
  QPointF p(local);
  QMouseEvent e(type, p, w->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button, g_held, mods);
  g_stamp += type == QEvent::MouseButtonRelease ? 1000 : 5;
  e.setTimestamp(g_stamp);
  QSpontaneKeyEvent::setSpontaneous(&e);
  QPointer<QWidget> alive = w;
  QApplication::instance()->notify(w, &e);
  return alive;
}

// The widget a person's pointer is over at point (w's coordinates): the
// deepest shown child there, and the point in its coordinates.
QWidget *Under(QWidget *w, QPoint &at)
{
  if (!w)
    return nullptr;
  QWidget *c = w->childAt(at);
  if (!c)
    return w;
  at = c->mapFrom(w, at);
  return c;
}

QWidget *CaptureWidget()
{
  CWnd *capture = GetCapture();
  return capture && capture->m_hWnd ? capture->m_hWnd->widget : nullptr;
}

// Where moves and a release go while a button is held: the capture, else
// the widget the button went down on.
QWidget *HeldTarget(QWidget *fallback)
{
  if (QWidget *c = CaptureWidget())
    return c;
  return g_grab ? g_grab.data() : fallback;
}

void MoveHeldTo(QPoint global, QWidget *fallback)
{
  QWidget *to = HeldTarget(fallback);
  if (to)
    SendMouse(to, QEvent::MouseMove, to->mapFromGlobal(global), Qt::NoButton);
}

void ClickWidget(QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
{
  QPointer<QWidget> alive = w;
  SendMouse(w, QEvent::MouseButtonPress, at, button, mods);
  if (alive)
    SendMouse(w, QEvent::MouseButtonRelease, at, button, mods);
  else
    g_held &= ~Qt::MouseButtons(button);
}

void DoubleClickWidget(QWidget *w, QPoint at)
{
  QPointer<QWidget> alive = w;
  ClickWidget(w, at);
  if (alive)
    SendMouse(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  if (alive)
    SendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton);
  g_held = Qt::NoButton;
}


// A key down and up at w, spontaneous as the keyboard's are; Qt passes a
// key its widget leaves on to the parents.
void SendKey(QWidget *w, int key, Qt::KeyboardModifiers mods, const QString &text)
{
  if (!w)
    return;
  Activate(w);
  QPointer<QWidget> alive = w;
  // The keyboard asks first whether the widget wants the key before any
  // shortcut (a combo's open list takes Enter here), then delivers it.
  QKeyEvent ask(QEvent::ShortcutOverride, key, mods, text);
  QSpontaneKeyEvent::setSpontaneous(&ask);
  ask.ignore();
  QApplication::instance()->notify(w, &ask);
  if (!alive)
    return;
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QSpontaneKeyEvent::setSpontaneous(&press);
  QApplication::instance()->notify(w, &press);
  if (!alive)
    return;
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QSpontaneKeyEvent::setSpontaneous(&release);
  QApplication::instance()->notify(w, &release);
}

void SendVk(QWidget *w, UINT vk, UINT keys)
{
  int key = NxTestQtKey(vk);
  if (!key) {
    ADD_FAILURE() << "a key the driver does not press: " << vk;
    return;
  }
  Qt::KeyboardModifiers mods = Mods(keys);
  // Tab with Shift held reaches a widget as the back-tab key, as the
  // window system delivers it.
  if (key == Qt::Key_Tab && (mods & Qt::ShiftModifier))
    key = Qt::Key_Backtab;
  QString text;
  if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) {
    if (vk == VK_SPACE)
      text = QStringLiteral(" ");
    else if (vk == VK_RETURN)
      text = QStringLiteral("\r");
    else if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
      text = QChar((mods & Qt::ShiftModifier) ? char(vk) : char(QChar(char(vk)).toLower().toLatin1()));
  }
  SendKey(w, key, mods, text);
}

// The widget keys go to now: an open pop-up's (a menu, a combo's list),
// else the focus of the window of w.
QWidget *KeyTarget(QWidget *w)
{
  if (QWidget *popup = QApplication::activePopupWidget())
    return popup->focusWidget() ? popup->focusWidget() : popup;
  QWidget *top = w ? w->window() : nullptr;
  if (QWidget *f = QApplication::focusWidget(); f && (!top || f->window() == top))
    return f;
  if (top && top->focusWidget())
    return top->focusWidget();
  if (CWnd *f = CWnd::GetFocus(); f && WidgetOf(f) && (!top || WidgetOf(f)->window() == top))
    return WidgetOf(f);
  return top;
}

// Whether the record h and its parents up to its top-level window are shown.
bool Shown(HWND h)
{
  for (; h; h = h->parent) {
    if (!h->widget || h->widget->isHidden())
      return false;
    if (h->topLevel)
      return true;
  }
  return true;
}

CWnd *FindById(CWnd *wnd, int id)
{
  if (!wnd || !wnd->m_hWnd)
    return nullptr;
  if (auto *sheet = dynamic_cast<CPropertySheet *>(wnd))
    if (CPropertyPage *page = sheet->GetActivePage(); page && page->m_hWnd)
      if (CWnd *c = FindById(page, id))
        return c;
  std::vector<HWND> walk{wnd->m_hWnd}, matches;
  for (size_t i = 0; i < walk.size() && walk.size() < 100000; ++i)
    for (NxWindowRec *c : walk[i]->children) {
      if (c->id == UINT(id))
        matches.push_back(c);
      walk.push_back(c);
    }
  for (HWND m : matches)
    if (Shown(m))
      return m->owner;
  return matches.empty() ? nullptr : matches.front()->owner;
}

// ---- menus

// The positions leading to command id in rec: the sub-menus on the way and
// the item's own position last.
bool PathTo(HMENU rec, UINT id, std::vector<int> &path, int depth = 0)
{
  if (!rec || depth > 16)
    return false;
  std::vector<NxMenuItemInfo> items = NxMenuItems(rec);
  for (size_t i = 0; i < items.size(); ++i) {
    path.push_back(int(i));
    if (items[i].flags & MF_POPUP) {
      CMenu *menu = CMenu::FromHandle(rec);
      CMenu *sub = menu ? menu->GetSubMenu(int(i)) : nullptr;
      if (sub && PathTo(sub->m_hMenu, id, path, depth + 1))
        return true;
    } else if (!(items[i].flags & MF_SEPARATOR) && items[i].id == id) {
      return true;
    }
    path.pop_back();
  }
  return false;
}

void CollectCommands(HMENU rec, std::vector<UINT> &out, int depth = 0)
{
  if (!rec || depth > 16)
    return;
  CMenu *menu = CMenu::FromHandle(rec);
  std::vector<NxMenuItemInfo> items = NxMenuItems(rec);
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].flags & MF_POPUP) {
      if (CMenu *sub = menu->GetSubMenu(int(i)))
        CollectCommands(sub->m_hMenu, out, depth + 1);
    } else if (!(items[i].flags & MF_SEPARATOR) && items[i].id) {
      out.push_back(items[i].id);
    }
  }
}

QPoint ActionCentre(QMenu *menu, QAction *a) { return menu->actionGeometry(a).center(); }

// In an open menu, the action at position pos (the menu holds one action
// per item, separators included, in the items' order).
QAction *ActionAt(QMenu *menu, int pos)
{
  QList<QAction *> actions = menu ? menu->actions() : QList<QAction *>();
  return pos >= 0 && pos < actions.size() ? actions[pos] : nullptr;
}

// Opens the sub-menu of action a in the open menu as a person does: the
// item pressed (it becomes the current one) and the arrow key that opens it
// at once instead of after the hover delay.
QMenu *OpenSubMenu(QMenu *menu, QAction *a)
{
  if (!a || !a->menu() || !a->isEnabled())
    return nullptr;
  QPoint at = ActionCentre(menu, a);
  SendMouse(menu, QEvent::MouseMove, at, Qt::NoButton);
  ClickWidget(menu, at);
  if (!a->menu()->isVisible())
    SendKey(menu, Qt::Key_Right, {}, QString());
  return a->menu()->isVisible() ? a->menu() : nullptr;
}

// A click on an item of an open menu; whether the menu took it (an
// enabled command item).
bool ClickMenuItem(QMenu *menu, QAction *a)
{
  if (!a || a->menu() || a->isSeparator())
    return false;
  bool enabled = a->isEnabled();
  QPoint at = ActionCentre(menu, a);
  SendMouse(menu, QEvent::MouseMove, at, Qt::NoButton);
  ClickWidget(menu, at);
  return enabled;
}

// Closes the open menus from the innermost one with Esc, as a person backs out.
void EscapeMenus(const std::vector<QPointer<QMenu>> &open)
{
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if (*it && (*it)->isVisible())
      SendKey(*it, Qt::Key_Escape, {}, QString());
}

// ---- settling

// The idle work as the program's loop runs it: only after a dispatched
// message or the person's input (a settle by itself shows nothing new that
// the running program would not show), the application's own when there is one.
void RunIdle()
{
  NxIdleRun &idle = NxMainIdleRun();
  CWinApp *app = AfxGetApp();
  for (int n = 0; n < 32; ++n) {
    BOOL more = app ? idle.Step([app](LONG count) { return app->OnIdle(count); }) : idle.Step();
    if (!more)
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

bool NxUiDriver::IsOpen() const { return NxDialogDriver(m_wnd).IsOpen(); }

CWnd *NxUiDriver::FindItem(int id) const { return FindById(m_wnd, id); }

CWnd *NxUiDriver::Item(int id) const
{
  CWnd *c = FindItem(id);
  if (!c)
    ADD_FAILURE() << "no control " << id << " in the window";
  return c;
}

CFrameWnd *NxUiDriver::Frame() const
{
  if (auto *f = dynamic_cast<CFrameWnd *>(m_wnd))
    return f;
  return m_wnd && m_wnd->m_hWnd ? m_wnd->GetParentFrame() : nullptr;
}

// ---- the mouse

void NxUiDriver::Click(CWnd *wnd, CPoint p, UINT keys)
{
  QPoint at(p.x, p.y);
  if (QWidget *w = Under(WidgetOf(wnd), at))
    ClickWidget(w, at, Qt::LeftButton, Mods(keys));
  else
    ADD_FAILURE() << "a click on a window that is not there";
}

void NxUiDriver::DoubleClick(CWnd *wnd, CPoint p)
{
  QPoint at(p.x, p.y);
  if (QWidget *w = Under(WidgetOf(wnd), at))
    DoubleClickWidget(w, at);
  else
    ADD_FAILURE() << "a double click on a window that is not there";
}

void NxUiDriver::RightClick(CWnd *wnd, CPoint p)
{
  QPoint at(p.x, p.y);
  if (QWidget *w = Under(WidgetOf(wnd), at))
    ClickWidget(w, at, Qt::RightButton);
  else
    ADD_FAILURE() << "a right click on a window that is not there";
}

void NxUiDriver::Press(CWnd *wnd, CPoint p, UINT button, UINT keys)
{
  QPoint at(p.x, p.y);
  QWidget *w = Under(WidgetOf(wnd), at);
  if (!w) {
    ADD_FAILURE() << "a press on a window that is not there";
    return;
  }
  g_grab = w;
  SendMouse(w, QEvent::MouseButtonPress, at, button == MK_RBUTTON ? Qt::RightButton : Qt::LeftButton, Mods(keys));
}

void NxUiDriver::MoveTo(CWnd *wnd, CPoint p)
{
  QWidget *w = WidgetOf(wnd);
  if (!w) {
    ADD_FAILURE() << "a move over a window that is not there";
    return;
  }
  QPoint global = w->mapToGlobal(QPoint(p.x, p.y));
  if (g_held != Qt::NoButton) {
    MoveHeldTo(global, w);
    return;
  }
  QPoint at(p.x, p.y);
  if (QWidget *under = Under(w, at))
    SendMouse(under, QEvent::MouseMove, at, Qt::NoButton);
}

void NxUiDriver::Release(CWnd *wnd, CPoint p, UINT button)
{
  QWidget *w = WidgetOf(wnd);
  if (!w) {
    ADD_FAILURE() << "a release over a window that is not there";
    g_held = Qt::NoButton;
    g_grab = nullptr;
    return;
  }
  QPoint global = w->mapToGlobal(QPoint(p.x, p.y));
  QWidget *to = HeldTarget(w);
  SendMouse(to, QEvent::MouseButtonRelease, to->mapFromGlobal(global),
            button == MK_RBUTTON ? Qt::RightButton : Qt::LeftButton);
  g_grab = nullptr;
}

void NxUiDriver::Drag(CWnd *from, CPoint start, CWnd *to, CPoint end)
{
  QWidget *fw = WidgetOf(from), *tw = WidgetOf(to);
  if (!fw || !tw) {
    ADD_FAILURE() << "a drag between windows that are not there";
    return;
  }
  QPoint a = fw->mapToGlobal(QPoint(start.x, start.y)), b = tw->mapToGlobal(QPoint(end.x, end.y));
  Press(from, start);
  const int steps = 6;
  for (int i = 1; i <= steps; ++i)
    MoveHeldTo(a + (b - a) * i / steps, fw);
  QWidget *target = HeldTarget(fw);
  if (target)
    SendMouse(target, QEvent::MouseButtonRelease, target->mapFromGlobal(b), Qt::LeftButton);
  g_grab = nullptr;
  g_held = Qt::NoButton;
}

bool NxUiDriver::DragSizeGrip(int dx, int dy)
{
  QWidget *w = WidgetOf(m_wnd);
  QWidget *top = w ? w->window() : nullptr;
  QSizeGrip *grip = top ? top->findChild<QSizeGrip *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  if (!grip || !grip->isVisible())
    return false;
  QPoint at = grip->rect().center();
  QPoint start = grip->mapToGlobal(at);
  // The hand holds the left button alone: a dialog opened from a right
  // click's menu comes while that click has not yet been released.
  g_held = Qt::NoButton;
  g_grab = grip;
  SendMouse(grip, QEvent::MouseButtonPress, at, Qt::LeftButton);
  // The grip follows the pointer as the window grows: each move is where
  // the pointer is on the screen, not on the grip.
  const int steps = 6;
  for (int i = 1; i <= steps; ++i)
    MoveHeldTo(start + QPoint(dx * i / steps, dy * i / steps), grip);
  QWidget *target = HeldTarget(grip);
  if (target)
    SendMouse(target, QEvent::MouseButtonRelease, target->mapFromGlobal(start + QPoint(dx, dy)), Qt::LeftButton);
  g_grab = nullptr;
  g_held = Qt::NoButton;
  Settle();
  return true;
}

CSize NxUiDriver::ClientSize() const
{
  CRect r;
  if (m_wnd && m_wnd->m_hWnd)
    m_wnd->GetClientRect(&r);
  return CSize(r.Width(), r.Height());
}

void NxUiDriver::CloseWindow()
{
  QWidget *top = m_wnd && m_wnd->m_hWnd && m_wnd->m_hWnd->widget ? m_wnd->m_hWnd->widget->window() : nullptr;
  if (!top || !top->windowHandle()) {
    ADD_FAILURE() << "no window on screen to close";
    return;
  }
  // Through the window's platform side, as the window system's close comes.
  top->windowHandle()->close();
}

void NxUiDriver::Wheel(CWnd *wnd, CPoint p, int notches, UINT keys)
{
  QPoint at(p.x, p.y);
  QWidget *w = Under(WidgetOf(wnd), at);
  if (!w) {
    ADD_FAILURE() << "a wheel over a window that is not there";
    return;
  }
  QPointF local(at);
  QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), g_held, Mods(keys),
                Qt::NoScrollPhase, false);
  g_stamp += 5;
  e.setTimestamp(g_stamp);
  QSpontaneKeyEvent::setSpontaneous(&e);
  QApplication::instance()->notify(w, &e);
}

bool NxUiDriver::ClickScrollBar(CWnd *wnd, bool vertical, UINT part)
{
  QWidget *w = WidgetOf(wnd);
  QScrollBar *bar = nullptr;
  if (w)
    for (QObject *c : w->children())
      if (auto *sb = qobject_cast<QScrollBar *>(c); sb && sb->isVisible() &&
                                                    sb->orientation() == (vertical ? Qt::Vertical : Qt::Horizontal))
        bar = sb;
  if (!bar)
    return false;
  QStyle::SubControl control = part == SB_LINEUP     ? QStyle::SC_ScrollBarSubLine
                               : part == SB_LINEDOWN ? QStyle::SC_ScrollBarAddLine
                               : part == SB_PAGEUP   ? QStyle::SC_ScrollBarSubPage
                               : part == SB_PAGEDOWN ? QStyle::SC_ScrollBarAddPage
                                                     : QStyle::SC_None;
  if (control == QStyle::SC_None)
    return false;
  // The bar's parts where the style draws them.
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.subControls = QStyle::SC_None;
  option.activeSubControls = QStyle::SC_None;
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = bar->invertedAppearance();
  if (bar->orientation() == Qt::Horizontal)
    option.state |= QStyle::State_Horizontal;
  QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, control, bar);
  if (r.width() < 1 || r.height() < 1)
    return false;
  ClickWidget(bar, r.center());
  return true;
}

namespace {

// Where a person clicks a control: a check box or radio button on its box
// and label (the rest of its row takes no click), anything else in its middle.
QPoint ClickPoint(QWidget *w)
{
  bool check = qobject_cast<QCheckBox *>(w) != nullptr;
  if (check || qobject_cast<QRadioButton *>(w)) {
    auto *b = static_cast<QAbstractButton *>(w);
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QRect r = w->style()->subElementRect(check ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &opt, b);
    if (r.isValid() && !r.isEmpty())
      return r.center();
  }
  return w->rect().center();
}

}  // namespace

void NxUiDriver::Click(int id)
{
  QWidget *w = WidgetOf(Item(id));
  if (w)
    ClickWidget(w, ClickPoint(w));
}

void NxUiDriver::DoubleClick(int id)
{
  QWidget *w = WidgetOf(Item(id));
  if (w)
    DoubleClickWidget(w, ClickPoint(w));
}

void NxUiDriver::RightClick(int id)
{
  QWidget *w = WidgetOf(Item(id));
  if (w)
    ClickWidget(w, ClickPoint(w), Qt::RightButton);
}

// ---- rows, cells, items, tabs, headers

namespace {

// A list box's item: its viewport and the item's centre there (scrolled into sight first).
QWidget *ListBoxPoint(QListWidget *list, int row, QPoint &at)
{
  if (!list || !list->item(row))
    return nullptr;
  list->scrollToItem(list->item(row));
  at = list->visualItemRect(list->item(row)).center();
  return list->viewport();
}

}  // namespace

void NxUiDriver::ClickRow(int id, int row, UINT keys)
{
  CWnd *c = Item(id);
  if (auto *list = qobject_cast<QListWidget *>(WidgetOf(c))) {
    QPoint at;
    if (QWidget *vp = ListBoxPoint(list, row, at))
      ClickWidget(vp, at, Qt::LeftButton, Mods(keys));
    else
      ADD_FAILURE() << "no item " << row << " in list box " << id;
    return;
  }
  if (c)
    NxDialogDriver(m_wnd).ClickListItem(id, row, keys);
}

void NxUiDriver::DoubleClickRow(int id, int row)
{
  CWnd *c = Item(id);
  if (auto *list = qobject_cast<QListWidget *>(WidgetOf(c))) {
    QPoint at;
    if (QWidget *vp = ListBoxPoint(list, row, at))
      DoubleClickWidget(vp, at);
    else
      ADD_FAILURE() << "no item " << row << " in list box " << id;
    return;
  }
  if (c)
    NxDialogDriver(m_wnd).DoubleClickListItem(id, row);
}

void NxUiDriver::RightClickRow(int id, int row)
{
  CWnd *c = Item(id);
  if (auto *list = qobject_cast<QListWidget *>(WidgetOf(c))) {
    QPoint at;
    if (QWidget *vp = ListBoxPoint(list, row, at))
      ClickWidget(vp, at, Qt::RightButton);
    return;
  }
  if (c)
    NxDialogDriver(m_wnd).RightClickListItem(id, row);
}

void NxUiDriver::ClickCell(int id, int row, int column)
{
  auto *list = dynamic_cast<CListCtrl *>(Item(id));
  CRect r;
  if (!list || !list->GetSubItemRect(row, column, LVIR_BOUNDS, r)) {
    ADD_FAILURE() << "no cell " << row << "," << column << " in list view " << id;
    return;
  }
  list->EnsureVisible(row, FALSE);
  list->GetSubItemRect(row, column, LVIR_BOUNDS, r);
  Click(list, CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

void NxUiDriver::DoubleClickCell(int id, int row, int column)
{
  auto *list = dynamic_cast<CListCtrl *>(Item(id));
  CRect r;
  if (!list || !list->GetSubItemRect(row, column, LVIR_BOUNDS, r)) {
    ADD_FAILURE() << "no cell " << row << "," << column << " in list view " << id;
    return;
  }
  list->EnsureVisible(row, FALSE);
  list->GetSubItemRect(row, column, LVIR_BOUNDS, r);
  DoubleClick(list, CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

void NxUiDriver::ToggleRowCheck(int id, int row) { NxDialogDriver(m_wnd).ToggleListCheck(id, row); }
void NxUiDriver::ClickTreeItem(int id, HTREEITEM item) { NxDialogDriver(m_wnd).ClickTreeItem(id, item); }
void NxUiDriver::DoubleClickTreeItem(int id, HTREEITEM item) { NxDialogDriver(m_wnd).DoubleClickTreeItem(id, item); }
void NxUiDriver::RightClickTreeItem(int id, HTREEITEM item) { NxDialogDriver(m_wnd).RightClickTreeItem(id, item); }

namespace {

QTabBar *TabsOf(QWidget *w)
{
  auto *tabs = qobject_cast<QTabBar *>(w);
  if (!tabs && w)
    tabs = w->findChild<QTabBar *>();
  return tabs;
}

}  // namespace

void NxUiDriver::ClickTab(int id, int index)
{
  QTabBar *tabs = TabsOf(id ? WidgetOf(Item(id)) : WidgetOf(m_wnd));
  if (!tabs || index < 0 || index >= tabs->count()) {
    ADD_FAILURE() << "no tab " << index;
    return;
  }
  ClickWidget(tabs, tabs->tabRect(index).center());
}

void NxUiDriver::RightClickTab(int id, int index)
{
  QTabBar *tabs = TabsOf(id ? WidgetOf(Item(id)) : WidgetOf(m_wnd));
  if (!tabs || index < 0 || index >= tabs->count()) {
    ADD_FAILURE() << "no tab " << index;
    return;
  }
  ClickWidget(tabs, tabs->tabRect(index).center(), Qt::RightButton);
}

void NxUiDriver::ClickHeader(int id, int column) { NxDialogDriver(m_wnd).ClickHeader(id, column); }

void NxUiDriver::RightClickHeader(int id, int column)
{
  QWidget *w = WidgetOf(Item(id));
  QHeaderView *header = w ? w->findChild<QHeaderView *>() : nullptr;
  if (!header || column < 0 || column >= header->count()) {
    ADD_FAILURE() << "no column " << column << " in list view " << id;
    return;
  }
  ClickWidget(header->viewport(),
              QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2),
              Qt::RightButton);
}

// ---- keys

void NxUiDriver::Key(UINT vk, UINT keys) { SendVk(KeyTarget(WidgetOf(m_wnd)), vk, keys); }

void NxUiDriver::KeyReleasedHere(UINT vk)
{
  QWidget *w = KeyTarget(WidgetOf(m_wnd));
  const int key = NxTestQtKey(vk);
  if (!w || !key) {
    ADD_FAILURE() << "no window for the key, or a key the driver does not press: " << vk;
    return;
  }
  Activate(w);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString());
  QSpontaneKeyEvent::setSpontaneous(&release);
  QApplication::instance()->notify(w, &release);
}

void NxUiDriver::KeyIn(int id, UINT vk, UINT keys)
{
  QWidget *w = WidgetOf(Item(id));
  if (!w)
    return;
  Activate(w);
  w->setFocus(Qt::TabFocusReason);
  SendVk(w, vk, keys);
}

void NxUiDriver::Type(const char *text)
{
  for (const char *p = text ? text : ""; *p; ++p) {
    QWidget *w = KeyTarget(WidgetOf(m_wnd));
    char ch = *p;
    int key = ch == ' '                  ? Qt::Key_Space
              : (ch >= 'a' && ch <= 'z') ? Qt::Key_A + (ch - 'a')
              : (ch >= 'A' && ch <= 'Z') ? Qt::Key_A + (ch - 'A')
              : (ch >= '0' && ch <= '9') ? Qt::Key_0 + (ch - '0')
                                         : Qt::Key_unknown;
    SendKey(w, key, (ch >= 'A' && ch <= 'Z') ? Qt::ShiftModifier : Qt::NoModifier, QString(QChar(ch)));
  }
}

int NxUiDriver::FocusId() const
{
  CWnd *f = CWnd::GetFocus();
  return f ? f->GetDlgCtrlID() : 0;
}

// ---- combo boxes

namespace {

QComboBox *ComboOf(CWnd *c) { return qobject_cast<QComboBox *>(WidgetOf(c)); }

// Where a person clicks to open the list: the arrow (the only place that
// opens an editable combo's list), which opens the others too.
QPoint ArrowPoint(QComboBox *combo)
{
  QStyleOptionComboBox opt;
  opt.initFrom(combo);
  opt.editable = combo->isEditable();
  QRect r = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, combo);
  return r.isValid() && !r.isEmpty() ? r.center() : combo->rect().center();
}

bool ListOpen(QComboBox *combo) { return combo && combo->view() && combo->view()->isVisible(); }

}  // namespace

bool NxUiDriver::ComboListOpen(int id) const { return ListOpen(ComboOf(FindItem(id))); }

CRect NxUiDriver::OpenComboList(int id)
{
  QComboBox *combo = ComboOf(Item(id));
  if (!combo || !combo->isEnabled() || !combo->isVisible())
    return CRect();
  QPointer<QComboBox> alive = combo;
  QPoint arrow = ArrowPoint(combo);
  SendMouse(combo, QEvent::MouseButtonPress, arrow, Qt::LeftButton);
  if (alive)
    SendMouse(combo, QEvent::MouseButtonRelease, arrow, Qt::LeftButton);
  if (!alive || !ListOpen(combo))
    return CRect();
  QRect g = combo->view()->window()->frameGeometry();
  return CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

bool NxUiDriver::PickComboItem(int id, int index)
{
  QComboBox *combo = ComboOf(Item(id));
  if (!combo) {
    ADD_FAILURE() << "control " << id << " is not a combo box";
    return false;
  }
  if (!combo->isEnabled() || !combo->isVisible())
    return false;
  if (index < 0 || index >= combo->count())
    return false;
  QPointer<QComboBox> alive = combo;
  QPoint arrow = ArrowPoint(combo);
  SendMouse(combo, QEvent::MouseButtonPress, arrow, Qt::LeftButton);
  if (alive)
    SendMouse(combo, QEvent::MouseButtonRelease, arrow, Qt::LeftButton);
  if (!alive || !ListOpen(combo)) {
    ADD_FAILURE() << "the list of combo " << id << " did not open";
    return false;
  }
  QAbstractItemView *view = combo->view();
  QModelIndex item = combo->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
  view->scrollTo(item);
  QRect r = view->visualRect(item);
  QWidget *vp = view->viewport();
  // The pointer travels over the list to the item (the list takes a click
  // only once the pointer has moved away from where it opened).
  SendMouse(vp, QEvent::MouseMove, QPoint(r.left() + 2, r.center().y()), Qt::NoButton);
  SendMouse(vp, QEvent::MouseMove, QPoint(r.right() - 2, r.center().y()), Qt::NoButton);
  SendMouse(vp, QEvent::MouseMove, r.center(), Qt::NoButton);
  ClickWidget(vp, r.center());
  if (alive && ListOpen(combo)) {
    ADD_FAILURE() << "the list of combo " << id << " stayed open after the click on item " << index;
    combo->hidePopup();
    return false;
  }
  Settle();
  return true;
}

bool NxUiDriver::PickComboItem(int id, const char *text)
{
  QComboBox *combo = ComboOf(Item(id));
  int index = combo ? combo->findText(NxQStr(text), Qt::MatchExactly) : -1;
  if (index < 0) {
    ADD_FAILURE() << "combo " << id << " has no item \"" << (text ? text : "") << "\"";
    return false;
  }
  return PickComboItem(id, index);
}

bool NxUiDriver::PickComboItemByKeys(int id, int index)
{
  QComboBox *combo = ComboOf(Item(id));
  if (!combo) {
    ADD_FAILURE() << "control " << id << " is not a combo box";
    return false;
  }
  if (!combo->isEnabled() || !combo->isVisible() || index < 0 || index >= combo->count())
    return false;
  QPointer<QComboBox> alive = combo;
  Activate(combo);
  combo->setFocus(Qt::TabFocusReason);
  SendKey(combo, Qt::Key_Down, Qt::AltModifier, QString());
  if (!alive || !ListOpen(combo)) {
    ADD_FAILURE() << "Alt+Down did not open the list of combo " << id;
    return false;
  }
  QAbstractItemView *view = combo->view();
  for (int guard = 0; guard < 10000 && view->currentIndex().row() != index; ++guard) {
    int now = view->currentIndex().row();
    SendKey(view, now < index ? Qt::Key_Down : Qt::Key_Up, {}, QString());
    if (view->currentIndex().row() == now)
      break;  // the arrows go no further
  }
  if (view->currentIndex().row() != index) {
    ADD_FAILURE() << "the arrows did not reach item " << index << " of combo " << id;
    SendKey(view, Qt::Key_Escape, {}, QString());
    return false;
  }
  SendKey(view, Qt::Key_Return, {}, QStringLiteral("\r"));
  if (alive && ListOpen(combo)) {
    ADD_FAILURE() << "Enter left the list of combo " << id << " open";
    combo->hidePopup();
    return false;
  }
  Settle();
  return true;
}

// ---- menus and tool bars

namespace {

QMenuBar *MenuBarOf(CFrameWnd *frame)
{
  QWidget *w = frame ? WidgetOf(frame) : nullptr;
  return w ? w->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The menu bar's action of the frame menu's item at pos (separators of the
// bar itself get no action).
QAction *BarAction(QMenuBar *bar, CMenu *menu, int pos)
{
  int k = 0;
  for (int i = 0; i < pos; ++i)
    if (!(menu->GetMenuState(UINT(i), MF_BYPOSITION) & MF_SEPARATOR))
      ++k;
  QList<QAction *> actions = bar->actions();
  return k < actions.size() ? actions[k] : nullptr;
}

// Opens the menus leading to id through the menu bar. The opened menus are
// appended to open (outermost first); the item's action is returned, or
// null when the way is closed (the sub-menus are then left as they are).
QAction *OpenMenusTo(CFrameWnd *frame, UINT id, std::vector<QPointer<QMenu>> &open, QAction **title)
{
  CMenu *menu = frame ? frame->GetMenu() : nullptr;
  QMenuBar *bar = MenuBarOf(frame);
  std::vector<int> path;
  if (!menu || !bar || !PathTo(menu->m_hMenu, id, path))
    return nullptr;
  if (path.size() < 2) {
    ADD_FAILURE() << "command " << id << " sits on the menu bar itself";
    return nullptr;
  }
  QAction *top = BarAction(bar, menu, path[0]);
  if (!top || !top->menu())
    return nullptr;
  *title = top;
  ClickWidget(bar, bar->actionGeometry(top).center());
  QMenu *at = top->menu();
  if (!at->isVisible()) {
    ADD_FAILURE() << "the menu bar did not open its menu for command " << id;
    return nullptr;
  }
  open.push_back(at);
  // The sub-menu was filled anew as it opened: the way is looked up again.
  CMenu *level = menu->GetSubMenu(path[0]);
  for (size_t depth = 1; depth < 64; ++depth) {
    std::vector<int> rest;
    if (!level || !PathTo(level->m_hMenu, id, rest))
      return nullptr;
    QAction *a = ActionAt(at, rest[0]);
    if (rest.size() == 1)
      return a;
    QMenu *sub = OpenSubMenu(at, a);
    if (!sub)
      return nullptr;
    open.push_back(sub);
    at = sub;
    level = level->GetSubMenu(rest[0]);
  }
  return nullptr;
}

// Closes what OpenMenusTo opened: the inner menus with Esc, the outermost
// with a second click on its title.
void CloseMenus(QMenuBar *bar, QAction *title, std::vector<QPointer<QMenu>> &open)
{
  if (open.size() > 1)
    EscapeMenus(std::vector<QPointer<QMenu>>(open.begin() + 1, open.end()));
  if (!open.empty() && open.front() && open.front()->isVisible() && bar && title)
    ClickWidget(bar, bar->actionGeometry(title).center());
  if (!open.empty() && open.front() && open.front()->isVisible())
    SendKey(open.front(), Qt::Key_Escape, {}, QString());
  // Esc leaves the bar in its keyboard mode: a second one ends it.
  if (bar && bar->hasFocus())
    SendKey(bar, Qt::Key_Escape, {}, QString());
}

std::vector<CToolBar *> ToolBarsOf(CFrameWnd *frame)
{
  std::vector<CToolBar *> out;
  if (!frame || !frame->m_hWnd)
    return out;
  for (HWND c : frame->m_hWnd->children)
    if (auto *bar = DYNAMIC_DOWNCAST(CToolBar, c->owner))
      out.push_back(bar);
  return out;
}

QToolButton *ToolButtonOf(CFrameWnd *frame, UINT id)
{
  for (CToolBar *bar : ToolBarsOf(frame)) {
    int index = bar->CommandToIndex(id);
    if (index < 0 || !WidgetOf(bar))
      continue;
    for (QObject *c : WidgetOf(bar)->children())
      if (auto *b = qobject_cast<QToolButton *>(c); b && b->property("nxIndex").toInt() == index)
        return b;
  }
  return nullptr;
}

}  // namespace

bool NxUiDriver::PickMenu(UINT id, const std::function<void()> &whileOpen)
{
  CFrameWnd *frame = Frame();
  if (!frame) {
    ADD_FAILURE() << "no frame to pick command " << id << " from";
    return false;
  }
  Settle();
  std::vector<QPointer<QMenu>> open;
  QAction *title = nullptr;
  // Held by a guard: what runs while the menu is open may fill it anew.
  QPointer<QAction> a = OpenMenusTo(frame, id, open, &title);
  if (a && whileOpen)
    whileOpen();
  if (!a) {
    if (open.empty() && !title)
      ADD_FAILURE() << "no menu of the menu bar holds command " << id;
    CloseMenus(MenuBarOf(frame), title, open);
    return false;
  }
  if (!a->isEnabled()) {
    CloseMenus(MenuBarOf(frame), title, open);
    return false;
  }
  ClickMenuItem(open.back(), a);
  bool closed = true;
  for (auto &m : open)
    if (m && m->isVisible())
      closed = false;
  if (!closed) {
    ADD_FAILURE() << "the menu stayed open after the click on command " << id;
    CloseMenus(MenuBarOf(frame), title, open);
    return false;
  }
  Settle();
  return true;
}

NxUiDriver::MenuState NxUiDriver::MenuShows(UINT id, const std::function<void()> &whileOpen)
{
  MenuState state;
  CFrameWnd *frame = Frame();
  if (!frame)
    return state;
  Settle();
  std::vector<QPointer<QMenu>> open;
  QAction *title = nullptr;
  // What runs while the menu is open may end the program, the frame's
  // object with it: the bar and its title are held by what Qt keeps.
  QPointer<QMenuBar> bar = MenuBarOf(frame);
  QPointer<QAction> shownTitle;
  if (QPointer<QAction> a = OpenMenusTo(frame, id, open, &title)) {
    shownTitle = title;
    if (whileOpen)
      whileOpen();
    if (a) {
      state.found = true;
      state.enabled = a->isEnabled();
      state.checked = a->isCheckable() && a->isChecked();
      state.text = NxStdStr(a->text());
    }
  } else {
    shownTitle = title;
  }
  CloseMenus(bar, shownTitle, open);
  Settle();
  return state;
}

CString NxUiDriver::MenuPrompt(UINT id)
{
  CString prompt;
  CFrameWnd *frame = Frame();
  if (!frame)
    return prompt;
  Settle();
  std::vector<QPointer<QMenu>> open;
  QAction *title = nullptr;
  if (QAction *a = OpenMenusTo(frame, id, open, &title); a && !open.empty() && open.back()) {
    SendMouse(open.back(), QEvent::MouseMove, ActionCentre(open.back(), a), Qt::NoButton);
    Settle();
    if (auto *bar = DYNAMIC_DOWNCAST(CStatusBar, frame->GetMessageBar()))
      prompt = bar->GetPaneText(0);
  }
  CloseMenus(MenuBarOf(frame), title, open);
  Settle();
  return prompt;
}

std::vector<UINT> NxUiDriver::MenuCommands()
{
  std::vector<UINT> out;
  CFrameWnd *frame = Frame();
  if (CMenu *menu = frame ? frame->GetMenu() : nullptr)
    CollectCommands(menu->m_hMenu, out);
  return out;
}

bool NxUiDriver::PressToolButton(UINT id)
{
  CFrameWnd *frame = Frame();
  Settle();
  QToolButton *b = ToolButtonOf(frame, id);
  if (!b) {
    ADD_FAILURE() << "no tool button for command " << id;
    return false;
  }
  if (!b->isEnabled() || !b->isVisible())
    return false;
  ClickWidget(b, b->rect().center());
  Settle();
  return true;
}

CString NxUiDriver::ToolButtonPrompt(UINT id, CString *afterLeaving)
{
  CString prompt;
  CFrameWnd *frame = Frame();
  Settle();
  QToolButton *b = ToolButtonOf(frame, id);
  if (!b) {
    ADD_FAILURE() << "no tool button for command " << id;
    return prompt;
  }
  auto *bar = DYNAMIC_DOWNCAST(CStatusBar, frame->GetMessageBar());
  // The pointer comes over the button, as the window system tells a widget
  // (an enter, then the move), rests there, and goes away again.
  QPointF at(b->rect().center());
  QEnterEvent enter(at, at, b->mapToGlobal(at));
  QSpontaneKeyEvent::setSpontaneous(&enter);
  QPointer<QToolButton> alive = b;
  QApplication::instance()->notify(b, &enter);
  if (alive)
    SendMouse(b, QEvent::MouseMove, b->rect().center(), Qt::NoButton);
  Settle();
  if (bar)
    prompt = bar->GetPaneText(0);
  if (alive) {
    QEvent leave(QEvent::Leave);
    QSpontaneKeyEvent::setSpontaneous(&leave);
    QApplication::instance()->notify(b, &leave);
  }
  Settle();
  if (afterLeaving)
    *afterLeaving = bar ? bar->GetPaneText(0) : CString();
  return prompt;
}

bool NxUiDriver::ToolButtonExists(UINT id) { return ToolButtonOf(Frame(), id) != nullptr; }

bool NxUiDriver::ToolButtonEnabled(UINT id)
{
  Settle();
  QToolButton *b = ToolButtonOf(Frame(), id);
  if (!b)
    ADD_FAILURE() << "no tool button for command " << id;
  return b && b->isEnabled();
}

bool NxUiDriver::ToolButtonChecked(UINT id)
{
  Settle();
  QToolButton *b = ToolButtonOf(Frame(), id);
  if (!b)
    ADD_FAILURE() << "no tool button for command " << id;
  return b && b->isCheckable() && b->isChecked();
}

std::vector<UINT> NxUiDriver::ToolButtonCommands()
{
  std::vector<UINT> out;
  for (CToolBar *bar : ToolBarsOf(Frame()))
    for (int i = 0; i < bar->GetCount(); ++i)
      if (!(bar->GetButtonStyle(i) & TBBS_SEPARATOR) && bar->GetItemID(i))
        out.push_back(bar->GetItemID(i));
  return out;
}

// ---- what is on screen

std::vector<CWnd *> NxUiDriver::OpenWindows()
{
  std::vector<CWnd *> out;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (!w->isVisible())
      continue;
    HWND h = NxRecOf(w);
    if (h && h->owner)
      out.push_back(h->owner);
  }
  return out;
}

CWnd *NxUiDriver::ActiveWindow()
{
  QWidget *active = QApplication::activeWindow();
  HWND h = active ? NxRecOf(active) : nullptr;
  return h ? h->owner : nullptr;
}

UINT NxUiDriver::TemplateOf(CWnd *wnd)
{
  auto *d = dynamic_cast<CDialog *>(wnd);
  return d ? d->GetTemplateId() : 0;
}

CString NxUiDriver::CaptionOf(CWnd *wnd)
{
  CString s;
  if (wnd && wnd->m_hWnd)
    wnd->GetWindowText(s);
  return s;
}

CWnd *NxUiDriver::FindWindow(UINT templateId)
{
  for (CWnd *w : OpenWindows())
    if (TemplateOf(w) == templateId)
      return w;
  return nullptr;
}

CWnd *NxUiDriver::FindWindow(const char *caption)
{
  for (CWnd *w : OpenWindows())
    if (CaptionOf(w) == caption)
      return w;
  return nullptr;
}

namespace {

// What the screen shows of w's rectangle r (w's coordinates): the window's
// picture as last put on the screen, not a paint made now.
QImage ScreenPicture(QWidget *w, const QRect &r)
{
  QWidget *top = w ? w->window() : nullptr;
  QScreen *screen = top ? top->screen() : nullptr;
  if (!screen || !w->isVisible())
    return QImage();
  QPoint at = w->mapTo(top, r.topLeft());
  return screen->grabWindow(top->winId(), at.x(), at.y(), r.width(), r.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

bool NxUiDriver::ShowsLatest(CWnd *wnd)
{
  Settle();
  QWidget *w = WidgetOf(wnd);
  if (!w || !w->isVisible())
    return false;
  QImage shown = ScreenPicture(w, w->rect());
  QImage fresh = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (shown.size() != fresh.size())
    fresh = fresh.scaled(shown.size());
  return !shown.isNull() && shown == fresh;
}

std::vector<COLORREF> NxUiDriver::ShownPixels(CWnd *wnd, const CRect &rect)
{
  Settle();
  std::vector<COLORREF> out;
  QImage shown = ScreenPicture(WidgetOf(wnd), QRect(rect.left, rect.top, rect.Width(), rect.Height()));
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      QRgb p = shown.pixel(x, y);
      out.push_back(RGB(qRed(p), qGreen(p), qBlue(p)));
    }
  return out;
}

CString NxUiDriver::Text(int id) const { return NxDialogDriver(m_wnd).Text(id); }
bool NxUiDriver::Enabled(int id) const { return NxDialogDriver(m_wnd).Enabled(id); }
bool NxUiDriver::Visible(int id) const
{
  CWnd *c = FindItem(id);
  return c && Shown(c->m_hWnd);
}
int NxUiDriver::Check(int id) const { return NxDialogDriver(m_wnd).Check(id); }
int NxUiDriver::CurSel(int id) const { return NxDialogDriver(m_wnd).CurSel(id); }

// ---- settling

bool NxUiDriver::Settle(int maxRounds)
{
  // Inside a job's held wait the program's loop is the wait's: it leaves
  // commands (an Exit picked meanwhile) for the loop outside the job.
  const UINT classes = NxInputHold::Current() ? NxInnermostMask() : NX_MSG_ALL;
  for (int round = 0; round < maxRounds; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    bool dispatched = false;
    for (int n = 0; n < 10000 && NxPumpMessage(classes); ++n)
      dispatched = true;
    if (dispatched) {
      NxMainIdleRun().Dispatched();
      continue;
    }
    // Nothing left: the loop's idle work (the bars' update handlers), which
    // may post more; a held wait runs none.
    if (!NxInputHold::Current())
      RunIdle();
    if (!NxHasMessage(classes))
      return true;
  }
  return false;
}

bool NxUiDriver::SettleUntil(const std::function<bool()> &pred, int boundMs)
{
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  // On the manual clock the wait below ends only on an event: woken, it
  // looks at the bound even when nothing comes.
  NxWaitWaker waker;
  for (;;) {
    Settle();
    if (pred())
      return true;
    if (std::chrono::steady_clock::now() >= end)
      return false;
    NxWaitMessage(NX_MSG_ALL, NxNowMs() + 20);
  }
}

// ---------------------------------------------------------------------------

NxPopupMenuPicks::NxPopupMenuPicks() : m_prev(NxGetPopupMenuHook()) { NxSetPopupMenuHook(this); }

NxPopupMenuPicks::~NxPopupMenuPicks()
{
  NxSetPopupMenuHook(m_prev);
  if (!m_picks.empty())
    ADD_FAILURE() << m_picks.size() << " pop-up menu pick(s) never came, the first of command "
                  << m_picks.front().first;
}

NxPopupMenuPicks &NxPopupMenuPicks::Pick(UINT id, Check check)
{
  m_picks.emplace_back(id, std::move(check));
  return *this;
}

UINT NxPopupMenuPicks::TrackPopup(CMenu *menu, UINT, int x, int y, CWnd *owner)
{
  std::vector<NxMenuItemInfo> items = NxMenuItems(menu ? menu->m_hMenu : nullptr);
  if (m_picks.empty()) {
    ADD_FAILURE() << "unscripted pop-up menu of " << items.size() << " items (script it with NxPopupMenuPicks)";
    return 0;
  }
  auto [id, check] = std::move(m_picks.front());
  m_picks.pop_front();
  if (check)
    check(items);
  // The menu as it shows on screen, at the point asked.
  UINT picked = 0;
  auto qmenu = std::make_unique<QMenu>();
  NxFillQMenu(qmenu.get(), menu->m_hMenu, owner, [&picked](UINT cmd) { picked = cmd; });
  qmenu->popup(QPoint(x, y));
  std::vector<QPointer<QMenu>> open{qmenu.get()};
  if (id == 0) {
    EscapeMenus(open);
    return 0;
  }
  std::vector<int> path;
  if (!PathTo(menu->m_hMenu, id, path)) {
    ADD_FAILURE() << "the pop-up menu has no item " << id;
    EscapeMenus(open);
    return 0;
  }
  QMenu *at = qmenu.get();
  for (size_t i = 0; i + 1 < path.size() && at; ++i) {
    at = OpenSubMenu(at, ActionAt(at, path[i]));
    if (at)
      open.push_back(at);
  }
  QAction *a = at ? ActionAt(at, path.back()) : nullptr;
  if (!a || !a->isEnabled()) {
    ADD_FAILURE() << "item " << id << " of the pop-up menu is disabled: a person cannot pick it";
    EscapeMenus(open);
    return 0;
  }
  ClickMenuItem(at, a);
  if (qmenu->isVisible())
    EscapeMenus(open);
  if (picked != id)
    ADD_FAILURE() << "the click on item " << id << " of the pop-up menu picked " << picked;
  return picked;
}
