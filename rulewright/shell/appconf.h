// The editor's application mode (standard, router management, VLAN): the main
// menu, accelerators and tool-bar buttons of the mode, its features, and the
// sub-menus of the cell-menu resource that the views and managers offer.
#pragma once

#include <memory>

#include "platform/core/object.h"

class CToolBar;
class CMenu;
class CMainFrame;

enum : unsigned {
  RW_MODE_NONE = 0,
  RW_MODE_STANDARD = 0xFFFF,
  RW_MODE_ROUTERS = 259,
  RW_MODE_VLAN = 1024,
};

// Feature bits of the mode word.
enum : unsigned {
  RW_FEATURE_ADDRESS_TRANSLATION = 4,
  RW_FEATURE_TIME_COLUMN = 16,
  RW_FEATURE_PROTOCOL_TYPE = 32,
  RW_FEATURE_ACCESS_LISTS = 256,
  RW_FEATURE_ALL_PROPERTIES = 512,
  RW_FEATURE_VLAN = 1024,
};

class CAppConf : public CObject {
  DECLARE_DYNAMIC(CAppConf)
public:
  CAppConf();
  ~CAppConf() override;

  // Stores the mode and reloads the tool bar and the main menu where they
  // exist; when either load fails the old mode is put back. FALSE then.
  BOOL SetMode(unsigned mode);
  unsigned GetMode() const { return m_mode; }
  BOOL LoadToolBar(BOOL initial);
  BOOL LoadMainMenu();
  BOOL HasFeature(unsigned bits) const { return (m_mode & bits) != 0; }

  // The mode's resource id: menu, accelerators and tool bar.
  static unsigned MenuIdOfMode(unsigned mode);

  int GetSourceCellMenuIndex() const;
  int GetServiceCellMenuIndex() const;
  int GetServiceNewMenuIndex() const;
  int GetNetObjManagerMenuIndex() const;
  int GetDestinationNewMenuIndex() const;
  int GetSourceNewMenuIndex() const;
  int GetResourceManagerMenuIndex() const;
  int GetServiceManagerMenuIndex() const;
  int GetServerManagerMenuIndex() const;

  void SetToolBar(CToolBar *bar) { m_toolBar = bar; }
  void SetMainFrame(CMainFrame *frame) { m_mainFrame = frame; }
  CToolBar *GetToolBar() const { return m_toolBar; }
  CMainFrame *GetMainFrame() const { return m_mainFrame; }
  // The menu shown on the frame (owned here).
  CMenu *GetMainMenu() const { return m_menu.get(); }
  // Forgets the frame and its bar (the frame is going).
  void DetachFrame();

private:
  unsigned m_mode = RW_MODE_NONE;
  CToolBar *m_toolBar = nullptr;
  CMainFrame *m_mainFrame = nullptr;
  std::unique_ptr<CMenu> m_menu;
};
