#include "common/printstrips.h"

#include <algorithm>
#include <cstdint>

#include "platform/qt/cdc.h"

namespace {

// The screen's resolution the layouts are made at.
constexpr int kScreenDpi = 96;

// Cuts the grid whose columns end at `edges` into strips on pages
// `pageWidth` wide, the later ones headed by `key` units of the first
// column, each strip filled in turn as far as whole columns go; a column
// wider than the room left is cut at the page's edge.
std::vector<NxPrintStrip> FillStrips(const std::vector<int64_t> &edges, int pageWidth, int key)
{
  std::vector<NxPrintStrip> strips;
  const int64_t total = edges.empty() ? 0 : edges.back();
  size_t next = 0;  // the first column that ends past `from`
  int64_t from = 0;
  while (from < total) {
    const int repeated = strips.empty() ? 0 : key;
    const int64_t room = int64_t(pageWidth) - repeated;
    while (next < edges.size() && edges[next] <= from)
      ++next;
    int64_t to = from;
    while (next < edges.size() && edges[next] - from <= room)
      to = edges[next++];
    if (to == from)
      to = std::min(total, from + room);
    strips.push_back({int(from), int(to), repeated});
    from = to;
  }
  return strips;
}

// Whether the columns ending at `edges` (from 0) go into `count` strips of
// whole columns, each strip `Width()` from `low` to `high` units, the later
// ones headed by `key` units; with `strips` given, fills it with such a
// cut, the earlier strips the fuller where several would do.
bool SpreadStrips(const std::vector<int64_t> &edges, size_t count, int key, int64_t low, int64_t high,
                  std::vector<NxPrintStrip> *strips)
{
  const size_t n = edges.size();
  if (count == 0 || n < 2)
    return false;
  // reach[c][i]: the columns up to edge i fill strips 0..c, strip c ending there.
  std::vector<std::vector<char>> reach(count, std::vector<char>(n, 0));
  std::vector<int> before(n + 1, 0);  // strips c - 1 reaching edges below j, counted
  for (size_t c = 0; c < count; ++c) {
    const int64_t repeated = c == 0 ? 0 : key;
    if (c > 0)
      for (size_t j = 0; j < n; ++j)
        before[j + 1] = before[j] + reach[c - 1][j];
    for (size_t i = 1; i < n; ++i) {
      if (c == 0) {
        reach[0][i] = edges[i] > 0 && edges[i] >= low && edges[i] <= high;
        continue;
      }
      // The strip's start j: edges[j] from edges[i] - (high - repeated) to
      // edges[i] - (low - repeated), and below edges[i].
      auto lo = std::lower_bound(edges.begin(), edges.begin() + i, edges[i] - (high - repeated));
      auto hi = std::upper_bound(edges.begin(), edges.begin() + i,
                                 std::min(edges[i] - 1, edges[i] - (low - repeated)));
      const size_t a = size_t(lo - edges.begin()), b = size_t(hi - edges.begin());
      reach[c][i] = b > a && before[b] > before[a];
    }
  }
  if (!reach[count - 1][n - 1])
    return false;
  if (!strips)
    return true;
  strips->assign(count, NxPrintStrip{});
  size_t i = n - 1;
  for (size_t c = count; c-- > 0;) {
    const int64_t repeated = c == 0 ? 0 : key;
    size_t j = 0;
    if (c > 0) {
      // The latest start that the strips before reach: they take the most.
      bool found = false;
      for (j = i; j-- > 0 && repeated + edges[i] - edges[j] <= high;)
        if (edges[j] < edges[i] && repeated + edges[i] - edges[j] >= low && reach[c - 1][j]) {
          found = true;
          break;
        }
      if (!found)
        return false;
    }
    (*strips)[c] = {int(edges[j]), int(edges[i]), int(repeated)};
    i = j;
  }
  return true;
}

}  // namespace

std::vector<NxPrintStrip> NxPrintStrips(const std::vector<int> &widths, int pageWidth)
{
  pageWidth = std::max(1, pageWidth);
  // The columns' right edges in the grid.
  std::vector<int64_t> edges;
  int64_t total = 0;
  int widest = 0;  // of the columns after the first
  for (size_t c = 0; c < widths.size(); ++c) {
    total += std::max(0, widths[c]);
    edges.push_back(total);
    if (c > 0)
      widest = std::max(widest, widths[c]);
  }
  if (total <= pageWidth)
    return {NxPrintStrip{0, int(total), 0}};
  // The first column heads the later strips while it leaves them most of
  // the page; a wider one would leave room for little else.
  const int first = widths.empty() ? 0 : std::max(0, widths.front());
  const int key = first > 0 && first <= pageWidth / 3 ? first : 0;
  // The fewest strips the page's width allows: each filled in turn.
  std::vector<NxPrintStrip> strips = FillStrips(edges, pageWidth, key);
  // Filled so, the last strip may be left a narrow column or two on a
  // sheet of their own. Where every column goes on a page whole, the same
  // number of strips shares the columns out instead: the narrowest strip
  // as wide as that number allows, then the widest as narrow.
  if (strips.size() < 2 || first > pageWidth || widest > pageWidth - key)
    return strips;
  std::vector<int64_t> at{0};
  at.insert(at.end(), edges.begin(), edges.end());
  int64_t narrowest = pageWidth;
  for (const NxPrintStrip &s : strips)
    narrowest = std::min<int64_t>(narrowest, s.Width());
  int64_t low = narrowest, high = pageWidth;  // `low` is known to do
  while (low < high) {
    const int64_t floor = high - (high - low) / 2;
    if (SpreadStrips(at, strips.size(), key, floor, pageWidth, nullptr))
      low = floor;
    else
      high = floor - 1;
  }
  const int64_t least = low;
  low = least, high = pageWidth;  // `high` is known to do
  while (low < high) {
    const int64_t cap = low + (high - low) / 2;
    if (SpreadStrips(at, strips.size(), key, least, cap, nullptr))
      high = cap;
    else
      low = cap + 1;
  }
  std::vector<NxPrintStrip> spread;
  if (SpreadStrips(at, strips.size(), key, least, high, &spread))
    return spread;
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
