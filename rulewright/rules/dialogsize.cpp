/*
 * Lays out the controls of a resized dialog and stores window sizes per kind in the user's
 * registry. Attach records the client size and control rectangles as a baseline, and Apply
 * computes from that baseline each time, so repeated resizing adds up no error. The size functions
 * work without the anchors.
 */
#include "rules/dialogsize.h"

#include <algorithm>

#include "common/registryfuncs.h"
#include "platform/qt/winutil.h"

namespace {

const char kSizesKey[] = "Software\\Norvane\\Policy Editor\\4.1\\Window Position and Sizes\\";

// A stored number as pixels: far beyond any screen is as good as the largest.
int Pixels(DWORD value) { return int(std::min<DWORD>(value, 1u << 20)); }

}  // namespace

void CControlAnchors::Attach(CWnd *dialog, std::initializer_list<std::pair<int, unsigned>> controls)
{
  // Attaching again starts a fresh baseline; a null or windowless dialog leaves this detached.
  Detach();
  if (!dialog || !dialog->m_hWnd)
    return;
  m_dialog = dialog;
  CRect client;
  dialog->GetClientRect(&client);
  m_base = CSize(client.Width(), client.Height());
  for (const auto &[id, follow] : controls) {
    CWnd *control = dialog->GetDlgItem(id);
    if (!control || !control->m_hWnd)
      continue;
    CRect place;
    control->GetWindowRect(&place);
    dialog->ScreenToClient(&place);
    m_anchors.push_back({control->m_hWnd, place, follow});
  }
}

void CControlAnchors::Detach()
{
  m_dialog = nullptr;
  m_anchors.clear();
}

void CControlAnchors::Apply(int cx, int cy)
{
  if (!m_dialog || !m_dialog->m_hWnd)
    return;
  // From a base width of 300, cx 340 gives dx 40: a control spanning 10 to 60 moves to 50 to 100
  // with RW_MOVE_ACROSS, or widens to 10 to 100 with RW_GROW_WIDE.
  int dx = cx - m_base.cx, dy = cy - m_base.cy;
  for (const Anchor &a : m_anchors) {
    CWnd *control = CWnd::FromHandle(a.control);
    if (!control)
      continue;
    CRect r = a.place;
    if (a.follow & RW_FOLLOW_LEFT)
      r.left += dx;
    if (a.follow & RW_FOLLOW_RIGHT)
      r.right += dx;
    if (a.follow & RW_FOLLOW_TOP)
      r.top += dy;
    if (a.follow & RW_FOLLOW_BOTTOM)
      r.bottom += dy;
    // A window smaller than the one the places were taken at leaves each
    // control at least its own size.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    control->MoveWindow(&r);
  }
}

bool RwReadDialogSize(const char *kind, CSize *size)
{
  if (!kind || !*kind || !size)
    return false;
  CString key = CString(kSizesKey) + kind;
  DWORD width = 0, height = 0;
  // Unless both values are read, *size stays as the caller had it.
  if (!RegReadDwordHKCU(key, "Width", &width) || !RegReadDwordHKCU(key, "Height", &height))
    return false;
  *size = CSize(Pixels(width), Pixels(height));
  return true;
}

void RwWriteDialogSize(const char *kind, CSize size)
{
  if (!kind || !*kind || size.cx <= 0 || size.cy <= 0)
    return;
  CString key = CString(kSizesKey) + kind;
  RegWriteDwordHKCU(key, "Width", DWORD(size.cx));
  RegWriteDwordHKCU(key, "Height", DWORD(size.cy));
}

CSize RwBoundDialogSize(CSize size, CSize minimum)
{
  int roomX = GetSystemMetrics(SM_CXFULLSCREEN), roomY = GetSystemMetrics(SM_CYFULLSCREEN);
  // A metric of zero sets no limit. In a room 1000 wide, 1200 becomes 1000, and a minimum of 1100
  // then raises it to 1100.
  int cx = roomX > 0 ? std::min<int>(size.cx, roomX) : size.cx;
  int cy = roomY > 0 ? std::min<int>(size.cy, roomY) : size.cy;
  return CSize(std::max<int>(cx, minimum.cx), std::max<int>(cy, minimum.cy));
}
