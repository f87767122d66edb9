/*
 * Builds the editor's frame window and ties it to the application object and its CAppConf, which
 * loads the mode's tool bar and menu. Closing or deleting the frame undoes those ties.
 */
#include "mainfrm.h"

#include "platform/qt/afxids.h"
#include "rulewright.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
  CRulewrightApp *app = RwGetApp();
  // Another frame may be registered by now, and its ties must stay.
  if (app && app->GetMainFrame() == this) {
    app->GetAppConf().DetachFrame();
    app->SetMainFrame(nullptr);
  }
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
  if (CFrameWnd::OnCreate(cs) == -1)
    return -1;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS))
    return -1;
  static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 4))
    return -1;
  CRulewrightApp *app = RwGetApp();
  if (app) {
    app->SetMainFrame(this);
    CAppConf &conf = app->GetAppConf();
    // CAppConf gets the bar and the frame before it is asked to load anything into them.
    conf.SetToolBar(&m_wndToolBar);
    conf.SetMainFrame(this);
    if (!conf.LoadToolBar(TRUE))
      return -1;
    conf.LoadMainMenu();
  }
  return 0;
}

void CMainFrame::OnDestroy()
{
  CRulewrightApp *app = RwGetApp();
  if (app && app->GetMainFrame() == this)
    app->GetAppConf().DetachFrame();
  CFrameWnd::OnDestroy();
}
