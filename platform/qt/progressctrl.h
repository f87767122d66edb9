// CProgressCtrl: the progress bar. A position within a range (0 to 100 until
// set) shown as a filled bar; the program moves it, nothing notifies.
#pragma once

#include "platform/qt/window.h"

// Styles.
inline constexpr DWORD PBS_SMOOTH = 0x01;
inline constexpr DWORD PBS_VERTICAL = 0x04;

// Messages. PBM_SETRANGE carries the lower bound in the low word of lParam
// and the upper one in the high word (both unsigned) and gives back the old
// range the same way; PBM_SETPOS, PBM_DELTAPOS, PBM_SETSTEP and PBM_STEPIT
// give back the old position (or step).
enum : UINT {
  PBM_SETRANGE = 0x0401,
  PBM_SETPOS = 0x0402,
  PBM_DELTAPOS = 0x0403,
  PBM_SETSTEP = 0x0404,
  PBM_STEPIT = 0x0405,
  PBM_SETRANGE32 = 0x0406,
  PBM_GETRANGE = 0x0407,
  PBM_GETPOS = 0x0408,
};

struct PBRANGE {
  int iLow;
  int iHigh;
};

class CProgressCtrl : public CWnd {
public:
  // Makes the control as a child of parent; this object handles it.
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);

  // An upper bound not above the lower one leaves an empty range at the lower.
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int &lower, int &upper) const;
  // Each returns the position before it. Positions are clamped into the range.
  int SetPos(int pos);
  int GetPos() const;
  int OffsetPos(int delta);
  int SetStep(int step);  // the old step (10 until set)
  // Moves by the step; past the upper bound it starts again from the lower one.
  int StepIt();
};
