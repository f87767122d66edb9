// Trackbars and scroll bars: Qt's slider and scroll bar, whose actions become
// WM_HSCROLL / WM_VSCROLL notifications from the one table. A trackbar moves
// itself and then tells; a scroll bar only asks and shows the program's
// position.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include "platform/qt/ctlinternal.h"
#include "platform/qt/notify.h"
#include "platform/qt/scrollbar.h"
#include "platform/qt/sliderctrl.h"

namespace {

// Sends what trigger fires to the control's parent: the scroll code, with
// the position for the thumb's codes. False when the control went meanwhile.
bool NotifyScroll(HWND h, QWidget *self, int trigger, int pos)
{
  // With no parent to tell, the answer is still true: false is kept for a control that went, and
  // callers stop touching the widget on it.
  if (!h || !h->parent || !h->parent->owner)
    return true;
  // One trigger may stand for several codes. The count is cut to 4 so that the loop stays inside
  // the array even if the table reports more.
  UINT codes[4];
  int count = std::min(NxNotifyCodes(h->kind, h->style, trigger, codes, 4), 4);
  bool vertical = h->kind == NX_CTL_SCROLLBAR ? (h->style & SBS_VERT) != 0 : (h->style & TBS_VERT) != 0;
  // The parent's handler may destroy the control. The QPointer empties itself when the widget
  // goes, so it is tested before every send, and h is read again only once the widget is known to
  // belong to it still.
  QPointer<QWidget> alive = self;
  for (int i = 0; i < count; ++i) {
    if (!alive || NxRecOf(alive) != h || !h->parent || !h->parent->owner)
      return false;
    // The position travels in the high word, 16 bits wide: 70000 arrives as 4464 and -1 as 65535.
    // During a drag SBM_GETSCROLLINFO gives the whole number in nTrackPos.
    bool withPos = codes[i] == SB_THUMBTRACK || codes[i] == SB_THUMBPOSITION;
    h->parent->owner->SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL,
                                  MAKEWPARAM(WORD(codes[i]), WORD(withPos ? pos : 0)), LPARAM(h));
  }
  // The handler of the last code may have destroyed the control as well, so the answer is worked
  // out afresh after the loop.
  return alive && NxRecOf(alive) == h;
}

// Maps Qt's action to the trigger of the notification table. 0 means nothing to tell; SliderMove
// also lands there, but OnAction deals with that one on its own.
int TriggerOf(int action)
{
  switch (action) {
  case QAbstractSlider::SliderSingleStepSub: return NX_TRIG_USER_LINE_UP;
  case QAbstractSlider::SliderSingleStepAdd: return NX_TRIG_USER_LINE_DOWN;
  case QAbstractSlider::SliderPageStepSub: return NX_TRIG_USER_PAGE_UP;
  case QAbstractSlider::SliderPageStepAdd: return NX_TRIG_USER_PAGE_DOWN;
  case QAbstractSlider::SliderToMinimum: return NX_TRIG_USER_TO_TOP;
  case QAbstractSlider::SliderToMaximum: return NX_TRIG_USER_TO_BOTTOM;
  default: return 0;
  }
}

