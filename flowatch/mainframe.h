// The monitor's main frame: menu and accelerators 145, tool bar 128 with the
// Suspend and Resume faces of button 32775, the status bar, the hosting
// container's messages and the reload trigger. Without multiple-document
// frames the one session window fills the main frame.
#pragma once

#include <memory>

#include "common/viewerbus.h"
#include "common/viewerdlgs.h"
#include "platform/qt/frame.h"
#include "platform/qt/toolbar.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
public:
  CMainFrame();
  ~CMainFrame() override;

  CFlatToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;
  // The data page's default-scaling choice, kept for every sheet of the run.
  bool m_pageState = true;
  // The setup sheet while it is shown.
  CWnd *m_openSheet = nullptr;
  bool m_suspendFace = true;

  void SetSuspendImage(bool suspend);
  // After the login: the frame answers the siblings and a hosting container
  // for this server from now on.
  void OnLoggedIn(const char *server, const char *user);
  CNxViewerBus &Bus() { return *m_bus; }
  // A container said hello: File Exit is then the container's.
  bool IsHosted() const { return m_bus->IsHosted(); }
  void PostNcDestroy() override;
  // While a request waits for the server, the idle text says so.
  void GetMessageString(UINT id, CString &message) const override;

  // Held by a command while it talks to the server: its request's wait and
  // the boxes that tell how it went run loops that take every queued
  // message, and a close taken there (a sibling's kill, a container's end)
  // would destroy the window and the session under the running command,
  // its open box with them. Such a close waits until the last command ends.
  class ServerCommand {
  public:
    ServerCommand();
    ~ServerCommand();
    ServerCommand(const ServerCommand &) = delete;
    ServerCommand &operator=(const ServerCommand &) = delete;
  };

protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnClose() override;
  afx_msg void OnPolicyEditor();
  afx_msg void OnTriggerReload();
  afx_msg void OnUpdateExit(CCmdUI *cmdUI);
  afx_msg void OnUpdateSuspendResume(CCmdUI *cmdUI);
  DECLARE_MESSAGE_MAP()

private:
  std::unique_ptr<CNxViewerBus> m_bus;
  bool m_closeWaits = false;
  static int s_serverCommands;
};
