#include "common/printstrips.h"

#include <algorithm>
#include <cstdint>

#include "platform/qt/cdc.h"

namespace {

// The screen's resolution the layouts are made at.
constexpr int kScreenDpi = 96;

}  // namespace

std::vector<NxPrintStrip> NxPrintStrips(const std::vector<int> &widths, int pageWidth)
{
  pageWidth = std::max(1, pageWidth);
  // The columns' right edges in the grid.
  std::vector<int64_t> edges;
  int64_t total = 0;
  for (int w : widths) {
    total += std::max(0, w);
    edges.push_back(total);
  }
  std::vector<NxPrintStrip> strips;
  if (total <= pageWidth) {
    strips.push_back({0, int(total), 0});
    return strips;
  }
  // The first column heads the later strips while it leaves them most of
  // the page; a wider one would leave room for little else.
  const int first = widths.empty() ? 0 : std::max(0, widths.front());
  const int key = first > 0 && first <= pageWidth / 3 ? first : 0;
  int64_t from = 0;
  while (from < total) {
    const int repeated = strips.empty() ? 0 : key;
    const int64_t room = pageWidth - repeated;
    // As many whole columns (or the rest of a cut one) as the room holds.
    int64_t to = from;
    for (int64_t edge : edges) {
      if (edge <= from)
        continue;
      if (edge - from > room)
        break;
      to = edge;
    }
    if (to == from)
      to = std::min(total, from + room);
    strips.push_back({int(from), int(to), repeated});
    from = to;
  }
  return strips;
}

NxPrintScale NxPrintScaleReadable(CDC *printer, int width, bool fillWidth)
{
  NxPrintScale screen;
  if (!printer)
    return screen;
  screen.logical = kScreenDpi;
  screen.device = std::max(1, printer->GetDeviceCaps(LOGPIXELSX));
  if (!fillWidth)
    return screen;
  NxPrintScale across = NxPrintScaleToWidth(printer, width, false);
  // The larger of the two: the page's width unless that is below the screen's size.
  return int64_t(across.device) * screen.logical >= int64_t(screen.device) * across.logical ? across : screen;
}
