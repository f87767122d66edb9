#include "platform/qt/window.h"
#include "platform/qt/okpress.h"
#include "platform/core/msgbox.h"
#include "platform/qt/windowholds.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <unordered_map>

#include <cstdio>
#include <cstring>

#include "platform/core/modalstand.h"
#include "platform/core/loopsover.h"
#include "platform/core/timers.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/controls.h"
#include "platform/qt/ctlinternal.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/firstpaint.h"
#include "platform/qt/frame.h"
#include "platform/qt/notify.h"
#include "platform/qt/winapp.h"
#include "platform/qt/wininternal.h"
#include "platform/qt/winutil.h"
#include "platform/qt/windowteardown.h"
#include "platform/qt/wndwatch.h"

namespace {

// Every event and every control call asks which window a widget is: a Qt property found by name costs a walk over
// the class's properties each time, so the records sit in a map of their own. A widget Qt deletes on its own takes
// its entry with it (see NxAttachWindow). The map is never destroyed: widgets may still go while the program's
// static objects are destroyed at exit, and each one that goes takes its entry out.
std::unordered_map<const QWidget *, NxWindowRec *> &Recs()
{
  static auto *recs = new std::unordered_map<const QWidget *, NxWindowRec *>;
  return *recs;
}
HWND g_focus = nullptr;
Qt::KeyboardModifiers g_keyMods;
bool g_capsOn = false, g_numOn = false, g_scrollOn = false;
HWND g_cursorWindow = nullptr;
QRect g_paintRect;  // the part being painted, while a window's paint event runs

// A control painting through its handler's OnPaint: the control's own
// picture, drawn when the handler asks for the normal handling (Default()),
// and where the handler's paint DC goes.
struct ControlPaint {
  HWND h = nullptr;
  const QImage *native = nullptr;  // the control's own picture, client coordinates
  QPainter *target = nullptr;      // the painter of the widget that paints
  QPoint targetOffset;             // the widget's place in client coordinates
  bool dcUsed = false;             // a paint DC put its picture on the target
};
ControlPaint *g_controlPaint = nullptr;
QPoint g_cursorPos;  // the pointer, screen coordinates, as of the last mouse event
CWnd *g_mainWnd = nullptr;
NxModalHook *g_modalHook = nullptr;

class InputFilter : public QObject {
public:
  bool eventFilter(QObject *object, QEvent *event) override;
};

InputFilter *Filter()
{
  static InputFilter *f = new InputFilter;
  return f;
}

// Whether the widget a record was made for still stands with that record:
// a window closed under a handler's loop loses both.
bool RecStill(const QPointer<QWidget> &widget, HWND h) { return widget && NxRecOf(widget) == h; }

// Runs a handler as the window's own handling of an event: the event goes on
// to Qt only when the handler asked for the normal handling (Default()).
template <typename F> bool Handled(HWND h, F handler)
{
  QPointer<QWidget> alive = h->widget;
  bool saved = h->wantDefault;
  h->wantDefault = false;
  handler();
  if (!RecStill(alive, h))
    return true;  // the handler destroyed the window (and its record)
  bool wantDefault = h->wantDefault;
  h->wantDefault = saved;
  return !wantDefault;
}

// Whether the window a dispatch began with is still there, with the same
// object: a handler that ran a loop (a pop-up menu, a box, a dialog) may have
// let the program close it, and delete its record and its object. Taken
// before the handler runs, asked before anything more is done with either.
class StillThere {
public:
  StillThere(HWND h, CWnd *wnd) : m_h(h), m_widget(h->widget), m_owner(wnd), m_wnd(wnd) {}
  explicit operator bool() const
  {
    return RecStill(m_widget, m_h) && !m_wnd.Gone() && m_h->owner == m_owner;
  }

private:
  HWND m_h;
  QPointer<QWidget> m_widget;
  CWnd *m_owner;
  NxWndWatch m_wnd;
};

QObject *g_passThrough = nullptr;  // an object getting an event through Default() now

// A mouse button handler: Default() inside it processes the event at once.
template <typename F> bool HandledMouse(HWND h, QObject *target, QEvent *event, F handler)
{
  QObject *savedTarget = h->pendingTarget;
  QEvent *savedEvent = h->pendingEvent;
  bool savedDefaulted = h->defaulted;
  h->pendingTarget = target;
  h->pendingEvent = event;
  h->defaulted = false;
  QPointer<QWidget> alive = h->widget;
  bool handled = Handled(h, handler);
  if (!RecStill(alive, h))
    return true;  // the handler destroyed the window
  bool defaulted = h->defaulted;
  h->pendingTarget = savedTarget;
  h->pendingEvent = savedEvent;
  h->defaulted = savedDefaulted;
  return defaulted || handled;
}

UINT KeyFlags(Qt::KeyboardModifiers m)
{
  UINT f = 0;
  if (m & Qt::ShiftModifier)
    f |= MK_SHIFT;
  if (m & Qt::ControlModifier)
    f |= MK_CONTROL;
  return f;
}

void SetFocusRec(HWND to, bool notify)
{
  HWND from = g_focus;
  if (from == to)
    return;
  g_focus = to;
  if (!notify)
    return;
  // The parent's handler of the focus leaving one control (a field checked
  // as it is left, with a box) may close the window of the other.
  QPointer<QWidget> toWidget = to ? to->widget : nullptr;
  if (from)
    NxNotifyParent(from, NX_TRIG_FOCUS_OUT);
  if (to && RecStill(toWidget, to))
    NxNotifyParent(to, NX_TRIG_FOCUS_IN);
}

// The dialog's default push button, else its OK button.
HWND DefaultButton(HWND dialog)
{
  for (NxWindowRec *c : dialog->children)
    if (c->kind == NX_CTL_BUTTON && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      return c;
  return NxFindChild(dialog, IDOK);
}

CPoint PointIn(HWND h, QWidget *widget, QPointF at)
{
  QPoint p = at.toPoint();
  if (widget != h->widget)
    p = widget->mapTo(h->widget, p);
  return CPoint(p.x(), p.y());
}

UINT ButtonFlags(const QMouseEvent *me)
{
  UINT f = KeyFlags(me->modifiers());
  if (me->buttons() & Qt::LeftButton)
    f |= MK_LBUTTON;
  if (me->buttons() & Qt::RightButton)
    f |= MK_RBUTTON;
  return f;
}

// Notes the modifiers of a key event; true for a lock key, which the layer
// takes itself (so that its toggle is counted once, not again for each parent
// the event travels up to).
bool NoteKey(QKeyEvent *ke, bool down)
{
  g_keyMods = ke->modifiers();
  bool *lock = ke->key() == Qt::Key_CapsLock     ? &g_capsOn
               : ke->key() == Qt::Key_NumLock    ? &g_numOn
               : ke->key() == Qt::Key_ScrollLock ? &g_scrollOn
                                                 : nullptr;
  if (lock && down)
    *lock = !*lock;
  return lock != nullptr;
}

// Offers a key or mouse message to the window and its parents before the
// window takes it (a frame's accelerators); true when one swallowed it.
bool PreTranslate(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
  QPointer<QWidget> alive = h->widget;
  for (HWND at = h; at; at = at->parent) {
    if (!at->owner)
      continue;
    MSG msg{static_cast<NxMessageTarget *>(h->owner), message, wParam, lParam, 0};
    if (at->owner->PreTranslateMessage(&msg))
      return true;
    // A command it ran may have closed the window (and the parents with
    // it): a window that is gone takes nothing more.
    if (!RecStill(alive, h))
      return true;
  }
  return false;
}

}  // namespace

// The program's key codes for Qt's.
UINT NxVirtualKey(int key)
{
  switch (key) {
  case Qt::Key_Return:
  case Qt::Key_Enter: return VK_RETURN;
  case Qt::Key_Escape: return VK_ESCAPE;
  case Qt::Key_Space: return VK_SPACE;
  case Qt::Key_Tab:
  case Qt::Key_Backtab: return VK_TAB;  // Shift+Tab comes as its own key; Shift is in the modifiers
  case Qt::Key_Backspace: return VK_BACK;
  case Qt::Key_Delete: return VK_DELETE;
  case Qt::Key_Insert: return VK_INSERT;
  case Qt::Key_Home: return VK_HOME;
  case Qt::Key_End: return VK_END;
  case Qt::Key_PageUp: return VK_PRIOR;
  case Qt::Key_PageDown: return VK_NEXT;
  case Qt::Key_Left: return VK_LEFT;
  case Qt::Key_Up: return VK_UP;
  case Qt::Key_Right: return VK_RIGHT;
  case Qt::Key_Down: return VK_DOWN;
  case Qt::Key_Menu: return VK_APPS;
  default:
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
      return UINT(VK_F1 + (key - Qt::Key_F1));
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
      return UINT(key);  // the same codes
    return 0;
  }
}

short GetKeyState(int vk)
{
  switch (vk) {
  case VK_SHIFT: return (g_keyMods & Qt::ShiftModifier) ? short(0x8000) : 0;
  case VK_CONTROL: return (g_keyMods & Qt::ControlModifier) ? short(0x8000) : 0;
  case VK_MENU: return (g_keyMods & Qt::AltModifier) ? short(0x8000) : 0;
  case VK_CAPITAL: return g_capsOn ? 1 : 0;
  case VK_NUMLOCK: return g_numOn ? 1 : 0;
  case VK_SCROLL: return g_scrollOn ? 1 : 0;
  default: return 0;
  }
}

bool InputFilter::eventFilter(QObject *object, QEvent *event)
{
  auto *widget = qobject_cast<QWidget *>(object);
  // Events of a list's viewport belong to the list.
  HWND h = NxRecOf(widget);
  if (!h && widget && widget->parentWidget())
    h = NxRecOf(widget->parentWidget());
  if (!h || !h->owner || object == g_passThrough)
    return false;
  CWnd *wnd = h->owner;
  // The window's objects stay while its handlers run (see windowteardown.h).
  NxHandlerRuns runs(wnd);
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseMove:
  case QEvent::MouseButtonDblClick: g_cursorPos = static_cast<QMouseEvent *>(event)->globalPosition().toPoint(); break;
  default: break;
  }
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    auto *me = static_cast<QMouseEvent *>(event);
    CPoint p = PointIn(h, widget, me->position());
    if (me->button() == Qt::RightButton) {
      if (PreTranslate(h, WM_RBUTTONDOWN, ButtonFlags(me), MAKELPARAM(WORD(p.x), WORD(p.y))))
        return true;
      StillThere there(h, wnd);
      bool handled = HandledMouse(h, object, event, [&] { wnd->OnRButtonDown(ButtonFlags(me), p); });
      // The button's handler may have run a pop-up menu, and under it what
      // closed the window (a lost connection's box whose OK ends the program).
      if (!there)
        return true;
      if (!h->kind) {
        // A right click on a plain window asks for its context menu as well.
        QPoint g = me->globalPosition().toPoint();
        wnd->OnContextMenu(wnd, CPoint(g.x(), g.y()));
        return true;
      }
      return handled;
    }
    if (me->button() != Qt::LeftButton)
      return false;
    if (PreTranslate(h, WM_LBUTTONDOWN, ButtonFlags(me), MAKELPARAM(WORD(p.x), WORD(p.y))))
      return true;
    return HandledMouse(h, object, event, [&] { wnd->OnLButtonDown(MK_LBUTTON | KeyFlags(me->modifiers()), p); });
  }
  case QEvent::MouseMove:
  case QEvent::MouseButtonRelease: {
    auto *me = static_cast<QMouseEvent *>(event);
    bool move = event->type() == QEvent::MouseMove;
    if (!move && me->button() == Qt::RightButton && !NxCaptureRec()) {
      CPoint p = PointIn(h, widget, me->position());
      return Handled(h, [&] { wnd->OnRButtonUp(ButtonFlags(me), p); });
    }
    if (!move && me->button() != Qt::LeftButton)
      return false;
    // Under a capture the capturing window gets the mouse wherever it is.
    HWND capture = NxCaptureRec();
    HWND target = capture ? capture : h;
    // Plain windows see every move; controls only drags (Qt keeps their hovering).
    if (!target->owner || (move && !(me->buttons() & Qt::LeftButton) && target != capture && target->kind))
      return false;
    if (move && target == h && !h->kind) {
      HWND saved = g_cursorWindow;
      g_cursorWindow = h;
      StillThere there(h, wnd);
      const bool set = wnd->OnSetCursor(wnd, HTCLIENT, WM_MOUSEMOVE);
      g_cursorWindow = saved;
      if (!there)
        return true;
      if (!set && h->widget)
        h->widget->unsetCursor();
    }
    QPoint p = target->widget->mapFromGlobal(me->globalPosition().toPoint());
    UINT flags = ButtonFlags(me);
    CWnd *to = target->owner;
    NxHandlerRuns toRuns(to);
    return Handled(target, [&] {
      if (move)
        to->OnMouseMove(flags, CPoint(p.x(), p.y()));
      else
        to->OnLButtonUp(flags, CPoint(p.x(), p.y()));
    });
  }
  case QEvent::MouseButtonDblClick: {
    auto *me = static_cast<QMouseEvent *>(event);
    CPoint p = PointIn(h, widget, me->position());
    if (me->button() == Qt::RightButton)
      return HandledMouse(h, object, event, [&] { wnd->OnRButtonDblClk(ButtonFlags(me), p); });
    return HandledMouse(h, object, event, [&] { wnd->OnLButtonDblClk(MK_LBUTTON | KeyFlags(me->modifiers()), p); });
  }
  case QEvent::Wheel: {
    auto *we = static_cast<QWheelEvent *>(event);
    QPoint g = we->globalPosition().toPoint();
    short delta = short(std::clamp(we->angleDelta().y(), -32768, 32767));
    bool handled = false;
    StillThere there(h, wnd);
    Handled(h, [&] { handled = wnd->OnMouseWheel(KeyFlags(we->modifiers()), delta, CPoint(g.x(), g.y())); });
    if (!there)
      return true;
    return handled && !h->kind;
  }
  case QEvent::ContextMenu: return !h->kind;  // plain windows had theirs from the right click
  case QEvent::Resize:
    // Plain windows, the list and tree views (whose handlers follow their
    // size) and top-level dialogs (frames and sheets hear of theirs themselves).
    if ((!h->kind || h->kind == NX_CTL_LISTVIEW || h->kind == NX_CTL_TREEVIEW) && (!h->topLevel || h->sizeNotices) &&
        widget == h->widget) {
      auto *re = static_cast<QResizeEvent *>(event);
      wnd->OnSize(SIZE_RESTORED, re->size().width(), re->size().height());
    }
    return false;
  case QEvent::KeyRelease: {
    auto *ke = static_cast<QKeyEvent *>(event);
    if (NoteKey(ke, false))
      return true;
    UINT vk = NxVirtualKey(ke->key());
    return Handled(h, [&] { wnd->OnKeyUp(vk, 1, 0); });
  }
  case QEvent::KeyPress: {
    auto *ke = static_cast<QKeyEvent *>(event);
    if (NoteKey(ke, true))
      return true;
    UINT vk = NxVirtualKey(ke->key());
    if (vk && PreTranslate(h, WM_KEYDOWN, vk, 1))
      return true;
    if (vk == VK_APPS && !h->kind) {
      wnd->OnContextMenu(wnd, CPoint(-1, -1));
      return true;
    }
    if (h->topLevel && !h->kind && (vk == VK_RETURN || vk == VK_ESCAPE)) {
      // A key no control took: Enter presses the default button, Escape cancels.
      if (HWND button = vk == VK_RETURN ? DefaultButton(h) : NxFindChild(h, IDCANCEL)) {
        if (button->widget && button->widget->isEnabled())
          wnd->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(button->id), BN_CLICKED), LPARAM(button));
      } else if (vk == VK_ESCAPE) {
        wnd->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
      return true;
    }
    StillThere there(h, wnd);
    bool handled = Handled(h, [&] { wnd->OnKeyDown(vk, 1, 0); });
    if (handled || !there)
      return true;
    QByteArray text = ke->text().toUtf8();
    if (text.size() == 1)
      return Handled(h, [&] { wnd->OnChar(UINT((unsigned char)text[0]), 1, 0); });
    return false;
  }
  case QEvent::FocusIn: {
    auto reason = static_cast<QFocusEvent *>(event)->reason();
    HWND old = g_focus;
    QPointer<QWidget> oldWidget = old ? old->widget : nullptr;
    StillThere there(h, wnd);
    if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
      SetFocusRec(h, true);
    if (!there)
      return false;
    if (!h->kind && widget == h->widget)
      wnd->OnSetFocus(old && old != h && RecStill(oldWidget, old) ? old->owner : nullptr);
    return false;
  }
  case QEvent::FocusOut:
    if (!h->kind && widget == h->widget)
      wnd->OnKillFocus(g_focus && g_focus != h ? g_focus->owner : nullptr);
    return false;
  case QEvent::Close:
    if (h->topLevel) {
      event->ignore();
      wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
      return true;
    }
    return false;
  default: return false;
  }
}

