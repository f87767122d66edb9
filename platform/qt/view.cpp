/*
 * Ties a window to a document and paints it through a prepared DC, then adds scrolling on top.
 * Scroll bar signals become window scroll messages, and these, like the scrolling keys, end in
 * Scroll, which works out a new position and hands it to ScrollToPosition. The wheel goes to
 * ScrollToPosition directly. The position is clamped there, a repaint is requested if it moved,
 * and the bars are brought into line. Painting later picks the position up in OnPrepareDC, so that
 * must run before OnDraw.
 */
#include "platform/qt/view.h"

#include <QScrollBar>
#include <QWidget>

#include <algorithm>

#include "platform/qt/frame.h"
#include "platform/qt/print.h"
#include "platform/qt/wininternal.h"

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)

const SIZE sizeDefault = {0, 0};

CView::~CView()
{
  m_bNxAutoDelete = FALSE;
  // Detach from both sides, so neither the parent frame nor the document keeps a pointer to a
  // destroyed view.
  if (CFrameWnd *frame = GetParentFrame(); frame && frame->GetActiveView() == this)
    frame->SetActiveView(nullptr, FALSE);
  if (m_pDocument)
    m_pDocument->RemoveView(this);
}

BOOL CView::Create(const char *className, const char *windowName, DWORD style, const RECT &rect, CWnd *parent, UINT id,
                   void *context)
{
  // The context must be null or point to a CCreateContext, as the cast is unchecked. The document
  // is attached before the window exists, so handlers that run during creation can already use it;
  // a failed creation undoes this below.
  auto *cc = static_cast<CCreateContext *>(context);
  if (cc && cc->m_pCurrentDoc)
    cc->m_pCurrentDoc->AddView(this);
  if (!CWnd::Create(className, windowName, style, rect, parent, id, context)) {
    if (m_pDocument)
      m_pDocument->RemoveView(this);
    return FALSE;
  }
  return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT) { return 0; }

void CView::OnDestroy()
{
  // Frames can be nested, so every enclosing frame is checked, not just the nearest one.
  for (CFrameWnd *frame = GetParentFrame(); frame; frame = frame->GetParentFrame())
    if (frame->GetActiveView() == this)
      frame->SetActiveView(nullptr, FALSE);
}

void CView::OnPrepareDC(CDC *dc, CPrintInfo *printInfo) { NxDefaultPrintContinue(dc, printInfo); }
// Goes through the virtual OnUpdate with no sender and no hint, so a view that overrides OnUpdate
// must accept null here and treat it as a full refresh.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void CView::OnUpdate(CView *, LPARAM, CObject *) { Invalidate(TRUE); }
void CView::OnActivateView(BOOL, CView *, CView *) {}

void CView::OnPaint()
{
  CPaintDC dc(this);
  // Views stand on the window colour, not the dialogs' face colour.
  CRect client;
  GetClientRect(&client);
  // The fill uses client coordinates, so it has to come before OnPrepareDC, which may move the
  // origin or change the mapping mode.
  dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

void CView::NxDrawInto(CDC *dc)
{
  if (!dc)
    return;
  // The caller's DC gets its clip, origin and mapping mode back at the end. The clip is set before
  // OnPrepareDC for the same reason as the fill in OnPaint. No background is painted here.
  int saved = dc->SaveDC();
  CRect client;
  GetClientRect(&client);
  dc->IntersectClipRect(client.left, client.top, client.right, client.bottom);
  OnPrepareDC(dc);
  OnDraw(dc);
  dc->RestoreDC(saved);
}

BOOL CView::OnCmdMsg(UINT id, int code, void *extra, AFX_CMDHANDLERINFO *info)
{
  if (CWnd::OnCmdMsg(id, code, extra, info))
    return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra, info);
}

// ---------------------------------------------------------------------------

