// CSpinButtonCtrl: the up-down control. Two arrows that step a position
// within a range; the edit beside it (its buddy) can show the position.
//
// The up arrow moves the position towards the range's upper bound, which may
// be smaller than the lower one (a range of 100 to 1 steps 5, 4, 3 upwards).
// Until the program sets a range it is 100 to 0. Every step of the user asks
// the parent first with UDN_DELTAPOS through WM_NOTIFY (NMUPDOWN: the
// position and the proposed step), at the ends of the range too: a non-zero
// answer refuses the step, and a step the parent rewrote is the one taken.
// The position then stays within the range (UDS_WRAP: it wraps round).
// With UDS_SETBUDDYINT the buddy shows the position in decimal digits (no
// thousands separator; its EN_CHANGE follows, as for any SetWindowText), and
// the buddy's text is read back as the position before each step.
#pragma once

#include "platform/qt/window.h"

// Styles.
inline constexpr DWORD UDS_WRAP = 0x0001;
inline constexpr DWORD UDS_SETBUDDYINT = 0x0002;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x0004;  // sits at the buddy's right edge, the buddy narrowed by its width
inline constexpr DWORD UDS_ALIGNLEFT = 0x0008;
inline constexpr DWORD UDS_AUTOBUDDY = 0x0010;  // the buddy is the control made just before it
inline constexpr DWORD UDS_ARROWKEYS = 0x0020;  // the buddy's up and down keys step the control
inline constexpr DWORD UDS_HORZ = 0x0040;       // arrows left and right (right is "up")
inline constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

// Messages (the range's lower bound in the high word of UDM_SETRANGE's lParam).
enum : UINT {
  UDM_SETRANGE = 0x0465,
  UDM_GETRANGE = 0x0466,
  UDM_SETPOS = 0x0467,
  UDM_GETPOS = 0x0468,
  UDM_SETBUDDY = 0x0469,
  UDM_GETBUDDY = 0x046A,
  UDM_SETRANGE32 = 0x046F,
  UDM_GETRANGE32 = 0x0470,
  UDM_SETPOS32 = 0x0471,
  UDM_GETPOS32 = 0x0472,
};

enum : UINT { UDN_DELTAPOS = 0u - 722u };

// UDN_DELTAPOS: the position before the step and the step proposed.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
typedef NMUPDOWN *LPNMUPDOWN;

class CSpinButtonCtrl : public CWnd {
public:
  // Makes the control as a child of parent; this object handles it.
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);

  // 16-bit bounds, as UDM_SETRANGE carries them.
  void SetRange(int lower, int upper);
  void SetRange32(int lower, int upper);
  void GetRange(int &lower, int &upper) const;
  void GetRange32(int &lower, int &upper) const { GetRange(lower, upper); }
  // Clamped into the range; the buddy shows it (UDS_SETBUDDYINT). Silent.
  // Returns the previous position.
  int SetPos(int pos);
  int SetPos32(int pos) { return SetPos(pos); }
  // With UDS_SETBUDDYINT, the number in the buddy's text (clamped into the range).
  int GetPos() const;
  int GetPos32() const { return GetPos(); }
  // The previous buddy (null for none).
  CWnd *SetBuddy(CWnd *buddy);
  CWnd *GetBuddy() const;
};
