// Window functions over handles: validity, the program's own top-level
// windows, z-order and "topmost", the user data word, minimised state and the
// system's metrics. Only this program's windows are reachable: there is no
// way (and no need) to reach another program's windows here.
#pragma once

#include "platform/qt/window.h"

typedef intptr_t LONG_PTR;

// Whether h is a live window of this program.
BOOL IsWindow(HWND h);

// Calls f for each visible or hidden top-level window of this program until it returns FALSE. FALSE when f stopped it.
typedef BOOL (*WNDENUMPROC)(HWND h, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC f, LPARAM lParam);

// The user data word of a window (0 until set) and the extended style
// (WS_EX_TOPMOST while the window stays on top).
enum : int { GWL_EXSTYLE = -20, GWL_USERDATA = -21 };
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
LONG_PTR GetWindowLongPtr(HWND h, int index);
LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR value);
inline LONG GetWindowLong(HWND h, int index) { return LONG(GetWindowLongPtr(h, index)); }
inline LONG SetWindowLong(HWND h, int index, LONG value) { return LONG(SetWindowLongPtr(h, index, value)); }

BOOL IsIconic(HWND h);
// Raises a top-level window above this program's other windows.
BOOL BringWindowToTop(HWND h);

// Special insert-after values of SetWindowPos.
#define HWND_TOP ((HWND)(intptr_t)0)
#define HWND_BOTTOM ((HWND)(intptr_t)1)
#define HWND_TOPMOST ((HWND)(intptr_t)-1)
#define HWND_NOTOPMOST ((HWND)(intptr_t)-2)
enum : UINT {
  SWP_NOSIZE = 0x0001,
  SWP_NOMOVE = 0x0002,
  SWP_NOZORDER = 0x0004,
  SWP_NOREDRAW = 0x0008,
  SWP_NOACTIVATE = 0x0010,
  SWP_SHOWWINDOW = 0x0040,
  SWP_HIDEWINDOW = 0x0080,
};
// Moves, sizes and re-orders a window (x, y: screen for top-level windows,
// parent client for children). HWND_TOPMOST keeps a top-level window above
// the others until HWND_NOTOPMOST. FALSE for a dead window.
BOOL SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// GetSystemMetrics indexes.
enum : int {
  SM_CXSCREEN = 0,
  SM_CYSCREEN = 1,
  SM_CXICON = 11,
  SM_CYICON = 12,
  SM_CXCURSOR = 13,
  SM_CYCURSOR = 14,
  SM_CXFULLSCREEN = 16,
  SM_CYFULLSCREEN = 17,
  SM_CXFRAME = 32,
  SM_CYFRAME = 33,
  SM_CXEDGE = 45,
  SM_CYEDGE = 46,
  SM_CXSMICON = 49,
  SM_CYSMICON = 50,
};
// The screen's size, the part of it a window may fill (SM_CXFULLSCREEN: the
// screen less the desktop's panels) and the system's fixed sizes (icons 32,
// small icons 16, cursors 32, sizing frames 4, edges 2); 0 for an unknown index.
int GetSystemMetrics(int index);
