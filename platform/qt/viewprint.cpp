// A view's printing and print preview: the page loop over the printer DC of
// the print dialog, and a window that shows the pages one at a time.
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

#include "platform/qt/cdcinternal.h"
#include "platform/qt/ctlinternal.h"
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

// The page shown, scaled to the window with its proportions kept.
class PageWidget : public QWidget {
public:
  using QWidget::QWidget;
  QImage page;

protected:
  void paintEvent(QPaintEvent *) override
  {
    QPainter p(this);
    p.fillRect(rect(), Qt::darkGray);
    if (page.isNull())
      return;
    QSize size = page.size().scaled(this->size() - QSize(16, 16), Qt::KeepAspectRatio);
    QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.drawImage(target, page);
  }
};

void ResetPage(CDC *dc)
{
  if (QImage *image = dc ? NxDcImage(*dc) : nullptr)
    image->fill(Qt::white);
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
  return info->m_pPD->DoModal() == IDOK && info->m_pPD->GetPrinterDC();
}

BOOL CView::OnPreparePrinting(CPrintInfo *info) { return DoPreparePrinting(info); }
void CView::OnBeginPrinting(CDC *, CPrintInfo *) {}
void CView::OnPrint(CDC *dc, CPrintInfo *) { OnDraw(dc); }
void CView::OnEndPrinting(CDC *, CPrintInfo *) {}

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
    AfxMessageBox("The document could not be printed.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  UINT from = info.m_pPD->PrintAll() ? info.GetMinPage() : info.GetFromPage();
  UINT to = info.m_pPD->PrintAll() ? info.GetMaxPage() : info.GetToPage();
  bool failed = false;
  for (info.m_nCurPage = from; info.m_nCurPage <= to && info.m_nCurPage >= from; ++info.m_nCurPage) {
    info.m_bContinuePrinting = TRUE;
    int saved = dc->SaveDC();
    OnPrepareDC(dc, &info);
    if (!info.m_bContinuePrinting) {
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
    if (info.m_nCurPage == 0xFFFF)
      break;
  }
  if (failed)
    dc->AbortDoc();
  else
    dc->EndDoc();
  OnEndPrinting(dc, &info);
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
  QPointer<QWidget> viewWidget;  // the view is alive while its window is
  PageWidget *pageWidget = nullptr;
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
  top->resize(640, 860);
  HWND h = NxAttachWindow(top, this, nullptr, 0, 0, WS_OVERLAPPEDWINDOW);
  h->topLevel = true;
  h->text = "Print Preview";
  NxHookInput(h, top);
  auto *column = new QVBoxLayout(top);
  auto *buttons = new QHBoxLayout;
  struct Button {
    UINT id;
    const char *text;
  } const kButtons[] = {{NX_ID_PREVIEW_PRINT, "&Print..."},
                        {NX_ID_PREVIEW_NEXT, "&Next Page"},
                        {NX_ID_PREVIEW_PREV, "Pre&v Page"},
                        {NX_ID_PREVIEW_CLOSE, "&Close"}};
  for (const Button &b : kButtons)
    if (HWND c = NxCreateControl(this, NX_CTL_BUTTON, b.id, b.text, BS_PUSHBUTTON, RECT{0, 0, 90, 24}))
      buttons->addWidget(c->widget);
  buttons->addStretch(1);
  column->addLayout(buttons);
  m_impl->pageWidget = new PageWidget(top);
  column->addWidget(m_impl->pageWidget, 1);

  CDC *dc = CDC::FromHandle(m_info->m_pPD->NxPreviewDC());
  m_view->OnBeginPrinting(dc, m_info.get());
  m_known = 0;
  m_ended = false;
  if (Draw(std::max(1u, m_info->GetMinPage())))
    m_page = std::max(1u, m_info->GetMinPage());
  else
    m_page = 1, m_ended = true;
  top->show();
  return TRUE;
}

bool CPreviewView::Draw(UINT page)
{
  CDC *dc = CDC::FromHandle(m_info->m_pPD->NxPreviewDC());
  if (!dc || !m_impl->viewWidget || NxRecOf(m_impl->viewWidget) == nullptr ||
      NxRecOf(m_impl->viewWidget)->owner != m_view)
    return false;
  if (page < m_info->GetMinPage() || page > m_info->GetMaxPage())
    return false;
  ResetPage(dc);
  int saved = dc->SaveDC();
  m_info->m_nCurPage = page;
  m_info->m_bContinuePrinting = TRUE;
  m_view->OnPrepareDC(dc, m_info.get());
  if (!m_info->m_bContinuePrinting) {
    dc->RestoreDC(saved);
    return false;
  }
  m_info->m_rectDraw.SetRect(0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
  m_view->OnPrint(dc, m_info.get());
  dc->RestoreDC(saved);
  if (QImage *image = NxDcImage(*dc))
    m_impl->pageWidget->page = image->copy();
  m_impl->pageWidget->update();
  m_known = std::max(m_known, page);
  if (m_hWnd) {
    UINT count = m_info->GetMaxPage() != 0xFFFF ? m_info->GetMaxPage() : (m_ended ? m_known : 0);
    if (CWnd *next = GetDlgItem(NX_ID_PREVIEW_NEXT))
      next->EnableWindow(count == 0 || page < count);
    if (CWnd *prev = GetDlgItem(NX_ID_PREVIEW_PREV))
      prev->EnableWindow(page > m_info->GetMinPage());
  }
  return true;
}

UINT CPreviewView::NxPageCount()
{
  if (m_info->GetMaxPage() != 0xFFFF)
    return m_info->GetMaxPage() >= m_info->GetMinPage() ? m_info->GetMaxPage() - m_info->GetMinPage() + 1 : 0;
  if (!m_ended) {
    // Draws the pages after the last one known until the view says the job ends.
    UINT p = m_known + 1;
    while (p < 0xFFFF && Draw(p))
      ++p;
    m_ended = true;
    Draw(m_page);
  }
  return m_known;
}

BOOL CPreviewView::NxNextPage()
{
  if (!m_hWnd || !Draw(m_page + 1)) {
    if (m_hWnd && m_info->GetMaxPage() == 0xFFFF && !m_ended) {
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
  if (!m_hWnd || m_page <= m_info->GetMinPage() || !Draw(m_page - 1))
    return FALSE;
  --m_page;
  return TRUE;
}

void CPreviewView::NxClose()
{
  if (!m_hWnd)
    return;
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
  case NX_ID_PREVIEW_PRINT: NxPrint(); return TRUE;
  default: return CWnd::OnCommand(wParam, lParam);
  }
}

void CPreviewView::OnSysCommand(UINT id, LPARAM lParam)
{
  if ((id & 0xFFF0) == SC_CLOSE)
    NxClose();
  else
    CWnd::OnSysCommand(id, lParam);
}
