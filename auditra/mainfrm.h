// The log viewer's main frame: tool bar with the log-mode box, status bar,
// the keep-alive timer, the Window menu's launches and the answers on the
// local bus (siblings and a hosting container).
#pragma once

#include <memory>

#include "common/viewerbus.h"
#include "common/viewerdlgs.h"
#include "platform/qt/controls.h"
#include "platform/qt/frame.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
public:
  CMainFrame();
  ~CMainFrame() override;

  CFlatToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;
  CComboBox m_modeCombo;

  // After the login: the bus answers for this server from now on.
  void OnLoggedIn();
  void NotifyContainerTitleChanged();
  void NotifyContainerSelfClose();
  // Selects a mode in the box and switches to it as a pick would, opening
  // name (empty: the mode's live log).
  void SelectMode(int index, const char *name = "");
  // Shows a mode in the box without switching.
  void ShowMode(int index) { m_modeCombo.SetCurSel(index); }
  CNxViewerBus &Bus() { return *m_bus; }
  // Ends the program once the caller's handler has returned: the view and
  // its record client are still on the stack when they ask for it.
  void PostQuit();
  // Keep-alive requests sent so far.
  int KeepAlivesSent() const { return m_keepAlives; }

  void OnTimer(UINT_PTR id) override;
  void OnClose() override;
  void GetMessageString(UINT id, CString &message) const override;
  void PostNcDestroy() override;
  // "SERVER - Norvane Log Viewer - [LOG]", whenever the framework renews the title.
  void OnUpdateFrameTitle(BOOL addToTitle) override;

protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  afx_msg void OnModeSelected();
  afx_msg void OnPolicyEditor();
  afx_msg void OnSystemStatus();
  afx_msg void OnUpdateSystemStatus(CCmdUI *cmdUI);
  afx_msg void OnExternalApp(UINT id);
  afx_msg void OnCloseAll();
  afx_msg void OnUpdateExit(CCmdUI *cmdUI);
  afx_msg void OnUpdateGuard(CCmdUI *cmdUI);
  afx_msg void OnUpdateSelectionPane(CCmdUI *cmdUI);
  afx_msg void OnUpdateServerPane(CCmdUI *cmdUI);
  afx_msg LRESULT OnQuitPosted(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

private:
  void ApplyMode(int index, const char *name = "");
  std::unique_ptr<CNxViewerBus> m_bus;
  int m_keepAlives = 0;
};
