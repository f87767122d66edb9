// Template and texts of the Named Masks dialog (416).
#include "platform/core/strtable.h"
#include "rules/storedname.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "rules/maskdlg.h"

namespace {

// 512 and IDS_STORED_NAME_LOCAL also stand in the query dialogs' table with the same words. A new
// wording of 512 must be made in both places.
const NxStringResource kStrings[] = {
    {512, "Nothing was selected!"},
    {61699, "Use mask '%1' as current mask?"},
    {61700, "Store current mask as '%1'?"},
    {61701, "Delete mask '%1'?"},
    {61702, "Store mask as..."},
    {61703, "Enter new or existing mask name:"},
    {IDS_MASK_NAME_FIELD, "Mask name"},
    {IDS_STORED_NAME_LOCAL, kRwStoredNameLocalText},
};

// Fetch is IDOK and the default button, so Enter fetches the mask. The buttons stand 17 apart and
// the last ends at 106; a seventh would end at 123, below the dialog's height of 112.
const NxDlgItem kItems[] = {
    {IDC_MASK_LIST, NX_CTL_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 7, 120, 98},
    {IDOK, NX_CTL_BUTTON, "&Fetch", BS_DEFPUSHBUTTON | WS_TABSTOP, 134, 7, 50, 14},
    {IDC_MASK_STORE, NX_CTL_BUTTON, "&Store", BS_PUSHBUTTON | WS_TABSTOP, 134, 24, 50, 14},
    {IDC_MASK_STORE_AS, NX_CTL_BUTTON, "Store &as", BS_PUSHBUTTON | WS_TABSTOP, 134, 41, 50, 14},
    {IDC_MASK_REMOVE, NX_CTL_BUTTON, "&Remove", BS_PUSHBUTTON | WS_TABSTOP, 134, 58, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 134, 75, 50, 14},
    {57670, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 134, 92, 50, 14},
};

const NxDlgTemplate kTemplates[] = {
    {IDD_MASKS, "Named Masks", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 191, 112, nullptr, 0,
     kItems, sizeof kItems / sizeof kItems[0]},
};

}  // namespace

void RwAddMaskResources()
{
  // Not guarded by a test of one id, because some of these ids may already have come with the
  // query dialogs' strings while the rest have not.
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  if (!NxFindDialogTemplate(IDD_MASKS))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
