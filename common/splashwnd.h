// A small window that shows a bitmap resource, for a program to put up while
// it starts: inside a parent window near its top left corner, or on its own
// in the middle of the screen above every other window. It shows as soon as
// it is made and goes with its object. The window draws nothing but the
// picture; its caption is the program's name (AfxGetApp()->m_pszAppName, ""
// without an application object), which only a pop-up shows, to the desktop.
#pragma once

#include "platform/qt/controls.h"
#include "platform/qt/gdi.h"

class CSplashWnd : public CStatic {
public:
  // Loads bitmapName with its palette and, when it loads, makes the window:
  // with a parent a child with a sunken client edge at two edge widths from
  // the parent's top left corner, its client area the picture's size;
  // without one a pop-up with a modal dialog frame, centred on the screen and
  // topmost. No window when the picture does not load.
  CSplashWnd(HINSTANCE instance, const char *bitmapName, CWnd *parent);
  ~CSplashWnd() override;

  void OnPaint() override;
  // Copies the whole picture to dc's origin with the palette realised (what
  // OnPaint draws after the control's own painting).
  void DrawPicture(CDC *dc);

  HBITMAP m_hBitmap = nullptr;
  HPALETTE m_hPalette = nullptr;
  int m_width = 0;
  int m_height = 0;
};
