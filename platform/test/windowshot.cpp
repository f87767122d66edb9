#include "platform/test/windowshot.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>

#include "platform/qt/wininternal.h"

CString NxSaveWindowPng(CWnd *wnd, const char *fileName, CSize *size)
{
  if (!wnd || !wnd->m_hWnd || !wnd->m_hWnd->widget || !fileName)
    return CString();
  QImage image = wnd->m_hWnd->widget->grab().toImage();
  if (size)
    *size = CSize(image.width(), image.height());
  const char *dir = getenv("NX_TEST_BINARY_DIR");
  CString path = CString(dir && *dir ? dir : ".") + "/" + fileName;
  return image.save(QString::fromUtf8(path.GetString()), "PNG") ? path : CString();
}

COLORREF NxWindowPixel(CWnd *wnd, int x, int y)
{
  if (!wnd || !wnd->m_hWnd || !wnd->m_hWnd->widget)
    return 0xFFFFFFFF;
  QImage image = wnd->m_hWnd->widget->grab().toImage();
  if (!image.rect().contains(x, y))
    return 0xFFFFFFFF;
  QColor c = image.pixelColor(x, y);
  return RGB(c.red(), c.green(), c.blue());
}
