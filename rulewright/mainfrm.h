// The editor's main window: tool bar and status bar, and the menu and tool
// bar of the application mode (loaded through CAppConf).
#pragma once

#include "platform/qt/frame.h"
#include "platform/qt/toolbar.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
public:
  CMainFrame();
  ~CMainFrame() override;

  CToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;

  // What a hosting container is told; nothing hosts the editor yet.
  void NotifyContainerTitleChanged() {}
  void NotifyContainerSelfClose() {}

protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
};
