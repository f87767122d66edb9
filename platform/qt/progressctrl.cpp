// The progress bar over Qt's own: the range, position and step are kept
// here (Qt's bar only shows them).
#include <QProgressBar>

#include "platform/qt/ctlinternal.h"
#include "platform/qt/notify.h"
#include "platform/qt/progressctrl.h"

namespace {

// Keeps the bounds just as the program gave them, even an upper one below the lower; Show and
// Clamp then treat the lower bound as the top.
class ProgressWidget : public QProgressBar {
public:
  ProgressWidget(QWidget *host, DWORD style) : QProgressBar(host)
  {
    setTextVisible(false);
    setOrientation((style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    Show();
  }
  int lower = 0, upper = 100, pos = 0, step = 10;

  void Show()
  {
    // The range goes first because QProgressBar ignores a value outside the range it has at that
    // moment.
    setRange(lower, std::max(lower, upper));
    setValue(pos);
  }
  // Takes a long so that position plus step is brought into range before it is narrowed to int.
  int Clamp(long v) const { return int(std::clamp<long>(v, lower, std::max(lower, upper))); }
};

ProgressWidget *Bar(HWND h)
{
  return h && h->kind == NX_CTL_PROGRESS ? dynamic_cast<ProgressWidget *>(h->widget) : nullptr;
}

}  // namespace

QWidget *NxCreateProgressWidget(QWidget *host, DWORD style) { return new ProgressWidget(host, style); }

LRESULT NxProgressMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
  ProgressWidget *b = Bar(h);
  if (!b)
    return 0;
  int old = b->pos;
  switch (message) {
  case PBM_SETRANGE:
  case PBM_SETRANGE32: {
    // The first range of 0 to 100 comes back as 0x00640000. Bounds wider than 16 bits are cut
    // here; PBM_GETRANGE gives them whole.
    LRESULT before = LRESULT(DWORD(MAKELONG(WORD(b->lower), WORD(b->upper))));
    if (message == PBM_SETRANGE) {
      // The words are read unsigned, so a negative bound needs PBM_SETRANGE32.
      b->lower = LOWORD(uintptr_t(lParam));
      b->upper = HIWORD(uintptr_t(lParam));
    } else {
      b->lower = int(wParam);
      b->upper = int(lParam);
    }
    // A position outside the new range moves to its nearest end: 80 becomes 50 when the range
    // shrinks to 0 to 50.
    b->pos = b->Clamp(b->pos);
    b->Show();
    NxNotifyParent(h, NX_TRIG_SET_POS);
    return before;
  }
  case PBM_GETRANGE:
    if (auto *r = reinterpret_cast<PBRANGE *>(lParam)) {
      r->iLow = b->lower;
      r->iHigh = b->upper;
    }
    return wParam ? b->lower : b->upper;
  case PBM_SETPOS:
  case PBM_DELTAPOS:
  case PBM_STEPIT: {
    long next = message == PBM_SETPOS     ? long(int(wParam))
                : message == PBM_DELTAPOS ? long(b->pos) + int(wParam)
                                          : long(b->pos) + b->step;
    // From 95 a step of 10 gives 105 and so 5, while landing exactly on 100 stays there. If the
    // step is longer than the whole range, Clamp below still bounds the result.
    if (message == PBM_STEPIT && b->upper > b->lower && next > b->upper)
      next = b->lower + (next - b->upper);  // starts over from the beginning
    b->pos = b->Clamp(next);
    b->Show();
    NxNotifyParent(h, NX_TRIG_SET_POS);
    return old;
  }
  case PBM_SETSTEP: {
    int before = b->step;
    b->step = int(wParam);
    return before;
  }
  case PBM_GETPOS: return b->pos;
  default: return 0;
  }
}

BOOL CProgressCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id)
{
  HWND h = NxCreateControl(parent, NX_CTL_PROGRESS, id, "", NxChildStyle(style), rect);
  return h && SubclassWindow(h);
}

void CProgressCtrl::SetRange(short lower, short upper)
{
  SendMessage(PBM_SETRANGE, 0, MAKELPARAM(WORD(lower), WORD(upper)));
}

void CProgressCtrl::SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, WPARAM(lower), LPARAM(upper)); }

void CProgressCtrl::GetRange(int &lower, int &upper) const
{
  PBRANGE r{0, 0};
  // The cast is needed because SendMessage is not const; this message changes nothing in the bar.
  const_cast<CProgressCtrl *>(this)->SendMessage(PBM_GETRANGE, TRUE, LPARAM(&r));
  lower = r.iLow;
  upper = r.iHigh;
}

int CProgressCtrl::SetPos(int pos) { return int(SendMessage(PBM_SETPOS, WPARAM(pos))); }
int CProgressCtrl::GetPos() const { return int(const_cast<CProgressCtrl *>(this)->SendMessage(PBM_GETPOS)); }
int CProgressCtrl::OffsetPos(int delta) { return int(SendMessage(PBM_DELTAPOS, WPARAM(delta))); }
int CProgressCtrl::SetStep(int step) { return int(SendMessage(PBM_SETSTEP, WPARAM(step))); }
int CProgressCtrl::StepIt() { return int(SendMessage(PBM_STEPIT)); }