NxWindowRec *NxRecOf(const QWidget *w)
{
  if (!w)
    return nullptr;
  auto &recs = Recs();
  auto it = recs.find(w);
  return it == recs.end() ? nullptr : it->second;
}

QString NxQStr(const char *text) { return text ? QString::fromUtf8(text) : QString(); }
CString NxStdStr(const QString &s)
{
  QByteArray b = s.toUtf8();
  return CString(b.constData(), int(b.size()));
}

QString NxShownText(const char *text)
{
  // "&&" stands for one '&'; a single '&' marks the mnemonic and is not shown.
  QString in = NxQStr(text), s;
  s.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] == '&') {
      if (i + 1 < in.size() && in[i + 1] == '&')
        s += '&', ++i;
      continue;
    }
    s += in[i];
  }
  return s;
}

// Qt reads '&' and "&&" in button, group box and tab texts as these texts mean them.
QString NxMnemonicText(const char *text) { return NxQStr(text); }

const void *NxLoopOwnerWindow();

HWND NxAttachWindow(QWidget *widget, CWnd *owner, HWND parent, UINT id, int kind, DWORD style)
{
  // The boxes and menus learn which window they stand over once there are windows.
  static const bool loopsKnowTheirWindow = (NxSetLoopOwnerHook(&NxLoopOwnerWindow), true);
  (void)loopsKnowTheirWindow;
  auto *h = new NxWindowRec;
  h->widget = widget;
  h->id = id;
  h->kind = kind;
  h->style = style;
  h->parent = parent;
  if (parent)
    parent->children.push_back(h);
  if (Recs().insert_or_assign(widget, h).second)
    QObject::connect(widget, &QObject::destroyed, [widget] { Recs().erase(widget); });
  if (!owner) {
    h->builtin.reset(NxMakeBuiltinWrapper(kind));
    owner = h->builtin.get();
  }
  h->owner = owner;
  owner->m_hWnd = h;
  return h;
}

