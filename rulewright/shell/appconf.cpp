/*
 * Switches the main window between the editor's modes by loading the menu, accelerators and tool
 * bar that share one resource id. SetMode stores the new mode first, because LoadToolBar and
 * LoadMainMenu read it from m_mode, and puts the old one back when either fails. The frame and the
 * bar are borrowed and may be null; the menu is owned here, so it has to leave the frame before it
 * is destroyed.
 */
#include "shell/appconf.h"

#include "platform/core/strtable.h"
#include "platform/qt/menu.h"
#include "platform/qt/toolbar.h"
#include "shell/mainfrm.h"
#include "shell/res/rwres.h"
#include "shell/rulewright.h"

IMPLEMENT_DYNAMIC(CAppConf, CEditorMode)

namespace {

bool GlobalMode()
{
  CRulewrightApp *app = RwGetApp();
  return app && app->m_globalMode;
}

// Position of the top-level menu that the editor deletes from the standard menu.
constexpr int kTopologyPosition = 5;

}  // namespace

// No bar or frame is attached yet, so this stores the mode and loads nothing.
CAppConf::CAppConf() { SetMode(RW_MODE_NONE); }

CAppConf::~CAppConf() { DetachFrame(); }

void CAppConf::DetachFrame()
{
  // The frame lets go of the menu only if its window exists and it still shows this very one; the
  // reset below then destroys it.
  if (m_mainFrame && m_mainFrame->m_hWnd && m_menu && m_mainFrame->GetMenu() == m_menu.get())
    m_mainFrame->SetMenu(nullptr);
  m_mainFrame = nullptr;
  m_toolBar = nullptr;
  m_menu.reset();
}

unsigned CAppConf::MenuIdOfMode(unsigned mode)
{
  switch (mode) {
  case RW_MODE_STANDARD: return IDR_MENU_STANDARD;
  case RW_MODE_ROUTERS: return IDR_MENU_ROUTERS;
  case RW_MODE_VLAN: return IDR_MENU_VLAN;
  default: return IDR_MAINFRAME;
  }
}

BOOL CAppConf::SetMode(unsigned mode)
{
  unsigned old = m_mode;
  m_mode = mode;
  BOOL ok = TRUE;
  if (m_toolBar && !LoadToolBar(FALSE))
    ok = FALSE;
  // After a failed tool bar the menu is not tried, so it still shows the old mode.
  if (ok && m_mainFrame && !LoadMainMenu())
    ok = FALSE;
  if (!ok) {
    m_mode = old;
    // Bring back what the old mode showed; the first failure is what counts.
    if (m_toolBar)
      LoadToolBar(FALSE);
    if (m_mainFrame)
      LoadMainMenu();
  }
  return ok;
}

BOOL CAppConf::LoadToolBar(BOOL initial)
{
  if (!m_toolBar)
    return FALSE;
  if (!m_toolBar->LoadToolBar(MenuIdOfMode(m_mode)))
    return FALSE;
  // The frame lays the bar out anew (a bar of another length).
  if (!initial && m_mainFrame && m_mainFrame->m_hWnd)
    m_mainFrame->RecalcLayout();
  return TRUE;
}

BOOL CAppConf::LoadMainMenu()
{
  if (!m_mainFrame)
    return FALSE;
  unsigned id = MenuIdOfMode(m_mode);
  auto menu = std::make_unique<CMenu>();
  if (!menu->LoadMenu(id))
    return FALSE;
  // Positions count from 0, so 5 is the sixth top-level menu. This runs before the last menu is
  // looked up, whose index comes from the count after the deletion.
  if (id == IDR_MENU_STANDARD)
    menu->DeleteMenu(kTopologyPosition, MF_BYPOSITION);
  if (GlobalMode()) {
    CString text;
    CMenu *help = menu->GetSubMenu(menu->GetMenuItemCount() - 1);
    if (help && AfxLoadString(IDS_ABOUT_GLOBAL, text))
      help->ModifyMenu(ID_APP_ABOUT_CMD, MF_BYCOMMAND | MF_STRING, ID_APP_ABOUT_CMD, text);
  }
  if (g_bSecurityPolicy && !g_bBandwidthPolicy && !g_bCompressionPolicy)
    if (CMenu *file = menu->GetSubMenu(0))
      file->DeleteMenu(ID_POLICY_DELETE, MF_BYCOMMAND);
  // The frame takes the new menu before m_menu drops the old one, so it does not point at a
  // destroyed menu, and a failure leaves the old one in place.
  if (!m_mainFrame->SetMenu(menu.get()))
    return FALSE;
  m_menu = std::move(menu);
  m_mainFrame->m_hAccelTable = LoadAccelerators(nullptr, id);
  return TRUE;
}
