// Whether a picture control shows its picture up to its right edge: the
// strip along that edge shows the picture's colours, not the dialog's face.
// Read from what the screen shows.
#pragma once

#include <algorithm>
#include <set>
#include <vector>

#include "platform/test/uidriver.h"

namespace nxtest {

// The share (0..1) of the pixels in the right-most `band` columns of the
// control's upper half that show a colour of the picture's upper-left quarter.
inline double PictureEdgeShare(CWnd *control, int band = 6)
{
  CRect client;
  control->GetClientRect(&client);
  std::vector<COLORREF> px = NxUiDriver::ShownPixels(control, client);
  const int w = client.Width(), h = client.Height();
  if (w <= 2 * band || h < 2 || px.size() != size_t(w) * size_t(h))
    return 0;
  std::set<COLORREF> picture;
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x)
      picture.insert(px[size_t(y * w + x)]);
  int edge = 0, same = 0;
  for (int y = 0; y < h / 2; ++y)
    for (int x = w - band; x < w; ++x) {
      ++edge;
      same += picture.count(px[size_t(y * w + x)]) ? 1 : 0;
    }
  return edge ? double(same) / edge : 0;
}

}  // namespace nxtest
