/*
 * Shows several pages of controls in one place of a host dialog, switched by owner-drawn tab
 * buttons along one side of a frame. Init binds the sheet to the host and a placeholder control,
 * AddPage attaches pages, and Create measures the tabs, makes their buttons and selects page 0.
 * Page controls are children of the host, built from a template when their page is first shown and
 * from then on only hidden and shown. A click returns through the button's OnChildNotify to
 * SelectPage. The side value steers layout and drawing: 0 top, 1 left, 2 right, 3 bottom, 4 no
 * tabs.
 */
#include "common/section.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPageInset = 3;
constexpr int kFirstButtonOffset = 6;
constexpr int kTextMarginX = 6;
constexpr int kTextMarginY = 4;
constexpr int kItemMargin = 5;
constexpr int kCheckBoxWidth = 14;
constexpr int kIconSize = 32;
constexpr int kFocusInset = 4;

// The pens of the frame and of the tabs, made once for the process.
struct Pens {
  CPen highlight, shadow, text;
  Pens()
  {
    // The colours are read once, when the set is first asked for; a later change of the system
    // colours does not reach these pens.
    highlight.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    shadow.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    text.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  }
};

Pens &FramePens()
{
  static Pens *pens = new Pens;  // kept to the end of the process
  return *pens;
}

Pens &TabPens()
{
  static Pens *pens = new Pens;
  return *pens;
}

// Draws a connected line through the points, of which there must be at least one. By GDI's rule
// LineTo leaves out its end point, which is why some callers end one pixel further, at t - 1 or l
// - 1.
void Line(CDC *dc, CPen *pen, std::initializer_list<CPoint> points)
{
  CPen *old = dc->SelectObject(pen);
  auto it = points.begin();
  dc->MoveTo(*it);
  for (++it; it != points.end(); ++it)
    dc->LineTo(*it);
  dc->SelectObject(old);
}

// Callback for NxRunExchange, which hands the page back as an untyped pointer. The cast is
// unchecked, so the pointer given there must be a CSubDialogPage.
void LoadPageControls(CDataExchange *dx, void *page)
{
  static_cast<CSubDialogPage *>(page)->DoDataExchange(dx);
}

}  // namespace

IMPLEMENT_DYNAMIC(CSubDialogPageButton, CWnd)
IMPLEMENT_DYNAMIC(CSubDialogPageArea, CCmdTarget)
IMPLEMENT_DYNAMIC(CSubDialogSheet, CWnd)
IMPLEMENT_DYNAMIC(CSubDialogPage, CCmdTarget)
IMPLEMENT_DYNAMIC(CNxSubDialogSheet, CSubDialogSheet)
IMPLEMENT_DYNAMIC(CNxSubDialogPage, CSubDialogPage)

// ---------------------------------------------------------------------------
// The sheet

CSubDialogSheet::~CSubDialogSheet()
{
  boldFont.DeleteObject();
  lightFont.DeleteObject();
  // Drops the pointers only; the sheet does not delete its pages.
  pages.RemoveAll();
}

// Gives null for an index outside the list, so SelectPage can ask for current = -1 while no page
// is selected.
CSubDialogPage *CSubDialogSheet::Page(int index) const
{
  if (index < 0 || index >= int(pages.GetSize()))
    return nullptr;
  return static_cast<CSubDialogPage *>(pages.GetAt(index));
}

// Prepares the sheet for a host window. Pages stay attached, but their control handles are
// forgotten, the tab size goes back to 0 and current to -1. The next Create therefore measures
// afresh, and its SelectPage(0) is not skipped as already current.
void CSubDialogSheet::Init(CWnd *hostWnd, int placeholder, int buttonSide)
{
  host = hostWnd;
  placeholderId = placeholder;
  side = buttonSide;
  buttonWidth = buttonHeight = 0;
  current = -1;
  for (int i = 0; i < int(pages.GetSize()); ++i)
    Page(i)->area.Reset();
  boldFont.DeleteObject();
  lightFont.DeleteObject();
}

int CSubDialogSheet::AddPage(CSubDialogPage *page)
{
  page->sheet = this;
  int at = int(pages.GetSize());
  pages.Add(page);
  // The index is the page's place in the list and later decides where its tab is drawn.
  page->index = at;
  return at;
}

