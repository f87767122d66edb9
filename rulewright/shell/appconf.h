// The editor's application mode (standard, router management, VLAN): the main
// menu, accelerators and tool-bar buttons of the mode over the mode word and
// its features (CEditorMode).
#pragma once

#include <memory>

#include "rules/editormode.h"

class CToolBar;
class CMenu;
class CMainFrame;

class CAppConf : public CEditorMode {
  DECLARE_DYNAMIC(CAppConf)
public:
  CAppConf();
  ~CAppConf() override;

  // Stores the mode and reloads the tool bar and the main menu where they
  // exist; when either load fails the old mode is put back. FALSE then.
  BOOL SetMode(unsigned mode);
  BOOL LoadToolBar(BOOL initial);
  BOOL LoadMainMenu();

  // The mode's resource id: menu, accelerators and tool bar.
  static unsigned MenuIdOfMode(unsigned mode);

  void SetToolBar(CToolBar *bar) { m_toolBar = bar; }
  void SetMainFrame(CMainFrame *frame) { m_mainFrame = frame; }
  CToolBar *GetToolBar() const { return m_toolBar; }
  CMainFrame *GetMainFrame() const { return m_mainFrame; }
  // The menu shown on the frame (owned here).
  CMenu *GetMainMenu() const { return m_menu.get(); }
  // Forgets the frame and its bar (the frame is going).
  void DetachFrame();

private:
  CToolBar *m_toolBar = nullptr;
  CMainFrame *m_mainFrame = nullptr;
  std::unique_ptr<CMenu> m_menu;
};
