/*
 * Answers which cell-menu sub-menu each cell or manager opens, from the mode word and, for some,
 * the policy flags. Modes are compared as whole words, not through HasFeature: standard's 0xFFFF
 * holds every bit of 259 and 1024, so a bit test would take it for routers or VLAN.
 */
#include "rules/editormode.h"

#include "rules/editorhost.h"

IMPLEMENT_DYNAMIC(CEditorMode, CObject)

CEditorMode::~CEditorMode() = default;

int CEditorMode::GetSourceCellMenuIndex() const { return m_mode == RW_MODE_ROUTERS ? 0 : 4; }

int CEditorMode::GetServiceCellMenuIndex() const { return m_mode == RW_MODE_ROUTERS ? 0 : 20; }

int CEditorMode::GetServiceNewMenuIndex() const { return m_mode == RW_MODE_ROUTERS ? 27 : 12; }

int CEditorMode::GetNetObjManagerMenuIndex() const
{
  if (m_mode == RW_MODE_ROUTERS)
    return 29;
  if (m_mode == RW_MODE_VLAN)
    return 30;
  return g_bSecurityPolicy ? 8 : 32;
}

int CEditorMode::GetDestinationNewMenuIndex() const
{
  if (m_mode == RW_MODE_ROUTERS)
    return 40;
  return m_mode == RW_MODE_VLAN ? 30 : 21;
}

int CEditorMode::GetSourceNewMenuIndex() const { return m_mode == RW_MODE_ROUTERS ? 40 : 11; }

// The mode plays no part here. Security with bandwidth gives 38, bandwidth alone 39, security
// alone 19.
int CEditorMode::GetResourceManagerMenuIndex() const
{
  if (g_bBandwidthPolicy || g_bCompressionPolicy)
    return g_bSecurityPolicy ? 38 : 39;
  return 19;
}

int CEditorMode::GetServiceManagerMenuIndex() const
{
  if (m_mode == RW_MODE_ROUTERS)
    return 27;
  if (g_bBandwidthPolicy || g_bCompressionPolicy)
    return g_bSecurityPolicy ? 33 : 34;
  return 9;
}

int CEditorMode::GetServerManagerMenuIndex() const { return m_mode == RW_MODE_ROUTERS ? 28 : 26; }
