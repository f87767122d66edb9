/*
 * Hosts the rule tree and the grid in one splitter and passes size, activation and the document on
 * to them. OnCreate makes both panes and sets m_created only when both exist; the later handlers
 * rely on that flag before they touch a pane. The document may arrive after the window, so
 * OnInitialUpdate attaches the panes again.
 */
#include "bandwidth/qdview.h"

#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdtreeview.h"
#include "common/nxobjstore.h"
#include "platform/core/apphooks.h"
#include "platform/qt/document.h"
#include "platform/qt/frame.h"

IMPLEMENT_DYNCREATE(CQDView, CView)

CQDView::~CQDView() = default;

BOOL CQDView::PreCreateWindow(CREATESTRUCT &cs)
{
  cs.style |= WS_CLIPCHILDREN;
  return CView::PreCreateWindow(cs);
}

int CQDView::OnCreate(LPCREATESTRUCT cs)
{
  if (CView::OnCreate(cs) == -1)
    return -1;
  // Returning -1 from OnCreate makes the window's creation fail.
  if (!m_splitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
    return -1;
  CCreateContext context;
  context.m_pCurrentDoc = GetDocument();
  // The width of 150 fixes the first column; the second column takes what is left, so its size is
  // given as 0.
  m_splitter.CreateView(0, 0, RUNTIME_CLASS(CQDTreeView), CSize(kTreeWidth, 0), &context);
  m_splitter.CreateView(0, 1, RUNTIME_CLASS(CQDRulesView), CSize(0, 0), &context);
  m_treeView = dynamic_cast<CQDTreeView *>(m_splitter.GetPane(0, 0));
  m_rulesView = dynamic_cast<CQDRulesView *>(m_splitter.GetPane(0, 1));
  // Both panes or the tab stays blank: the bandwidth code expects both.
  if (!m_treeView || !m_rulesView) {
    m_treeView = nullptr;
    m_rulesView = nullptr;
    return 0;
  }
  m_created = TRUE;
  AttachPanes();
  return 0;
}

void CQDView::AttachPanes()
{
  CDocument *doc = GetDocument();
  if (!doc || !m_created)
    return;
  // The comparison keeps a pane from being added to the same document twice, as this runs from
  // both OnCreate and OnInitialUpdate.
  if (m_treeView->GetDocument() != doc)
    doc->AddView(m_treeView);
  if (m_rulesView->GetDocument() != doc)
    doc->AddView(m_rulesView);
}

void CQDView::OnInitialUpdate()
{
  CView::OnInitialUpdate();
  // Read before AttachPanes, which would make it true and hide that the panes have just joined.
  const bool attached = m_created && m_rulesView->GetDocument() == GetDocument();
  AttachPanes();
  // Panes that joined the document only now take what it selected.
  if (m_created && !attached && GetDocument())
    m_rulesView->OnInitialUpdate();
}

void CQDView::OnActivateView(BOOL activate, CView *, CView *)
{
  if (!activate || !m_rulesView)
    return;
  if (CFrameWnd *frame = GetParentFrame())
    frame->SetActiveView(m_rulesView);
}

void CQDView::OnSize(UINT type, int cx, int cy)
{
  CView::OnSize(type, cx, cy);
  // Size messages can come before the splitter has a window.
  if (m_created && m_splitter.m_hWnd)
    m_splitter.MoveWindow(0, 0, cx, cy);
}

BOOL CQDView::HasWritePermission()
{
  CNxObjectStore *store = GetObjectStore();
  // Without an object store the answer is FALSE, so missing information means no write access.
  return store && (store->GetPermissions() & 0x400) ? TRUE : FALSE;
}
