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

std::vector<COLORREF> NxWindowPixels(CWnd *wnd, const CRect &area)
{
  std::vector<COLORREF> out;
  if (!wnd || !wnd->m_hWnd || !wnd->m_hWnd->widget || area.IsRectEmpty())
    return out;
  // One picture of the window for the whole area: a picture per pixel
  // would draw the window again each time.
  QImage image = wnd->m_hWnd->widget->grab().toImage();
  out.reserve(size_t(area.Width()) * size_t(area.Height()));
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      if (!image.rect().contains(x, y)) {
        out.push_back(0xFFFFFFFF);
        continue;
      }
      QColor c = image.pixelColor(x, y);
      out.push_back(RGB(c.red(), c.green(), c.blue()));
    }
  return out;
}