void NxHookInput(HWND h, QWidget *inputWidget)
{
  if (h && inputWidget)
    inputWidget->installEventFilter(Filter());
}

NxWindowRec *NxFindChild(NxWindowRec *h, UINT id)
{
  if (!h)
    return nullptr;
  for (NxWindowRec *c : h->children)
    if (c->id == id)
      return c;
  for (NxWindowRec *c : h->children)
    if (NxWindowRec *found = NxFindChild(c, id))
      return found;
  return nullptr;
}

static void DetachTree(HWND h)
{
  for (NxWindowRec *c : h->children)
    DetachTree(c);
  if (h->owner) {
    h->owner->OnDestroy();
    if (h->owner->m_hWnd == h)
      h->owner->m_hWnd = nullptr;
  }
  if (g_focus == h)
    g_focus = nullptr;
  NxForgetCapture(h);
  if (h->widget)
    Recs().erase(h->widget);
}

void NxDestroyWindow(HWND h)
{
  if (!h)
    return;
  // The boxes and the menus standing over the window or one of its children
  // go with it.
  {
    std::vector<HWND> tree{h};
    for (size_t i = 0; i < tree.size(); ++i)
      for (NxWindowRec *c : tree[i]->children)
        tree.push_back(c);
    for (HWND r : tree)
      NxEndLoopsOver(r);
  }
  if (h->parent) {
    auto &siblings = h->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), h), siblings.end());
  }
  DetachTree(h);
  // A field that held a key keeps none of it for whoever reuses its memory.
  {
    std::vector<HWND> fields{h};
    for (size_t i = 0; i < fields.size(); ++i)
      for (NxWindowRec *c : fields[i]->children)
        fields.push_back(c);
    for (HWND r : fields)
      if (r->secret)
        NxWipeSecretRec(r);
  }
  if (h->widget) {
    h->widget->hide();
    h->widget->deleteLater();  // its signals may be on the stack
  }
  // The records go now; nothing reaches them any more (their widgets forgot them).
  std::vector<HWND> all{h};
  for (size_t i = 0; i < all.size(); ++i)
    for (NxWindowRec *c : all[i]->children)
      all.push_back(c);
  std::vector<CWnd *> owners;
  for (HWND r : all) {
    if (r->owner && r->owner != r->builtin.get()) {
      // A destroyed window's timers and queued messages go with it.
      NxRemoveMessages(r->owner);
      NxTimersRemoveTarget(r->owner);
      owners.push_back(r->owner);
    }
    delete r;
  }
  // Children first: an object made by the layer goes after its window, and
  // not under a handler of it that still runs.
  NxTearDownObjects(std::vector<CWnd *>(owners.rbegin(), owners.rend()));
}

void NxNotifyParent(HWND control, int trigger)
{
  if (!control || !control->parent || !control->parent->owner)
    return;
  if (NxKindNotifiesByWmNotify(control->kind)) {
    NMHDR hdr{};
    NxNotifyOwner(control, trigger, &hdr);
    return;
  }
  UINT codes[4];
  int count = std::min(NxNotifyCodes(control->kind, control->style, trigger, codes, 4), 4);
  // A handler of one code may destroy the control or its dialog: the later
  // codes go only to a control that is still there.
  QPointer<QWidget> widget = control->widget;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && (!widget || NxRecOf(widget) != control || !control->parent || !control->parent->owner))
      return;
    WPARAM wParam = MAKEWPARAM(WORD(control->id), WORD(codes[i]));
    // The control looks first; what it keeps, its parent never sees.
    LRESULT kept = 0;
    if (control->owner && control->owner->OnChildNotify(WM_COMMAND, wParam, LPARAM(control), &kept))
      continue;
    if (!widget || NxRecOf(widget) != control || !control->parent || !control->parent->owner)
      return;
    control->parent->owner->SendMessage(WM_COMMAND, wParam, LPARAM(control));
  }
}

LRESULT NxNotifyOwner(HWND control, int trigger, NMHDR *hdr)
{
  if (!control || !hdr)
    return 0;
  UINT codes[4];
  int count = std::min(NxNotifyCodes(control->kind, control->style, trigger, codes, 4), 4);
  QPointer<QWidget> widget = control->widget;
  LRESULT result = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && (!widget || NxRecOf(widget) != control))
      return result;
    hdr->hwndFrom = control;
    hdr->idFrom = control->id;
    hdr->code = codes[i];
    WPARAM wParam = control->id;
    // The control sees its notification first; what it keeps, its parent never sees.
    result = 0;
    if (control->owner && control->owner->OnChildNotify(WM_NOTIFY, wParam, LPARAM(hdr), &result)) {
    } else if (control->parent && control->parent->owner) {
      result = control->parent->owner->SendMessage(WM_NOTIFY, wParam, LPARAM(hdr));
    }
  }
  return result;
}

