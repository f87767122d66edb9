// Pictures of windows for people to look at: a window as it is drawn now,
// saved as PNG under the build folder.
#pragma once

#include <vector>

#include "platform/qt/window.h"

// Saves wnd's client area; returns the path, or "" on failure. Size of the
// picture in size when given.
CString NxSaveWindowPng(CWnd *wnd, const char *fileName, CSize *size = nullptr);
// The colour of a pixel of the window as drawn now (client coordinates).
COLORREF NxWindowPixel(CWnd *wnd, int x, int y);
// The pixels of area (client coordinates) row by row, from one picture of
// the window; 0xFFFFFFFF for a pixel outside it.
std::vector<COLORREF> NxWindowPixels(CWnd *wnd, const CRect &area);
// A hash of the window's client area as drawn now, for a test that only
// asks whether the picture changed: 0 without a window or an empty one.
size_t NxWindowPictureHash(CWnd *wnd);
