// CSliderCtrl: the trackbar. A thumb the user moves along a range; the parent
// hears of each move with WM_HSCROLL (WM_VSCROLL when vertical) carrying a
// TB_ code, the position (for TB_THUMBTRACK and TB_THUMBPOSITION) and the
// control. The position has moved when the parent hears of it.
#pragma once

#include "platform/qt/window.h"

// Styles.
inline constexpr DWORD TBS_AUTOTICKS = 0x0001;  // a tick every SetTicFreq steps
inline constexpr DWORD TBS_HORZ = 0x0000;
inline constexpr DWORD TBS_VERT = 0x0002;
inline constexpr DWORD TBS_TOP = 0x0004;
inline constexpr DWORD TBS_BOTH = 0x0008;
inline constexpr DWORD TBS_NOTICKS = 0x0010;

// The scroll codes of a trackbar (the same numbers as SB_ codes).
enum : UINT {
  TB_LINEUP = 0,
  TB_LINEDOWN = 1,
  TB_PAGEUP = 2,
  TB_PAGEDOWN = 3,
  TB_THUMBPOSITION = 4,
  TB_THUMBTRACK = 5,
  TB_TOP = 6,
  TB_BOTTOM = 7,
  TB_ENDTRACK = 8,
};

// Messages.
enum : UINT {
  TBM_GETPOS = 0x0400,
  TBM_GETRANGEMIN = 0x0401,
  TBM_GETRANGEMAX = 0x0402,
  TBM_SETPOS = 0x0405,
  TBM_SETRANGE = 0x0406,
  TBM_SETRANGEMIN = 0x0407,
  TBM_SETRANGEMAX = 0x0408,
  TBM_SETTICFREQ = 0x0414,
  TBM_SETPAGESIZE = 0x0415,
  TBM_GETPAGESIZE = 0x0416,
  TBM_SETLINESIZE = 0x0417,
  TBM_GETLINESIZE = 0x0418,
};

class CSliderCtrl : public CWnd {
public:
  // Makes the control as a child of parent; this object handles it.
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);

  // 0 to 100 until set; the position is kept within it. Silent, as is SetPos.
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
  void SetRangeMin(int minimum, BOOL redraw = FALSE);
  void SetRangeMax(int maximum, BOOL redraw = FALSE);
  void GetRange(int &minimum, int &maximum) const;
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int pos);
  int GetPos() const;
  // A page (a click on the track, Page Up or Down) and a line (an arrow
  // key); both return the old size. A page is 20 and a line 1 until set.
  int SetPageSize(int size);
  int GetPageSize() const;
  int SetLineSize(int size);
  int GetLineSize() const;
  // With TBS_AUTOTICKS: a tick every frequency steps.
  void SetTicFreq(int frequency);
  // The frequency set (1 until set); for tests and drawing.
  int NxGetTicFreq() const;
};
