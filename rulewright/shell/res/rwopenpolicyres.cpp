/*
 * Supplies the strings and four dialog templates for opening, deleting and viewing policies, among
 * them those installed on target machines. Item arrays describe the controls, the template table
 * joins each array to a caption and a size, and one function registers strings and templates if
 * they are not yet known. The open and delete dialogs share one layout, written once as a macro,
 * so a change to it moves both.
 */
#include "shell/res/rwopenpolicyres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/window.h"

namespace {

// The %1 in the delete question is a placeholder for the policy's name and must survive any
// rewording. The blanks at the end of the column headings are part of the texts.
const NxStringResource kStrings[] = {
    {IDS_INSTALLED_OLD_VERSION, "Only policies compiled and installed on version 4.1 targets can be viewed."},
    {IDS_INSTALLED_UNREACHABLE,
     "It is not possible to contact this machine to confirm the current installed policy.\nThe policy you will now "
     "view is the last policy installed on the machine by this management station."},
    {IDS_COLUMN_STATUS, "Status           "},
    {IDS_NOTHING_SELECTED, "Nothing was selected!"},
    {IDS_SNMP_ERRORS, "SNMP Errors "},
    {IDS_DELETE_LAST_POLICY, "You can not delete the last policy!"},
    {IDS_DELETE_POLICY_ASK, "You are about to delete policy: %1\nAre you sure?"},
    {IDS_COLUMN_POLICY, "Policy                "},
    {IDS_COLUMN_INSTALL_TIME, "Install Time                "},
    {IDS_INSTALLED_BY_OTHER,
     "The policy currently installed on the Firewalled machine was not installed by this management station.\nThe "
     "policy you will view now is the latest policy installed by this management station on the machine."},
    {IDS_INSTALLED_NONE,
     "Currently there is no policy installed on this machine.\nThe policy you will now view is the latest policy "
     "that was installed on the machine by this management station."},
    {IDS_COLUMN_TARGET, "Target        "},
    {IDS_CONTACTING_TARGET, "Contacting Target Machine..."},
    {IDS_NO_SECURITY_POLICIES, "No Security Policies Defined"},
    {IDS_NO_BANDWIDTH_POLICIES, "No Bandwidth Policies Defined"},
    {IDS_NO_COMPRESSION_POLICIES, "No Compression Policies Defined"},
    {IDS_NO_POLICIES, "No Policies Defined"},
    {IDS_OPEN_NONE_CHOSEN, "Please select a policy to open"},
    {IDS_LAST_SECURITY_POLICY, "You cat not delete the last Security Policy!"},
    {IDS_LAST_BANDWIDTH_POLICY, "You can not delete the last Bandwidth Policy!"},
    {IDS_LAST_COMPRESSION_POLICY, "You may not delete the last Compression Policy!"},
    {IDS_DELETE_NONE_CHOSEN, "Please select a policy to delete"},
};

// Only four captions differ between the two dialogs; ids, styles and places are the same, so code
// can address either by the same ids. The compression pair starts hidden but keeps its row at 86,
// which ends at 96 within the template's height of 104. Each list stands 2 units above its check
// box (52 against 54) to line up with it. The last item ends in a comma, so the macro has to be
// the whole content of an array's braces.
#define NX_CHOICE_ITEMS(allText, individualText, okText, cancelText)                                                  \
  {IDC_CHOOSE_ALL_NAMED, NX_CTL_BUTTON, allText, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 7, 150, 10},          \
      {IDC_CHOOSE_NAME, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 20, 20, 150, 80}, \
      {IDC_CHOOSE_INDIVIDUAL, NX_CTL_BUTTON, individualText, BS_AUTORADIOBUTTON, 7, 40, 150, 10},                   \
      {IDC_CHOOSE_SECURITY, NX_CTL_BUTTON, "&Security and Address Translation",                                      \
       BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP | WS_GROUP, 20, 54, 130, 10},                                       \
      {IDC_CHOOSE_SECURITY_LIST, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 155, 52, 110, 80}, \
      {IDC_CHOOSE_BANDWIDTH, NX_CTL_BUTTON, "&Bandwidth", BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP, 20, 70, 130,   \
       10},                                                                                                           \
      {IDC_CHOOSE_BANDWIDTH_LIST, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 155, 68, 110, 80}, \
      {IDC_CHOOSE_COMPRESSION, NX_CTL_BUTTON, "&Compression", BS_AUTOCHECKBOX | WS_TABSTOP | NXS_HIDDEN, 20, 86, 130, \
       10},                                                                                                           \
      {IDC_CHOOSE_COMPRESSION_LIST, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | NXS_HIDDEN, 155, \
       84, 110, 80},                                                                                                  \
      {IDOK, NX_CTL_BUTTON, okText, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 275, 7, 50, 14},                        \
      {IDCANCEL, NX_CTL_BUTTON, cancelText, BS_PUSHBUTTON | WS_TABSTOP, 275, 24, 50, 14},

// The button that reads Delete has the id IDOK and Close has IDCANCEL: a handler must go by the
// ids, not by the captions.
const NxDlgItem kDeleteItems[] = {
    NX_CHOICE_ITEMS("Delete all policies named:", "Delete individual policies by name", "Delete", "Close")};
const NxDlgItem kOpenItems[] = {
    NX_CHOICE_ITEMS("Open all policies named:", "Open individual policies by name", "OK", "Cancel")};
#undef NX_CHOICE_ITEMS

// Lists the policies that can be opened above those found on targets. The lower list and Show
// Policy have the same ids as in kInstalledItems, but here Open is the default button.
// LVS_SHOWSELALWAYS keeps the chosen row marked when the focus moves to a button.
const NxDlgItem kOpenSecurityItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "&Available Security Policies: ", BS_GROUPBOX, 7, 4, 200, 80},
    {IDC_AVAILABLE_POLICIES, NX_CTL_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 14, 16, 186, 62},
    {IDC_STATIC, NX_CTL_BUTTON, "&Security Policies on Targets: ", BS_GROUPBOX, 7, 90, 270, 90},
    {IDC_INSTALLED_LIST, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, 14, 102,
     256, 72},
    {IDC_RENAME_POLICY, NX_CTL_BUTTON, "&Rename...", BS_PUSHBUTTON | WS_TABSTOP, 214, 16, 60, 14},
    {IDC_DELETE_POLICY, NX_CTL_BUTTON, "&Delete", BS_PUSHBUTTON | WS_TABSTOP, 214, 33, 60, 14},
    {IDOK, NX_CTL_BUTTON, "&Open", BS_DEFPUSHBUTTON | WS_TABSTOP, 284, 7, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 284, 24, 50, 14},
    {57670, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 284, 41, 50, 14},
    {IDC_SHOW_POLICY, NX_CTL_BUTTON, "&Show Policy", BS_PUSHBUTTON | WS_TABSTOP, 284, 102, 50, 14},
};