QFont NxDialogFont(const char *face, int pointSize)
{
  NxEnsureGuiApp();
  (void)face;  // the system's sans-serif stands in for every face
  QFont f;
  f.setStyleHint(QFont::SansSerif);
  f.setFamily("sans-serif");
  f.setPixelSize(std::max(1, MulDiv(pointSize > 0 ? pointSize : 8, 96, 72)));
  return f;
}

int NxDialogBaseX(const char *face, int pointSize)
{
  QFontMetrics fm(NxDialogFont(face, pointSize));
  int w = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return (w / 26 + 1) / 2;
}

int NxDialogBaseY(const char *face, int pointSize) { return QFontMetrics(NxDialogFont(face, pointSize)).height(); }

// ---------------------------------------------------------------------------

namespace {
// The watches now on any window, newest first (few: each lives on a stack).
NxWndWatch *g_watches = nullptr;
}  // namespace

NxWndWatch::NxWndWatch(const CWnd *wnd) : m_wnd(wnd)
{
  if (!m_wnd)
    return;
  m_next = g_watches;
  if (m_next)
    m_next->m_prev = this;
  g_watches = this;
}

NxWndWatch::~NxWndWatch()
{
  if (!m_wnd)
    return;
  if (m_prev)
    m_prev->m_next = m_next;
  else
    g_watches = m_next;
  if (m_next)
    m_next->m_prev = m_prev;
}

void NxWndWatchForget(const CWnd *wnd)
{
  for (NxWndWatch *w = g_watches; w;) {
    NxWndWatch *next = w->m_next;
    if (w->m_wnd == wnd) {
      // Off the list: a gone watch has nothing left to hear of.
      if (w->m_prev)
        w->m_prev->m_next = w->m_next;
      else
        g_watches = w->m_next;
      if (w->m_next)
        w->m_next->m_prev = w->m_prev;
      w->m_prev = w->m_next = nullptr;
      w->m_wnd = nullptr;
    }
    w = next;
  }
}

CWnd::~CWnd()
{
  NxWndWatchForget(this);
  NxTeardownForget(this);
  m_bNxAutoDelete = FALSE;  // being deleted already
  if (!m_hWnd)
    return;
  HWND h = m_hWnd;
  if (h->owner == this && h->builtin.get() != this) {
    if (h->kind && h->parent) {
      // A subclassing object goes before its control: the layer's wrapper takes over again.
      if (!h->builtin)
        h->builtin.reset(NxMakeBuiltinWrapper(h->kind));
      h->owner = h->builtin.get();
      h->owner->m_hWnd = h;
      NxRemoveMessages(this);
    } else {
      NxDestroyWindow(h);
    }
  }
  m_hWnd = nullptr;
}

CWnd *CWnd::FromHandle(HWND h) { return h ? h->owner : nullptr; }

CWnd *CWnd::GetParent() const { return m_hWnd && m_hWnd->parent ? m_hWnd->parent->owner : nullptr; }

CWnd *CWnd::GetDlgItem(int id) const
{
  NxWindowRec *c = NxFindChild(m_hWnd, UINT(id));
  return c ? c->owner : nullptr;
}

int CWnd::GetDlgCtrlID() const { return m_hWnd ? int(m_hWnd->id) : 0; }

int CWnd::SetDlgCtrlID(int id)
{
  if (!m_hWnd)
    return 0;
  int old = int(m_hWnd->id);
  m_hWnd->id = UINT(id);
  return old;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd *parent)
{
  if (!parent || m_hWnd)
    return FALSE;
  NxWindowRec *c = NxFindChild(parent->m_hWnd, id);
  return c ? SubclassWindow(c) : FALSE;
}

BOOL CWnd::SubclassWindow(HWND h)
{
  if (!h || m_hWnd || (h->owner && h->owner != h->builtin.get()))
    return FALSE;
  if (h->builtin)
    h->builtin->m_hWnd = nullptr;
  h->owner = this;
  m_hWnd = h;
  return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
  HWND h = m_hWnd;
  if (!h || h->owner != this || !h->kind)
    return nullptr;
  if (!h->builtin)
    h->builtin.reset(NxMakeBuiltinWrapper(h->kind));
  h->owner = h->builtin.get();
  h->owner->m_hWnd = h;
  m_hWnd = nullptr;
  return h;
}

void CWnd::SetDlgItemText(int id, const char *text)
{
  if (CWnd *c = GetDlgItem(id))
    c->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, CString &text) const
{
  CWnd *c = GetDlgItem(id);
  if (!c) {
    text.Empty();
    return 0;
  }
  return c->GetWindowText(text);
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
  CString s;
  if (isSigned)
    s.Format("%d", int(value));
  else
    s.Format("%u", value);
  SetDlgItemText(id, s);
}

UINT CWnd::GetDlgItemInt(int id, BOOL *translated, BOOL isSigned) const
{
  CString s;
  GetDlgItemText(id, s);
  s.Trim();
  char *end = nullptr;
  long long v = strtoll(s, &end, 10);
  bool ok = !s.IsEmpty() && end && *end == 0 && (isSigned || v >= 0) && v <= 0xFFFFFFFFLL && v >= -0x80000000LL;
  if (translated)
    *translated = ok;
  return ok ? UINT(v) : 0;
}

static CButton *ButtonOf(CWnd *c)
{
  // Check through the layer's wrapper: a program object may have taken the button over.
  if (!c || !c->m_hWnd || c->m_hWnd->kind != NX_CTL_BUTTON)
    return nullptr;
  return dynamic_cast<CButton *>(c);
}

