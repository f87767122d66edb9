/*
 * Supplies the strings and two dialog templates for choosing the machines on which a policy or
 * user database is installed or uninstalled. The data sits in constant tables, and one function
 * registers them together with the server operation and policy warning resources. Each table is
 * looked up by one id first, so repeated calls do not add it again.
 */
#include "shell/res/rwinstallres.h"

#include "common/policywarning.h"
#include "common/res/serveropres.h"
#include "common/serveroperationdlg.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/listctrl.h"

namespace {

const NxStringResource kStrings[] = {
    {281, "Network Objects"},
    {507, "Install Policy Module"},
    {508, "Uninstall Policy"},
    {509, "Install Policy on:"},
    {510, "Uninstall Policy from:"},
    {511, "No machines eligible for Policy installation!"},
    {512, "Nothing was selected!"},
    {513, "Install Policy"},
    {514, "Uninstall Policy"},
    {629, "Install User Database"},
    {630, "Install User Database on:"},
    {631, "Install User Database"},
};
// Kept out of kStrings so that it has its own presence test: whether 664 is already known has no
// bearing on the other strings.
const NxStringResource kLocalMode[] = {{664, "\"Not supported in local mode\""}};

// The sizes fit the template's 401 x 134: the buttons end at 334 + 60 = 394 and the grid at 7 +
// 120 = 127, leaving a margin of 7 both ways.
const NxDlgItem kTargetsItems[] = {
    {IDC_TARGET_GRID, NX_CTL_LISTVIEW, "", LVS_REPORT | WS_BORDER | WS_TABSTOP, 7, 7, 320, 120},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 334, 7, 60, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 334, 24, 60, 14},
    {IDC_SELECT_ALL, NX_CTL_BUTTON, "&Select All", BS_PUSHBUTTON | WS_TABSTOP, 334, 50, 60, 14},
    {IDC_CLEAR_ALL, NX_CTL_BUTTON, "&Clear All", BS_PUSHBUTTON | WS_TABSTOP, 334, 67, 60, 14},
};

// LBS_OWNERDRAWFIXED leaves the painting of the rows to the dialog's code. The list must stay
// inside the group box: 14 + 166 = 180, against the box's right edge at 187.
const NxDlgItem kListItems[] = {
    {IDC_TARGET_GROUP, NX_CTL_BUTTON, "", BS_GROUPBOX, 7, 7, 180, 150},
    {IDC_TARGET_LIST, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 14, 19, 166,
     132},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 194, 7, 55, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 194, 24, 55, 14},
    {IDC_TARGET_CLEAR, NX_CTL_BUTTON, "C&lear", BS_PUSHBUTTON | WS_TABSTOP, 194, 50, 55, 14},
    {IDC_TARGET_ALL, NX_CTL_BUTTON, "&All", BS_PUSHBUTTON | WS_TABSTOP, 194, 67, 55, 14},
    {IDC_TARGET_HOSTS, NX_CTL_BUTTON, "Hos&ts", BS_PUSHBUTTON | WS_TABSTOP, 194, 84, 55, 14},
    {IDC_TARGET_ROUTERS, NX_CTL_BUTTON, "&Routers", BS_PUSHBUTTON | WS_TABSTOP, 194, 101, 55, 14},
    {57670, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 194, 143, 55, 14},
};

const NxDlgTemplate kTemplates[] = {
    {IDD_INSTALL_TARGETS, "Install", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 401, 134, nullptr, 0,
     kTargetsItems, sizeof kTargetsItems / sizeof kTargetsItems[0]},
    {IDD_INSTALL_TARGET_LIST, "Install Policy", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 256, 164, nullptr, 0,
     kListItems, sizeof kListItems / sizeof kListItems[0]},
};

}  // namespace

void RwAddInstallResources() {
  NxAddServerOperationResources();
  NxAddPolicyWarningResources();
  // 511 stands for the whole of kStrings, so it must remain in that table.
  if (!NxFindString(511))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  if (!NxFindString(664))
    NxAddStringTable(kLocalMode, 1);
  // Both templates go in together, on the test of the first alone.
  if (!NxFindDialogTemplate(IDD_INSTALL_TARGETS))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