// Returns 0 without a host or when a tab button cannot be made, otherwise 1. Called again without
// Init, it keeps the existing windows and the tab size but makes the fonts anew.
int CSubDialogSheet::Create()
{
  if (!host)
    return 0;
  if (!m_hWnd)
    SubclassDlgItem(UINT(placeholderId), host);
  int count = int(pages.GetSize());
  if (side != 4) {
    hasIcons = 0;
    for (int i = 0; i < count; ++i)
      if (Page(i)->button.iconId)
        hasIcons = 1;
    LOGFONT lf;
    std::memset(&lf, 0, sizeof lf);
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    lf.lfHeight = hasIcons ? 18 : 14;
    lf.lfWeight = 700;
    boldFont.DeleteObject();
    boldFont.CreateFontIndirect(&lf);
    lf.lfWeight = 300;
    lightFont.DeleteObject();
    lightFont.CreateFontIndirect(&lf);
    // All tabs get the size of the largest one. Titles are measured in the bold font, which the
    // selected tab uses, so that selecting a tab needs no new layout.
    if (!buttonWidth || !buttonHeight) {
      CClientDC dc(host);
      CFont *old = dc.SelectObject(&boldFont);
      int width = 0, height = 0;
      for (int i = 0; i < count; ++i) {
        CSubDialogPage *page = Page(i);
        CSize text = dc.GetTextExtent(page->button.title);
        // A title of 50 x 13 pixels gives 62 x 21. A check box adds 19 to the width and raises the
        // height to 22; an icon adds 42 and raises it to 42, so a tab with both is 123 x 42.
        int w = text.cx + 2 * kTextMarginX, h = text.cy + 2 * kTextMarginY;
        if (page->flags & CSubDialogPage::kCheckBox) {
          w += kItemMargin + kCheckBoxWidth;
          h = std::max(h, 2 * kItemMargin + 12);
        }
        if (page->button.iconId) {
          w += 2 * kItemMargin + kIconSize;
          h = std::max(h, 2 * kItemMargin + kIconSize);
        }
        width = std::max(width, w);
        height = std::max(height, h);
      }
      dc.SelectObject(old);
      buttonWidth = width;
      buttonHeight = height;
    }
  }
  for (int i = 0; i < count; ++i) {
    CSubDialogPage *page = Page(i);
    if (side != 4 && !page->button.m_hWnd && !page->button.CreateButton())
      return 0;
    // Needs the final tab size, because PageRect takes the tab strip off the placeholder's
    // rectangle. Show later places the controls by this rectangle.
    PageRect(page->area.rect);
  }
  OnLayout();
  SelectPage(0);
  return 1;
}

// Hides the old page before showing the new one, as both occupy the same place. Selecting the
// current page again does nothing; selecting -1 hides the current page and leaves none selected.
void CSubDialogSheet::SelectPage(int index)
{
  if (index == current)
    return;
  CSubDialogPage *old = Page(current);
  CSubDialogPage *page = Page(index);
  if (old) {
    old->area.Hide();
    // Redraw only invalidates the button. It is painted later, when current has changed, and so
    // comes out as unselected.
    if (old->button.m_hWnd)
      old->button.Redraw();
  }
  current = index;
  if (page) {
    page->area.Show();
    if (page->button.m_hWnd)
      page->button.Redraw();
  }
  if (side != 4 && m_hWnd)
    Invalidate();
  // Must follow Show, which creates the controls on first use; before that there is nothing to
  // enable or disable.
  if (page && (page->flags & CSubDialogPage::kEnableByCheck))
    page->EnableControls(page->checked);
}

// Exchanges data with one page, or with all of them for -1. Pages not yet shown are skipped, since
// their controls do not exist; they get their first load in Show.
void CSubDialogSheet::UpdatePages(CDataExchange *dx, int index)
{
  if (index == -1) {
    for (int i = 0; i < int(pages.GetSize()); ++i)
      if (Page(i)->area.created)
        Page(i)->DoDataExchange(dx);
    return;
  }
  if (CSubDialogPage *page = Page(index); page && page->area.created)
    page->DoDataExchange(dx);
}

// The result is in the host's client coordinates, and 0, 0, 0, 0 when the host or the placeholder
// is missing.
void CSubDialogSheet::PlaceholderRect(CRect &rect) const
{
  rect.SetRect(0, 0, 0, 0);
  CWnd *placeholder = host ? host->GetDlgItem(placeholderId) : nullptr;
  if (!placeholder)
    return;
  placeholder->GetWindowRect(&rect);
  host->ScreenToClient(&rect);
}

