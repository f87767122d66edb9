/*
 * Sets up the guarded object dialog with the keys' own New sub-menu and caption, and routes its
 * one command to OnNewSpi.
 */
#include "rules/keysmanager.h"

#include "common/nxkeyobj.h"

namespace {
// The "KeysType" sub-menu of the cell menus and its one command.
constexpr int kKeysNewMenu = 22;
constexpr UINT kNewSpi = 32881;
constexpr UINT kKeysCaption = 693;
}  // namespace

BEGIN_MESSAGE_MAP(CKeysManagerDlg, CGuardedObjDialog)
  ON_COMMAND(kNewSpi, OnNewSpi)
END_MESSAGE_MAP()

CKeysManagerDlg::CKeysManagerDlg(CWnd *owner, CNxObjectCategory *keys, CNxObjectCategory *queries, CWnd *parent)
    : CGuardedObjDialog(0x40000, owner, keys, queries, kKeysNewMenu, kKeysCaption, kKeysCaption, parent)
{
}

void CKeysManagerDlg::OnNewSpi()
{
  // Checked before the key is made, so a refusal leaves nothing to free.
  if (!ReleaseAtLeast(3))
    return;
  AddNewObject(m_category, new CNxSpiKeyObj, nullptr);
}
