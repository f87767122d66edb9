#include "platform/test/windowshot.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <string_view>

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

size_t NxWindowPictureHash(CWnd *wnd)
{
  QWidget *w = wnd && wnd->m_hWnd ? wnd->m_hWnd->widget : nullptr;
  if (!w || w->width() <= 0 || w->height() <= 0)
    return 0;
  // Drawn as grab() draws it, into a picture kept for the next call of the
  // same size: a window's picture is megabytes, and a test that compares
  // thousands of them (a dialog's and its main window's in turn) would
  // otherwise spend most of its time mapping fresh memory and, under the
  // address sanitizer, filling and quarantining it.
  static thread_local std::vector<QImage> kept;
  QImage *picture = nullptr;
  for (QImage &k : kept)
    if (k.size() == w->size())
      picture = &k;
  if (!picture) {
    if (kept.size() == 4)
      kept.erase(kept.begin());
    kept.emplace_back(w->size(), QImage::Format_ARGB32_Premultiplied);
    picture = &kept.back();
  }
  picture->fill(Qt::transparent);
  w->render(picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  const size_t row = size_t(picture->width()) * 4;
  size_t hash = row * 1000003u ^ size_t(picture->height());
  for (int y = 0; y < picture->height(); ++y) {
    std::string_view line(reinterpret_cast<const char *>(picture->constScanLine(y)), row);
    hash = hash * 1000003u ^ std::hash<std::string_view>()(line);
  }
  return hash ? hash : 1;
}
