// The up-down control: a widget of two arrows holding the range, the
// position and the buddy; each user step is asked of the parent first.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <climits>
#include <cstdlib>

#include "platform/qt/ctlinternal.h"
#include "platform/qt/notify.h"

namespace {

// Holds the control's numbers and draws its two arrows. Presses and the buddy's arrow keys both
// end in Step, which alone carries out a user's step; messages change the fields directly.
class SpinWidget : public QWidget {
public:
  SpinWidget(QWidget *host, DWORD style) : QWidget(host), m_style(style) {}

  // The upper bound may be below the lower one. With these first values the up arrow moves towards
  // 0, so it counts down until a range is set.
  int lower = 100, upper = 0, pos = 0;
  // Empties itself when the buddy's widget is destroyed.
  QPointer<QWidget> buddy;

  bool Horizontal() const { return m_style & UDS_HORZ; }

  // Installs or removes the key hook on the buddy (UDS_ARROWKEYS).
  void SetBuddyWidget(QWidget *w)
  {
    // The old buddy is unhooked first; otherwise its arrow keys would go on stepping this control.
    // A null w only detaches.
    if (buddy && (m_style & UDS_ARROWKEYS))
      buddy->removeEventFilter(this);
    buddy = w;
    if (buddy && (m_style & UDS_ARROWKEYS))
      buddy->installEventFilter(this);
  }

protected:
  void paintEvent(QPaintEvent *) override
  {
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, palette().button());
    p.setPen(palette().mid().color());
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? palette().buttonText() : palette().mid());
    auto arrow = [&](QRect half, int dir) {  // dir: 0 up, 1 down, 2 left, 3 right
      QPoint c = half.center();
      int s = std::max(2, std::min(half.width(), half.height()) / 4);
      QPolygon tri;
      switch (dir) {
      case 0:
        tri << QPoint(c.x() - s, c.y() + s / 2) << QPoint(c.x() + s, c.y() + s / 2) << QPoint(c.x(), c.y() - s / 2);
        break;
      case 1:
        tri << QPoint(c.x() - s, c.y() - s / 2) << QPoint(c.x() + s, c.y() - s / 2) << QPoint(c.x(), c.y() + s / 2);
        break;
      case 2:
        tri << QPoint(c.x() + s / 2, c.y() - s) << QPoint(c.x() + s / 2, c.y() + s) << QPoint(c.x() - s / 2, c.y());
        break;
      default:
        tri << QPoint(c.x() - s / 2, c.y() - s) << QPoint(c.x() - s / 2, c.y() + s) << QPoint(c.x() + s / 2, c.y());
        break;
      }
      p.drawPolygon(tri);
    };
    if (Horizontal()) {
      arrow(QRect(0, 0, r.width() / 2, r.height()), 2);
      // The second half takes the odd pixel: a width of 17 gives 8 and 9. mousePressEvent divides
      // the same way, so a press meets the arrow drawn there.
      arrow(QRect(r.width() / 2, 0, r.width() - r.width() / 2, r.height()), 3);
    } else {
      arrow(QRect(0, 0, r.width(), r.height() / 2), 0);
      arrow(QRect(0, r.height() / 2, r.width(), r.height() - r.height() / 2), 1);
    }
  }

  // The control's normal handling of a press: one step towards the arrow.
  void mousePressEvent(QMouseEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  DWORD m_style;
};

SpinWidget *Spin(HWND h) { return h && h->kind == NX_CTL_SPIN ? dynamic_cast<SpinWidget *>(h->widget) : nullptr; }

// Takes the bounds in either order: with lower 100 and upper 0, 120 becomes 100.
int Clamp(const SpinWidget *s, int v)
{
  return std::clamp(v, std::min(s->lower, s->upper), std::max(s->lower, s->upper));
}

HWND BuddyRec(const SpinWidget *s) { return s && s->buddy ? NxRecOf(s->buddy) : nullptr; }

// The number in the buddy's text; false when it holds none.
bool ReadBuddy(HWND h, const SpinWidget *s, int &value)
{
  // value is written only on success, so callers first put their fallback in it.
  HWND b = BuddyRec(s);
  if (!(h->style & UDS_SETBUDDYINT) || !b || !b->owner)
    return false;
  CString text;
  b->owner->GetWindowText(text);
  std::string digits;
  for (const char *c = text.GetString(); *c; ++c)
    if (*c != ',' && *c != ' ')  // a separator the user typed is not part of the number
      digits += *c;
  // Longer texts are refused before they are converted.
  if (digits.empty() || digits.size() > 12)
    return false;
  char *end = nullptr;
  long v = strtol(digits.c_str(), &end, 10);
  // Anything left after the number, as in "12a", makes the whole text no number.
  if (!end || *end)
    return false;
  // Brought into int before narrowing, then into the range: "250" with 0 to 100 gives 100.
  value = Clamp(s, int(std::clamp<long>(v, INT_MIN, INT_MAX)));
  return true;
}

