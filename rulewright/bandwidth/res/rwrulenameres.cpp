// Templates and texts of the Rule Name (445) and Matching Method (465) dialogs.
#include "bandwidth/matchingmethoddlg.h"
#include "bandwidth/rulenamedlg.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"

namespace {

// CRuleNameDlg loads 5551 as the first name. Its OnOK shows 239 for an empty name and 61823 for a
// taken one.
const NxStringResource kStrings[] = {
    {239, "Invalid Rule Name"},
    {5551, "Untitled"},
    {61823, "Rule name already exists"},
};

const NxDlgItem kRuleNameItems[] = {
    {0xFFFF, NX_CTL_STATIC, "&Rule Name:", 0, 7, 9, 44, 8},
    {IDC_RULE_NAME, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 54, 7, 130, 12},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 191, 7, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 191, 24, 50, 14},
    {57670, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 191, 41, 50, 14},
};

// WS_GROUP on the first radio button opens the group, so the two exclude each other. The second
// has no tab stop because the arrow keys move within a group.
const NxDlgItem kMatchingItems[] = {
    {0xFFFF, NX_CTL_BUTTON, "If matched", BS_GROUPBOX, 7, 7, 150, 46},
    {IDC_MATCH_ALL, NX_CTL_BUTTON, "Consider All Matching Rules", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 20,
     136, 10},
    {IDC_MATCH_THIS_ONLY, NX_CTL_BUTTON, "Consider only this Rule (Exception)", BS_AUTORADIOBUTTON, 14, 35, 136, 10},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 164, 7, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 164, 24, 50, 14},
};

// Item counts come from the arrays, so a control added above needs no change here.
const NxDlgTemplate kTemplates[] = {
    {IDD_RULE_NAME, "Rule Name", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 248, 62, nullptr, 0,
     kRuleNameItems, sizeof kRuleNameItems / sizeof kRuleNameItems[0]},
    {IDD_MATCHING_METHOD, "Matching Method", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 221, 60, nullptr,
     0, kMatchingItems, sizeof kMatchingItems / sizeof kMatchingItems[0]},
};

void AddTables()
{
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // Both templates are added together, so looking for one covers both. The test is needed because
  // both public functions end here and CRuleNameDlg's constructor calls one of them for each
  // dialog.
  if (!NxFindDialogTemplate(IDD_RULE_NAME))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}

}  // namespace

void RwAddRuleNameResources() { AddTables(); }
void RwAddMatchingMethodResources() { AddTables(); }
