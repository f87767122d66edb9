// The person's press of a modal window's OK, told to whoever watches: what
// an OK gives is the person's from the press, whatever its handling then
// meets (the connection lost at one of its requests).
#pragma once

class CWnd;

// How many modal windows run now, one inside another (0: none).
int NxModalDepth();

// Told before the window's own OK handling runs (depth: the window's, as
// NxModalDepth counts it), and after it, with whether the window ended
// with OK.
class NxOkPressWatch {
public:
  virtual ~NxOkPressWatch() = default;
  virtual void Pressed(CWnd *wnd, int depth) = 0;
  virtual void Handled(CWnd *wnd, int depth, bool ended) = 0;
};
void NxSetOkPressWatch(NxOkPressWatch *watch);

// The press of wnd's OK, told to the watch around its handling.
class NxOkPress {
public:
  explicit NxOkPress(CWnd *wnd);
  ~NxOkPress();
  NxOkPress(const NxOkPress &) = delete;
  NxOkPress &operator=(const NxOkPress &) = delete;
  void Ended(bool ended) { m_ended = ended; }

private:
  friend class NxOkExchange;
  friend void NxOkExchangeBoxStands(bool standing);
  CWnd *m_wnd;
  int m_depth;
  bool m_ended = false;
};

// The window layer's hook around each box (see NxOkExchange).
void NxOkExchangeBoxStands(bool standing);

// A data exchange that saves and validates the fields of wnd (a dialog, a
// sheet's page), held around it. Run within the press of that window's OK
// (or its sheet's), a box the check shows takes the press back while it
// stands: such a box says the OK is refused (a field to mend), and what
// comes under it (the connection lost) finds nothing given. Once the box
// is answered and the check goes on (a note, a question answered Yes),
// the press is given again; a check that fails leaves the OK unpressed.
class NxOkExchange {
public:
  explicit NxOkExchange(CWnd *wnd);
  ~NxOkExchange();
  NxOkExchange(const NxOkExchange &) = delete;
  NxOkExchange &operator=(const NxOkExchange &) = delete;

private:
  friend void NxOkExchangeBoxStands(bool standing);
  NxOkPress *m_press = nullptr;
  int m_boxes = 0;  // boxes standing over the check now
};