// The slider or scroll bar of either control. holds: a scroll bar, whose
// position is the program's (pos); a trackbar's position is Qt's value.
template <class Base> class ThumbWidget : public Base {
public:
  ThumbWidget(QWidget *host, Qt::Orientation o, bool holds) : Base(o, host), m_holds(holds)
  {
    this->setFocusPolicy(Qt::ClickFocus);
    // Without tracking, a drag moves only Qt's sliderPosition and leaves its value alone, which
    // lets a scroll bar keep showing a thumb away from the program's position. A trackbar tracks,
    // so its drag reaches OnAction as SliderMove.
    this->setTracking(!holds);
    QObject::connect(this, &QAbstractSlider::actionTriggered, this, [this](int a) { OnAction(a); });
    QObject::connect(this, &QAbstractSlider::sliderMoved, this, [this](int p) {
      if (m_holds && !m_sync && this->isSliderDown())
        NotifyScroll(NxRecOf(this), this, NX_TRIG_USER_TRACK, p);
    });
    QObject::connect(this, &QAbstractSlider::sliderReleased, this, [this] {
      if (m_sync)
        return;
      // Read before the notification, since the handler may set another position and so move the
      // thumb.
      int p = this->sliderPosition();
      if (NotifyScroll(NxRecOf(this), this, NX_TRIG_USER_DROP, p) && m_holds)
        Show();  // back to the program's position unless it set a new one
    });
  }

  // Scroll bars: the range, page and position as the program set them.
  int lower = 0, upper = 100, page = 0, pos = 0;
  // The last page must still fit in the range: 0 to 100 with a page of 10 gives 91, as 91 to 100
  // are the ten last places. When a new range is smaller than the kept page, the result falls back
  // to lower, so it is never below lower and Clamp can rely on that order.
  int Limit() const { return page > 0 ? std::max(lower, upper - page + 1) : std::max(lower, upper); }
  int Clamp(long v) const { return int(std::clamp<long>(v, lower, Limit())); }
  void Show()
  {
    // Copies the program's four numbers into Qt's widget. Qt's maximum is the last thumb position,
    // not upper, and its page step sets the thumb's length: 0 to 91 with a step of 10 spans 101
    // units, the same as 0 to 100 inclusive. During a drag setValue emits sliderMoved, which
    // m_sync keeps from the parent.
    m_sync = true;
    this->setRange(lower, Limit());
    this->setPageStep(std::max(1, page));
    this->setValue(pos);
    this->setSliderPosition(pos);
    m_sync = false;
  }
  // Program calls on a trackbar go to Qt's widget without notices.
  template <class F> void Quietly(F f)
  {
    // A plain flag, not a counter: a nested call, or Show inside f, would end the quiet as soon as
    // the inner one returns.
    m_sync = true;
    f();
    m_sync = false;
  }

  // The point of a part, in the widget's coordinates: the arrows
  // (SB_LINEUP, SB_LINEDOWN), the track before or after the thumb
  // (SB_PAGEUP, SB_PAGEDOWN), the thumb (SB_THUMBTRACK), or where the
  // thumb's centre would be at value (SB_THUMBPOSITION).
  bool PartPoint(UINT part, int value, QPoint &at) const
  {
    // All places come from the current style's own geometry, so they match what is drawn. A false
    // result means that the part does not exist or has no room now; at may have been written even
    // so.
    QStyleOptionSlider opt;
    this->initStyleOption(&opt);
    QStyle::ComplexControl cc = m_holds ? QStyle::CC_ScrollBar : QStyle::CC_Slider;
    QStyle::SubControl handle = m_holds ? QStyle::SC_ScrollBarSlider : QStyle::SC_SliderHandle;
    QRect thumb = this->style()->subControlRect(cc, &opt, handle, this);
    bool horizontal = this->orientation() == Qt::Horizontal;
    switch (part) {
    case SB_LINEUP:
    case SB_LINEDOWN: {
      if (!m_holds)
        return false;
      QRect r = this->style()->subControlRect(
          cc, &opt, part == SB_LINEUP ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine, this);
      at = r.center();
      // A style that draws no such arrow gives an empty rectangle.
      return r.isValid();
    }
    case SB_PAGEUP:
    case SB_PAGEDOWN: {
      // Halfway between the thumb and the end of the track on that side.
      QRect groove =
          this->style()->subControlRect(cc, &opt, m_holds ? QStyle::SC_ScrollBarGroove : QStyle::SC_SliderGroove, this);
      bool before = part == SB_PAGEUP;
      // Trackbars as created here need no swap: the vertical one is inverted, the horizontal one
      // is not, and both have their lower end at the top or left. Only a slider with the opposite
      // setting swaps sides.
      if (!m_holds && this->invertedAppearance() != (this->orientation() == Qt::Vertical))
        before = !before;  // a slider whose values run the other way on screen
      if (horizontal) {
        // With the groove starting at 0 and the thumb at 40, the point before the thumb is 20.
        int x = before ? (groove.left() + thumb.left()) / 2 : (thumb.right() + groove.right()) / 2;
        at = QPoint(x, thumb.center().y());
        // A gap of one pixel or less counts as no track on that side, as when the thumb stands at
        // the end.
        return before ? thumb.left() - groove.left() > 1 : groove.right() - thumb.right() > 1;
      }
      int y = before ? (groove.top() + thumb.top()) / 2 : (thumb.bottom() + groove.bottom()) / 2;
      at = QPoint(thumb.center().x(), y);
      return before ? thumb.top() - groove.top() > 1 : groove.bottom() - thumb.bottom() > 1;
    }
    case SB_THUMBTRACK: at = thumb.center(); return thumb.isValid();
    case SB_THUMBPOSITION: {
      // The thumb as the style would place it at value.
      opt.sliderPosition = value;
      // Only this local option changes, so the real thumb stays where it is. Both fields are set
      // because a style may place the thumb by either.
      opt.sliderValue = value;
      at = this->style()->subControlRect(cc, &opt, handle, this).center();
      return thumb.isValid();
    }
    default: return false;
    }
  }

protected:
  void OnAction(int action)
  {
    if (m_sync)
      return;
    HWND h = NxRecOf(this);
    int trigger = TriggerOf(action);
    // Qt emits actionTriggered after moving sliderPosition but before taking it over as the value,
    // which it does when this handler returns. Whatever sliderPosition holds at the end is
    // therefore what stays.
    if (action == QAbstractSlider::SliderMove) {
      // A trackbar's drag (it tracks); a scroll bar's let-go thumb goes back.
      if (!m_holds && this->isSliderDown()) {
        // The value is stored before the parent is told, so a handler that asks for TBM_GETPOS
        // gets the new position.
        int p = this->sliderPosition();
        Quietly([&] { this->setValue(p); });
        NotifyScroll(h, this, NX_TRIG_USER_TRACK, p);
      } else if (m_holds) {
        Quietly([&] { this->setSliderPosition(pos); });
      }
      return;
    }
    if (!trigger)
      return;
    // A scroll bar at 10 has sliderPosition 11 here after a line down; putting back 10 keeps it
    // there until the parent sets 11. A trackbar at 40 with a page of 20 takes 60 at once.
    if (m_holds) {
      Quietly([&] { this->setSliderPosition(pos); });  // the parent decides
    } else {
      int p = this->sliderPosition();
      Quietly([&] { this->setValue(p); });  // moved before the parent hears of it
    }
    // Set before the notification, since the widget may be gone after it. A held button can repeat
    // the step many times; the release is told once, from mouseReleaseEvent.
    m_stepping = !m_key;
    // On false the widget may no longer exist, so no member is touched from here on.
    if (!NotifyScroll(h, this, trigger, 0))
      return;
    // Shows pos, which is the old position or the one the handler has just set.
    if (m_holds)
      Show();
    if (m_key)
      NotifyScroll(h, this, NX_TRIG_USER_RELEASE, 0);
  }

  void mouseReleaseEvent(QMouseEvent *e) override
  {
    // Qt's handling comes first: it stops the button's auto-repeat, so no step can follow the
    // release notice, and it ends a drag through sliderReleased. A drag does not set m_stepping,
    // so it gets no second notice here.
    Base::mouseReleaseEvent(e);
    if (m_stepping && e->button() == Qt::LeftButton) {
      // Cleared before the parent hears, as its handler may destroy this widget.
      m_stepping = false;
      NotifyScroll(NxRecOf(this), this, NX_TRIG_USER_RELEASE, 0);
    }
  }

  // The system's keys: left and up towards the lower end, right and down
  // towards the upper one, whichever way the control stands.
  void keyPressEvent(QKeyEvent *e) override
  {
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (e->key()) {
    // A vertical trackbar at 40 goes to 41 on Down, and its thumb moves down too, because its
    // lower end is at the top.
    case Qt::Key_Left:
    case Qt::Key_Up: action = QAbstractSlider::SliderSingleStepSub; break;
    case Qt::Key_Right:
    case Qt::Key_Down: action = QAbstractSlider::SliderSingleStepAdd; break;
    case Qt::Key_PageUp: action = QAbstractSlider::SliderPageStepSub; break;
    case Qt::Key_PageDown: action = QAbstractSlider::SliderPageStepAdd; break;
    case Qt::Key_Home: action = QAbstractSlider::SliderToMinimum; break;
    case Qt::Key_End: action = QAbstractSlider::SliderToMaximum; break;
    default: return Base::keyPressEvent(e);
    }
    m_key = true;
    this->triggerAction(action);
    m_key = false;
    e->accept();
  }

  // Ignored, so the position stays and Qt offers the event to the parent widget.
  void wheelEvent(QWheelEvent *e) override { e->ignore(); }

private:
  bool m_holds;
  // True while the program's own calls run; the handlers of Qt's signals then tell the parent
  // nothing.
  bool m_sync = false;
  bool m_stepping = false;  // an arrow or track click waits for the button's release
  // True while a key's action runs; OnAction then sends the release notice itself, since no button
  // will come up.
  bool m_key = false;
};