void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE &page, const SIZE &line)
{
  m_mapMode = mapMode;
  m_total = SIZE{std::max<LONG>(0, total.cx), std::max<LONG>(0, total.cy)};
  m_page = page;
  m_line = line;
  if (m_page.cx == 0)
    m_page.cx = m_total.cx / 10;
  if (m_page.cy == 0)
    m_page.cy = m_total.cy / 10;
  if (m_line.cx == 0)
    m_line.cx = m_page.cx / 10;
  if (m_line.cy == 0)
    m_line.cy = m_page.cy / 10;
  m_page.cx = std::max<LONG>(1, m_page.cx), m_page.cy = std::max<LONG>(1, m_page.cy);
  m_line.cx = std::max<LONG>(1, m_line.cx), m_line.cy = std::max<LONG>(1, m_line.cy);
  Clamp();
  SyncBars();
  Invalidate(TRUE);
}

void CScrollView::ScrollToPosition(POINT point)
{
  CPoint before = m_position;
  m_position = CPoint(point.x, point.y);
  Clamp();
  if (m_position != before)
    Invalidate(TRUE);
  // Runs even when the position did not change, so a thumb dragged past the limit is put back
  // where the view really is.
  SyncBars();
}

void CScrollView::Clamp()
{
  CRect client;
  GetClientRect(&client);
  // The furthest position still fills the client area: a total of 1000 in a client of 300 stops at
  // 700. A document that fits has a limit of 0.
  LONG maxX = std::max<LONG>(0, m_total.cx - client.Width());
  LONG maxY = std::max<LONG>(0, m_total.cy - client.Height());
  m_position.x = std::clamp<LONG>(m_position.x, 0, maxX);
  m_position.y = std::clamp<LONG>(m_position.y, 0, maxY);
}

void CScrollView::SyncBars()
{
  if (!m_hWnd || !m_hWnd->widget)
    return;
  QWidget *w = m_hWnd->widget;
  constexpr int kBar = 16;
  auto bar = [&](Qt::Orientation o) -> QScrollBar * {
    // Each bar is created once and found again by its orientation, so its signals are connected
    // only once. The widget owns it as its parent.
    for (QObject *c : w->children())
      if (auto *sb = qobject_cast<QScrollBar *>(c); sb && sb->orientation() == o)
        return sb;
    auto *sb = new QScrollBar(o, w);
    bool vertical = o == Qt::Vertical;
    QObject::connect(sb, &QScrollBar::actionTriggered, sb, [this, sb, vertical](int action) {
      // Actions other than the four steps, such as dragging, are sent as thumb tracking. Qt has
      // already moved sliderPosition when this signal fires but not yet value, hence the use of
      // sliderPosition.
      UINT code = action == QAbstractSlider::SliderSingleStepAdd   ? SB_LINEDOWN
                  : action == QAbstractSlider::SliderSingleStepSub ? SB_LINEUP
                  : action == QAbstractSlider::SliderPageStepAdd   ? SB_PAGEDOWN
                  : action == QAbstractSlider::SliderPageStepSub   ? SB_PAGEUP
                                                                   : SB_THUMBTRACK;
      SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(WORD(code), WORD(sb->sliderPosition())), 0);
    });
    // A dragged thumb tracks while held and tells where it was let go, then the scroll ends.
    QObject::connect(sb, &QScrollBar::sliderReleased, sb, [this, sb, vertical] {
      UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
      SendMessage(message, MAKEWPARAM(WORD(SB_THUMBPOSITION), WORD(sb->sliderPosition())), 0);
      SendMessage(message, MAKEWPARAM(WORD(SB_ENDSCROLL), 0), 0);
    });
    return sb;
  };
  // Whether the whole document fits decides the bars; they take room from the client area.
  m_hWnd->scrollRight = 0;
  m_hWnd->scrollBottom = 0;
  bool needV = m_total.cy > w->height();
  bool needH = m_total.cx > w->width() - (needV ? kBar : 0);
  // A horizontal bar takes height and can force a vertical one. With a 200 by 100 widget and a
  // total of 250 by 90, the height fits at first, but only 84 remain once the horizontal bar is
  // there.
  if (needH && !needV)
    needV = m_total.cy > w->height() - kBar;
  m_hWnd->scrollRight = needV ? kBar : 0;
  m_hWnd->scrollBottom = needH ? kBar : 0;
  // The room left for the document may just have changed, and with it the furthest position, so
  // clamp again before the bars take their values.
  Clamp();
  CRect client;
  GetClientRect(&client);
  QScrollBar *v = bar(Qt::Vertical), *h = bar(Qt::Horizontal);
  QSignalBlocker bv(v), bh(h);
  v->setVisible(needV);
  h->setVisible(needH);
  v->setGeometry(w->width() - kBar, 0, kBar, client.Height());
  h->setGeometry(0, w->height() - kBar, client.Width(), kBar);
  v->setRange(0, std::max<LONG>(0, m_total.cy - client.Height()));
  v->setPageStep(m_page.cy);
  v->setSingleStep(m_line.cy);
  v->setValue(m_position.y);
  h->setRange(0, std::max<LONG>(0, m_total.cx - client.Width()));
  h->setPageStep(m_page.cx);
  h->setSingleStep(m_line.cx);
  h->setValue(m_position.x);
}

