// The status viewer's main frame: tool bar, status bar with the clock and
// server panes, the keep-alive timer (1) and the clock timer (5), the
// commands that start the sibling programs and the user's applications, and
// the answers to the sibling programs' activation and close questions.
#pragma once

#include <ctime>
#include <memory>

#include "common/viewerbus.h"
#include "common/viewerdlgs.h"
#include "platform/qt/frame.h"

// The local time as "12Mar2005 09:05:01": day without a leading zero, the
// month's abbreviation, the year in four digits from 2000 on and as years
// since 1900 before.
CString FormatLocalTime();
CString FormatLocalTime(const struct tm &local);

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
public:
  static constexpr UINT kKeepAliveTimer = 1;
  static constexpr UINT kClockTimer = 5;

  CMainFrame();
  ~CMainFrame() override;

  CStatusBar m_wndStatusBar;
  CFlatToolBar m_wndToolBar;

  void StartKeepAlive(UINT periodMs);
  // The application's title changed (reported to a hosting container).
  void ReportTitleChange();
  // The sibling programs' and a container's questions, as the local bus brings them.
  void OnActivateRequest();
  void OnCloseRequest();
  CNxViewerBus *Bus() const { return m_bus.get(); }

  int OnCreate(LPCREATESTRUCT cs) override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  // While a request waits for the server or statuses are on their way,
  // the idle text says so.
  void GetMessageString(UINT id, CString &message) const override;

protected:
  afx_msg void OnPolicyEditor();
  afx_msg void OnLogViewer();
  afx_msg void OnRealTimeMonitor();
  afx_msg void OnExternalApp(UINT id);
  afx_msg void OnQuitAll();
  afx_msg void OnUpdateServerPane(CCmdUI *cmdUI);
  afx_msg void OnUpdateClockPane(CCmdUI *cmdUI);
  afx_msg void OnUpdateExit(CCmdUI *cmdUI);
  DECLARE_MESSAGE_MAP()

private:
  std::unique_ptr<CNxViewerBus> m_bus;
  void launch(int sibling, UINT failureId, UINT icon);
};