void CWnd::CheckDlgButton(int id, UINT state)
{
  if (CButton *b = ButtonOf(GetDlgItem(id)))
    b->SetCheck(int(state));
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
  CButton *b = ButtonOf(GetDlgItem(id));
  return b ? UINT(b->GetCheck()) : 0;
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
  for (int id = firstId; id <= lastId; ++id)
    CheckDlgButton(id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId) const
{
  for (int id = firstId; id <= lastId; ++id)
    if (IsDlgButtonChecked(id))
      return id;
  return 0;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
  if (!m_hWnd || !m_hWnd->widget)
    return FALSE;
  BOOL wasDisabled = !m_hWnd->widget->isEnabled();
  m_hWnd->widget->setEnabled(enable != FALSE);
  if (enable)
    m_hWnd->style &= ~DWORD(WS_DISABLED);
  else
    m_hWnd->style |= WS_DISABLED;
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_hWnd && m_hWnd->widget && m_hWnd->widget->isEnabled(); }

BOOL CWnd::ShowWindow(int command)
{
  if (!m_hWnd || !m_hWnd->widget)
    return FALSE;
  BOOL was = !m_hWnd->widget->isHidden();
  if (command == SW_HIDE) {
    m_hWnd->widget->hide();
    m_hWnd->style &= ~DWORD(WS_VISIBLE);
  } else {
    if (command == SW_RESTORE && m_hWnd->widget->isMinimized())
      m_hWnd->widget->showNormal();
    else
      m_hWnd->widget->show();
    m_hWnd->style |= WS_VISIBLE;
  }
  return was;
}

BOOL CWnd::IsWindowVisible() const
{
  // Visible when neither it nor a parent is hidden (a window not yet shown
  // on screen counts by its own flags, as a dialog being initialised does).
  for (HWND h = m_hWnd; h; h = h->parent)
    if (!h->widget || h->widget->isHidden())
      return FALSE;
  return m_hWnd != nullptr;
}

CWnd *CWnd::SetFocus()
{
  CWnd *old = GetFocus();
  if (!m_hWnd)
    return old;
  SetFocusRec(m_hWnd, true);
  if (m_hWnd && m_hWnd->widget)
    m_hWnd->widget->setFocus(Qt::OtherFocusReason);
  return old;
}

CWnd *CWnd::GetFocus() { return g_focus ? g_focus->owner : nullptr; }

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL)
{
  if (!m_hWnd || !m_hWnd->widget)
    return;
  m_hWnd->widget->setGeometry(x, y, std::max(0, width), std::max(0, height));
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
  if (rect)
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

void CWnd::GetWindowRect(LPRECT rect) const
{
  if (!rect)
    return;
  *rect = RECT{0, 0, 0, 0};
  if (!m_hWnd || !m_hWnd->widget)
    return;
  QWidget *w = m_hWnd->widget;
  // Window rectangles are client areas in screen coordinates: the layer
  // draws no frames of its own, and the system's differ from one desktop to another.
  QPoint origin = w->mapToGlobal(QPoint(0, 0));
  *rect = RECT{origin.x(), origin.y(), origin.x() + w->width(), origin.y() + w->height()};
}

void CWnd::GetClientRect(LPRECT rect) const
{
  if (!rect)
    return;
  *rect = RECT{0, 0, 0, 0};
  if (m_hWnd && m_hWnd->widget)
    *rect = RECT{0, 0, std::max(0, m_hWnd->widget->width() - m_hWnd->scrollRight),
                 std::max(0, m_hWnd->widget->height() - m_hWnd->scrollBottom)};
}

static QPoint ClientOrigin(HWND h)
{
  if (!h || !h->widget)
    return QPoint();
  return h->widget->mapToGlobal(QPoint(0, 0));
}

void CWnd::ScreenToClient(LPPOINT point) const
{
  if (!point)
    return;
  QPoint o = ClientOrigin(m_hWnd);
  point->x -= o.x();
  point->y -= o.y();
}

void CWnd::ScreenToClient(LPRECT rect) const
{
  if (!rect)
    return;
  QPoint o = ClientOrigin(m_hWnd);
  rect->left -= o.x(), rect->right -= o.x(), rect->top -= o.y(), rect->bottom -= o.y();
}

void CWnd::ClientToScreen(LPPOINT point) const
{
  if (!point)
    return;
  QPoint o = ClientOrigin(m_hWnd);
  point->x += o.x();
  point->y += o.y();
}

void CWnd::ClientToScreen(LPRECT rect) const
{
  if (!rect)
    return;
  QPoint o = ClientOrigin(m_hWnd);
  rect->left += o.x(), rect->right += o.x(), rect->top += o.y(), rect->bottom += o.y();
}

void CWnd::CenterWindow(CWnd *alternateOwner)
{
  if (!m_hWnd || !m_hWnd->widget)
    return;
  CWnd *around = alternateOwner ? alternateOwner : GetParent();
  if (!around)
    around = AfxGetMainWnd();
  CRect outer;
  if (around && around != this) {
    around->GetWindowRect(&outer);
  } else {
    QScreen *screen = QGuiApplication::primaryScreen();
    QRect g = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    outer = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
  }
  CRect own;
  GetWindowRect(&own);
  int x = outer.left + (outer.Width() - own.Width()) / 2;
  int y = outer.top + (outer.Height() - own.Height()) / 2;
  if (m_hWnd->widget->isWindow())
    m_hWnd->widget->setGeometry(x, y, own.Width(), own.Height());
  else {
    CPoint p(x, y);
    if (CWnd *parent = GetParent())
      parent->ScreenToClient(&p);
    m_hWnd->widget->move(p.x, p.y);
  }
}

// Asks for a paint of w's part r (its client coordinates; null: all of it).
// A scroll area (list and tree views, list boxes) draws its items on its
// viewport, which is where the part is painted again.
static void UpdatePart(QWidget *w, const QRect *r)
{
  if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
    QWidget *vp = area->viewport();
    if (r)
      vp->update(r->translated(-vp->pos()));
    else
      vp->update();
  }
  if (r)
    w->update(*r);
  else
    w->update();
}

void CWnd::Invalidate(BOOL)
{
  if (m_hWnd && m_hWnd->widget)
    UpdatePart(m_hWnd->widget, nullptr);
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL)
{
  if (!m_hWnd || !m_hWnd->widget)
    return;
  if (rect) {
    QRect r(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    UpdatePart(m_hWnd->widget, &r);
  } else {
    UpdatePart(m_hWnd->widget, nullptr);
  }
}

void CWnd::UpdateWindow()
{
  if (!m_hWnd || !m_hWnd->widget)
    return;
  // Painted before this returns, a window just shown too: the program goes
  // on with work (the main window's load) that would leave it unpainted on
  // screen until the work ends. A window not yet on screen cannot be painted,
  // so the window system is given the moment to put it there.
  NxPaintShownNow(m_hWnd->widget);
}

DWORD CWnd::GetStyle() const
{
  if (!m_hWnd)
    return 0;
  DWORD s = m_hWnd->style & ~DWORD(WS_VISIBLE | WS_DISABLED);
  if (m_hWnd->widget && !m_hWnd->widget->isHidden())
    s |= WS_VISIBLE;
  if (m_hWnd->widget && !m_hWnd->widget->isEnabled())
    s |= WS_DISABLED;
  return s;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
  if (!m_hWnd)
    return FALSE;
  DWORD before = m_hWnd->style;
  m_hWnd->style = (before & ~remove) | add;
  if (before != m_hWnd->style && m_hWnd->kind == NX_CTL_LISTVIEW)
    NxListStyleChanged(m_hWnd, before);
  return before != m_hWnd->style;
}

void CWnd::SetFont(CFont *, BOOL) {}

CFont *CWnd::GetFont() const
{
  if (!m_hWnd || !m_hWnd->widget)
    return nullptr;
  if (!m_hWnd->font) {
    QFont f = m_hWnd->widget->font();
    auto font = std::make_unique<CFont>();
    int tenths = f.pointSizeF() > 0 ? int(f.pointSizeF() * 10 + 0.5) : 80;
    if (!font->CreatePointFont(tenths, f.family().toUtf8().constData()))
      return nullptr;
    m_hWnd->font = std::move(font);
  }
  return m_hWnd->font.get();
}

CDC *CWnd::GetDC()
{
  auto *dc = new CDC;
  int w = m_hWnd && m_hWnd->widget ? m_hWnd->widget->width() : 1;
  int h = m_hWnd && m_hWnd->widget ? m_hWnd->widget->height() : 1;
  NxCreateImageDC(*dc, w, h, GetSysColor(COLOR_WINDOW));
  return dc;
}

int CWnd::ReleaseDC(CDC *dc)
{
  delete dc;
  return dc ? 1 : 0;
}

CClientDC::CClientDC(CWnd *wnd)
{
  int w = wnd && wnd->m_hWnd && wnd->m_hWnd->widget ? wnd->m_hWnd->widget->width() : 1;
  int h = wnd && wnd->m_hWnd && wnd->m_hWnd->widget ? wnd->m_hWnd->widget->height() : 1;
  NxCreateImageDC(*this, w, h, GetSysColor(COLOR_WINDOW));
}

BOOL CWnd::DestroyWindow()
{
  if (!m_hWnd)
    return FALSE;
  NxDestroyWindow(m_hWnd);
  return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
  NxHandlerRuns runs(this);
  return WindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
  return ::PostMessage(static_cast<NxMessageTarget *>(this), message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void *)
{
  return ::SetTimer(static_cast<NxMessageTarget *>(this), id, elapseMs);
}

BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(static_cast<NxMessageTarget *>(this), id); }

void CWnd::DoDataExchange(CDataExchange *) {}

LRESULT CWnd::DispatchQueuedMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
  NxHandlerRuns runs(this);
  return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // The program's own messages first: its map's ON_MESSAGE and ON_REGISTERED_MESSAGE.
  if (const NxMsgMapEntry *e = FindMessageEntry(message)) {
    NxMsgCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    return e->call(this, call);
  }
  switch (message) {
  case WM_COMMAND: return OnCommand(wParam, lParam);
  case WM_NOTIFY: {
    LRESULT result = 0;
    OnNotify(wParam, lParam, &result);
    return result;
  }
  case WM_TIMER: OnTimer(UINT_PTR(wParam)); return 0;
  case WM_SYSCOMMAND: OnSysCommand(UINT(wParam), lParam); return 0;
  case WM_CLOSE: OnClose(); return 0;
  case WM_SIZE: OnSize(UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam))); return 0;
  case WM_MOUSEMOVE:
  case WM_LBUTTONUP:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP: {
    CPoint p{short(LOWORD(uintptr_t(lParam))), short(HIWORD(uintptr_t(lParam)))};
    if (message == WM_MOUSEMOVE)
      OnMouseMove(UINT(wParam), p);
    else if (message == WM_LBUTTONUP)
      OnLButtonUp(UINT(wParam), p);
    else if (message == WM_RBUTTONDOWN)
      OnRButtonDown(UINT(wParam), p);
    else
      OnRButtonUp(UINT(wParam), p);
    return 0;
  }
  case WM_KEYUP: OnKeyUp(UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam))); return 0;
  case WM_CONTEXTMENU:
    OnContextMenu(FromHandle(reinterpret_cast<HWND>(wParam)),
                  CPoint(short(LOWORD(uintptr_t(lParam))), short(HIWORD(uintptr_t(lParam)))));
    return 0;
  case WM_HSCROLL:
  case WM_VSCROLL: {
    CWnd *bar = lParam ? FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr;
    if (message == WM_HSCROLL)
      OnHScroll(LOWORD(wParam), HIWORD(wParam), bar);
    else
      OnVScroll(LOWORD(wParam), HIWORD(wParam), bar);
    return 0;
  }
  case WM_PAINT: OnPaint(); return 0;
  case WM_LBUTTONDOWN:
    OnLButtonDown(UINT(wParam), CPoint(short(LOWORD(uintptr_t(lParam))), short(HIWORD(uintptr_t(lParam)))));
    return 0;
  case WM_LBUTTONDBLCLK:
    OnLButtonDblClk(UINT(wParam), CPoint(short(LOWORD(uintptr_t(lParam))), short(HIWORD(uintptr_t(lParam)))));
    return 0;
  case WM_CHAR: OnChar(UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam))); return 0;
  case WM_KEYDOWN: OnKeyDown(UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam))); return 0;
  default: return m_hWnd && m_hWnd->kind ? NxControlMessage(m_hWnd, message, wParam, lParam) : 0;
  }
}