void CScrollView::OnPrepareDC(CDC *dc, CPrintInfo *printInfo)
{
  CView::OnPrepareDC(dc, printInfo);
  if (!dc)
    return;
  // Mode 0 means SetScrollSizes has not set one, and the DC keeps its own.
  if (m_mapMode)
    dc->SetMapMode(m_mapMode);
  // Logical units are pixels (text mapping): the document's origin moves up
  // and left; a printed page starts at the document's origin.
  if (!dc->IsPrinting())
    dc->SetViewportOrg(-m_position.x, -m_position.y);
}

void CScrollView::Scroll(int bar, UINT code, UINT pos)
{
  CRect client;
  GetClientRect(&client);
  bool vertical = bar == SB_VERT;
  LONG line = vertical ? m_line.cy : m_line.cx, page = vertical ? m_page.cy : m_page.cx;
  LONG total = vertical ? m_total.cy : m_total.cx;
  CPoint p = m_position;
  // Refers to the chosen axis inside p, so the other axis keeps its current position.
  LONG &at = vertical ? p.y : p.x;
  switch (code) {
  case SB_LINEUP: at -= line; break;
  case SB_LINEDOWN: at += line; break;
  case SB_PAGEUP: at -= page; break;
  case SB_PAGEDOWN: at += page; break;
  case SB_THUMBPOSITION:
  case SB_THUMBTRACK: at = LONG(pos); break;
  case SB_TOP: at = 0; break;
  // Deliberately past the end, as steps may also be: ScrollToPosition clamps it, so a total of
  // 1000 in a client of 300 lands on 700.
  case SB_BOTTOM: at = total; break;
  // Codes that carry no movement, such as SB_ENDSCROLL after a released thumb, leave the position
  // alone.
  default: return;
  }
  ScrollToPosition(p);
}

void CScrollView::OnHScroll(UINT code, UINT pos, CWnd *) { Scroll(SB_HORZ, code, pos); }
void CScrollView::OnVScroll(UINT code, UINT pos, CWnd *) { Scroll(SB_VERT, code, pos); }

void CScrollView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
  switch (key) {
  case VK_UP: Scroll(SB_VERT, SB_LINEUP, 0); break;
  case VK_DOWN: Scroll(SB_VERT, SB_LINEDOWN, 0); break;
  case VK_PRIOR: Scroll(SB_VERT, SB_PAGEUP, 0); break;
  case VK_NEXT: Scroll(SB_VERT, SB_PAGEDOWN, 0); break;
  case VK_HOME: Scroll(SB_VERT, SB_TOP, 0); break;
  case VK_END: Scroll(SB_VERT, SB_BOTTOM, 0); break;
  case VK_LEFT: Scroll(SB_HORZ, SB_LINEUP, 0); break;
  case VK_RIGHT: Scroll(SB_HORZ, SB_LINEDOWN, 0); break;
  default: CView::OnKeyDown(key, repeat, flags); break;
  }
}

BOOL CScrollView::OnMouseWheel(UINT, short delta, CPoint)
{
  // A notch (120) scrolls three lines.
  int lines = -int(delta) * 3 / 120;
  CPoint p = m_position;
  // A positive delta moves towards the top: 120 gives -3 lines, so with a line of 20 the position
  // drops by 60.
  p.y += lines * m_line.cy;
  ScrollToPosition(p);
  return TRUE;
}

void CScrollView::OnSize(UINT type, int cx, int cy)
{
  CView::OnSize(type, cx, cy);
  // A new size changes which bars are needed, their geometry and the furthest position.
  SyncBars();
}