void ShowInBuddy(HWND h, const SpinWidget *s)
{
  HWND b = BuddyRec(s);
  if ((h->style & UDS_SETBUDDYINT) && b && b->owner) {
    CString text;
    text.Format("%d", s->pos);
    b->owner->SetWindowText(text.GetString());
  }
}

// Places the control at the buddy's edge and narrows the buddy by its width.
void Align(HWND h, SpinWidget *s)
{
  HWND b = BuddyRec(s);
  // Both geometries are in the parent's coordinates, so the two widgets must share one parent.
  if (!b || !(h->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || s->parentWidget() != b->widget->parentWidget())
    return;
  QRect br = b->widget->geometry();
  // A control with no width yet gets 16, and never more than the buddy has to give.
  int w = std::min(s->width() > 0 ? s->width() : 16, std::max(0, br.width()));
  if (h->style & UDS_ALIGNRIGHT) {
    b->widget->setGeometry(br.x(), br.y(), br.width() - w, br.height());
    // br is still the buddy's old rectangle. With x 10, width 100 and w 16, the buddy keeps 10 to
    // 93 and the control starts at 109 + 1 - 16 = 94.
    s->setGeometry(br.right() + 1 - w, br.y(), w, br.height());
  } else {
    b->widget->setGeometry(br.x() + w, br.y(), br.width() - w, br.height());
    s->setGeometry(br.x(), br.y(), w, br.height());
  }
}

// One step of the user towards the upper bound (up) or the lower one.
void Step(HWND h, bool up)
{
  SpinWidget *s = Spin(h);
  if (!s || !s->isEnabled())
    return;
  int pos = s->pos;
  // A number typed in the buddy takes the place of the stored position before the step is worked
  // out.
  if (ReadBuddy(h, s, pos))
    s->pos = pos;
  // With reversed bounds, up means a smaller number.
  int towardsUpper = s->upper >= s->lower ? 1 : -1;
  NMUPDOWN nm{};
  nm.iPos = pos;
  nm.iDelta = up ? towardsUpper : -towardsUpper;
  QPointer<QWidget> alive = s;
  // A non-zero answer from the parent refuses the step. Its handler may also have destroyed the
  // control, so s and h are used again only when both still belong together.
  if (NxNotifyOwner(h, NX_TRIG_USER_STEP, &nm.hdr) || !alive || NxRecOf(alive) != h)
    return;
  int lo = std::min(s->lower, s->upper), hi = std::max(s->lower, s->upper);
  // iDelta and pos are read after the parent has answered, so a change it made to either counts.
  long next = long(s->pos) + nm.iDelta;
  // With 0 to 100, a step up from 100 gives 101 and wraps to 0. Without UDS_WRAP it is clamped
  // back to 100, and the step ends below as no change.
  if ((h->style & UDS_WRAP) && (next < lo || next > hi))
    next = next < lo ? hi : lo;
  next = std::clamp<long>(next, lo, hi);
  if (int(next) == s->pos)
    return;
  s->pos = int(next);
  ShowInBuddy(h, s);
  s->update();
}

void SpinWidget::mousePressEvent(QMouseEvent *e)
{
  if (e->button() != Qt::LeftButton)
    return QWidget::mousePressEvent(e);
  QPoint p = e->position().toPoint();
  // Up is the right half of a horizontal control and the top half of a vertical one.
  bool up = Horizontal() ? p.x() >= width() / 2 : p.y() < height() / 2;
  Step(NxRecOf(this), up);
}

bool SpinWidget::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == buddy && event->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(NxRecOf(this), key == Qt::Key_Up);
      // Taken from the buddy, which would otherwise act on the key as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace

QWidget *NxCreateSpinWidget(QWidget *host, DWORD style) { return new SpinWidget(host, style); }

void NxSpinCreated(HWND spin, HWND previous)
{
  SpinWidget *s = Spin(spin);
  // previous becomes the buddy only with UDS_AUTOBUDDY; without that style UDM_SETBUDDY has to
  // name one.
  if (!s || !(spin->style & UDS_AUTOBUDDY) || !previous || !previous->widget)
    return;
  s->SetBuddyWidget(previous->widget);
  Align(spin, s);
}

LRESULT NxSpinMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
  SpinWidget *s = Spin(h);
  if (!s)
    return 0;
  switch (message) {
  case UDM_SETRANGE:
    // The lower bound in the high word, the upper in the low word, both signed.
    s->lower = short(HIWORD(uintptr_t(lParam)));
    // The position is not clamped here; the next step or UDM_SETPOS brings it into the new range.
    s->upper = short(LOWORD(uintptr_t(lParam)));
    NxNotifyParent(h, NX_TRIG_SET_POS);
    return 0;
  case UDM_SETRANGE32:
    s->lower = int(wParam);
    s->upper = int(lParam);
    NxNotifyParent(h, NX_TRIG_SET_POS);
    return 0;
  // Only 16 bits of each bound fit; UDM_GETRANGE32 gives them whole.
  case UDM_GETRANGE: return LRESULT(DWORD(MAKELONG(WORD(s->upper), WORD(s->lower))));
  case UDM_GETRANGE32:
    if (wParam)
      *reinterpret_cast<int *>(wParam) = s->lower;
    if (lParam)
      *reinterpret_cast<int *>(lParam) = s->upper;
    return 0;
  case UDM_SETPOS:
  case UDM_SETPOS32: {
    int old = s->pos;
    // The old position is the number shown in the buddy if it holds one, otherwise the stored one.
    ReadBuddy(h, s, old);
    s->pos = Clamp(s, message == UDM_SETPOS ? int(short(LOWORD(uintptr_t(lParam)))) : int(lParam));
    ShowInBuddy(h, s);
    s->update();
    NxNotifyParent(h, NX_TRIG_SET_POS);
    return old;
  }
  case UDM_GETPOS:
  case UDM_GETPOS32: {
    int pos = s->pos;
    ReadBuddy(h, s, pos);
    // UDM_GETPOS returns the low word unsigned, so -1 reads as 65535; UDM_GETPOS32 keeps the sign.
    return message == UDM_GETPOS ? LRESULT(WORD(pos)) : LRESULT(pos);
  }
  case UDM_SETBUDDY: {
    // Taken before the buddy is replaced, as it is the result.
    HWND old = BuddyRec(s);
    auto *b = reinterpret_cast<HWND>(wParam);
    s->SetBuddyWidget(b ? b->widget : nullptr);
    Align(h, s);
    return LRESULT(old);
  }
  case UDM_GETBUDDY: return LRESULT(BuddyRec(s));
  default: return 0;
  }
}

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id)
{
  HWND h = NxCreateControl(parent, NX_CTL_SPIN, id, "", NxChildStyle(style), rect);
  return h && SubclassWindow(h);
}