using SliderWidget = ThumbWidget<QSlider>;
using ScrollWidget = ThumbWidget<QScrollBar>;

// Null for a null handle or another kind of control. ThumbWidget has no Q_OBJECT of its own, so
// qobject_cast could not tell it from its Qt base; hence dynamic_cast.
SliderWidget *Slider(HWND h)
{
  return h && h->kind == NX_CTL_TRACKBAR ? dynamic_cast<SliderWidget *>(h->widget) : nullptr;
}
ScrollWidget *Bar(HWND h)
{
  return h && h->kind == NX_CTL_SCROLLBAR ? dynamic_cast<ScrollWidget *>(h->widget) : nullptr;
}

void ShowTicks(SliderWidget *s, DWORD style, int frequency)
{
  // TBS_NOTICKS wins over TBS_AUTOTICKS, and below TBS_BOTH wins over TBS_TOP.
  if (!(style & TBS_AUTOTICKS) || (style & TBS_NOTICKS)) {
    s->setTickPosition(QSlider::NoTicks);
    return;
  }
  s->setTickPosition((style & TBS_BOTH)  ? QSlider::TicksBothSides
                     : (style & TBS_TOP) ? QSlider::TicksAbove
                                         : QSlider::TicksBelow);
  // An interval of 0 would let Qt choose one itself, so 1 is the least.
  s->setTickInterval(std::max(1, frequency));
}

}  // namespace