void CSubDialogSheet::PageAreaRect(CRect &rect) const
{
  PlaceholderRect(rect);
  int count = int(pages.GetSize());
  // The tab strip is cut from the placeholder's own space, and the area grows if the tabs need
  // more length. For side 0, a placeholder from (10, 20) to (210, 220) and three tabs of 80 x 22,
  // top becomes 42 and right becomes 10 + 240 = 250.
  switch (side) {
  case 0:
  case 3:
    if (side == 0)
      rect.top += buttonHeight;
    else
      rect.bottom -= buttonHeight;
    rect.right = std::max(LONG(rect.right), LONG(rect.left + buttonWidth * count));
    break;
  case 1:
  case 2:
    if (side == 1)
      rect.left += buttonWidth;
    else
      rect.right -= buttonWidth;
    rect.bottom = std::max(LONG(rect.bottom), LONG(rect.top + buttonHeight * count));
    break;
  default: break;
  }
}

void CSubDialogSheet::PageRect(CRect &rect) const
{
  PageAreaRect(rect);
  rect.DeflateRect(kPageInset, kPageInset);
}

// Places a tab against the outer edge of the page area. With the area's corner at (10, 42) and
// tabs of 80 x 22 on side 0, tab 1 spans 96 to 176 across and 20 to 42 down. Side 4 has no tabs
// and gives the whole area.
int CSubDialogSheet::ButtonRect(int index, CRect &rect) const
{
  CRect a;
  PageAreaRect(a);
  switch (side) {
  case 0:
  case 3:
    rect.top = side == 0 ? a.top - buttonHeight : a.bottom;
    rect.bottom = rect.top + buttonHeight;
    rect.left = a.left + index * buttonWidth + kFirstButtonOffset;
    rect.right = rect.left + buttonWidth;
    break;
  case 1:
  case 2:
    rect.left = side == 1 ? a.left - buttonWidth : a.right;
    rect.right = rect.left + buttonWidth;
    rect.top = a.top + index * buttonHeight + kFirstButtonOffset;
    rect.bottom = rect.top + buttonHeight;
    break;
  default: rect = a; break;
  }
  return side;
}

void CSubDialogSheet::OnPaint()
{
  if (side == 4) {
    Default();
    return;
  }
  // The frame is drawn in host coordinates; this window sits at the placeholder's place.
  CPaintDC dc(this);
  CRect placeholder;
  PlaceholderRect(placeholder);
  // Moves the host point at the placeholder's corner to 0, 0 of this window, so DrawFrame can use
  // the layout rectangles unchanged.
  dc.SetViewportOrg(-placeholder.left, -placeholder.top);
  DrawFrame(&dc);
}

void CSubDialogSheet::DrawFrame(CDC *dc)
{
  CRect r;
  PageAreaRect(r);
  Pens &pens = FramePens();
  LONG left = r.left, top = r.top, right = r.right, bottom = r.bottom;
  // The frame is two pixels thick: an outer and an inner line, light at the top and left, dark at
  // the bottom and right.
  Line(dc, &pens.highlight, {CPoint(right - 1, top), CPoint(left, top), CPoint(left, bottom)});
  Line(dc, &pens.highlight, {CPoint(right - 2, top + 1), CPoint(left + 1, top + 1), CPoint(left + 1, bottom - 1)});
  Line(dc, &pens.text, {CPoint(right - 1, top), CPoint(right - 1, bottom - 1), CPoint(left, bottom - 1)});
  Line(dc, &pens.shadow, {CPoint(right - 2, top + 1), CPoint(right - 2, bottom - 2), CPoint(left + 1, bottom - 2)});
  if (side == 4 || current < 0)
    return;
  // Open the frame under the current tab so that tab and page join.
  CRect b;
  ButtonRect(current, b);
  CRect strip;
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
  switch (side) {
  case 0:
    // The tab's bottom is the area's top, so these two rows are exactly the two frame lines;
    // filling them with the face colour removes the edge between tab and page. The other sides do
    // the same with their own edge.
    strip.SetRect(b.left + 2, b.bottom, b.right - 2, b.bottom + 2);
    dc->SetPixel(b.left + 1, b.bottom, light);
    dc->SetPixel(b.right - 2, b.bottom, dark);
    break;
  case 1:
    strip.SetRect(b.right, b.top + 2, b.right + 2, b.bottom - 2);
    dc->SetPixel(b.right, b.top + 1, light);
    break;
  case 2:
    strip.SetRect(b.left - 2, b.top + 2, b.left, b.bottom - 2);
    dc->SetPixel(b.left - 2, b.top + 1, light);
    dc->SetPixel(b.left - 2, b.bottom - 2, dark);
    break;
  default:
    strip.SetRect(b.left + 2, b.top - 2, b.right - 2, b.top);
    dc->SetPixel(b.left + 1, b.top - 2, light);
    break;
  }
  CBrush face(GetSysColor(COLOR_BTNFACE));
  dc->FillRect(&strip, &face);
}

