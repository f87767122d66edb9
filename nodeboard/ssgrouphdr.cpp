/*
 * Paints one labelled box per column group above the module list. Rebuild refills the groups from
 * the table, while each paint adds up the list's current column widths, so a resized column or a
 * scroll needs only a repaint. The Draw overloads differ in the origin and in whether a printed
 * strip cuts the boxes; all end in draw, which hands each box to drawGroup.
 */
#include "nodeboard/ssgrouphdr.h"

#include <algorithm>

#include "nodeboard/sslistctrl.h"
#include "platform/qt/cdc.h"
#include "platform/qt/gdi.h"

void CSsGroupHeader::Rebuild()
{
  m_groups.clear();
  if (m_table)
    m_table->GroupDescriptors(m_groups);
  if (m_hWnd)
    Invalidate(TRUE);
}

void CSsGroupHeader::OnPaint()
{
  CPaintDC dc(this);
  Draw(&dc);
}

void CSsGroupHeader::Draw(CDC *dc)
{
  CRect client;
  GetClientRect(&client);
  Draw(dc, client, m_list ? m_list->HorizontalOrigin() : 0);
}

void CSsGroupHeader::Draw(CDC *dc, const CRect &client, int origin) { draw(dc, client, origin, nullptr); }

void CSsGroupHeader::Draw(CDC *dc, const CRect &client, const NxPrintStrip &printed)
{
  draw(dc, client, client.left, &printed);
}

void CSsGroupHeader::draw(CDC *dc, const CRect &client, int origin, const NxPrintStrip *printed)
{
  dc->FillSolidRect(&client, GetSysColor(COLOR_BTNSHADOW));
  dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
  int oldMode = dc->SetBkMode(TRANSPARENT);
  if (!m_list || !m_table) {
    dc->SetBkMode(oldMode);
    return;
  }
  int columns = m_list->GetColumnCount();
  const CSsGroupDescriptor *keyGroup = nullptr;
  for (const CSsGroupDescriptor &g : m_groups) {
    int left = 0;
    // Both sums stop at the list's last column, so a group reaching past it is cut there. With
    // widths 50, 80, 60 and a group of columns 1 to 2, left is 50 and width 140; a scrolled origin
    // of -30 puts the box at 20 to 160.
    for (int c = 0; c < g.first && c < columns; ++c)
      left += m_list->GetColumnWidth(c);
    int width = 0;
    for (int c = g.first; c <= g.last && c < columns; ++c)
      width += m_list->GetColumnWidth(c);
    if (!printed) {
      drawGroup(dc, g, CRect(origin + left, client.top, origin + left + width, client.bottom));
      continue;
    }
    // On a printed strip: the part of the group the strip shows, and the
    // first column's group again over the repeated column.
    if (g.first <= 0 && g.last >= 0)
      keyGroup = &g;
    if (!printed->Shows(left, left + width))
      continue;
    // The first key pixels belong to the repeated column, so a group starting left of them is cut
    // at key, and one running off the strip at its width.
    int shownLeft = std::max(printed->ToStrip(left), printed->key);
    int shownRight = std::min(printed->ToStrip(left + width), printed->Width());
    drawGroup(dc, g, CRect(origin + shownLeft, client.top, origin + shownRight, client.bottom));
  }
  if (printed && printed->key > 0 && keyGroup)
    drawGroup(dc, *keyGroup, CRect(origin, client.top, origin + printed->key, client.bottom));
  dc->SetBkMode(oldMode);
}

void CSsGroupHeader::drawGroup(CDC *dc, const CSsGroupDescriptor &g, const CRect &r)
{
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
  if (!g.name.IsEmpty()) {
    int iconSpace = g.icon >= 0 ? 18 : 0;
    int full = dc->GetTextExtent(g.name).cx + iconSpace;
    int shortWidth = dc->GetTextExtent(g.shortName).cx + iconSpace;
    int w = r.Width();
    int iconTop = r.top + (r.Height() - 16) / 2;
    // Needs a table; draw returns early without one.
    CImageList &icons = m_table->IconTable().Images();
    // The full name is tried first, then the short one, then the icon alone. For a box of 100 and
    // a 60 pixel name with icon, used is 78: the icon starts at 11, and the text, centred in the
    // 82 pixels after iconSpace, at 29, right behind the icon's 18.
    if (full < w || shortWidth < w) {
      const CString &text = full < w ? g.name : g.shortName;
      int used = full < w ? full : shortWidth;
      if (g.icon >= 0)
        icons.Draw(dc, g.icon, CPoint(r.left + (w - used) / 2, iconTop), ILD_TRANSPARENT);
      CRect t = r;
      t.left += iconSpace;
      dc->DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else if (g.icon >= 0) {
      icons.Draw(dc, g.icon, CPoint(r.left + (w - 18) / 2, iconTop), ILD_TRANSPARENT);
    } else {
      CRect t = r;
      dc->DrawText(g.shortName, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  CPen *old = dc->SelectObject(&black);
  dc->MoveTo(r.right - 1, r.top);
  dc->LineTo(r.right - 1, r.bottom - 1);
  dc->SelectObject(old);
}