LRESULT CWnd::Default()
{
  if (!m_hWnd)
    return 0;
  HWND h = m_hWnd;
  if (h->pendingEvent && h->pendingTarget && !h->defaulted) {
    // A mouse button: the widget takes it now, and the handler goes on after it.
    h->defaulted = true;
    std::unique_ptr<QEvent> copy(h->pendingEvent->clone());
    QObject *saved = g_passThrough;
    g_passThrough = h->pendingTarget;
    QCoreApplication::sendEvent(h->pendingTarget, copy.get());
    g_passThrough = saved;
    return 0;
  }
  h->wantDefault = true;
  return 0;
}

int CWnd::OnCreate(LPCREATESTRUCT) { return 0; }
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr, nullptr); }
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT *result)
{
  auto *hdr = reinterpret_cast<NMHDR *>(lParam);
  if (!hdr)
    return FALSE;
  LRESULT ignored = 0;
  void *pair[2] = {hdr, result ? result : &ignored};
  return OnCmdMsg(UINT(hdr->idFrom), int(MAKELONG(WORD(hdr->code & 0xFFFF), WM_NOTIFY)), pair, nullptr);
}
void CWnd::OnClose() { DestroyWindow(); }
void CWnd::OnSize(UINT, int, int) {}
void CWnd::OnSetFocus(CWnd *) {}
void CWnd::OnKillFocus(CWnd *) {}
BOOL CWnd::OnEraseBkgnd(CDC *) { return TRUE; }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return FALSE; }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnContextMenu(CWnd *, CPoint point)
{
  // Nobody here wants it: the parent may.
  if (CWnd *parent = GetParent(); parent && m_hWnd && !m_hWnd->topLevel)
    parent->OnContextMenu(this, point);
}
BOOL CWnd::OnSetCursor(CWnd *wnd, UINT hitTest, UINT message)
{
  // The parent may set it for its children first.
  if (CWnd *parent = GetParent(); parent && m_hWnd && !m_hWnd->topLevel)
    return parent->OnSetCursor(wnd, hitTest, message);
  return FALSE;
}
void CWnd::OnHScroll(UINT, UINT, CWnd *) {}
void CWnd::OnVScroll(UINT, UINT, CWnd *) {}
void CWnd::OnInitMenuPopup(CMenu *, UINT, BOOL) {}
void CWnd::OnTimer(UINT_PTR) {}
void CWnd::OnSysCommand(UINT id, LPARAM)
{
  if ((id & 0xFFF0) == SC_CLOSE)
    SendMessage(WM_CLOSE);
}
void CWnd::OnPaint() { Default(); }
void CWnd::OnDestroy() {}
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT *) { return FALSE; }
void CWnd::DrawItem(LPDRAWITEMSTRUCT) {}
void CWnd::MeasureItem(LPMEASUREITEMSTRUCT) {}

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

// The widget of a window made by CWnd::Create: painted by OnPaint.
class PlainWidget : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent *event) override
  {
    QRect saved = g_paintRect;
    g_paintRect = event->rect();
    HWND h = NxRecOf(this);
    if (h && h->owner)
      h->owner->OnPaint();
    g_paintRect = saved;
    // A window of its own with a dialog frame but no caption (an
    // operation's wait, a transfer's progress) gets no frame from the
    // window manager: it draws its edge itself, so that it shows as a
    // window over the one it stands on, not as part of it.
    if (property(kNxDrawsDialogFrame).toBool() && NxRecOf(this)) {
      QPainter p(this);
      const QRect edge = rect().adjusted(0, 0, -1, -1);
      p.setPen(palette().color(QPalette::Shadow));
      p.drawRect(edge);
      p.setPen(palette().color(QPalette::Light));
      p.drawLine(edge.left() + 1, edge.top() + 1, edge.right() - 1, edge.top() + 1);
      p.drawLine(edge.left() + 1, edge.top() + 1, edge.left() + 1, edge.bottom() - 1);
      p.setPen(palette().color(QPalette::Dark));
      p.drawLine(edge.left() + 1, edge.bottom() - 1, edge.right() - 1, edge.bottom() - 1);
      p.drawLine(edge.right() - 1, edge.top() + 1, edge.right() - 1, edge.bottom() - 1);
    }
  }
};

}  // namespace

QWidget *NxNewPaintedWidget(QWidget *parent) { return new PlainWidget(parent); }

void NxPaintControl(HWND h, QPainter &target, const QPoint &targetOffset, const QRect &clientPart, const QImage &native)
{
  if (!h || !h->owner) {
    target.drawImage(clientPart.topLeft() - targetOffset, native, clientPart);
    return;
  }
  ControlPaint cp;
  cp.h = h;
  cp.native = &native;
  cp.target = &target;
  cp.targetOffset = targetOffset;
  ControlPaint *savedPaint = g_controlPaint;
  QRect savedRect = g_paintRect;
  g_controlPaint = &cp;
  g_paintRect = clientPart;
  // A paint that comes while the control's mouse handler runs (a pop-up
  // menu it opened) is a paint: Default() in it draws the control, it does
  // not hand the pending mouse event on.
  QObject *pendingTarget = h->pendingTarget;
  QEvent *pendingEvent = h->pendingEvent;
  bool defaulted = h->defaulted;
  h->pendingTarget = nullptr;
  h->pendingEvent = nullptr;
  QPointer<QWidget> alive = h->widget;
  bool wanted = !Handled(h, [&] { h->owner->OnPaint(); });
  if (RecStill(alive, h)) {
    h->pendingTarget = pendingTarget;
    h->pendingEvent = pendingEvent;
    h->defaulted = defaulted;
  }
  g_controlPaint = savedPaint;
  g_paintRect = savedRect;
  if (wanted && !cp.dcUsed)
    target.drawImage(clientPart.topLeft() - targetOffset, native, clientPart);
}

