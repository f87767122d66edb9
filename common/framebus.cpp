/*
 * Builds the two answers as lambdas that keep the raw frame pointer, so the frame must outlive the
 * handlers; its window handle is tested at each activation.
 */
#include "common/framebus.h"

#include "platform/qt/document.h"
#include "platform/qt/frame.h"
#include "platform/qt/winutil.h"

CNxViewerBus::Handlers NxFrameBusHandlers(CFrameWnd *frame)
{
  CNxViewerBus::Handlers h;
  h.activate = [frame] {
    if (frame->m_hWnd) {
      if (IsIconic(frame->m_hWnd))
        frame->ShowWindow(SW_RESTORE);
      BringWindowToTop(frame->m_hWnd);
    }
  };
  h.isModified = [frame] {
    CDocument *doc = frame->GetActiveDocument();
    return doc && doc->IsModified();
  };
  return h;
}