void CSubDialogSheet::OnDestroy()
{
  OnSheetDestroy();
  CWnd::OnDestroy();
}

// ---------------------------------------------------------------------------
// Pages and their areas

CSubDialogPage::CSubDialogPage(CSubDialogSheet *owner, int templ, const char *title, int buttonId, int iconId,
                               int pageFlags)
    : templateId(templ), flags(pageFlags)
{
  button.title = title ? title : "";
  button.iconId = iconId;
  button.controlId = buttonId;
  button.page = this;
  button.checkEnabled = 1;
  // Only the low 16 bits name the template of the controls: 0x100E0 would give 224. The page's own
  // templateId keeps the full value.
  area.templateId = templ & 0xFFFF;
  area.page = this;
  // Comes last, so that the sheet receives a page whose button and area are already filled in.
  // Without an owner the page stays unattached until AddPage is called.
  if (owner)
    owner->AddPage(this);
}

// Affects the controls built from the page's template, not its tab. Before the first Show the list
// is empty and nothing happens.
void CSubDialogPage::EnableControls(BOOL enable)
{
  for (int i = 0; i < int(area.controls.GetSize()); ++i)
    if (CWnd *c = CWnd::FromHandle(static_cast<HWND>(area.controls.GetAt(i))))
      c->EnableWindow(enable);
}

// Stores the state in any case, but acts on it only for pages with a check box. If the page has
// not been shown yet, just the tab is redrawn and OnCheckChanged is not called; SelectPage applies
// the enabling when the page is opened.
void CSubDialogPage::SetChecked(int state)
{
  checked = state;
  if (!(flags & kCheckBox))
    return;
  if (button.m_hWnd)
    button.Redraw();
  if (!area.created)
    return;
  if (flags & kEnableByCheck)
    EnableControls(state);
  OnCheckChanged(state);
}

// Builds the page's controls on the first call, centres them, loads their data and then shows
// them. Later calls only show them again. It returns 1 even without a host or when the template
// cannot be loaded.
int CSubDialogPageArea::Show()
{
  CWnd *host = page && page->sheet ? page->sheet->host : nullptr;
  if (!host)
    return 1;
  if (!created) {
    // The rectangle's corner in dialog units of the host: one unit converted tells the scale.
    CRect unit(0, 0, 4000, 8000);
    MapDialogRect(host->m_hWnd, &unit);
    // Template positions are in dialog units but rect is in pixels, so the corner is converted
    // back. If 4000 units map to 6000 pixels, a left edge of 30 becomes 30 * 4000 / 6000 = 20. The
    // large unit rectangle keeps rounding errors small.
    int x = unit.right ? MulDiv(rect.left, 4000, unit.right) : 0;
    int y = unit.bottom ? MulDiv(rect.top, 8000, unit.bottom) : 0;
    LoadDialogControls(host, UINT(templateId), x, y, &controls);
    // Set before the exchange below, because SetChecked and UpdatePages ignore a page that is not
    // marked as created. It is also set after a failed load, so the load is not tried again until
    // Reset.
    created = 1;
    if (!rect.IsRectEmpty() && controls.GetSize() > 0) {
      CRect bounds;
      for (int i = 0; i < int(controls.GetSize()); ++i) {
        CRect r;
        CWnd::FromHandle(static_cast<HWND>(controls.GetAt(i)))->GetWindowRect(&r);
        host->ScreenToClient(&r);
        if (i == 0) {
          // Starting from the first control keeps the point 0, 0 out of the bounds.
          bounds = r;
        } else {
          bounds.left = std::min(bounds.left, r.left);
          bounds.top = std::min(bounds.top, r.top);
          bounds.right = std::max(bounds.right, r.right);
          bounds.bottom = std::max(bounds.bottom, r.bottom);
        }
      }
      // Moves all controls by one common offset, which keeps their arrangement. For a page from 10
      // to 210 and controls from 20 to 120 the centres are 110 and 70, so each control moves 40 to
      // the right.
      int dx = (rect.left + rect.right) / 2 - (bounds.left + bounds.right) / 2;
      int dy = (rect.top + rect.bottom) / 2 - (bounds.top + bounds.bottom) / 2;
      for (int i = 0; i < int(controls.GetSize()); ++i) {
        CWnd *c = CWnd::FromHandle(static_cast<HWND>(controls.GetAt(i)));
        CRect r;
        c->GetWindowRect(&r);
        host->ScreenToClient(&r);
        c->MoveWindow(r.left + dx, r.top + dy, r.Width(), r.Height());
      }
    }
    // A Fail while loading ends this load only, never the program.
    NxRunExchange(host, FALSE, LoadPageControls, page);
  }
  // The controls were created hidden, so they become visible only now, already placed and filled.
  for (int i = 0; i < int(controls.GetSize()); ++i)
    if (CWnd *c = CWnd::FromHandle(static_cast<HWND>(controls.GetAt(i))))
      c->ShowWindow(SW_SHOW);
  return 1;
}