QWidget *NxCreateTrackbarWidget(QWidget *host, DWORD style)
{
  bool vertical = style & TBS_VERT;
  auto *s = new SliderWidget(host, vertical ? Qt::Vertical : Qt::Horizontal, false);
  s->setInvertedAppearance(vertical);  // the lower end at the top, as the system draws it
  s->setRange(0, 100);
  s->setPageStep(20);
  s->setSingleStep(1);
  ShowTicks(s, style, 1);
  // Kept apart from Qt's tick interval, which ShowTicks raises to at least 1 and does not set at
  // all when no ticks are shown.
  s->setProperty("nxTicFreq", 1);
  return s;
}

QWidget *NxCreateScrollBarWidget(QWidget *host, DWORD style)
{
  auto *b = new ScrollWidget(host, (style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, true);
  // Replaces Qt's default range with the 0 to 100 held in the fields.
  b->Show();
  return b;
}

// Writes both x and y, even on failure (0, 0 when h is neither control), so neither pointer may be
// null.
bool NxThumbPartPoint(HWND h, UINT part, int value, int *x, int *y)
{
  QPoint at;
  bool ok = false;
  if (SliderWidget *s = Slider(h))
    ok = s->PartPoint(part, value, at);
  else if (ScrollWidget *b = Bar(h))
    ok = b->PartPoint(part, value, at);
  *x = at.x();
  *y = at.y();
  return ok;
}

LRESULT NxTrackbarMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
  SliderWidget *s = Slider(h);
  if (!s)
    return 0;
  LRESULT result = 0;
  // Every message runs quietly, so that a change by the program is not reported as the user's.
  s->Quietly([&] {
    switch (message) {
    case TBM_GETPOS: result = s->value(); break;
    case TBM_GETRANGEMIN: result = s->minimum(); break;
    case TBM_GETRANGEMAX: result = s->maximum(); break;
    case TBM_SETPOS: s->setValue(int(lParam)); break;
    // The minimum is in the low word and the maximum in the high word, both signed: 0xFFF6 is -10.
    case TBM_SETRANGE: s->setRange(short(LOWORD(uintptr_t(lParam))), short(HIWORD(uintptr_t(lParam)))); break;
    // Qt would push the maximum up to a higher minimum. Here the new bound stops at the other one
    // instead: 150 against a maximum of 100 becomes 100.
    case TBM_SETRANGEMIN: s->setMinimum(std::min(int(lParam), s->maximum())); break;
    case TBM_SETRANGEMAX: s->setMaximum(std::max(int(lParam), s->minimum())); break;
    case TBM_SETTICFREQ:
      s->setProperty("nxTicFreq", int(wParam));
      ShowTicks(s, h->style, int(wParam));
      break;
    case TBM_SETPAGESIZE:
      result = s->pageStep();
      s->setPageStep(int(lParam));
      break;
    case TBM_GETPAGESIZE: result = s->pageStep(); break;
    case TBM_SETLINESIZE:
      result = s->singleStep();
      s->setSingleStep(int(lParam));
      break;
    case TBM_GETLINESIZE: result = s->singleStep(); break;
    default: break;
    }
  });
  // Sent after Quietly has ended, so that m_sync is clear again for whatever the notification sets
  // off.
  if (message == TBM_SETPOS || message == TBM_SETRANGE || message == TBM_SETRANGEMIN || message == TBM_SETRANGEMAX)
    NxNotifyParent(h, NX_TRIG_SET_POS);
  return result;
}

