/*
 * Turns test calls into what a frame window gets from its user. Commands go through the frame's
 * own command call, while mouse and key input is built as Qt events and delivered with sendEvent,
 * which returns only after the handlers have run. The readers of panes and tool buttons run Idle
 * first, so they see what the update handlers make of the present state. Input aimed at a window
 * or bar that is not there records a gtest failure and returns. NxPopupMenuScript holds the pop-up
 * hook for its lifetime and answers menus from a queue, so picks must be queued before the click
 * that opens a menu.
 */
#include "platform/test/framedriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>

#include "platform/qt/winapp.h"
#include "platform/test/testkeys.h"
#include "platform/qt/wininternal.h"

namespace {

// Takes the place of the menu item or button an update handler would change and keeps what the
// handler set. The state starts enabled and unchecked, so those values stand for whatever a
// handler leaves alone.
class StateUI : public CCmdUI {
public:
  void Enable(BOOL on) override
  {
    // Unlike the other overrides, this one also passes the call on, so that whatever CCmdUI itself
    // does on Enable still happens.
    CCmdUI::Enable(on);
    state.enabled = on;
  }
  void SetCheck(int check) override { state.check = check; }
  void SetRadio(BOOL on) override
  {
    state.check = on ? 1 : 0;
    // Set even when the item is off: it tells that the handler used SetRadio, not that the radio
    // mark is shown.
    state.radio = true;
  }
  void SetText(const char *text) override
  {
    state.text = text;
    // Tells a handler that set an empty text from one that set none; only in the latter case does
    // UpdateState fall back to the menu caption.
    textSet = true;
  }
  NxFrameDriver::State state;
  bool textSet = false;
};

QWidget *WidgetOf(CWnd *wnd)
{
  if (!wnd || !wnd->m_hWnd || !wnd->m_hWnd->widget) {
    ADD_FAILURE() << "the window has no widget";
    return nullptr;
  }
  return wnd->m_hWnd->widget;
}

void SendMouse(CWnd *wnd, QEvent::Type type, Qt::MouseButton button, CPoint p)
{
  QWidget *w = WidgetOf(wnd);
  if (!w)
    return;
  QPointF local(p.x, p.y);
  QPointF global = w->mapToGlobal(local);
  // Qt's held buttons describe the state after the event: a press or double click includes its own
  // button, a release no longer does. Moves sent from here are plain hovering, with nothing held.
  Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
  QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// The view's visible vertical scroll bar (null, and a failure, when it has none).
QScrollBar *ViewBar(CWnd *view)
{
  QWidget *w = WidgetOf(view);
  if (!w)
    return nullptr;
  // Only direct children are searched. isVisibleTo asks whether the bar would show if w did, so a
  // view that is itself hidden still finds its bar.
  for (QObject *c : w->children())
    if (auto *sb = qobject_cast<QScrollBar *>(c); sb && sb->orientation() == Qt::Vertical && sb->isVisibleTo(w))
      return sb;
  ADD_FAILURE() << "the view shows no vertical scroll bar";
  return nullptr;
}

// Where a part of the bar is, in its own coordinates: the arrows, or the
// track before or after the thumb.
bool BarPoint(QScrollBar *sb, UINT part, QPoint &at)
{
  // The style computes the parts from this option, so range, page step and position must be copied
  // from the bar; a stale or default value would put the thumb, and so the click, elsewhere.
  QStyleOptionSlider opt;
  opt.initFrom(sb);
  opt.subControls = QStyle::SC_All;
  opt.orientation = sb->orientation();
  opt.minimum = sb->minimum();
  opt.maximum = sb->maximum();
  opt.sliderPosition = sb->sliderPosition();
  opt.sliderValue = sb->value();
  opt.singleStep = sb->singleStep();
  opt.pageStep = sb->pageStep();
  opt.upsideDown = sb->invertedAppearance();
  if (sb->orientation() == Qt::Horizontal)
    opt.state |= QStyle::State_Horizontal;
  QStyle *style = sb->style();
  QRect thumb = style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, sb);
  QRect groove = style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, sb);
  switch (part) {
  case SB_LINEUP:
  case SB_LINEDOWN: {
    QRect r = style->subControlRect(QStyle::CC_ScrollBar, &opt,
                                    part == SB_LINEUP ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine, sb);
    at = r.center();
    return r.isValid();
  }
  case SB_PAGEUP:
    // Halfway between the track's start and the thumb: with the groove's top at 16 and the thumb's
    // at 40 the click lands at 28. With the thumb at the very start there is no track to hit, and
    // the result is false.
    at = QPoint(thumb.center().x(), (groove.top() + thumb.top()) / 2);
    return thumb.top() - groove.top() > 1;
  case SB_PAGEDOWN:
    at = QPoint(thumb.center().x(), (thumb.bottom() + groove.bottom()) / 2);
    return groove.bottom() - thumb.bottom() > 1;
  default: return false;
  }
}

