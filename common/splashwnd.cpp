/*
 * Loads a bitmap, makes a window of its size and paints it. The constructor does the whole set-up
 * and forces the first painting itself, so the picture shows before the program runs a message
 * loop. Painting works from the handles and size the constructor stored, and the destructor frees
 * the handles once the window is gone. If loading fails, there is no window and DrawPicture
 * returns at once.
 */
#include "common/splashwnd.h"

#include "common/win_ctrl.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/menu.h"
#include "platform/qt/winapp.h"
#include "platform/qt/winutil.h"

CSplashWnd::CSplashWnd(HINSTANCE instance, const char *bitmapName, CWnd *parent)
{
  // Bitmap resources are known by name only: a numeric identifier names none.
  if (!bitmapName || IS_INTRESOURCE(bitmapName))
    return;
  m_hBitmap = LoadDibResource(instance, bitmapName, &m_hPalette);
  if (!m_hBitmap)
    return;
  BITMAP bm{};
  CBitmap::FromHandle(m_hBitmap)->GetBitmap(&bm);
  m_width = bm.bmWidth;
  m_height = bm.bmHeight;
  CWinApp *app = AfxGetApp();
  const char *caption = app && app->m_pszAppName ? app->m_pszAppName : "";
  if (parent) {
    int ex = GetSystemMetrics(SM_CXEDGE), ey = GetSystemMetrics(SM_CYEDGE);
    // With edges of 2 and a picture of 100 by 50 this is (4, 4, 108, 58): 104 by 54 outside, which
    // leaves 100 by 50 inside the client edge.
    CRect rect(2 * ex, 2 * ey, 2 * ex + m_width + 2 * ex, 2 * ey + m_height + 2 * ey);
    if (!CreateEx(WS_EX_CLIENTEDGE, "STATIC", caption, WS_CHILD | WS_VISIBLE, rect, parent, IDC_STATIC))
      return;
  } else {
    int x = (GetSystemMetrics(SM_CXSCREEN) - m_width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - m_height) / 2;
    CRect rect(x, y, x + m_width, y + m_height);
    if (!CreateEx(WS_EX_DLGMODALFRAME, "STATIC", caption, WS_POPUP | WS_VISIBLE | DS_MODALFRAME, rect, nullptr, 0))
      return;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  ShowWindow(SW_SHOW);
  UpdateWindow();
}

CSplashWnd::~CSplashWnd()
{
  // The window goes first, since painting still uses the handles. The local wrappers then take
  // them over and delete them at the closing brace.
  if (m_hWnd)
    DestroyWindow();
  CBitmap bitmap;
  bitmap.Attach(m_hBitmap);
  CPalette palette;
  palette.Attach(m_hPalette);
}

void CSplashWnd::OnPaint()
{
  CStatic::OnPaint();
  CPaintDC dc(this);
  DrawPicture(&dc);
}

void CSplashWnd::DrawPicture(CDC *dc)
{
  if (!dc || !m_hBitmap)
    return;
  CDC mem;
  if (!mem.CreateCompatibleDC(dc))
    return;
  CPalette palette;
  CPalette *oldPalette = nullptr, *oldMemPalette = nullptr;
  if (m_hPalette) {
    palette.Attach(m_hPalette);
    oldPalette = dc->SelectPalette(&palette, FALSE);
    dc->RealizePalette();
    oldMemPalette = mem.SelectPalette(&palette, FALSE);
    mem.RealizePalette();
  }
  CBitmap *oldBitmap = mem.SelectObject(CBitmap::FromHandle(m_hBitmap));
  dc->BitBlt(0, 0, m_width, m_height, &mem, 0, 0, SRCCOPY);
  // A bitmap must not stay selected in a device context that is going away, so the old one goes
  // back first.
  mem.SelectObject(oldBitmap);
  if (m_hPalette) {
    mem.SelectPalette(oldMemPalette, FALSE);
    dc->SelectPalette(oldPalette, FALSE);
    palette.Detach();  // still ours: the destructor deletes it
  }
}