LRESULT NxScrollBarMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
  ScrollWidget *b = Bar(h);
  if (!b)
    return 0;
  switch (message) {
  case SBM_SETPOS: {
    int old = b->pos;
    // With 0 to 100 and a page of 10, a request for 95 becomes 91.
    b->pos = b->Clamp(int(wParam));
    b->Show();
    NxNotifyParent(h, NX_TRIG_SET_POS);
    return old;
  }
  case SBM_GETPOS: return b->pos;
  case SBM_SETRANGE:
    b->lower = int(wParam);
    b->upper = int(lParam);
    // Clamped after both bounds are stored, since Limit reads them: position 80 becomes 50 when
    // the range shrinks to 0 to 50. The page is kept.
    b->pos = b->Clamp(b->pos);
    b->Show();
    NxNotifyParent(h, NX_TRIG_SET_POS);
    return 0;
  case SBM_GETRANGE:
    if (wParam)
      *reinterpret_cast<int *>(wParam) = b->lower;
    if (lParam)
      *reinterpret_cast<int *>(lParam) = b->upper;
    return 0;
  case SBM_SETSCROLLINFO: {
    auto *info = reinterpret_cast<const SCROLLINFO *>(lParam);
    if (!info)
      return b->pos;
    // Range, then page, then position: each step is limited by the ones before it.
    if (info->fMask & SIF_RANGE) {
      b->lower = info->nMin;
      b->upper = info->nMax;
    }
    // The page is at most the number of places in the range: 200 on 0 to 100 becomes 101, which
    // leaves 0 as the only position. A reversed range gives a page of 0.
    if (info->fMask & SIF_PAGE)
      b->page = int(std::min<UINT>(info->nPage, UINT(std::max(0, b->upper - b->lower + 1))));
    if (info->fMask & SIF_POS)
      b->pos = info->nPos;
    // Done even without SIF_POS, as a new range or page may have cut off the old position.
    b->pos = b->Clamp(b->pos);
    b->Show();
    NxNotifyParent(h, NX_TRIG_SET_POS);
    // The new position, whereas SBM_SETPOS returns the old one.
    return b->pos;
  }
  case SBM_GETSCROLLINFO: {
    auto *info = reinterpret_cast<SCROLLINFO *>(lParam);
    if (!info)
      return FALSE;
    // Fields that fMask does not name are left as the caller had them.
    if (info->fMask & SIF_RANGE) {
      info->nMin = b->lower;
      info->nMax = b->upper;
    }
    if (info->fMask & SIF_PAGE)
      info->nPage = UINT(b->page);
    if (info->fMask & SIF_POS)
      info->nPos = b->pos;
    if (info->fMask & SIF_TRACKPOS)
      info->nTrackPos = b->isSliderDown() ? b->sliderPosition() : b->pos;
    return TRUE;
  }
  default: return 0;
  }
}

// ---------------------------------------------------------------------------