void BarMouse(QWidget *w, QEvent::Type type, QPoint at, bool held)
{
  QPointF p(at);
  // A move is caused by no button, so its button is NoButton even during a drag; held alone says
  // whether the left one is down.
  QMouseEvent e(type, p, w->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}


// Codes no driver knows go to Qt as they are.
int FrameKey(UINT vk)
{
  int key = NxTestQtKey(vk);
  return key ? key : int(vk);
}

}  // namespace

bool NxFrameDriver::Command(UINT id)
{
  if (!IsOpen()) {
    ADD_FAILURE() << "command " << id << " to a frame without a window";
    return false;
  }
  return m_frame->NxIssueCommand(id) != FALSE;
}

NxFrameDriver::State NxFrameDriver::UpdateState(UINT id)
{
  StateUI ui;
  ui.m_nID = id;
  // With TRUE, as in MFC, a command that has no handler comes out disabled.
  if (m_frame)
    ui.DoUpdate(m_frame, TRUE);
  if (!ui.textSet)
    if (CMenu *menu = m_frame ? m_frame->GetMenu() : nullptr)
      menu->GetMenuString(id, ui.state.text, MF_BYCOMMAND);
  return ui.state;
}

void NxFrameDriver::Idle()
{
  // The application's idle work covers the frame only when the frame is its main window; any other
  // open frame has its update pass run directly.
  if (CWinApp *app = AfxGetApp(); app && app->m_pMainWnd == m_frame)
    app->OnIdle(0);
  else if (IsOpen())
    m_frame->OnIdleUpdateCmdUI();
}

CString NxFrameDriver::PaneText(int index)
{
  // The update handlers set the pane texts, so without this pass the text could be that of an
  // earlier state.
  Idle();
  auto *bar = m_frame ? DYNAMIC_DOWNCAST(CStatusBar, m_frame->GetMessageBar()) : nullptr;
  if (!bar || index < 0 || index >= bar->GetCount()) {
    ADD_FAILURE() << "no status pane " << index;
    return CString();
  }
  return bar->NxShownText(index);
}

std::vector<NxMenuItemInfo> NxFrameDriver::MenuItems(int pos)
{
  CMenu *menu = m_frame ? m_frame->GetMenu() : nullptr;
  if (!menu) {
    ADD_FAILURE() << "the frame has no menu";
    return {};
  }
  // The bar's own items are read as they are; only a sub-menu gets the opening step below.
  if (pos < 0)
    return NxMenuItems(menu->m_hMenu);
  CMenu *sub = menu->GetSubMenu(pos);
  if (!sub) {
    ADD_FAILURE() << "no sub-menu at " << pos;
    return {};
  }
  // What the frame does when a pop-up opens: the update handlers set checks, greying and captions,
  // so it must come before the items are read.
  m_frame->OnInitMenuPopup(sub, UINT(pos), FALSE);
  return NxMenuItems(sub->m_hMenu);
}

// Searches the frame's direct child windows for the first tool bar holding the command. index is
// written only on success; on failure callers get null and must not use it.
CToolBar *NxFrameDriver::BarOf(UINT id, int *index)
{
  if (IsOpen())
    for (HWND c : m_frame->m_hWnd->children)
      if (auto *bar = DYNAMIC_DOWNCAST(CToolBar, c->owner); bar && bar->CommandToIndex(id) >= 0) {
        *index = bar->CommandToIndex(id);
        return bar;
      }
  ADD_FAILURE() << "no tool button for command " << id;
  return nullptr;
}

