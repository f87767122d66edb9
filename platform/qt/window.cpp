#include "platform/qt/window.h"

#include <QApplication>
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
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <cstring>

#include "platform/core/timers.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/controls.h"
#include "platform/qt/notify.h"
#include "platform/qt/wininternal.h"

namespace {

const char kRecProperty[] = "nxWindowRec";
HWND g_focus = nullptr;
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

// Runs a handler as the window's own handling of an event: the event goes on
// to Qt only when the handler asked for the normal handling (Default()).
template <typename F>
bool Handled(HWND h, F handler)
{
  bool saved = h->wantDefault;
  h->wantDefault = false;
  handler();
  bool wantDefault = h->wantDefault;
  h->wantDefault = saved;
  return !wantDefault;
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
  if (from)
    NxNotifyParent(from, NX_TRIG_FOCUS_OUT);
  if (to)
    NxNotifyParent(to, NX_TRIG_FOCUS_IN);
}

// The program's key codes for Qt's.
UINT VirtualKey(int key)
{
  switch (key) {
  case Qt::Key_Return:
  case Qt::Key_Enter: return VK_RETURN;
  case Qt::Key_Escape: return VK_ESCAPE;
  case Qt::Key_Space: return VK_SPACE;
  case Qt::Key_Tab: return VK_TAB;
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
  default:
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
      return UINT(VK_F1 + (key - Qt::Key_F1));
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
      return UINT(key);  // the same codes
    return 0;
  }
}

// The dialog's default push button, else its OK button.
HWND DefaultButton(HWND dialog)
{
  for (NxWindowRec *c : dialog->children)
    if (c->kind == NX_CTL_BUTTON && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      return c;
  return NxFindChild(dialog, IDOK);
}

}  // namespace

bool InputFilter::eventFilter(QObject *object, QEvent *event)
{
  auto *widget = qobject_cast<QWidget *>(object);
  // Events of a list's viewport belong to the list.
  HWND h = NxRecOf(widget);
  if (!h && widget && widget->parentWidget())
    h = NxRecOf(widget->parentWidget());
  if (!h || !h->owner)
    return false;
  CWnd *wnd = h->owner;
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton)
      return false;
    QPoint p = me->position().toPoint();
    if (widget != h->widget)
      p = widget->mapTo(h->widget, p);
    return Handled(h, [&] { wnd->OnLButtonDown(MK_LBUTTON | KeyFlags(me->modifiers()), CPoint(p.x(), p.y())); });
  }
  case QEvent::MouseMove:
  case QEvent::MouseButtonRelease: {
    auto *me = static_cast<QMouseEvent *>(event);
    bool move = event->type() == QEvent::MouseMove;
    if (!move && me->button() != Qt::LeftButton)
      return false;
    // Under a capture the capturing window gets the mouse wherever it is.
    HWND target = NxCaptureRec() ? NxCaptureRec() : h;
    if (!target->owner || (move && !(me->buttons() & Qt::LeftButton) && target != NxCaptureRec()))
      return false;
    QPoint p = target->widget->mapFromGlobal(me->globalPosition().toPoint());
    UINT flags = KeyFlags(me->modifiers()) | ((me->buttons() & Qt::LeftButton) ? UINT(MK_LBUTTON) : 0u);
    CWnd *to = target->owner;
    return Handled(target, [&] {
      if (move)
        to->OnMouseMove(flags, CPoint(p.x(), p.y()));
      else
        to->OnLButtonUp(flags, CPoint(p.x(), p.y()));
    });
  }
  case QEvent::MouseButtonDblClick: {
    auto *me = static_cast<QMouseEvent *>(event);
    QPoint p = me->position().toPoint();
    if (widget != h->widget)
      p = widget->mapTo(h->widget, p);
    return Handled(h, [&] { wnd->OnLButtonDblClk(MK_LBUTTON | KeyFlags(me->modifiers()), CPoint(p.x(), p.y())); });
  }
  case QEvent::KeyPress: {
    auto *ke = static_cast<QKeyEvent *>(event);
    UINT vk = VirtualKey(ke->key());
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
    bool handled = Handled(h, [&] { wnd->OnKeyDown(vk, 1, 0); });
    if (handled)
      return true;
    QByteArray text = ke->text().toUtf8();
    if (text.size() == 1)
      return Handled(h, [&] { wnd->OnChar(UINT((unsigned char)text[0]), 1, 0); });
    return false;
  }
  case QEvent::FocusIn: {
    auto reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
      SetFocusRec(h, true);
    return false;
  }
  case QEvent::Close:
    if (h->topLevel) {
      event->ignore();
      wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
      return true;
    }
    return false;
  default:
    return false;
  }
}

NxWindowRec *NxRecOf(const QWidget *w)
{
  if (!w)
    return nullptr;
  return reinterpret_cast<NxWindowRec *>(w->property(kRecProperty).value<quintptr>());
}

QString NxQStr(const char *text) { return text ? QString::fromUtf8(text) : QString(); }
CString NxStdStr(const QString &s)
{
  QByteArray b = s.toUtf8();
  return CString(b.constData(), int(b.size()));
}

QString NxShownText(const char *text)
{
  QString s = NxQStr(text);
  int amp = s.indexOf('&');
  if (amp >= 0)
    s.remove(amp, 1);
  return s;
}

HWND NxAttachWindow(QWidget *widget, CWnd *owner, HWND parent, UINT id, int kind, DWORD style)
{
  auto *h = new NxWindowRec;
  h->widget = widget;
  h->id = id;
  h->kind = kind;
  h->style = style;
  h->parent = parent;
  if (parent)
    parent->children.push_back(h);
  widget->setProperty(kRecProperty, QVariant::fromValue(quintptr(h)));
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
    h->widget->setProperty(kRecProperty, QVariant::fromValue(quintptr(0)));
}