BOOL CSliderCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id)
{
  HWND h = NxCreateControl(parent, NX_CTL_TRACKBAR, id, "", NxChildStyle(style), rect);
  return h && SubclassWindow(h);
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL)
{
  // Through the two 32-bit messages: TBM_SETRANGE carries 16-bit bounds only.
  SendMessage(TBM_SETRANGEMIN, FALSE, LPARAM(std::min(minimum, GetRangeMax())));
  // The minimum was lowered first because the maximum cannot go below it: from 200..300 to 0..50,
  // starting with the maximum would stop at 200.
  SendMessage(TBM_SETRANGEMAX, FALSE, LPARAM(maximum));
  // Set again for a move upwards: from 0..100 to 200..300 the first step stops at 100, and only
  // now is there room for 200.
  SendMessage(TBM_SETRANGEMIN, FALSE, LPARAM(minimum));
}
void CSliderCtrl::SetRangeMin(int minimum, BOOL redraw)
{
  SendMessage(TBM_SETRANGEMIN, WPARAM(redraw), LPARAM(minimum));
}
void CSliderCtrl::SetRangeMax(int maximum, BOOL redraw)
{
  SendMessage(TBM_SETRANGEMAX, WPARAM(redraw), LPARAM(maximum));
}
void CSliderCtrl::GetRange(int &minimum, int &maximum) const
{
  minimum = GetRangeMin();
  maximum = GetRangeMax();
}
int CSliderCtrl::GetRangeMin() const { return int(const_cast<CSliderCtrl *>(this)->SendMessage(TBM_GETRANGEMIN)); }
int CSliderCtrl::GetRangeMax() const { return int(const_cast<CSliderCtrl *>(this)->SendMessage(TBM_GETRANGEMAX)); }
void CSliderCtrl::SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, LPARAM(pos)); }
int CSliderCtrl::GetPos() const { return int(const_cast<CSliderCtrl *>(this)->SendMessage(TBM_GETPOS)); }
int CSliderCtrl::SetPageSize(int size) { return int(SendMessage(TBM_SETPAGESIZE, 0, LPARAM(size))); }
int CSliderCtrl::GetPageSize() const { return int(const_cast<CSliderCtrl *>(this)->SendMessage(TBM_GETPAGESIZE)); }
int CSliderCtrl::SetLineSize(int size) { return int(SendMessage(TBM_SETLINESIZE, 0, LPARAM(size))); }
int CSliderCtrl::GetLineSize() const { return int(const_cast<CSliderCtrl *>(this)->SendMessage(TBM_GETLINESIZE)); }
void CSliderCtrl::SetTicFreq(int frequency) { SendMessage(TBM_SETTICFREQ, WPARAM(frequency)); }
// The frequency as it was set, even when no ticks are shown; 0 when there is no trackbar.
int CSliderCtrl::NxGetTicFreq() const
{
  SliderWidget *s = Slider(m_hWnd);
  return s ? s->property("nxTicFreq").toInt() : 0;
}

BOOL CScrollBar::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id)
{
  HWND h = NxCreateControl(parent, NX_CTL_SCROLLBAR, id, "", NxChildStyle(style), rect);
  return h && SubclassWindow(h);
}

int CScrollBar::SetScrollPos(int pos, BOOL) { return int(SendMessage(SBM_SETPOS, WPARAM(pos))); }
int CScrollBar::GetScrollPos() const { return int(const_cast<CScrollBar *>(this)->SendMessage(SBM_GETPOS)); }
void CScrollBar::SetScrollRange(int minimum, int maximum, BOOL)
{
  SendMessage(SBM_SETRANGE, WPARAM(minimum), LPARAM(maximum));
}
void CScrollBar::GetScrollRange(int *minimum, int *maximum) const
{
  const_cast<CScrollBar *>(this)->SendMessage(SBM_GETRANGE, WPARAM(minimum), LPARAM(maximum));
}
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL)
{
  if (!info)
    return FALSE;
  SendMessage(SBM_SETSCROLLINFO, TRUE, LPARAM(info));
  // Not the message's result, which is the position and would read as FALSE at 0.
  return TRUE;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const
{
  if (!info)
    return FALSE;
  // The mask argument replaces whatever fMask the caller had filled in.
  info->fMask = mask;
  return BOOL(const_cast<CScrollBar *>(this)->SendMessage(SBM_GETSCROLLINFO, 0, LPARAM(info)));
}
// Asks the widget directly; 0 when there is no scroll bar.
int CScrollBar::GetScrollLimit() const
{
  ScrollWidget *b = Bar(m_hWnd);
  return b ? b->Limit() : 0;
}
void CScrollBar::ShowScrollBar(BOOL show) { ShowWindow(show ? SW_SHOW : SW_HIDE); }
