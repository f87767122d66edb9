// The monitor's main frame: menu and accelerators 145, tool bar 128 with the
// Suspend and Resume faces of button 32775, the status bar, the hosting
// container's messages and the reload trigger. Without multiple-document
// frames the one session window fills the main frame.
#pragma once

#include "platform/qt/frame.h"
#include "platform/qt/toolbar.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
public:
  CToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;
  bool m_hosted = false;
  HWND m_container = nullptr;
  bool m_pageState = true;
  CWnd *m_openSheet = nullptr;
  bool m_suspendFace = true;

  void SetSuspendImage(bool suspend);

protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnClose() override;
  afx_msg void OnPolicyEditor();
  afx_msg void OnTriggerReload();
  afx_msg void OnUpdateExit(CCmdUI *cmdUI);
  afx_msg void OnUpdateSuspendResume(CCmdUI *cmdUI);
  DECLARE_MESSAGE_MAP()
};
