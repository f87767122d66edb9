/*
 * Walks the top-level windows and sends each one but main an IDCANCEL command, waiting for its
 * handler before going on.
 */
#include "common/cancelwindows.h"

#include "platform/qt/window.h"
#include "platform/qt/winutil.h"

void NxCancelWindowsBesides(CWnd *main)
{
  EnumWindows(
      [](HWND h, LPARAM lParam) -> BOOL {
        if (h != reinterpret_cast<HWND>(lParam))
          if (CWnd *w = CWnd::FromHandle(h))
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        return TRUE;
      },
      LPARAM(main ? main->m_hWnd : nullptr));
}
