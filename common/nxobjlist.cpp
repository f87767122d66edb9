#include "common/nxobjlist.h"

#include <algorithm>

void NxFitDroppedWidth(CComboBox *combo)
{
  if (!combo || !combo->m_hWnd)
    return;
  int width = combo->GetDroppedWidth();
  CDC *dc = combo->GetDC();
  CString text;
  for (int i = 0, n = combo->GetCount(); i < n; ++i) {
    combo->GetLBText(i, text);
    width = std::max(width, int(dc->GetTextExtent(text).cx));
  }
  combo->ReleaseDC(dc);
  combo->SetDroppedWidth(UINT(width));
}
