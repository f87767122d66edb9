// CScrollBar: the scroll-bar control. Its arrows, track and thumb do not move
// it: each asks the parent with WM_HSCROLL (WM_VSCROLL for SBS_VERT) and an
// SB_ code, and the parent moves the thumb with SetScrollPos. A dragged
// thumb follows the mouse (SB_THUMBTRACK with the position under it), and
// when let go tells SB_THUMBPOSITION, then SB_ENDSCROLL; it returns to the
// program's position unless the parent set a new one. A click on an arrow
// or the track tells its step, and SB_ENDSCROLL when the button comes up.
#pragma once

#include "platform/qt/window.h"

// Styles.
inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;

// SCROLLINFO fields.
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
typedef SCROLLINFO *LPSCROLLINFO;

// Messages.
enum : UINT {
  SBM_SETPOS = 0x00E0,
  SBM_GETPOS = 0x00E1,
  SBM_SETRANGE = 0x00E2,
  SBM_GETRANGE = 0x00E3,
  SBM_SETSCROLLINFO = 0x00E9,
  SBM_GETSCROLLINFO = 0x00EA,
};

class CScrollBar : public CWnd {
public:
  // Makes the control as a child of parent; this object handles it.
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);

  // The range is 0 to 100 until set. The position stays within it, and
  // with a page, within minimum to maximum - page + 1. Silent.
  int SetScrollPos(int pos, BOOL redraw = TRUE);  // the old position
  int GetScrollPos() const;
  void SetScrollRange(int minimum, int maximum, BOOL redraw = TRUE);
  void GetScrollRange(int *minimum, int *maximum) const;
  // The fields fMask names (SIF_RANGE, SIF_PAGE, SIF_POS); TRUE.
  BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
  // nTrackPos is the dragged thumb's place while a drag goes on.
  BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const;
  // The largest position the thumb can take.
  int GetScrollLimit() const;
  void ShowScrollBar(BOOL show = TRUE);
};
