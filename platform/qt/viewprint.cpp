// A view's printing and print preview: the page loop over the printer DC of
// the print dialog, and a window that shows the pages one at a time.
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/qt/afxids.h"
#include "platform/qt/cdcinternal.h"
#include "platform/core/modalstand.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/ctlinternal.h"
#include "platform/qt/heldwait.h"
#include "platform/qt/preview.h"
#include "platform/qt/view.h"
#include "platform/qt/wininternal.h"

namespace {

// Every preview made; a closed one waits here until the next one opens (its
// window may still be on the stack when it closes). Never destroyed: one
// still open at exit must not reach for Qt after the application is gone.
std::vector<std::unique_ptr<CPreviewView>> &Previews()
{
  static auto *previews = new std::vector<std::unique_ptr<CPreviewView>>;
  return *previews;
}

// The page shown: the whole page fitted into the window, or at a zoom's
// scale inside a scroll area.
class PageWidget : public QWidget {
public:
  using QWidget::QWidget;
  QImage page;
  double scale = 0;  // 0: fitted

  QRect Target() const
  {
    if (page.isNull())
      return QRect();
    QSize size = scale > 0 ? (QSizeF(page.size()) * scale).toSize()
                           : page.size().scaled(this->size() - QSize(16, 16), Qt::KeepAspectRatio);
    QPoint at = scale > 0 ? QPoint(8, 8) : QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
    return QRect(at, size);
  }

protected:
  void paintEvent(QPaintEvent *) override
  {
    QPainter p(this);
    p.fillRect(rect(), Qt::darkGray);
    if (page.isNull())
      return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(Target(), page);
  }
};

// The scales of the zoom steps after the fitted page, of the page's pixels.
constexpr double kZoomScales[] = {0.6, 0.85, 1.2, 1.6};

void ResetPage(CDC *dc)
{
  if (QImage *image = dc ? NxDcImage(*dc) : nullptr)
    image->fill(Qt::white);
}

}  // namespace

// Whether the job has page `page`: past a last page the view set there is
// none, else the view says, as it does before drawing a page. What the
// view sets on the DC for it is undone.
bool NxPrintPageExists(CView *view, CDC *dc, CPrintInfo *info, UINT page)
{
  if (!view || !dc || !info || page < info->GetMinPage() || page > info->GetMaxPage() || page >= 0xFFFF)
    return false;
  const UINT current = info->m_nCurPage;
  int saved = dc->SaveDC();
  info->m_nCurPage = page;
  info->m_bContinuePrinting = TRUE;
  info->m_bNxPageNotKnown = FALSE;
  view->OnPrepareDC(dc, info);
  const bool exists = info->m_bContinuePrinting;
  dc->RestoreDC(saved);
  info->m_nCurPage = current;
  info->m_bContinuePrinting = TRUE;
  return exists;
}

