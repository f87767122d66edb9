/*
 * Holds the layout of the Add Interface dialog as static tables and registers it on request.
 */
#include "bandwidth/res/rwaddifres.h"

#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/listctrl.h"

namespace {

// The list takes one selection and its rows are painted by the program. The buttons, 50 wide with
// gaps of 10, start at 7, 67 and 127 and end at 177, level with the list's right edge.
const NxDlgItem kAddInterfaceItems[] = {
    {IDC_ADD_INTERFACE_LIST, NX_CTL_LISTVIEW, "",
     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED | WS_BORDER |
         WS_TABSTOP,
     7, 7, 170, 120},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 134, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 67, 134, 50, 14},
    {IDHELP, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 127, 134, 50, 14},
};

const NxDlgTemplate kTemplates[] = {
    {IDD_ADD_INTERFACE, "Add Interface", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 184, 155, nullptr, 0,
     kAddInterfaceItems, sizeof kAddInterfaceItems / sizeof kAddInterfaceItems[0]},
};

}  // namespace

void RwAddInterfaceTargetResources()
{
  // One lookup is enough, since the table holds a single template.
  if (!NxFindDialogTemplate(IDD_ADD_INTERFACE))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