void NxPaintViewportControl(HWND h, QAbstractScrollArea *area, QPainter &target, const QRect &dirty,
                            const std::function<void(QPainter &)> &paintNative)
{
  QWidget *viewport = area->viewport();
  QImage native(std::max(1, area->width()), std::max(1, area->height()), QImage::Format_ARGB32);
  COLORREF window = GetSysColor(COLOR_WINDOW);
  native.fill(QColor(GetRValue(window), GetGValue(window), GetBValue(window)));
  {
    QPainter p(&native);
    p.translate(viewport->pos());
    p.setClipRect(QRect(QPoint(0, 0), viewport->size()));
    p.setFont(area->font());
    paintNative(p);
  }
  NxPaintControl(h, target, viewport->pos(), dirty.translated(viewport->pos()), native);
}

BOOL GetCursorPos(LPPOINT point)
{
  if (!point)
    return FALSE;
  *point = POINT{g_cursorPos.x(), g_cursorPos.y()};
  return TRUE;
}

HWND WindowFromPoint(POINT point)
{
  for (QWidget *w = QApplication::widgetAt(QPoint(point.x, point.y)); w; w = w->parentWidget())
    if (HWND h = NxRecOf(w))
      return h;
  return nullptr;
}

CWnd *CWnd::WindowFromPoint(POINT point)
{
  HWND h = ::WindowFromPoint(point);
  return h ? FromHandle(h) : nullptr;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT &) { return TRUE; }

void CWnd::PostNcDestroy()
{
  if (m_bNxAutoDelete)
    delete this;
}

BOOL CWnd::Create(const char *, const char *windowName, DWORD style, const RECT &rect, CWnd *parent, UINT id,
                  void *context)
{
  if (m_hWnd || !parent || !parent->m_hWnd || !parent->m_hWnd->widget)
    return FALSE;
  CREATESTRUCT cs{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, style, windowName, context};
  if (!PreCreateWindow(cs))
    return FALSE;
  auto *w = new PlainWidget(parent->m_hWnd->widget);
  w->setMouseTracking(true);
  w->setFocusPolicy(Qt::ClickFocus);
  w->setGeometry(cs.x, cs.y, std::max(0, int(cs.cx)), std::max(0, int(cs.cy)));
  HWND h = NxAttachWindow(w, this, parent->m_hWnd, id, 0, cs.style);
  h->text = windowName ? windowName : "";
  NxHookInput(h, w);
  if (OnCreate(&cs) == -1) {
    DestroyWindow();
    return FALSE;
  }
  if (m_hWnd && (cs.style & WS_VISIBLE))
    w->show();
  if (m_hWnd)
    OnSize(SIZE_RESTORED, w->width(), w->height());
  return m_hWnd != nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char *, const char *windowName, DWORD style, const RECT &rect, CWnd *parent,
                    UINT id, void *param)
{
  bool child = style & WS_CHILD;
  if (m_hWnd || (child && (!parent || !parent->m_hWnd || !parent->m_hWnd->widget)))
    return FALSE;
  CREATESTRUCT cs{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, style, windowName, param};
  if (!PreCreateWindow(cs))
    return FALSE;
  if (exStyle & WS_EX_CLIENTEDGE) {
    // The window is the client area inside the edge.
    int ex = GetSystemMetrics(SM_CXEDGE), ey = GetSystemMetrics(SM_CYEDGE);
    cs.x += ex, cs.y += ey, cs.cx -= 2 * ex, cs.cy -= 2 * ey;
  }
  PlainWidget *w = nullptr;
  if (child) {
    w = new PlainWidget(parent->m_hWnd->widget);
  } else {
    NxEnsureGuiApp();
    Qt::WindowFlags flags = (cs.style & DS_MODALFRAME) || (exStyle & WS_EX_DLGMODALFRAME) ? Qt::Dialog : Qt::Window;
    if ((cs.style & WS_CAPTION) != WS_CAPTION)
      flags |= Qt::FramelessWindowHint;
    if (exStyle & WS_EX_TOPMOST)
      flags |= Qt::WindowStaysOnTopHint;
    w = new PlainWidget(nullptr, flags);
    w->setWindowTitle(NxShownText(windowName));
  }
  w->setMouseTracking(true);
  w->setFocusPolicy(Qt::ClickFocus);
  w->setGeometry(cs.x, cs.y, std::max(0, int(cs.cx)), std::max(0, int(cs.cy)));
  HWND h = NxAttachWindow(w, this, child ? parent->m_hWnd : nullptr, id, 0, cs.style);
  h->exStyle = exStyle;
  h->topLevel = !child;
  h->text = windowName ? windowName : "";
  NxHookInput(h, w);
  if (OnCreate(&cs) == -1) {
    DestroyWindow();
    return FALSE;
  }
  if (m_hWnd && (cs.style & WS_VISIBLE))
    w->show();
  if (m_hWnd)
    OnSize(SIZE_RESTORED, w->width(), w->height());
  return m_hWnd != nullptr;
}

DWORD CWnd::GetExStyle() const { return m_hWnd ? DWORD(GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)) : 0; }

CFrameWnd *CWnd::GetParentFrame() const
{
  for (HWND h = m_hWnd ? m_hWnd->parent : nullptr; h; h = h->parent)
    if (auto *frame = DYNAMIC_DOWNCAST(CFrameWnd, h->owner))
      return frame;
  return nullptr;
}

CFrameWnd *CWnd::GetTopLevelFrame() const
{
  CFrameWnd *top = DYNAMIC_DOWNCAST(CFrameWnd, const_cast<CWnd *>(this));
  for (CFrameWnd *f = GetParentFrame(); f; f = f->GetParentFrame())
    top = f;
  return top;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep)
{
  if (!m_hWnd)
    return;
  // A handler may destroy windows: walk a copy, and skip records that went.
  std::vector<HWND> children = m_hWnd->children;
  for (HWND c : children) {
    if (std::find(m_hWnd->children.begin(), m_hWnd->children.end(), c) == m_hWnd->children.end() || !c->owner)
      continue;
    CWnd *child = c->owner;
    child->SendMessage(message, wParam, lParam);
    if (deep && child->m_hWnd == c)
      child->SendMessageToDescendants(message, wParam, lParam, TRUE);
  }
}

BOOL CWnd::PreTranslateMessage(MSG *) { return FALSE; }
CMenu *CWnd::GetMenu() const { return nullptr; }