// No item has the id IDOK: Show Policy is the default button, and the dialog's only closing button
// is IDCANCEL.
const NxDlgItem kInstalledItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "&Security Policies on Targets: ", BS_GROUPBOX, 7, 4, 270, 110},
    {IDC_INSTALLED_LIST, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, 14, 16,
     256, 92},
    {IDC_SHOW_POLICY, NX_CTL_BUTTON, "&Show Policy", BS_DEFPUSHBUTTON | WS_TABSTOP, 284, 7, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "&Close", BS_PUSHBUTTON | WS_TABSTOP, 284, 24, 50, 14},
    {57670, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 284, 41, 50, 14},
};

// Gives two initialisers at once, the array and its number of items. It needs a true array: with a
// pointer, sizeof would measure the pointer and the count would be wrong without an error.
#define NX_ITEMS(a) a, sizeof a / sizeof a[0]
// The first two sizes are equal because both dialogs use the shared layout; a row added there
// needs more height in both. Their right margin is 332 - (275 + 50) = 7.
const NxDlgTemplate kTemplates[] = {
    {IDD_DELETE_POLICY, "Delete Policy", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 332, 104, nullptr, 0,
     NX_ITEMS(kDeleteItems)},
    {IDD_OPEN_POLICY, "Open Policy", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 332, 104, nullptr, 0,
     NX_ITEMS(kOpenItems)},
    {IDD_OPEN_SECURITY_POLICY, "Open Security Policy", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 342, 186,
     nullptr, 0, NX_ITEMS(kOpenSecurityItems)},
    {IDD_INSTALLED_POLICIES, "View Installed Policies", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 342, 120,
     nullptr, 0, NX_ITEMS(kInstalledItems)},
};
#undef NX_ITEMS

}  // namespace

// May be called before any of these dialogs is used, as often as needed: a later call finds both
// ids and adds nothing.
void RwAddOpenPolicyResources()
{
  // One id answers for the whole table, so it must stay in kStrings; if another table had brought
  // this id first, none of these strings would be added.
  if (!NxFindString(IDS_DELETE_NONE_CHOSEN))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // Tested apart from the strings, so that finding one kind does not hold back the other. The
  // delete dialog's id answers for all four templates.
  if (!NxFindDialogTemplate(IDD_DELETE_POLICY))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