void NxDestroyWindow(HWND h)
{
  if (!h)
    return;
  if (h->parent) {
    auto &siblings = h->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), h), siblings.end());
  }
  DetachTree(h);
  if (h->widget) {
    h->widget->hide();
    h->widget->deleteLater();  // its signals may be on the stack
  }
  // The records go now; nothing reaches them any more (their widgets forgot them).
  std::vector<HWND> all{h};
  for (size_t i = 0; i < all.size(); ++i)
    for (NxWindowRec *c : all[i]->children)
      all.push_back(c);
  for (HWND r : all) {
    if (r->owner && r->owner != r->builtin.get()) {
      // A destroyed window's timers and queued messages go with it.
      NxRemoveMessages(r->owner);
      NxTimersRemoveTarget(r->owner);
    }
    delete r;
  }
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
    control->parent->owner->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(control->id), WORD(codes[i])),
                                        LPARAM(control));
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

int NxDialogBaseX(const char *face, int pointSize)
{
  NxEnsureGuiApp();
  QFont f;
  f.setStyleHint(QFont::SansSerif);
  f.setFamily("sans-serif");
  (void)face;
  f.setPixelSize(std::max(1, MulDiv(pointSize > 0 ? pointSize : 8, 96, 72)));
  QFontMetrics fm(f);
  int w = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return (w / 26 + 1) / 2;
}

int NxDialogBaseY(const char *face, int pointSize)
{
  NxEnsureGuiApp();
  QFont f;
  f.setStyleHint(QFont::SansSerif);
  f.setFamily("sans-serif");
  (void)face;
  f.setPixelSize(std::max(1, MulDiv(pointSize > 0 ? pointSize : 8, 96, 72)));
  return QFontMetrics(f).height();
}

// ---------------------------------------------------------------------------

CWnd::~CWnd()
{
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
    *rect = RECT{0, 0, m_hWnd->widget->width(), m_hWnd->widget->height()};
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

void CWnd::Invalidate(BOOL)
{
  if (m_hWnd && m_hWnd->widget)
    m_hWnd->widget->update();
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL)
{
  if (!m_hWnd || !m_hWnd->widget)
    return;
  if (rect)
    m_hWnd->widget->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
  else
    m_hWnd->widget->update();
}

void CWnd::UpdateWindow()
{
  if (m_hWnd && m_hWnd->widget)
    m_hWnd->widget->repaint();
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
  return before != m_hWnd->style;
}

void CWnd::SetFont(CFont *, BOOL) {}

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

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(message, wParam, lParam); }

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
  return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
  case WM_COMMAND:
    return OnCommand(wParam, lParam);
  case WM_NOTIFY: {
    LRESULT result = 0;
    OnNotify(wParam, lParam, &result);
    return result;
  }
  case WM_TIMER:
    OnTimer(UINT_PTR(wParam));
    return 0;
  case WM_SYSCOMMAND:
    OnSysCommand(UINT(wParam), lParam);
    return 0;
  case WM_CLOSE:
    DestroyWindow();
    return 0;
  case WM_PAINT:
    OnPaint();
    return 0;
  case WM_LBUTTONDOWN:
    OnLButtonDown(UINT(wParam), CPoint(short(LOWORD(uintptr_t(lParam))), short(HIWORD(uintptr_t(lParam)))));
    return 0;
  case WM_MOUSEMOVE:
    OnMouseMove(UINT(wParam), CPoint(short(LOWORD(uintptr_t(lParam))), short(HIWORD(uintptr_t(lParam)))));
    return 0;
  case WM_LBUTTONUP:
    OnLButtonUp(UINT(wParam), CPoint(short(LOWORD(uintptr_t(lParam))), short(HIWORD(uintptr_t(lParam)))));
    return 0;
  case WM_LBUTTONDBLCLK:
    OnLButtonDblClk(UINT(wParam), CPoint(short(LOWORD(uintptr_t(lParam))), short(HIWORD(uintptr_t(lParam)))));
    return 0;
  case WM_CHAR:
    OnChar(UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam)));
    return 0;
  case WM_KEYDOWN:
    OnKeyDown(UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam)));
    return 0;
  default:
    return m_hWnd && m_hWnd->kind ? NxControlMessage(m_hWnd, message, wParam, lParam) : 0;
  }
}

LRESULT CWnd::Default()
{
  if (m_hWnd)
    m_hWnd->wantDefault = true;
  return 0;
}

int CWnd::OnCreate(LPCREATESTRUCT) { return 0; }
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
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
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT *) { return FALSE; }
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT *) { return FALSE; }
void CWnd::DrawItem(LPDRAWITEMSTRUCT) {}
void CWnd::MeasureItem(LPMEASUREITEMSTRUCT) {}

CWnd *AfxGetMainWnd() { return g_mainWnd; }
void NxSetMainWnd(CWnd *wnd) { g_mainWnd = wnd; }

void NxSetModalHook(NxModalHook *hook) { g_modalHook = hook; }
NxModalHook *NxGetModalHook() { return g_modalHook; }

BOOL NxRunModal(CWnd *wnd, UINT templateId, bool (*done)(void *), void *context)
{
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
  NxCreateImageDC(*this, w, h, GetSysColor(COLOR_BTNFACE));
  SetBkColor(GetSysColor(COLOR_BTNFACE));
}

CPaintDC::~CPaintDC()
{
  QImage *img = NxDcImage(*this);
  if (img && m_wnd && m_wnd->m_hWnd && m_wnd->m_hWnd->widget) {
    QPainter painter(m_wnd->m_hWnd->widget);
    painter.drawImage(0, 0, *img);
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
