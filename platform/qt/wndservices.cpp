// The mouse capture, the beep and painting on request.
#include <QApplication>
#include <QImage>
#include <QWidget>

#include "platform/qt/wininternal.h"

namespace {

// Holds the capture apart from Qt's grab, because a hidden window can have the capture without a
// grab.
HWND g_capture = nullptr;
int g_beeps = 0;

}  // namespace

HWND NxCaptureRec() { return g_capture; }

// Does nothing unless h holds the capture, so a window that has already lost it cannot take it
// from the next holder.
void NxForgetCapture(HWND h)
{
  if (g_capture == h) {
    if (h->widget && QWidget::mouseGrabber() == h->widget)
      h->widget->releaseMouse();
    g_capture = nullptr;
  }
}

CWnd *SetCapture(CWnd *wnd)
{
  // Read before g_capture changes, since GetCapture looks at it.
  CWnd *previous = GetCapture();
  HWND h = wnd ? wnd->m_hWnd : nullptr;
  // A window that captures again keeps its grab; a null wnd ends the old one.
  if (g_capture && g_capture != h && g_capture->widget && QWidget::mouseGrabber() == g_capture->widget)
    g_capture->widget->releaseMouse();
  g_capture = h;
  // Qt takes the grab of a shown window only; the layer's own routing covers the rest.
  if (h && h->widget && h->widget->isVisible())
    h->widget->grabMouse();
  return previous;
}

BOOL ReleaseCapture()
{
  if (g_capture)
    NxForgetCapture(g_capture);
  return TRUE;
}

CWnd *GetCapture() { return g_capture ? g_capture->owner : nullptr; }

BOOL MessageBeep(UINT)
{
  ++g_beeps;
  if (qobject_cast<QApplication *>(QCoreApplication::instance()))
    QApplication::beep();
  return TRUE;
}

int NxBeepCount() { return g_beeps; }

BOOL NxPaintWindowNow(CWnd *wnd)
{
  QWidget *w = wnd && wnd->m_hWnd ? wnd->m_hWnd->widget : nullptr;
  if (!w || w->width() <= 0 || w->height() <= 0)
    return FALSE;
  QImage picture(w->size(), QImage::Format_ARGB32);
  // Renders at once into a picture that is then dropped; only the painting itself matters.
  w->render(&picture);
  return TRUE;
}
