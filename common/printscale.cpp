/*
 * Works out the ratio of layout units to printer dots and applies it to a printer DC as its window
 * and viewport extents. Fonts are sized in the same layout units, so they scale with the page.
 */
#include "common/printscale.h"

#include <algorithm>
#include <cstdint>

#include "common/nxdraw.h"
#include "platform/qt/cdc.h"
#include "platform/qt/window.h"

namespace {

// The screen's resolution the layouts are made at.
constexpr int kScreenDpi = 96;

}  // namespace

int NxPrintScale::ToLogical(int dots) const
{
  return device > 0 ? int(int64_t(dots) * logical / device) : dots;
}

NxPrintScale NxPrintScaleToWidth(CDC *printer, int width, bool atMostScreenSize)
{
  NxPrintScale scale;
  if (!printer)
    return scale;
  int across = std::max(1, printer->GetDeviceCaps(HORZRES));
  width = std::max(1, width);
  scale.logical = width;
  scale.device = across;
  if (atMostScreenSize) {
    int dpi = std::max(1, printer->GetDeviceCaps(LOGPIXELSX));
    // Compares without dividing, in 64 bits. At 600 dpi and 4800 dots across, width 700 keeps
    // 96:600, while 800 shrinks to 800:4800.
    if (int64_t(width) * dpi <= int64_t(across) * kScreenDpi) {
      scale.logical = kScreenDpi;
      scale.device = dpi;
    }
  }
  return scale;
}

// 10 points give -13.
int NxPrintLayoutFontHeight(int points) { return -MulDiv(points, kScreenDpi, 72); }

void NxPrintMapPage(CDC *printer, const NxPrintScale &scale)
{
  if (!printer)
    return;
  // The mode comes first: extents set under a fixed mapping mode would be ignored.
  printer->SetMapMode(MM_ANISOTROPIC);
  printer->SetWindowOrg(0, 0);
  printer->SetViewportOrg(0, 0);
  printer->SetWindowExt(std::max(1, scale.logical), std::max(1, scale.logical));
  printer->SetViewportExt(std::max(1, scale.device), std::max(1, scale.device));
}

void NxPrintKeepScreenFont(CWnd *view, int pointSize)
{
  if (!view || !view->m_hWnd)
    return;
  CClientDC screen(view);
  NxDrawGetFont(&screen, pointSize, nullptr);
}