namespace {

// The job's last page before `page`: the highest the view says it has,
// within the last page it set (a job's pages run on from the first without
// a gap). 0: the job has none.
UINT LastPageBefore(CView *view, CDC *dc, CPrintInfo *info, UINT page)
{
  const UINT first = std::max(1u, info->GetMinPage());
  if (page <= first)
    return 0;
  // A bisection: the view is asked of a few pages, not of each one.
  UINT low = first - 1, high = page - 1;  // page `low` exists (or is before the first)
  while (low < high) {
    UINT mid = low + (high - low + 1) / 2;
    if (NxPrintPageExists(view, dc, info, mid))
      low = mid;
    else
      high = mid - 1;
  }
  return low >= first ? low : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Printing

BOOL CView::DoPreparePrinting(CPrintInfo *info)
{
  if (!info)
    return FALSE;
  if (info->m_bPreview)
    return info->m_pPD->NxPreviewDC() != nullptr;
  if (m_pDocument)
    info->m_pPD->NxSetDocumentName(m_pDocument->GetTitle());
  return info->m_pPD->DoModal() == IDOK && info->m_pPD->GetPrinterDC();
}

BOOL CView::OnPreparePrinting(CPrintInfo *info) { return DoPreparePrinting(info); }
void CView::OnBeginPrinting(CDC *, CPrintInfo *) {}
void CView::OnPrint(CDC *dc, CPrintInfo *) { OnDraw(dc); }
void CView::OnEndPrinting(CDC *, CPrintInfo *) {}

// ---------------------------------------------------------------------------
// The window a job shows while it prints: the page it is at and a Cancel
// that stops the job after the page being drawn, or at once while the job
// waits for what it prints. The program's other windows take no input
// meanwhile, but go on painting; of the menus only Exit can be picked, and
// it stops the job first.

class CPrintingWindow : public CWnd {
public:
  enum : UINT { kText = 0xE310 };
  explicit CPrintingWindow(CWnd *over)
  {
    NxEnsureGuiApp();
    auto *top = new QWidget(nullptr, Qt::Dialog);
    top->setWindowTitle(QStringLiteral("Printing"));
    HWND h = NxAttachWindow(top, this, nullptr, 0, 0, WS_POPUP | WS_CAPTION);
    h->topLevel = true;
    h->text = "Printing";
    NxHookInput(h, top);
    auto *column = new QVBoxLayout(top);
    if (HWND text = NxCreateControl(this, NX_CTL_STATIC, kText, "Printing page 1", SS_LEFT, RECT{0, 0, 260, 20}))
      column->addWidget(text->widget);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    if (HWND cancel = NxCreateControl(this, NX_CTL_BUTTON, IDCANCEL, "Cancel", BS_PUSHBUTTON, RECT{0, 0, 90, 24}))
      row->addWidget(cancel->widget);
    column->addLayout(row);
    top->adjustSize();
    if (over && over->m_hWnd) {
      QWidget *under = over->m_hWnd->widget->window();
      top->move(under->geometry().center() - QPoint(top->width() / 2, top->height() / 2));
    }
    top->show();
    m_hold.AdmitWindow(this);
    m_hold.AdmitCommand(ID_APP_EXIT);
    // The main window's close (its title bar, Alt+F4) ends the program as
    // Exit does: the job stops first.
    m_hold.AdmitFrameClose(AfxGetMainWnd());
    s_open = this;
  }
  ~CPrintingWindow() override
  {
    if (s_open == this)
      s_open = nullptr;
    if (m_hWnd)
      DestroyWindow();
  }
  void ShowPage(UINT page, UINT last)
  {
    char text[96];
    if (last && last != 0xFFFF)
      snprintf(text, sizeof text, "Printing page %u of %u", page, last);
    else
      snprintf(text, sizeof text, "Printing page %u", page);
    SetDlgItemText(kText, text);
  }
  // What waits is done now: the page shown, paints, a click on Cancel.
  void Pump()
  {
    NxPumpScope scope(NX_MSG_PAINT | NX_MSG_TIMER | NX_MSG_SOCKET | NX_MSG_INPUT | NX_MSG_OTHER);
    for (int i = 0; i < 1000 && NxPumpMessage(NX_MSG_PAINT | NX_MSG_TIMER | NX_MSG_SOCKET | NX_MSG_INPUT |
                                                NX_MSG_OTHER);
         ++i) {
    }
    if (NxHeldWaitHook *hook = NxGetHeldWaitHook())
      hook->BetweenPages();
  }
  // Cancel clicked, or the program is ending (a signal's end among them):
  // the job stops either way.
  bool Cancelled() const { return m_cancelled || m_hold.Ended() || NxQuitPosted(); }
  static CPrintingWindow *s_open;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    if (LOWORD(wParam) == IDCANCEL) {
      m_cancelled = true;
      m_hold.End();
      if (CWnd *b = GetDlgItem(IDCANCEL))
        b->EnableWindow(FALSE);
      SetDlgItemText(kText, "Cancelling...");
      return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
  }
  void OnSysCommand(UINT id, LPARAM lParam) override
  {
    // The title bar's close button cancels the job as well.
    if ((id & 0xFFF0) == SC_CLOSE)
      OnCommand(IDCANCEL, 0);
    else
      CWnd::OnSysCommand(id, lParam);
  }

private:
  bool m_cancelled = false;
  NxInputHold m_hold;  // the job's: what the person may do while it runs
};

CPrintingWindow *CPrintingWindow::s_open = nullptr;

CWnd *NxPrintingWindow() { return CPrintingWindow::s_open; }

void CView::OnFilePrint()
{
  CPrintInfo info;
  if (!OnPreparePrinting(&info))
    return;
  CDC *dc = CDC::FromHandle(info.m_pPD->GetPrinterDC());
  if (!dc)
    return;
  OnBeginPrinting(dc, &info);
  CString title = m_pDocument ? m_pDocument->GetTitle() : CString();
  DOCINFO doc{sizeof(DOCINFO), title.GetString(), nullptr};
  if (dc->StartDoc(&doc) <= 0) {
    OnEndPrinting(dc, &info);
    CString why = NxPrintJobError(dc->m_hDC);
    AfxMessageBox(why.IsEmpty() ? "The document could not be printed." : why.GetString(), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  UINT from = info.m_pPD->PrintAll() ? info.GetMinPage() : info.GetFromPage();
  // A last page the view set while it began counts as the dialog's would.
  UINT to = std::min(info.m_pPD->PrintAll() ? info.GetMaxPage() : info.GetToPage(), info.GetMaxPage());
  bool failed = false, cancelled = false;
  UINT printed = 0, notKnown = 0;  // the page the view could not say, if one stopped the job
  {
    CPrintingWindow progress(this);
    for (info.m_nCurPage = from; info.m_nCurPage <= to && info.m_nCurPage >= from; ++info.m_nCurPage) {
      progress.ShowPage(info.m_nCurPage, to);
      progress.Pump();
      if (progress.Cancelled()) {
        cancelled = true;
        break;
      }
      info.m_bContinuePrinting = TRUE;
      int saved = dc->SaveDC();
      info.m_bNxPageNotKnown = FALSE;
      OnPrepareDC(dc, &info);
      if (!info.m_bContinuePrinting) {
        // A page the view could not get (its wait given up) is no end of
        // the document: the job stops there, as cut short.
        if (info.m_bNxPageNotKnown)
          notKnown = info.m_nCurPage;
        dc->RestoreDC(saved);
        break;
      }
      if (dc->StartPage() <= 0) {
        dc->RestoreDC(saved);
        failed = true;
        break;
      }
      info.m_rectDraw.SetRect(0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
      OnPrint(dc, &info);
      dc->RestoreDC(saved);
      if (dc->EndPage() <= 0) {
        failed = true;
        break;
      }
      ++printed;
      if (info.m_nCurPage == 0xFFFF)
        break;
    }
    progress.Pump();
    cancelled = cancelled || progress.Cancelled();
  }
  // A range that starts past the job's last page prints nothing: no blank
  // sheet, and the person is told how many pages there are.
  CString nothing;
  if (!failed && !cancelled && notKnown) {
    char text[160];
    snprintf(text, sizeof text, "The printout stopped at page %u, which did not come. Nothing was printed.", notKnown);
    nothing = text;
  } else if (!failed && !cancelled && printed == 0) {
    UINT last = LastPageBefore(this, dc, &info, from);
    char text[160];
    if (last == 0)
      snprintf(text, sizeof text, "The printout has no pages. Nothing was printed.");
    else
      snprintf(text, sizeof text, "There is no page %u: the printout has %u page%s. Nothing was printed.", from, last,
               last == 1 ? "" : "s");
    nothing = text;
  }
  // A job stopped half-way leaves no file behind: an unfinished PDF cannot be read.
  if (failed || cancelled || !nothing.IsEmpty())
    dc->AbortDoc();
  else if (dc->EndDoc() <= 0)
    failed = true;
  OnEndPrinting(dc, &info);
  if (!nothing.IsEmpty())
    AfxMessageBox(nothing.GetString(), MB_OK | MB_ICONEXCLAMATION);
  if (failed) {
    CString why = NxPrintJobError(dc->m_hDC);
    AfxMessageBox(why.IsEmpty() ? "The document could not be printed." : why.GetString(), MB_OK | MB_ICONEXCLAMATION);
  }
}

void CView::OnFilePrintPreview()
{
  auto &all = Previews();
  std::erase_if(all, [](const std::unique_ptr<CPreviewView> &p) { return !p->m_hWnd; });
  if (CPreviewView *open = CPreviewView::NxActive(this)) {
    open->SetFocus();
    return;
  }
  auto info = std::make_unique<CPrintInfo>();
  info->m_bPreview = TRUE;
  if (!OnPreparePrinting(info.get()))
    return;
  std::unique_ptr<CPreviewView> preview(new CPreviewView(this, std::move(info)));
  if (!preview->Open())
    return;
  all.push_back(std::move(preview));
}

void CView::OnEndPrintPreview(CDC *dc, CPrintInfo *info, POINT, CPreviewView *preview)
{
  OnEndPrinting(dc, info);
  if (preview && preview->m_hWnd)
    preview->DestroyWindow();
}

// ---------------------------------------------------------------------------
// The preview window

struct CPreviewView::Impl {
  // The preview stands as a modal window does while it is up: the pages it
  // shows are drawn from the view's data, which late work must leave as the
  // person sees it until the preview is closed.
  std::unique_ptr<NxModalStanding> standing;
  QPointer<QWidget> viewWidget;  // the view is alive while its window is
  PageWidget *pageWidget = nullptr;
  QScrollArea *scroller = nullptr;
};

CPreviewView::CPreviewView(CView *view, std::unique_ptr<CPrintInfo> info)
    : m_view(view), m_info(std::move(info)), m_impl(std::make_unique<Impl>())
{
  if (view && view->m_hWnd)
    m_impl->viewWidget = view->m_hWnd->widget;
}

CPreviewView::~CPreviewView()
{
  if (m_hWnd)
    DestroyWindow();
}

CPreviewView *CPreviewView::NxActive(const CView *view)
{
  for (auto &p : Previews())
    if (p->m_hWnd && p->m_view == view)
      return p.get();
  return nullptr;
}

BOOL CPreviewView::Open()
{
  NxEnsureGuiApp();
  auto *top = new QWidget(nullptr, Qt::Window);
  top->setWindowTitle(QStringLiteral("Print Preview"));
  // As tall as the screen lets it be, a page's proportions wide.
  int height = 860;
  if (QScreen *screen = QGuiApplication::primaryScreen())
    height = std::clamp(screen->availableGeometry().height() - 80, 480, 1100);
  top->resize(std::max(760, height * 3 / 4 + 40), height);
  HWND h = NxAttachWindow(top, this, nullptr, 0, 0, WS_OVERLAPPEDWINDOW);
  h->topLevel = true;
  h->text = "Print Preview";
  if (!m_view || m_view->NxPreviewStands())
    m_impl->standing = std::make_unique<NxModalStanding>();
  NxHookInput(h, top);
  auto *column = new QVBoxLayout(top);
  auto *buttons = new QHBoxLayout;
  struct Button {
    UINT id;
    const char *text;
  } const kButtons[] = {{NX_ID_PREVIEW_PRINT, "&Print..."},     {NX_ID_PREVIEW_NEXT, "&Next Page"},
                        {NX_ID_PREVIEW_PREV, "Pre&v Page"},     {NX_ID_PREVIEW_ZOOMIN, "Zoom &In"},
                        {NX_ID_PREVIEW_ZOOMOUT, "Zoom &Out"},   {NX_ID_PREVIEW_CLOSE, "&Close"}};
  for (const Button &b : kButtons)
    if (HWND c = NxCreateControl(this, NX_CTL_BUTTON, b.id, b.text, BS_PUSHBUTTON, RECT{0, 0, 90, 24}))
      buttons->addWidget(c->widget);
  // The page shown, and of how many once they are known.
  if (HWND c = NxCreateControl(this, NX_CTL_STATIC, NX_ID_PREVIEW_PAGE, "", SS_LEFT, RECT{0, 0, 140, 24}))
    buttons->addWidget(c->widget);
  buttons->addStretch(1);
  column->addLayout(buttons);
  m_impl->scroller = new QScrollArea(top);
  m_impl->scroller->setBackgroundRole(QPalette::Dark);
  m_impl->pageWidget = new PageWidget;
  m_impl->scroller->setWidget(m_impl->pageWidget);
  column->addWidget(m_impl->scroller, 1);
  m_zoom = 0;
  ApplyZoom();

  CDC *dc = CDC::FromHandle(m_info->m_pPD->NxPreviewDC());
  m_view->OnBeginPrinting(dc, m_info.get());
  m_known = 0;
  m_ended = false;
  // Shown before its first page is drawn: while the view waits for what
  // that page prints, Close is there to give up.
  top->show();
  {
    Drawing drawing(this);
    if (Draw(std::max(1u, m_info->GetMinPage())))
      m_page = std::max(1u, m_info->GetMinPage());
    else
      m_page = 1, m_ended = !m_info->m_bNxPageNotKnown;
  }
  return m_hWnd != nullptr;
}

CPreviewView::Drawing::Drawing(CPreviewView *preview) : m_preview(preview)
{
  if (++preview->m_drawing == 1)
    preview->EnableButtons(preview->m_page);
}

CPreviewView::Drawing::~Drawing()
{
  // The preview closes once nothing of its drawing is on the stack.
  if (--m_preview->m_drawing == 0) {
    if (m_preview->m_closeWanted)
      m_preview->NxClose();
    else
      m_preview->EnableButtons(m_preview->m_page);
  }
}

void CPreviewView::EnableButtons(UINT page)
{
  if (!m_hWnd)
    return;
  // While a page is being drawn the view may wait for what it prints, and
  // only Close acts then: the other buttons show greyed until it is drawn.
  const bool drawing = m_drawing > 0;
  UINT count = m_info->GetMaxPage() != 0xFFFF ? m_info->GetMaxPage() : (m_ended ? m_known : 0);
  const struct {
    UINT id;
    bool on;
  } states[] = {
      {NX_ID_PREVIEW_NEXT, count == 0 || page < count},
      {NX_ID_PREVIEW_PREV, page > m_info->GetMinPage()},
      {NX_ID_PREVIEW_PRINT, true},
      {NX_ID_PREVIEW_ZOOMIN, m_zoom < kMaxZoom},
      {NX_ID_PREVIEW_ZOOMOUT, m_zoom > 0},
  };
  for (const auto &s : states)
    if (CWnd *button = GetDlgItem(s.id))
      button->EnableWindow(!drawing && s.on);
}

void CPreviewView::ShowPageNumber(UINT page)
{
  if (!m_hWnd)
    return;
  UINT count = m_info->GetMaxPage() != 0xFFFF ? m_info->GetMaxPage() : (m_ended ? m_known : 0);
  EnableButtons(page);
  char text[64];
  if (count)
    snprintf(text, sizeof text, "Page %u of %u", page, count);
  else
    snprintf(text, sizeof text, "Page %u", page);
  SetDlgItemText(NX_ID_PREVIEW_PAGE, text);
}

bool CPreviewView::Draw(UINT page)
{
  m_info->m_bNxPageNotKnown = FALSE;  // only the view's answer for this page says it
  CDC *dc = CDC::FromHandle(m_info->m_pPD->NxPreviewDC());
  if (!dc || !m_impl->viewWidget || NxRecOf(m_impl->viewWidget) == nullptr ||
      NxRecOf(m_impl->viewWidget)->owner != m_view)
    return false;
  if (page < m_info->GetMinPage() || page > m_info->GetMaxPage() || m_closeWanted)
    return false;
  // While the view waits for what a page prints, the person may close the
  // preview (or exit, or close the main window): the wait gives up, and the preview closes once the
  // drawing has unwound.
  NxInputHold hold;
  if (m_hWnd)
    hold.AdmitWindow(GetDlgItem(NX_ID_PREVIEW_CLOSE));
  hold.AdmitCommand(ID_APP_EXIT);
  hold.AdmitFrameClose(AfxGetMainWnd());
  auto givenUp = [&] {
    if (hold.Ended())
      m_closeWanted = true;
    return m_closeWanted;
  };
  ResetPage(dc);
  int saved = dc->SaveDC();
  m_info->m_nCurPage = page;
  m_info->m_bContinuePrinting = TRUE;
  m_view->OnPrepareDC(dc, m_info.get());
  if (!m_info->m_bContinuePrinting || givenUp()) {
    dc->RestoreDC(saved);
    return false;
  }
  m_info->m_rectDraw.SetRect(0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
  m_view->OnPrint(dc, m_info.get());
  dc->RestoreDC(saved);
  if (givenUp())
    return false;
  // The whole sheet, margins and all, as it comes out of the printer, and
  // its number with it: the question whether a page follows may wait on
  // the view.
  m_impl->pageWidget->page = NxPrinterPaper(*dc);
  ApplyZoom();
  m_known = std::max(m_known, page);
  m_info->m_nCurPage = page;
  ShowPageNumber(page);
  // Whether a page follows, asked of the view as the job would ask it, so
  // that Next Page is offered exactly while there is one.
  if (m_info->GetMaxPage() == 0xFFFF && !m_ended && page >= m_known) {
    bool follows = NxPrintPageExists(m_view, dc, m_info.get(), page + 1);
    if (givenUp())
      return true;  // the page is drawn; whether one follows is left unknown
    if (!follows && !m_info->m_bNxPageNotKnown)
      m_ended = true;
  }
  m_info->m_nCurPage = page;
  ShowPageNumber(page);
  return true;
}

UINT CPreviewView::NxPageCount()
{
  if (m_info->GetMaxPage() != 0xFFFF)
    return m_info->GetMaxPage() >= m_info->GetMinPage() ? m_info->GetMaxPage() - m_info->GetMinPage() + 1 : 0;
  if (!m_ended && m_hWnd) {
    Drawing drawing(this);
    // Draws the pages after the last one known until the view says the job ends.
    UINT p = m_known + 1;
    while (p < 0xFFFF && Draw(p))
      ++p;
    if (m_closeWanted || m_info->m_bNxPageNotKnown)
      return m_known;
    m_ended = true;
    Draw(m_page);
  }
  return m_known;
}

BOOL CPreviewView::NxNextPage()
{
  if (!m_hWnd || m_closeWanted)
    return FALSE;
  Drawing drawing(this);
  if (!Draw(m_page + 1)) {
    // A page the view could not learn of leaves the count unknown: the
    // shown one stays, and Next Page asks again.
    if (m_hWnd && !m_closeWanted && m_info->GetMaxPage() == 0xFFFF && !m_ended && !m_info->m_bNxPageNotKnown) {
      m_ended = true;
      Draw(m_page);  // the next one did not exist: the shown one again
    }
    return FALSE;
  }
  ++m_page;
  return TRUE;
}

BOOL CPreviewView::NxPrevPage()
{
  if (!m_hWnd || m_closeWanted || m_page <= m_info->GetMinPage())
    return FALSE;
  Drawing drawing(this);
  if (!Draw(m_page - 1))
    return FALSE;
  --m_page;
  return TRUE;
}

void CPreviewView::NxClose()
{
  if (!m_hWnd)
    return;
  if (m_drawing > 0) {
    // A page is being drawn (its view may be waiting for what it prints):
    // the window goes now, the rest once the drawing has unwound.
    m_closeWanted = true;
    if (NxInputHold *hold = NxInputHold::Current())
      hold->End();
    if (m_hWnd->widget)
      m_hWnd->widget->hide();
    return;
  }
  CDC *dc = CDC::FromHandle(m_info->m_pPD->NxPreviewDC());
  bool viewAlive = m_impl->viewWidget && NxRecOf(m_impl->viewWidget) && NxRecOf(m_impl->viewWidget)->owner == m_view;
  if (viewAlive)
    m_view->OnEndPrintPreview(dc, m_info.get(), POINT{0, 0}, this);
  if (m_hWnd)
    DestroyWindow();
}

void CPreviewView::NxPrint()
{
  CView *view = m_view;
  bool viewAlive = m_impl->viewWidget && NxRecOf(m_impl->viewWidget) && NxRecOf(m_impl->viewWidget)->owner == m_view;
  NxClose();
  if (viewAlive)
    view->OnFilePrint();
}

void CPreviewView::ApplyZoom()
{
  PageWidget *page = m_impl->pageWidget;
  if (!page || !m_impl->scroller)
    return;
  page->scale = m_zoom > 0 ? kZoomScales[std::min(m_zoom, kMaxZoom) - 1] : 0;
  m_impl->scroller->setWidgetResizable(m_zoom == 0);
  if (m_zoom > 0 && !page->page.isNull())
    page->resize((QSizeF(page->page.size()) * page->scale).toSize() + QSize(16, 16));
  page->update();
  EnableButtons(m_page);
}

BOOL CPreviewView::NxZoomIn()
{
  if (!m_hWnd || m_zoom >= kMaxZoom)
    return FALSE;
  ++m_zoom;
  ApplyZoom();
  return TRUE;
}

BOOL CPreviewView::NxZoomOut()
{
  if (!m_hWnd || m_zoom <= 0)
    return FALSE;
  --m_zoom;
  ApplyZoom();
  return TRUE;
}

CSize CPreviewView::NxShownPageSize() const
{
  QRect target = m_impl->pageWidget ? m_impl->pageWidget->Target() : QRect();
  return CSize(target.width(), target.height());
}

BOOL CPreviewView::NxSavePagePng(const char *path) const
{
  return path && !m_impl->pageWidget->page.isNull() && m_impl->pageWidget->page.save(QString::fromUtf8(path), "PNG");
}

int CPreviewView::NxInkCount() const
{
  const QImage &page = m_impl->pageWidget->page;
  int ink = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      ink += (page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  return ink;
}

CRect CPreviewView::NxInkBounds() const
{
  const QImage &page = m_impl->pageWidget->page;
  int left = page.width(), top = page.height(), right = 0, bottom = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
  return right > left ? CRect(left, top, right, bottom) : CRect();
}

COLORREF CPreviewView::NxPagePixel(int x, int y) const
{
  const QImage &page = m_impl->pageWidget->page;
  if (x < 0 || y < 0 || x >= page.width() || y >= page.height())
    return RGB(255, 255, 255);
  QRgb c = page.pixel(x, y);
  return RGB(qRed(c), qGreen(c), qBlue(c));
}

CSize CPreviewView::NxPageSize() const
{
  return CSize(m_impl->pageWidget->page.width(), m_impl->pageWidget->page.height());
}

BOOL CPreviewView::OnCommand(WPARAM wParam, LPARAM lParam)
{
  switch (LOWORD(wParam)) {
  case NX_ID_PREVIEW_NEXT: NxNextPage(); return TRUE;
  case NX_ID_PREVIEW_PREV: NxPrevPage(); return TRUE;
  case NX_ID_PREVIEW_CLOSE: NxClose(); return TRUE;
  // Esc, which a window without a Cancel button hears as one: the preview
  // closes, as a dialog does.
  case IDCANCEL: NxClose(); return TRUE;
  case NX_ID_PREVIEW_PRINT: NxPrint(); return TRUE;
  case NX_ID_PREVIEW_ZOOMIN: NxZoomIn(); return TRUE;
  case NX_ID_PREVIEW_ZOOMOUT: NxZoomOut(); return TRUE;
  default: return CWnd::OnCommand(wParam, lParam);
  }
}

void CPreviewView::OnDestroy()
{
  // What waited for the preview is taken in once it is gone (the watchers
  // run as the standing ends, after the window's own clean-up).
  std::unique_ptr<NxModalStanding> standing = std::move(m_impl->standing);
  CWnd::OnDestroy();
}

void CPreviewView::OnSysCommand(UINT id, LPARAM lParam)
{
  if ((id & 0xFFF0) == SC_CLOSE)
    NxClose();
  else
    CWnd::OnSysCommand(id, lParam);
}
