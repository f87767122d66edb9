/*
 * Supplies the texts and dialog layouts for saving, creating and renaming a whole policy, and the
 * messages for a reload that failed. All of it is constant data in static tables, and the one
 * function hands those tables to the platform layer, where a text is found by its IDS_ number and
 * a dialog by its IDD_ number. Texts and dialogs are registered separately, each behind its own
 * lookup, so a repeated call adds nothing twice.
 */
#include "shell/res/rwpolicyres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// Whoever shows a text must fill its %1 and %2; the too-long message takes the length limit as %1.
// Texts are looked up by number alone, so a new number must be free in rwres.cpp's table too: 251
// to 253, for instance, lie between its literal rows 248 and 256.
const NxStringResource kStrings[] = {
    {IDS_POLICY_NAME_TAKEN, "This Policy name is already in use, please choose a different name."},
    {IDS_POLICY_KIND_NONE, "You must select a policy type"},
    {IDS_POLICY_NAME_EMPTY, "Please enter a valid Policy Name"},
    {IDS_POLICY_NAME_TOO_LONG, "The name you have chosen is too long.\nThe Policy name can be no longer than %1 "
                               "characters.\nPlease choose a shorter name."},
    {IDS_RELOAD_REFUSED, "The server refused to send %1:\n%2\n\nNothing was reloaded: the policy is shown as it "
                         "was. Refresh tries again."},
    {IDS_RELOAD_UNANSWERED, "The server did not answer: nothing was reloaded, the policy is shown as it was. Refresh "
                            "tries again."},
    {IDS_RELOAD_LATE_ANSWERED, "The server has answered the reload that timed out: Refresh loads the policy now."},
    {IDS_RELOAD_LATE_REFUSED, "The server has refused the reload that timed out: %1"},
    {IDS_RELOAD_KIND_LOST, "The %1 rule bases could not be read again: they are not shown until a Refresh reads "
                           "them."},
    {IDS_RELOAD_KIND_KEPT, "The %1 rule bases were not read again: they are shown as they were. Refresh tries "
                           "again."},
};

// The name field has the same id here as in the New Security Policy and Rename dialogs, so code
// that reads the name can serve all three. The label comes directly before the edit because its
// Alt+P mnemonic passes the focus to the next control in the table.
const NxDlgItem kSaveAsItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Policy Name:", 0, 7, 9, 50, 8},
    {IDC_POLICY_NAME_EDIT, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 60, 7, 120, 12},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 190, 7, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 190, 24, 50, 14},
    {57670, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 190, 41, 50, 14},
};

const NxDlgItem kNewSecurityItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Security Policy Name:", 0, 7, 9, 80, 8},
    {IDC_POLICY_NAME_EDIT, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 7, 20, 170, 12},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 190, 7, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 190, 24, 50, 14},
    {57670, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 190, 41, 50, 14},
};

const NxDlgItem kRenameItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "New Policy &Name:", 0, 7, 9, 80, 8},
    {IDC_POLICY_NAME_EDIT, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 7, 20, 170, 12},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 190, 7, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 190, 24, 50, 14},
    {57670, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 190, 41, 50, 14},
};

// WS_GROUP on the first radio button opens the group and WS_GROUP on OK closes it; without the
// second, the arrow keys would run on into the push buttons. The radio rows are 22 units apart
// (22, 44, 66), and the empty statics 431 to 433 start 4 units above each (18, 40, 62).
const NxDlgItem kMethodItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Create a New Security Policy Using: ", BS_GROUPBOX, 7, 4, 170, 82},
    {IDC_METHOD_WIZARD, NX_CTL_BUTTON, "Rulebase Wizard ", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 40, 22, 120, 10},
    {IDC_METHOD_TEMPLATE, NX_CTL_BUTTON, "Rulebase Template ", BS_AUTORADIOBUTTON, 40, 44, 120, 10},
    {IDC_METHOD_EMPTY, NX_CTL_BUTTON, "Empty Rulebase", BS_AUTORADIOBUTTON, 40, 66, 120, 10},
    {431, NX_CTL_STATIC, "", 0, 14, 18, 20, 20},
    {432, NX_CTL_STATIC, "", 0, 14, 40, 20, 20},
    {433, NX_CTL_STATIC, "", 0, 14, 62, 20, 20},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 186, 7, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 186, 24, 50, 14},
    {57670, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 186, 41, 50, 14},
};

// The three policy type boxes start disabled, and Compression is hidden as well, so a type can be
// chosen only after code has enabled its box. The helper radio buttons form one group, from
// WS_GROUP on Wizard up to WS_GROUP on OK.
const NxDlgItem kNewPolicyItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Policy Name:", 0, 7, 9, 50, 8},
    {IDC_NEW_POLICY_NAME, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 60, 7, 120, 12},
    {IDC_STATIC, NX_CTL_BUTTON, "Policy Type:", BS_GROUPBOX, 7, 24, 173, 52},
    {IDC_POLICY_KIND_SECURITY, NX_CTL_BUTTON, "&Security and Address Translation",
     BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP, 14, 36, 160, 10},
    {IDC_POLICY_KIND_BANDWIDTH, NX_CTL_BUTTON, "&Bandwidth", BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP, 14, 48, 160,
     10},
    {IDC_POLICY_KIND_COMPRESSION, NX_CTL_BUTTON, "&Compression",
     BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP | NXS_HIDDEN, 14, 60, 160, 10},
    {IDC_STATIC, NX_CTL_BUTTON, "Helpers:", BS_GROUPBOX, 7, 80, 173, 50},
    {IDC_HELPER_WIZARD, NX_CTL_BUTTON, "&Wizard", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 92, 100, 10},
    {IDC_HELPER_TEMPLATE, NX_CTL_BUTTON, "&Template", BS_AUTORADIOBUTTON, 14, 104, 100, 10},
    {IDC_HELPER_EMPTY, NX_CTL_BUTTON, "&Empty Policy", BS_AUTORADIOBUTTON, 14, 116, 100, 10},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 190, 7, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 190, 24, 50, 14},
};

// Expands to two initialisers, the array and its length, so kSaveAsItems gives 5. It needs a real
// array: with a pointer the division would give a wrong count.
#define NX_ITEMS(a) a, sizeof a / sizeof a[0]
const NxDlgTemplate kTemplates[] = {
    {IDD_SAVE_RULEBASE_AS, "Save Rule Base As", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 248, 62, nullptr, 0,
     NX_ITEMS(kSaveAsItems)},
    {IDD_NEW_SECURITY_POLICY, "New Security Policy", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 248, 62, nullptr,
     0, NX_ITEMS(kNewSecurityItems)},
    {IDD_RENAME_POLICY, "Rename Policy", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 248, 62, nullptr, 0,
     NX_ITEMS(kRenameItems)},
    {IDD_NEW_POLICY_METHOD, "New Security Policy", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 244, 92, nullptr, 0,
     NX_ITEMS(kMethodItems)},
    {IDD_NEW_POLICY, "New Policy", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 248, 136, nullptr, 0,
     NX_ITEMS(kNewPolicyItems)},
};
#undef NX_ITEMS

}  // namespace

// The tables have static storage, so their addresses stay valid until the process ends.
void RwAddPolicyResources()
{
  // One id stands for the whole table. It must stay a row of kStrings, or each call would add the
  // table again.
  if (!NxFindString(IDS_RELOAD_KIND_LOST))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // The same test for the dialogs, with IDD_NEW_POLICY standing for all five templates.
  if (!NxFindDialogTemplate(IDD_NEW_POLICY))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