BOOL CWnd::SetWindowPos(const CWnd *insertAfter, int x, int y, int cx, int cy, UINT flags)
{
  return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

// ---------------------------------------------------------------------------
// Cursors

struct NxCursorRec {
  const char *id;
  Qt::CursorShape shape;
};

namespace {

const NxCursorRec kCursors[] = {
    {IDC_ARROW, Qt::ArrowCursor},    {IDC_IBEAM, Qt::IBeamCursor},     {IDC_WAIT, Qt::WaitCursor},
    {IDC_CROSS, Qt::CrossCursor},    {IDC_SIZEALL, Qt::SizeAllCursor}, {IDC_SIZENS, Qt::SizeVerCursor},
    {IDC_SIZEWE, Qt::SizeHorCursor}, {IDC_NO, Qt::ForbiddenCursor},    {IDC_HAND, Qt::PointingHandCursor},
};
HCURSOR g_cursor = &kCursors[0];

}  // namespace

HCURSOR LoadCursor(void *, const char *id)
{
  for (const NxCursorRec &c : kCursors)
    if (c.id == id)
      return &c;
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
  HCURSOR old = g_cursor;
  g_cursor = cursor;
  HWND h = g_cursorWindow;
  if (!h && g_mainWnd)
    h = g_mainWnd->m_hWnd;
  if (h && h->widget) {
    if (cursor)
      h->widget->setCursor(QCursor(cursor->shape));
    else
      h->widget->setCursor(QCursor(Qt::BlankCursor));
  }
  return old;
}

HCURSOR GetCursor() { return g_cursor; }
const char *NxCursorId(HCURSOR cursor) { return cursor ? cursor->id : nullptr; }

CWnd *AfxGetMainWnd()
{
  if (CWinApp *app = AfxGetApp(); app && app->m_pMainWnd)
    return app->m_pMainWnd;
  return g_mainWnd;
}
void NxSetMainWnd(CWnd *wnd) { g_mainWnd = wnd; }

void NxSetModalHook(NxModalHook *hook) { g_modalHook = hook; }
NxModalHook *NxGetModalHook() { return g_modalHook; }

namespace {

int g_modalDepth = 0;
NxOkPressWatch *g_okPressWatch = nullptr;
// The OK presses whose handling runs now, innermost last.
std::vector<NxOkPress *> g_okPresses;
// The saving data exchanges that run now, innermost last.
std::vector<NxOkExchange *> g_okExchanges;
// The modal windows whose loops run now, innermost last.
std::vector<CWnd *> g_runningModals;

struct ModalDepthStep {
  ModalDepthStep() { ++g_modalDepth; }
  ~ModalDepthStep() { --g_modalDepth; }
};

}  // namespace

int NxModalDepth() { return g_modalDepth; }

void NxSetOkPressWatch(NxOkPressWatch *watch) { g_okPressWatch = watch; }

NxOkPress::NxOkPress(CWnd *wnd) : m_wnd(wnd), m_depth(g_modalDepth)
{
  g_okPresses.push_back(this);
  if (g_okPressWatch)
    g_okPressWatch->Pressed(m_wnd, m_depth);
}

NxOkPress::~NxOkPress()
{
  std::erase(g_okPresses, this);
  if (g_okPressWatch)
    g_okPressWatch->Handled(m_wnd, m_depth, m_ended);
}

NxOkExchange::NxOkExchange(CWnd *wnd)
{
  // The innermost press of this window's OK or of a window it sits in (a
  // page's sheet); windows are compared, never reached.
  if (!g_okPresses.empty() && wnd) {
    NxOkPress *press = g_okPresses.back();
    for (CWnd *w = wnd; w; w = w->GetParent())
      if (w == press->m_wnd) {
        m_press = press;
        break;
      }
  }
  g_okExchanges.push_back(this);
  static const bool hooked = (NxSetBoxStandsHook(NxOkExchangeBoxStands), true);
  (void)hooked;
}

NxOkExchange::~NxOkExchange() { std::erase(g_okExchanges, this); }

void NxOkExchangeBoxStands(bool standing)
{
  if (g_okExchanges.empty())
    return;
  NxOkExchange *check = g_okExchanges.back();
  NxOkPress *press = check->m_press;
  if (!press || std::find(g_okPresses.begin(), g_okPresses.end(), press) == g_okPresses.end())
    return;
  // The outermost box over the check decides; one inside it (the close's)
  // stands on that one.
  if (standing ? check->m_boxes++ > 0 : --check->m_boxes > 0)
    return;
  if (g_okPressWatch) {
    if (standing)
      g_okPressWatch->Handled(press->m_wnd, press->m_depth, false);
    else
      g_okPressWatch->Pressed(press->m_wnd, press->m_depth);
  }
}

// The window a loop opened now (a box) stands over: the innermost modal
// window whose loop runs, else the active window of ours, else the main window.
const void *NxLoopOwnerWindow()
{
  for (auto it = g_runningModals.rbegin(); it != g_runningModals.rend(); ++it)
    if ((*it)->m_hWnd)
      return (*it)->m_hWnd;
  if (HWND active = NxRecOf(QApplication::activeWindow()))
    return active;
  CWnd *main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

BOOL NxRunModal(CWnd *wnd, UINT templateId, bool (*done)(void *), void *context)
{
  ModalDepthStep step;
  NxModalStanding standing;
  g_runningModals.push_back(wnd);
  struct Unwind {
    CWnd *wnd;
    ~Unwind() { std::erase(g_runningModals, wnd); }
  } unwind{wnd};
  if (g_modalHook) {
    g_modalHook->RunModal(wnd, templateId);
    return TRUE;
  }
  if (QGuiApplication::platformName() == "offscreen") {
    fprintf(stderr, "modal window %u refused: nobody can answer it on the offscreen platform\n", templateId);
    return FALSE;
  }
  return NxRunModalLoop([&] { return done(context); });
}

// ---------------------------------------------------------------------------

CPaintDC::CPaintDC(CWnd *wnd) : m_wnd(wnd)
{
  int w = 1, h = 1;
  if (wnd && wnd->m_hWnd && wnd->m_hWnd->widget) {
    w = wnd->m_hWnd->widget->width();
    h = wnd->m_hWnd->widget->height();
  }
  ControlPaint *cp = g_controlPaint && wnd && g_controlPaint->h == wnd->m_hWnd ? g_controlPaint : nullptr;
  COLORREF ground = cp ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE);
  NxCreateImageDC(*this, w, h, ground);
  SetBkColor(ground);
  if (cp && cp->h->wantDefault && cp->native) {
    // Painting over the control's own drawing: it is already there.
    if (QImage *img = NxDcImage(*this)) {
      QPainter p(img);
      p.drawImage(QPoint(0, 0), *cp->native);
    }
  }
  // What needs painting: the client area, narrowed to the part Qt asks for.
  CRect client;
  if (wnd)
    wnd->GetClientRect(&client);
  if (!g_paintRect.isEmpty()) {
    client.left = std::max<LONG>(client.left, g_paintRect.left());
    client.top = std::max<LONG>(client.top, g_paintRect.top());
    client.right = std::max<LONG>(client.left, std::min<LONG>(client.right, g_paintRect.right() + 1));
    client.bottom = std::max<LONG>(client.top, std::min<LONG>(client.bottom, g_paintRect.bottom() + 1));
  }
  IntersectClipRect(&client);
  m_ps.rcPaint = client;
}

CPaintDC::~CPaintDC()
{
  QImage *img = NxDcImage(*this);
  if (img && g_controlPaint && m_wnd && g_controlPaint->h == m_wnd->m_hWnd && g_controlPaint->target) {
    const RECT &r = m_ps.rcPaint;
    QRect part(r.left, r.top, r.right - r.left, r.bottom - r.top);
    g_controlPaint->target->drawImage(part.topLeft() - g_controlPaint->targetOffset, *img, part);
    g_controlPaint->dcUsed = true;
    return;
  }
  if (img && m_wnd && m_wnd->m_hWnd && m_wnd->m_hWnd->widget) {
    QPainter painter(m_wnd->m_hWnd->widget);
    const RECT &r = m_ps.rcPaint;
    QRect part(r.left, r.top, r.right - r.left, r.bottom - r.top);
    painter.drawImage(part.topLeft(), *img, part);
  }
}

namespace {

bool EnumDescendants(NxWindowRec *h, WNDENUMPROC fn, LPARAM lParam)
{
  // A copy: the callback may create windows (it must not destroy them).
  std::vector<NxWindowRec *> children = h->children;
  for (NxWindowRec *c : children) {
    if (!fn(c, lParam))
      return false;
    if (!EnumDescendants(c, fn, lParam))
      return false;
  }
  return true;
}

}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam)
{
  if (!parent || !fn)
    return FALSE;
  return EnumDescendants(parent, fn, lParam) ? TRUE : FALSE;
}

BOOL NxWindowHolds(HWND outer, HWND inner)
{
  if (!outer || !inner || outer == inner || !outer->widget || !inner->widget)
    return FALSE;
  return outer->widget->isAncestorOf(inner->widget) ? TRUE : FALSE;
}
