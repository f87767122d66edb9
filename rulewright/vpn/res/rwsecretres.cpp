/*
 * Supplies the strings and the dialog template of the shared secrets dialog from static tables.
 * RwAddSharedSecretResources adds the strings that are still missing, and adds the template only
 * when none with the dialog's id is found, so it can be called again. CSharedSecretDlg calls it
 * from its constructor, before its window is built and its column titles are loaded.
 */
#include "vpn/res/rwsecretres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/window.h"

namespace {

// The trailing spaces of the last two strings count: the dialog makes each column as wide as its
// title plus 15, so trimming them would narrow the columns.
const NxStringResource kStrings[] = {
    {IDS_SECRETS_LOCAL_MODE, "Not Supported in Local Mode"},
    {IDS_SECRETS_SELECT, "Select machine from the left column"},
    {IDS_SECRETS_BAD, "The secret must be at least six characters long, and contain four different characters."},
    {IDS_SECRETS_NOT_SET, "You have edited a shared secret, however you did not apply it (by clicking on the 'set' "
                          "button).\n Are you sure you want to exit this dialog box ?"},
    {IDS_SECRETS_PEER, "Peer Name           "},
    {IDS_SECRETS_SECRET, "Shared Secret       "},
};

constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

// The four NXS_HIDDEN items form the editor, which CSharedSecretDlg::ShowEditor shows and hides as
// one. Edit and Remove start disabled until the dialog has a row for them to act on.
const NxDlgItem kItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Shared Secrets List: ", BS_GROUPBOX, 7, 7, 236, 120},
    {IDC_SECRETS_LIST, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
     14, 19, 222, 80},
    {IDC_SECRETS_EDIT, NX_CTL_BUTTON, "&Edit", kButton | WS_DISABLED, 14, 105, 50, 14},
    {IDC_SECRETS_REMOVE, NX_CTL_BUTTON, "&Remove", kButton | WS_DISABLED, 70, 105, 50, 14},
    {IDC_SECRETS_GROUP, NX_CTL_BUTTON, "", BS_GROUPBOX | NXS_HIDDEN, 7, 131, 236, 30},
    {IDC_SECRETS_LABEL, NX_CTL_STATIC, "Enter secret:", NXS_HIDDEN, 14, 145, 50, 8},
    {IDC_SECRETS_TEXT, NX_CTL_EDIT, "", ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP | NXS_HIDDEN, 66, 143, 118, 12},
    {IDC_SECRETS_SET, NX_CTL_BUTTON, "Set", kButton | NXS_HIDDEN, 190, 142, 45, 14},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 137, 168, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", kButton, 193, 168, 50, 14},
};

const NxDlgTemplate kTemplates[] = {
    {IDD_SHARED_SECRETS, "Shared Secrets", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 250, 189, nullptr,
     8, kItems, sizeof kItems / sizeof kItems[0]},
};

}  // namespace

void RwAddSharedSecretResources()
{
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  if (!NxFindDialogTemplate(IDD_SHARED_SECRETS))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