void CSubDialogPageArea::Hide()
{
  for (int i = 0; i < int(controls.GetSize()); ++i)
    if (CWnd *c = CWnd::FromHandle(static_cast<HWND>(controls.GetAt(i))))
      c->ShowWindow(SW_HIDE);
}

// Forgets the handles without destroying the windows, so the next Show builds a new set. Meant for
// a change of host, as in Init.
void CSubDialogPageArea::Reset()
{
  created = 0;
  controls.RemoveAll();
}

// The set pointer is taken from the owner once, here; if the owner's set is replaced later, this
// page keeps the old one.
CNxSubDialogPage::CNxSubDialogPage(CNxSubDialogSheet *owner, int templ, const char *title, int buttonId,
                                   int iconId, int pageFlags)
    : CSubDialogPage(owner, templ, title, buttonId, iconId, pageFlags), set(owner ? owner->set : nullptr)
{
}

// ---------------------------------------------------------------------------
// Tab buttons

BOOL CSubDialogPageButton::CreateButton()
{
  CSubDialogSheet *sheet = page ? page->sheet : nullptr;
  if (!sheet || !sheet->host)
    return FALSE;
  CRect r;
  sheet->ButtonRect(page->index, r);
  // Only the first tab starts a group, so the tabs form one group for the dialog's arrow keys. The
  // caption below stays empty because DrawTab paints the title itself.
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW | (page->index == 0 ? WS_GROUP : 0);
  HWND h = NxCreateControl(sheet->host, NX_CTL_BUTTON, UINT(controlId), "", style, r);
  return h && SubclassWindow(h);
}

BOOL CSubDialogPageButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result)
{
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && page && page->sheet) {
    CSubDialogSheet *sheet = page->sheet;
    // Must be tested before SelectPage changes current. That way the first click on another tab
    // only opens its page, and a click on the tab already open toggles its check box.
    if (sheet->current == page->index && checkEnabled)
      page->SetChecked(!page->checked);
    sheet->SelectPage(page->index);
    if (sheet->host)
      sheet->host->UpdateData(FALSE);
  }
  return CButton::OnChildNotify(message, wParam, lParam, result);
}

void CSubDialogPageButton::OnLButtonDown(UINT flags, CPoint point) { CButton::OnLButtonDown(flags, point); }

void CSubDialogPageButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
  CSubDialogSheet *sheet = page ? page->sheet : nullptr;
  if (!sheet || !dis)
    return;
  CDC *dc = CDC::FromHandle(dis->hDC);
  // Selection is read from the sheet at paint time, not from the button's own state, so one change
  // of current is enough for both tabs involved.
  bool selected = sheet->current == page->index;
  DrawTab(dc, CRect(dis->rcItem), sheet->side, selected ? &sheet->boldFont : &sheet->lightFont, selected,
          (dis->itemState & ODS_FOCUS) != 0);
}

void CSubDialogPageButton::Redraw()
{
  // Painting happens in DrawItem when the button is repainted.
  Invalidate();
}

