// A gateway's pre-shared IKE secret given as a person gives it: the VPN tab's
// IKE scheme edited, Pre-Shared Secret on, Edit Secrets, a peer's row picked
// and its secret typed and set.
#pragma once

#include <string>

#include "common/nxbaseobj.h"
#include "netobj/res/rwhostres.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/test/dialogscript.h"
#include "tests/rulewright/support/managerpick.h"
#include "vpn/res/rwsecretres.h"

// Selects the IKE scheme in the VPN tab's list of schemes (left as it is when
// the list has none).
inline void SelectIkeScheme(NxDialogDriver &d)
{
  auto *schemes = dynamic_cast<CListBox *>(d.Item(IDC_VPN_SCHEMES));
  for (int i = 0; schemes && i < schemes->GetCount(); ++i)
    if (std::string(static_cast<CNxObject *>(schemes->GetItemDataPtr(i))->GetSymbolInfo()->GetTypeName()) == "IKE")
      d.Select(IDC_VPN_SCHEMES, i);
}

// A gateway's sheet: the VPN tab, its IKE scheme edited, and the sheet's OK
// (which comes once the scheme's windows are done).
inline void EditIkeFromVpnTab(NxDialogDriver &d)
{
  PickSheetTab(d, "VPN");
  SelectIkeScheme(d);
  d.Click(IDC_VPN_EDIT);
  d.Click(IDOK);
}

// IKE Properties: Pre-Shared Secret turned on, Edit Secrets, OK.
inline void EditPresharedSecrets(NxDialogDriver &d)
{
  if (d.Check(1191) != BST_CHECKED)
    d.Click(1191);  // Pre-Shared Secret
  d.Click(189);     // Edit Secrets
  d.Click(IDOK);
}

// The row of the shared secrets list naming peer, -1 when there is none.
inline int SharedSecretRow(NxDialogDriver &d, const char *peer)
{
  auto *rows = dynamic_cast<CListCtrl *>(d.Item(IDC_SECRETS_LIST));
  int row = -1;
  for (int i = 0; rows && i < rows->GetItemCount(); ++i)
    if (rows->GetItemText(i, 0) == peer)
      row = i;
  return row;
}

// Shared Secrets: the row clicked (when there is one), Edit, the secret typed,
// Set, OK.
inline void TypeSharedSecret(NxDialogDriver &d, int row, const char *secret)
{
  if (row >= 0)
    d.ClickListItem(IDC_SECRETS_LIST, row);
  d.Click(IDC_SECRETS_EDIT);
  d.Type(IDC_SECRETS_TEXT, secret);
  d.Click(IDC_SECRETS_SET);
  d.Click(IDOK);
}