bool NxFrameDriver::ButtonEnabled(UINT id)
{
  Idle();
  int index = -1;
  CToolBar *bar = BarOf(id, &index);
  // Also false when no bar has the button, in which case BarOf has already failed the test.
  return bar && !(bar->GetButtonStyle(index) & TBBS_DISABLED);
}

bool NxFrameDriver::ButtonChecked(UINT id)
{
  Idle();
  int index = -1;
  CToolBar *bar = BarOf(id, &index);
  return bar && (bar->GetButtonStyle(index) & TBBS_CHECKED);
}

bool NxFrameDriver::ClickButton(UINT id)
{
  int index = -1;
  CToolBar *bar = BarOf(id, &index);
  return bar && bar->NxClick(index);
}

void NxFrameDriver::Click(CWnd *wnd, CPoint point)
{
  SendMouse(wnd, QEvent::MouseButtonPress, Qt::LeftButton, point);
  SendMouse(wnd, QEvent::MouseButtonRelease, Qt::LeftButton, point);
}

void NxFrameDriver::DoubleClick(CWnd *wnd, CPoint point)
{
  // Qt delivers a double click as press, release, double click, release, so a handler for single
  // clicks sees the first click too.
  Click(wnd, point);
  SendMouse(wnd, QEvent::MouseButtonDblClick, Qt::LeftButton, point);
  SendMouse(wnd, QEvent::MouseButtonRelease, Qt::LeftButton, point);
}

void NxFrameDriver::RightClick(CWnd *wnd, CPoint point)
{
  SendMouse(wnd, QEvent::MouseButtonPress, Qt::RightButton, point);
  SendMouse(wnd, QEvent::MouseButtonRelease, Qt::RightButton, point);
}

namespace {

// Where a scroll bar's thumb stands (its centre) when it shows value.
QPoint ThumbCentre(QScrollBar *sb, int value)
{
  // The option carries the given value instead of the bar's present one, so the style tells where
  // the thumb would stand without the bar being moved.
  QStyleOptionSlider opt;
  opt.initFrom(sb);
  opt.subControls = QStyle::SC_All;
  opt.orientation = sb->orientation();
  if (sb->orientation() == Qt::Horizontal)
    opt.state |= QStyle::State_Horizontal;
  opt.minimum = sb->minimum();
  opt.maximum = sb->maximum();
  opt.sliderPosition = value;
  opt.sliderValue = value;
  opt.singleStep = sb->singleStep();
  opt.pageStep = sb->pageStep();
  return sb->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, sb).center();
}