// Bounds beyond 16 bits do not survive: 40000 comes back as -25536. SetRange32 carries them whole.
void CSpinButtonCtrl::SetRange(int lower, int upper)
{
  SendMessage(UDM_SETRANGE, 0, LPARAM(MAKELONG(WORD(upper), WORD(lower))));
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, WPARAM(lower), LPARAM(upper)); }

// Read from the widget rather than by UDM_GETRANGE, so 32-bit bounds come back uncut; both are 0
// without a control.
void CSpinButtonCtrl::GetRange(int &lower, int &upper) const
{
  SpinWidget *s = Spin(m_hWnd);
  lower = s ? s->lower : 0;
  upper = s ? s->upper : 0;
}

int CSpinButtonCtrl::SetPos(int pos) { return int(SendMessage(UDM_SETPOS32, 0, LPARAM(pos))); }

int CSpinButtonCtrl::GetPos() const { return int(const_cast<CSpinButtonCtrl *>(this)->SendMessage(UDM_GETPOS32)); }

// A null buddy detaches the present one. Returns the former buddy, or null if there was none.
CWnd *CSpinButtonCtrl::SetBuddy(CWnd *buddy)
{
  auto old = reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, WPARAM(buddy ? buddy->m_hWnd : nullptr)));
  return old ? CWnd::FromHandle(old) : nullptr;
}

CWnd *CSpinButtonCtrl::GetBuddy() const
{
  auto b = reinterpret_cast<HWND>(const_cast<CSpinButtonCtrl *>(this)->SendMessage(UDM_GETBUDDY));
  return b ? CWnd::FromHandle(b) : nullptr;
}
