// The DC's state beyond drawing: the clip box, saved states, the line mode
// and the focus rectangle.
#include <algorithm>

#include "platform/qt/dcstate.h"

// Maps the surface's device rectangle, narrowed by any clip, back to logical units. An empty
// result leaves rect all zero and returns NULLREGION.
int CDC::GetClipBox(LPRECT rect) const
{
  if (!rect)
    return ERROR_REGION;
  *rect = RECT{0, 0, 0, 0};
  if (!m_hDC)
    return ERROR_REGION;
  NxDcState *s = m_hDC;
  QImage *img = s->Surface();
  QRect dev = img ? img->rect() : QRect();
  if (s->clipped)
    dev = dev.intersected(s->clip);
  if (dev.isEmpty())
    return NULLREGION;
  // QRect's right() and bottom() are inclusive, so a surface 100 pixels wide ends at 99 and the +
  // 1 gives the exclusive edge 100. The min and max below keep the rectangle ordered when the
  // mapping flips an axis.
  QPoint a = s->ToLog(dev.left(), dev.top()), b = s->ToLog(dev.right() + 1, dev.bottom() + 1);
  *rect = RECT{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
  return SIMPLEREGION;
}

int CDC::IntersectClipRect(int l, int t, int r, int b)
{
  if (!m_hDC)
    return ERROR_REGION;
  NxDcState *s = m_hDC;
  QRect d = s->DevRect(l, t, r, b);
  // The first call sets the clip; later ones can only narrow it. An empty clip still counts as
  // clipped, which differs from having none.
  s->clip = s->clipped ? s->clip.intersected(d) : d;
  s->clipped = true;
  return s->clip.isEmpty() ? NULLREGION : SIMPLEREGION;
}

int CDC::SaveDC()
{
  if (!m_hDC)
    return 0;
  NxDcState *s = m_hDC;
  s->saved.push_back({s->font, s->bitmap, s->pen, s->brush, s->text, s->bk, s->bkMode, s->mapMode, s->rop2, s->wOrg,
                      s->vOrg, s->wExt, s->vExt, s->cur, s->clipped, s->clip});
  // The new depth is the 1-based number that RestoreDC accepts.
  return int(s->saved.size());
}

BOOL CDC::RestoreDC(int saved)
{
  if (!m_hDC)
    return FALSE;
  NxDcState *s = m_hDC;
  int depth = int(s->saved.size());
  // With three saves, -1 gives 3 and -2 gives 2; 0 is rejected below.
  int target = saved < 0 ? depth + saved + 1 : saved;  // -1: the last save
  if (target < 1 || target > depth)
    return FALSE;
  // Copied, because the resize destroys this entry along with every later save.
  const NxDcState::Saved v = s->saved[size_t(target - 1)];
  s->saved.resize(size_t(target - 1));
  s->font = v.font, s->bitmap = v.bitmap, s->pen = v.pen, s->brush = v.brush;
  s->text = v.text, s->bk = v.bk, s->bkMode = v.bkMode, s->mapMode = v.mapMode, s->rop2 = v.rop2;
  s->wOrg = v.wOrg, s->vOrg = v.vOrg, s->wExt = v.wExt, s->vExt = v.vExt, s->cur = v.cur;
  s->clipped = v.clipped, s->clip = v.clip;
  return TRUE;
}

int CDC::SetROP2(int mode)
{
  if (!m_hDC)
    return 0;
  int old = m_hDC->rop2;
  m_hDC->rop2 = mode;
  return old;
}

int CDC::GetROP2() const { return m_hDC ? m_hDC->rop2 : 0; }

void CDC::DrawFocusRect(LPCRECT rect)
{
  if (!m_hDC || !rect)
    return;
  NxDcState *s = m_hDC;
  QImage *img = s->Surface();
  if (!img)
    return;
  QRect d = s->DevRect(rect->left, rect->top, rect->right, rect->bottom);
  // Every other pixel of the outline, inverted.
  auto flip = [&](int x, int y) {
    // Parity is taken from device coordinates, so a repeated call picks the same pixels.
    if (img->rect().contains(x, y) && ((x + y) & 1) == 0)
      img->setPixel(x, y, img->pixel(x, y) ^ 0x00FFFFFF);
  };
  for (int x = d.left(); x <= d.right(); ++x) {
    flip(x, d.top());
    // On a one-row rectangle a second flip would undo the first.
    if (d.bottom() != d.top())
      flip(x, d.bottom());
  }
  // Skips the corner rows, which the loop above has already flipped.
  for (int y = d.top() + 1; y < d.bottom(); ++y) {
    flip(d.left(), y);
    if (d.right() != d.left())
      flip(d.right(), y);
  }
}