void CSubDialogPageButton::DrawTab(CDC *dc, const CRect &rect, int side, CFont *font, int selected, int focused)
{
  CSubDialogSheet *sheet = page ? page->sheet : nullptr;
  bool icons = sheet && sheet->hasIcons;
  // v is the size of the cut corner and inset is how far an unselected tab draws back from its
  // outer edge; both are larger when any page has an icon.
  int v = icons ? 6 : 4;
  int inset = icons ? 4 : 2;
  CBrush face(GetSysColor(COLOR_BTNFACE));
  dc->FillRect(&rect, &face);
  COLORREF oldBk = dc->SetBkColor(GetSysColor(COLOR_BTNFACE));
  CRect r = rect;
  // Shrinks the outer edge only, leaving the edge at the page in place. Without icons an
  // unselected top tab 22 high is drawn 20 high, so the selected one stands out.
  if (!selected) {
    switch (side) {
    case 0: r.top += inset; break;
    case 1: r.left += inset; break;
    case 2: r.right -= inset; break;
    case 3: r.bottom -= inset; break;
    default: break;
    }
  }
  Pens &pens = TabPens();
  CPen *hl = &pens.highlight, *dark = selected ? &pens.text : &pens.shadow, *sh = &pens.shadow;
  LONG l = r.left, t = r.top, rr = r.right, b = r.bottom;
  // Each side leaves the edge towards the page open, where DrawFrame joins the tab to the page.
  // The selected tab gets a second, inner line to match the double frame.
  switch (side) {
  case 0:
    Line(dc, hl, {CPoint(l, b - 1), CPoint(l, t + v), CPoint(l + v, t), CPoint(rr - v, t), CPoint(rr, t + v)});
    if (selected) {
      Line(dc, hl, {CPoint(l + 1, b - 1), CPoint(l + 1, t + v), CPoint(l + v, t + 1), CPoint(rr - v, t + 1),
                    CPoint(rr - 1, t + v)});
      Line(dc, sh, {CPoint(rr - 2, t + v), CPoint(rr - 2, b)});
    }
    Line(dc, dark, {CPoint(rr - 1, t + v), CPoint(rr - 1, b)});
    break;
  case 3:
    Line(dc, hl, {CPoint(l, t), CPoint(l, b - v)});
    Line(dc, dark, {CPoint(l, b - v), CPoint(l + v, b - 1), CPoint(rr - v, b - 1), CPoint(rr - 1, b - v),
                    CPoint(rr - 1, t - 1)});
    if (selected) {
      Line(dc, hl, {CPoint(l + 1, t), CPoint(l + 1, b - v)});
      Line(dc, sh, {CPoint(l + v, b - 2), CPoint(rr - v, b - 2), CPoint(rr - 2, b - v), CPoint(rr - 2, t - 1)});
    }
    break;
  case 1:
    Line(dc, hl, {CPoint(rr - 1, t), CPoint(l + v, t), CPoint(l, t + v), CPoint(l, b - v)});
    Line(dc, dark, {CPoint(l, b - v), CPoint(l + v, b - 1), CPoint(rr, b - 1)});
    if (selected) {
      Line(dc, hl, {CPoint(rr - 1, t + 1), CPoint(l + v, t + 1), CPoint(l + 1, t + v), CPoint(l + 1, b - v)});
      Line(dc, sh, {CPoint(l + v, b - 2), CPoint(rr, b - 2)});
    }
    break;
  case 2:
    Line(dc, hl, {CPoint(l, t), CPoint(rr - v, t), CPoint(rr - 1, t + v)});
    Line(dc, dark, {CPoint(rr - 1, t + v), CPoint(rr - 1, b - v), CPoint(rr - v, b - 1), CPoint(l - 1, b - 1)});
    if (selected) {
      Line(dc, hl, {CPoint(l, t + 1), CPoint(rr - v, t + 1)});
      Line(dc, sh, {CPoint(rr - 2, t + v), CPoint(rr - 2, b - v), CPoint(rr - v, b - 2), CPoint(l - 1, b - 2)});
    }
    break;
  default: break;
  }

  CRect text = r;
  if (page && (page->flags & CSubDialogPage::kCheckBox)) {
    const char *name = checkEnabled ? (page->checked ? "BITMAP_CHECKBOX_SET" : "BITMAP_CHECKBOX_CLEAR")
                                    : (page->checked ? "BITMAP_CHECKBOX_SET_DISABLED"
                                                     : "BITMAP_CHECKBOX_CLEAR_DISABLED");
    CBitmap bitmap;
    if (bitmap.LoadBitmap(name)) {
      BITMAP bm{};
      bitmap.GetBitmap(&bm);
      checkWidth = bm.bmWidth;
      checkHeight = bm.bmHeight;
      CDC memory;
      memory.CreateCompatibleDC(dc);
      CBitmap *old = memory.SelectObject(&bitmap);
      // The box is centred by height: in a tab 30 high, a bitmap 13 high starts (30 - 13) / 2 = 8
      // pixels down.
      int x = text.left + kItemMargin, y = text.top + (text.Height() - checkHeight) / 2;
      dc->BitBlt(x, y, checkWidth, checkHeight, &memory, 0, 0, SRCCOPY);
      memory.SelectObject(old);
    }
    // The room is taken even when the bitmap did not load, using the width kept from the last one
    // that did.
    text.left += kItemMargin + checkWidth;
  }
  if (iconId) {
    // The layer has no icon resources: the room stays, so titles line up
    // with those of pages that show one.
    text.left += kItemMargin + kIconSize;
  }
  CFont *oldFont = font ? dc->SelectObject(font) : nullptr;
  dc->DrawText(title, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (font)
    dc->SelectObject(oldFont);
  if (focused) {
    CRect f = r;
    f.DeflateRect(kFocusInset, kFocusInset);
    // The focus rectangle grows by one pixel towards the page, where the tab has no edge line.
    switch (side) {
    case 0: f.bottom += 1; break;
    case 1: f.right += 1; break;
    case 2: f.left -= 1; break;
    case 3: f.top -= 1; break;
    default: break;
    }
    dc->DrawFocusRect(&f);
  }
  dc->SetBkColor(oldBk);
  // Runs after the font and background colour are restored, and receives the rectangle already
  // shrunk for an unselected tab.
  OnTabDrawn(dc, r, selected, focused);
}

// ---------------------------------------------------------------------------
// Controls from templates

CFont *GetDialogFont(CWnd *window)
{
  if (!window)
    return nullptr;
  CWnd *child = window->GetDlgItem(IDOK);
  if (!child)
    child = window->GetDlgItem(IDCANCEL);
  if (!child && window->m_hWnd) {
    HWND first = nullptr;
    EnumChildWindows(
        window->m_hWnd,
        [](HWND h, LPARAM found) {
          *reinterpret_cast<HWND *>(found) = h;
          // FALSE stops the enumeration after the first child.
          return BOOL(FALSE);
        },
        LPARAM(&first));
    child = first ? CWnd::FromHandle(first) : nullptr;
  }
  return child ? child->GetFont() : nullptr;
}

// Returns -1 when no template has this id, otherwise the result of CreateDialogControls.
int LoadDialogControls(CWnd *host, UINT name, int x, int y, CPtrArray *handles)
{
  const NxDlgTemplate *t = NxFindDialogTemplate(name);
  if (!t)
    return -1;
  return CreateDialogControls(host, t, x, y, handles);
}

// Creates the template's items as hidden children of the host, shifted by x and y in dialog units,
// and returns how many were made. On a failure it returns -1 at once; controls made up to then
// remain, with their handles in the array.
int CreateDialogControls(CWnd *host, const NxDlgTemplate *t, int x, int y, CPtrArray *handles)
{
  if (!host || !t)
    return -1;
  // Empties the caller's array first, so it holds only the controls of this call.
  if (handles)
    handles->SetSize(0, INT_PTR(t->count));
  // Fetched before any control is made, so the fallback to the first child can only find one the
  // host already had.
  CFont *font = (t->style & DS_SETFONT) ? GetDialogFont(host) : nullptr;
  int made = 0;
  for (size_t i = 0; i < t->count; ++i) {
    const NxDlgItem &item = t->items[i];
    CRect r(x + item.x, y + item.y, x + item.x + item.cx, y + item.y + item.cy);
    // The offset is added before the conversion, so position and size are scaled together by the
    // host's dialog units.
    MapDialogRect(host->m_hWnd, &r);
    // The template's own visible flag is removed, so nothing appears before the caller shows it.
    HWND h = NxCreateControl(host, item.kind, item.id, item.caption, (item.style & ~WS_VISIBLE) | NXS_HIDDEN, r);
    if (!h)
      return -1;
    if (font)
      CWnd::FromHandle(h)->SetFont(font, TRUE);
    if (handles)
      handles->Add(h);
    ++made;
  }
  return made;
}