void MouseOn(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
  QPointF p(at);
  Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace

void NxFrameDriver::DragScrollThumb(CWnd *view, int bar, int value)
{
  QWidget *w = view && view->m_hWnd ? view->m_hWnd->widget : nullptr;
  Qt::Orientation wanted = bar == SB_VERT ? Qt::Vertical : Qt::Horizontal;
  QScrollBar *sb = nullptr;
  if (w)
    for (QObject *c : w->children())
      if (auto *s = qobject_cast<QScrollBar *>(c); s && s->orientation() == wanted && s->isVisibleTo(w))
        sb = s;
  if (!sb) {
    ADD_FAILURE() << "the view shows no such scroll bar";
    return;
  }
  // Both ends are computed before the press, while the bar still has its old value and range.
  QPoint from = ThumbCentre(sb, sb->value()), to = ThumbCentre(sb, value);
  MouseOn(sb, QEvent::MouseButtonPress, from, Qt::LeftButton);
  // A stop halfway makes this a drag in steps: from y 20 to y 80 the moves go to 50 and then 80,
  // with the left button held throughout.
  MouseOn(sb, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  MouseOn(sb, QEvent::MouseMove, to, Qt::LeftButton);
  MouseOn(sb, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void NxFrameDriver::MouseMove(CWnd *wnd, CPoint point) { SendMouse(wnd, QEvent::MouseMove, Qt::NoButton, point); }

void NxFrameDriver::Key(CWnd *wnd, UINT vk, UINT modifiers)
{
  QWidget *w = WidgetOf(wnd);
  if (!w)
    return;
  Qt::KeyboardModifiers mods;
  if (modifiers & MK_CONTROL)
    mods |= Qt::ControlModifier;
  if (modifiers & MK_SHIFT)
    mods |= Qt::ShiftModifier;
  QString text;
  // Only letters and digits carry text, and none with Control held: 'A' gives "a", or "A" with
  // Shift. Other keys send their code alone.
  if (!(modifiers & MK_CONTROL) && ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')))
    text = QChar((modifiers & MK_SHIFT) ? char(vk) : char(QChar(char(vk)).toLower().toLatin1()));
  QKeyEvent press(QEvent::KeyPress, FrameKey(vk), mods, text);
  QApplication::sendEvent(w, &press);
  // A key such as one that closes the window leaves no widget to send the release to. The CWnd
  // object itself must outlive the press, as its handle is read here.
  if (!wnd->m_hWnd)
    return;  // the key closed it
  QKeyEvent release(QEvent::KeyRelease, FrameKey(vk), mods, text);
  QApplication::sendEvent(w, &release);
}

// ---------------------------------------------------------------------------

NxPopupMenuScript::NxPopupMenuScript() : m_prev(NxGetPopupMenuHook()) { NxSetPopupMenuHook(this); }

// Puts back the hook found at construction, so nested scripts must end in the reverse order of
// their making.
NxPopupMenuScript::~NxPopupMenuScript()
{
  NxSetPopupMenuHook(m_prev);
  if (!m_answers.empty())
    ADD_FAILURE() << m_answers.size() << " scripted pop-up menu(s) never came, the first to pick "
                  << m_answers.front().first;
}

NxPopupMenuScript &NxPopupMenuScript::Pick(UINT id, Check check)
{
  m_answers.emplace_back(id, std::move(check));
  return *this;
}

UINT NxPopupMenuScript::TrackPopup(CMenu *menu, UINT, int x, int y, CWnd *)
{
  // Noted before anything can fail, so Points also lists menus that had no answer.
  m_points.emplace_back(x, y);
  std::vector<NxMenuItemInfo> items = NxMenuItems(menu ? menu->m_hMenu : nullptr);
  if (m_answers.empty()) {
    ADD_FAILURE() << "unscripted pop-up menu of " << items.size() << " items (script it with NxPopupMenuScript)";
    return 0;
  }
  // The answer is moved out and removed before its check runs, so a check that opens another menu
  // gets the next answer, not this one again.
  auto [id, check] = std::move(m_answers.front());
  m_answers.pop_front();
  if (check)
    check(items);
  if (id == 0)
    return 0;
  UINT state = menu->GetMenuState(id, MF_BYCOMMAND);
  // A missing item must be ruled out first: -1 has all bits set and would pass for a disabled item
  // below.
  if (state == UINT(-1)) {
    ADD_FAILURE() << "the pop-up menu has no item " << id;
    return 0;
  }
  if (state & (MF_GRAYED | MF_DISABLED)) {
    ADD_FAILURE() << "item " << id << " of the pop-up menu is disabled: a user cannot pick it";
    return 0;
  }
  return id;
}

void NxFrameDriver::ClickViewScroll(CWnd *view, UINT part)
{
  QScrollBar *sb = ViewBar(view);
  QPoint at;
  // A disabled bar ignores the click without failing the test, as a user's click would do nothing;
  // a missing bar has already failed in ViewBar.
  if (!sb || !sb->isEnabled())
    return;
  if (!BarPoint(sb, part, at)) {
    ADD_FAILURE() << "no part " << part << " to click on the view's scroll bar";
    return;
  }
  // The press may scroll or lay out the view and delete the bar; QPointer then turns null and the
  // release is left out.
  QPointer<QScrollBar> alive = sb;
  BarMouse(sb, QEvent::MouseButtonPress, at, true);
  if (alive)
    BarMouse(sb, QEvent::MouseButtonRelease, at, false);
}
